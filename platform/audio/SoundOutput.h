// The process-wide sound output that mixes every sound buffer and the
// synthesizer, and the gains of its mixer lines.
//
// Output is 44100 Hz, 16-bit stereo. Normally SDL pulls it from its own
// audio thread; tests and benchmarks install the manual output of
// platform/audio/testing instead (SoundOutputBackend.h), which mixes only
// when they render, so they hear exactly what was played.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/wintypes.h"

constexpr int kSoundOutputRate = 44100;
constexpr int kSoundOutputChannels = 2;

// Called on the mixing thread with every block the output produces
// (whatever the backend), after mixing. An empty function removes the tap.
void SetSoundOutputTap(std::function<void(const std::int16_t* samples, int frames)> tap);

// Whether the process-wide output is open (some device or source holds it).
bool IsSoundOutputOpen();
// Whether it is open or can be opened now (tries the installed backend once
// when it is not open).
bool IsSoundOutputAvailable();

// Mixer lines of our own mixer (the system mixer is never touched). Values
// are 0..65535 per channel; 65535 is unity gain. Lines hold their values for
// the whole process, whether the output is open or not.
enum class SoundLine { kMaster = 0, kWave = 1, kSynth = 2, kCd = 3 };
constexpr int kSoundLineCount = 4;
void SetSoundLineVolume(SoundLine line, WORD left, WORD right);
void GetSoundLineVolume(SoundLine line, WORD* left, WORD* right);

// A producer of samples mixed beside the buffers (the MIDI synthesizer).
// Render adds `frames` stereo frames of float samples (full scale 1.0) into
// `mix`; it runs on the mixing thread with the output's lock held.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  virtual void Render(float* mix, int frames) = 0;
};

// Registers a source and keeps the output open while it is registered.
void AddSoundSource(SoundSource* source, SoundLine line);
void RemoveSoundSource(SoundSource* source);
