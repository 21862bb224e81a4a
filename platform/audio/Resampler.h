// The rate conversion of one sound buffer's voice: the buffer's frames, read
// from its play cursor on, become frames at the output rate through a
// band-limited resampler (speexdsp, quality 5: about 107 dB of signal to
// noise on a 5 kHz sine and some 900 times real time per stereo voice).
// bench/sound_resample.cpp measures it beside libsamplerate (cleaner, four
// to seven times slower) and soxr: soxr's fixed-ratio stream is faster
// still, but a frequency change then needs its variable-rate mode, about
// nine times real time; speexdsp changes the ratio in the same state.
//
// The voice's play cursor stays the mixer's own (frames passed at the
// voice's frequency); the resampler reads a few frames ahead of it (half
// its filter, about 2 ms) and keeps its history while the cursor moves on
// as expected. A cursor moved from outside (a new position, a restore, the
// end of a one-shot) starts it afresh at the cursor. A frequency change
// keeps its history, so the pitch glides without a click.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct SpeexResamplerState_;  // speexdsp's SpeexResamplerState

class VoiceResampler {
 public:
  VoiceResampler() = default;
  VoiceResampler(const VoiceResampler&) = delete;
  VoiceResampler& operator=(const VoiceResampler&) = delete;
  ~VoiceResampler();

  // Fills frames of the given input frame: left, right (16-bit scale).
  // Frames past a one-shot's end read as silence.
  using Reader = std::function<void(std::uint64_t frame, float* left, float* right)>;

  // Writes `frames` stereo frames at outputRate into out (interleaved, the
  // source's 16-bit scale) for a source at inputRate whose play cursor
  // stands at input frame `cursor` (32.32 fixed point). False when the
  // resampler could not be made (out is then silence).
  bool Render(std::uint64_t cursor, std::uint32_t inputRate, std::uint32_t outputRate, int frames, const Reader& read,
              float* out);
  // The cursor the voice reaches after the block just rendered: the next
  // Render continues from the history when it starts there.
  void Expect(std::uint64_t cursor) { expected_ = cursor; }
  // Forgets the history (the voice stopped at its end or was moved).
  void Forget() { fresh_ = true; }

 private:
  SpeexResamplerState_* state_ = nullptr;
  std::uint32_t inputRate_ = 0, outputRate_ = 0;
  std::uint64_t feed_ = 0;      // next input frame to hand to the resampler
  std::uint64_t expected_ = 0;  // cursor (32.32) the voice should stand at next
  bool fresh_ = true;
  std::vector<float> input_;
};
