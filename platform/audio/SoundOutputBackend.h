// Where the mixed output goes, behind one small interface: SDL's audio
// device (SdlSoundOutput.cpp, the default), which pulls blocks on its own
// thread, or the manual output of platform/audio/testing, which mixes only
// when a test asks. The mixer opens the installed backend with its first
// user and stops it with the last one.
#pragma once

#include <cstdint>
#include <functional>

// Mixes `frames` stereo frames (44100 Hz, 16 bit) into `out`.
using SoundMixFunction = std::function<void(std::int16_t* out, int frames)>;

class ISoundOutputBackend {
 public:
  virtual ~ISoundOutputBackend() = default;
  // Starts taking blocks from `mix`; false when there is no output.
  virtual bool Start(SoundMixFunction mix) = 0;
  // Stops; `mix` is not called any more once this returns. Stopping a
  // stopped backend does nothing.
  virtual void Stop() = 0;
};

// The backend for the output's next opening (null: SDL's); gives the one
// installed before (null for SDL's). An output already open keeps its own.
ISoundOutputBackend* SetSoundOutputBackend(ISoundOutputBackend* backend);

// For backends: every buffer becomes lost, as when another program takes
// the sound device. Playing stops; Lock and Play fail with DSERR_BUFFERLOST
// until Restore.
void LoseAllSoundBuffers();
