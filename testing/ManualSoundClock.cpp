/*
 * Installs the manual backend as the sound output, then pulls mixed samples from it on request;
 * the clock object keeps no state of its own.
 */
#include "testing/ManualSoundClock.h"

#include <stdexcept>

#include "platform/audio/SoundOutput.h"
#include "platform/audio/testing/ManualSoundOutput.h"

namespace tove_testing {

ManualSoundClock::ManualSoundClock() { SetSoundOutputBackend(&ManualSoundOutput()); }

std::vector<std::int16_t> ManualSoundClock::Render(int frames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * kSoundOutputChannels);
  if (!ManualSoundOutput().Render(out.data(), frames)) {
    throw std::runtime_error("the sound output is not open on the manual clock");
  }
  return out;
}

std::vector<std::int16_t> ManualSoundClock::RenderMs(int ms) {
  // The product is taken in 64 bits because 48696 ms at 44100 Hz would overflow an int; 15 ms
  // gives 661 frames.
  return Render(static_cast<int>(static_cast<long long>(ms) * kSoundOutputRate / 1000));
}

std::vector<std::int16_t> Left(const std::vector<std::int16_t>& stereo) {
  std::vector<std::int16_t> left(stereo.size() / 2);
  // Values 1, 2, 3, 4 give 1, 3.
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
  return left;
}

}  // namespace tove_testing
