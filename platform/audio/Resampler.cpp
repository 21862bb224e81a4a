/*
 * Converts a voice block by block, keeping one speexdsp state across calls. Render compares the
 * cursor with the one given to Expect: if they agree, it goes on feeding from feed_, otherwise it
 * restarts at the cursor. The caller therefore has to call Expect after each block to keep the
 * history.
 */
#include "platform/audio/Resampler.h"

#include <speex/speex_resampler.h>

#include <algorithm>

namespace {
// speexdsp's "desktop" quality.
constexpr int kQuality = 5;
}  // namespace

VoiceResampler::~VoiceResampler() {
  if (state_ != nullptr) speex_resampler_destroy(state_);
}

bool VoiceResampler::Render(std::uint64_t cursor, std::uint32_t inputRate, std::uint32_t outputRate, int frames,
                            const Reader& read, float* out) {
  SpeexResamplerState* st = state_;
  if (st == nullptr) {
    int error = 0;
    st = speex_resampler_init(2, inputRate, outputRate, kQuality, &error);
    if (st == nullptr) {
      std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
      return false;
    }
    state_ = st;
    inputRate_ = inputRate;
    outputRate_ = outputRate;
    fresh_ = true;
  } else if (inputRate != inputRate_ || outputRate != outputRate_) {
    speex_resampler_set_rate(st, inputRate, outputRate);
    inputRate_ = inputRate;
    outputRate_ = outputRate;
  }
  if (fresh_ || cursor != expected_) {
    // Start at the cursor with silence before it, the first output frame on
    // the cursor's frame (the filter's delay skipped).
    speex_resampler_reset_mem(st);
    speex_resampler_skip_zeros(st);
    // Only the whole frame of the 32.32 cursor counts; its fraction is dropped.
    feed_ = cursor >> 32;
    fresh_ = false;
  }
  const std::uint32_t ahead = static_cast<std::uint32_t>(speex_resampler_get_input_latency(st));
  int done = 0;
  for (int round = 0; round < 4 && done < frames; ++round) {
    // Input frames needed, rounded up: 100 output frames from 48000 to 44100 need 109. The margin
    // added below covers the filter's reach on both sides.
    const std::uint64_t wanted = (static_cast<std::uint64_t>(frames - done) * inputRate + outputRate - 1) / outputRate;
    const std::uint32_t count = static_cast<std::uint32_t>(wanted) + 2 * ahead + 4;
    input_.resize(static_cast<std::size_t>(count) * 2);
    for (std::uint32_t i = 0; i < count; ++i) read(feed_ + i, &input_[2 * i], &input_[2 * i + 1]);
    spx_uint32_t inLen = count;
    spx_uint32_t outLen = static_cast<spx_uint32_t>(frames - done);
    speex_resampler_process_interleaved_float(st, input_.data(), &inLen, out + 2 * done, &outLen);
    // Only consumed frames advance feed_, so the reader may be asked for the leftover ones again
    // in the next round or call.
    feed_ += inLen;
    done += static_cast<int>(outLen);
  }
  std::fill(out + 2 * done, out + static_cast<std::size_t>(frames) * 2, 0.0f);
  return true;
}
