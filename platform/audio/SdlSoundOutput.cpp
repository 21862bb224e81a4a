/*
 * Connects a mix function to an SDL audio device. Start stores the function before the device
 * exists, since SDL's thread calls it through Callback once playback is unpaused. Stop undoes
 * whatever Start achieved, which also serves its failure path.
 */
#include "platform/audio/SdlSoundOutput.h"

#include <SDL.h>

#include <utility>

#include "platform/audio/SoundOutput.h"

CSdlSoundOutput& SdlSoundOutput() {
  static CSdlSoundOutput output;
  return output;
}

void CSdlSoundOutput::Callback(void* user, unsigned char* stream, int len) {
  // SDL gives len in bytes, the mixer wants frames: with two channels, 4096 bytes are 1024 frames.
  static_cast<CSdlSoundOutput*>(user)->m_mix(reinterpret_cast<std::int16_t*>(stream), len / (2 * kSoundOutputChannels));
}

bool CSdlSoundOutput::Start(SoundMixFunction mix) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  m_subsystem = true;
  m_mix = std::move(mix);
  SDL_AudioSpec want{};
  want.freq = kSoundOutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = kSoundOutputChannels;
  want.samples = 1024;
  want.callback = Callback;
  want.userdata = this;
  m_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (m_device == 0) {
    Stop();
    return false;
  }
  SDL_PauseAudioDevice(m_device, 0);
  return true;
}

void CSdlSoundOutput::Stop() {
  // Closing waits for a running callback, so the mixer may go after this.
  if (m_device != 0) SDL_CloseAudioDevice(m_device);
  m_device = 0;
  if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m_subsystem = false;
  m_mix = nullptr;
}
