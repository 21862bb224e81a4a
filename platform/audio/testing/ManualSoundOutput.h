// The sound output of tests and benchmarks: nothing plays by itself; Render
// advances every playing buffer and the synthesizer by `frames` and gives
// the mixed samples, so a test hears exactly what was played, and when.
//
//   SetSoundOutputBackend(&ManualSoundOutput());  // before the first device
//   ...
//   ManualSoundOutput().Render(out, 441);
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/audio/SoundOutputBackend.h"

class CManualSoundOutput final : public ISoundOutputBackend {
 public:
  bool Start(SoundMixFunction mix) override;
  void Stop() override;
  // Mixes `frames` stereo frames into `out` (2 * frames values). False, and
  // silence, when no output is open on this backend.
  bool Render(std::int16_t* out, int frames);
  // Every buffer becomes lost (as when another program takes the device).
  void LoseAllBuffers() { LoseAllSoundBuffers(); }

 private:
  std::mutex m_mutex;  // Stop waits for a Render in progress
  SoundMixFunction m_mix;
};

// The one manual output of the process.
CManualSoundOutput& ManualSoundOutput();
