// SDL's sound output backend (platform-internal): one audio device whose
// callback pulls 1024-frame blocks on SDL's audio thread.
#pragma once

#include "platform/audio/SoundOutputBackend.h"

class CSdlSoundOutput final : public ISoundOutputBackend {
 public:
  bool Start(SoundMixFunction mix) override;
  void Stop() override;

 private:
  static void Callback(void* user, unsigned char* stream, int len);

  SoundMixFunction m_mix;
  unsigned m_device = 0;  // SDL_AudioDeviceID
  bool m_subsystem = false;
};

// The one SDL output of the process.
CSdlSoundOutput& SdlSoundOutput();
