// The mixer's cost for one output block with 16 playing voices (mixed
// formats and rates, so half of them resample), beside SDL2 mixing the same
// number of already-converted streams and a plain copy of the block.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/audio/SoundDevice.h"
#include "platform/audio/SoundOutput.h"
#include "platform/audio/testing/ManualSoundOutput.h"

namespace {

constexpr int kVoices = 16;
constexpr int kBlock = 1024;  // frames, as SDL asks for them

void BM_MixerBlock16Voices(benchmark::State& state) {
  // The loop below pulls blocks itself through Render, so the timing holds mixing work and no wait
  // for an audio callback.
  SetSoundOutputBackend(&ManualSoundOutput());
  SoundDevice* device = nullptr;
  if (SoundDevice::Create(&device) != DS_OK) {
    state.SkipWithError("no sound output");
    return;
  }
  std::vector<SoundBuffer*> buffers;
  for (int v = 0; v < kVoices; ++v) {
    // Channels alternate with v, the sample size changes every two voices, and voices 0, 3, 6, 9,
    // 12 and 15 run at 22050 Hz. Voice 3, for example, is 8-bit stereo at 22050 Hz.
    const WORD channels = static_cast<WORD>(1 + v % 2);
    const WORD bits = v % 4 < 2 ? 16 : 8;
    const DWORD rate = v % 3 == 0 ? 22050 : 44100;
    WAVEFORMATEX f{WAVE_FORMAT_PCM, channels, rate, rate * channels * bits / 8, static_cast<WORD>(channels * bits / 8),
                   bits, 0};
    // One second of sound: voice 3 has 2-byte frames, so 44100 bytes.
    DSBUFFERDESC d{20, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY, rate * f.nBlockAlign, 0, &f};
    SoundBuffer* b = nullptr;
    device->CreateSoundBuffer(&d, &b);
    void* p;
    DWORD n;
    b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    // The cast wraps the pattern at 256, and v shifts it so that the voices differ.
    for (DWORD i = 0; i < n; ++i) static_cast<std::uint8_t*>(p)[i] = static_cast<std::uint8_t>(i * 7 + v);
    b->Unlock(p, n, nullptr, 0);
    b->SetVolume(-300 * (v % 4));
    // Looping keeps all 16 voices sounding however many iterations run.
    b->Play(0, 0, DSBPLAY_LOOPING);
    buffers.push_back(b);
  }
  std::vector<std::int16_t> out(kBlock * 2);
  for (auto _ : state) {
    ManualSoundOutput().Render(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  // How long the block lasts when played, in microseconds: mixing must take less than this to keep
  // up.
  state.counters["block_us_budget"] = 1e6 * kBlock / kSoundOutputRate;
  for (SoundBuffer* b : buffers) b->Release();
  device->Release();
}
BENCHMARK(BM_MixerBlock16Voices);

// The peer: SDL2 adding 16 streams that are already in the output format.
void BM_SdlMixAudio16Streams(benchmark::State& state) {
  std::vector<std::vector<std::int16_t>> streams(kVoices, std::vector<std::int16_t>(kBlock * 2));
  // The largest value is 2047 * 13 + 1500 = 28111, which still fits 16 bits.
  for (int v = 0; v < kVoices; ++v)
    for (int i = 0; i < kBlock * 2; ++i) streams[v][i] = static_cast<std::int16_t>(i * 13 + v * 100);
  std::vector<std::int16_t> out(kBlock * 2);
  for (auto _ : state) {
    // SDL_MixAudioFormat adds to what the destination holds, so without clearing, earlier blocks
    // would pile up into clipping.
    std::memset(out.data(), 0, out.size() * 2);
    // The length is in bytes: 1024 frames of two 16-bit samples make 4096.
    for (int v = 0; v < kVoices; ++v)
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(streams[v].data()),
                         AUDIO_S16SYS, kBlock * 4, SDL_MIX_MAXVOLUME * 3 / 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_SdlMixAudio16Streams);

void BM_CopyOneBlock(benchmark::State& state) {
  std::vector<std::int16_t> in(kBlock * 2, 3), out(kBlock * 2);
  for (auto _ : state) {
    // Moves the same 4096 bytes a mixed block fills, as a floor for the other two timings.
    std::memcpy(out.data(), in.data(), out.size() * 2);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_CopyOneBlock);

}  // namespace
