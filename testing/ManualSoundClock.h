// The sound output driven by the test instead of by SDL's audio thread:
// nothing plays by itself, Render() advances every playing buffer and the
// synthesizer by a number of 44100 Hz frames and gives the mixed 16-bit
// stereo samples, so a test hears exactly what was played, and when.
//
// Construct it before the first sound device or source opens the output
// (the output keeps its backend while it is open); a test program usually
// keeps one for its whole run:
//
//   tove_testing::ManualSoundClock sound;
//   ... play a buffer ...
//   std::vector<std::int16_t> heard = tove_testing::Left(sound.Render(4410));
#pragma once

#include <cstdint>
#include <vector>

namespace tove_testing {

class ManualSoundClock {
 public:
  ManualSoundClock();
  // `frames` stereo frames (2 * frames values, left first). Throws
  // std::runtime_error when the output is not open on this clock.
  std::vector<std::int16_t> Render(int frames);
  // The same for a duration in ms (44.1 frames each, rounded down).
  std::vector<std::int16_t> RenderMs(int ms);
};

// The left (first) channel of interleaved stereo samples.
std::vector<std::int16_t> Left(const std::vector<std::int16_t>& stereo);

}  // namespace tove_testing
