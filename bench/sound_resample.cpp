// Rate conversion for the mixer, 22050 Hz stereo to 44100 Hz in the
// mixer's 1024-frame blocks: the voice resampler the mixer uses (speexdsp
// quality 5) beside speexdsp at quality 3, libsamplerate's two faster sinc
// converters, soxr at low, medium and high quality (fixed ratio) and in its
// variable-rate mode, and straight-line
// interpolation (the mixer's former way). Each reports, beside its speed,
// how clean a 5 kHz sine comes out ("snr_db_5k": the sine above everything
// else in the output, in dB; 16-bit output needs about 98).
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>
#include <speex/speex_resampler.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/Resampler.h"
#include "testing/SineFit.h"

namespace {

constexpr int kIn = 22050;
constexpr int kOut = 44100;
constexpr int kBlock = 1024;  // output frames a mixing block

// Streams stereo blocks: `in` holds at least what one output block needs
// (plus the converter's look-ahead); answers the frames written and sets
// the input frames used.
class Converter {
 public:
  virtual ~Converter() = default;
  virtual int Convert(const float* in, int inFrames, int* used, float* out, int outFrames) = 0;
};

class Linear final : public Converter {
 public:
  int Convert(const float* in, int inFrames, int* used, float* out, int outFrames) override {
    const double step = static_cast<double>(kIn) / kOut;
    int f = 0;
    for (; f < outFrames; ++f) {
      const double p = pos_ + f * step;
      const int i = static_cast<int>(p);
      if (i + 1 >= inFrames) break;
      const float t = static_cast<float>(p - i);
      for (int c = 0; c < 2; ++c) out[2 * f + c] = in[2 * i + c] + (in[2 * i + 2 + c] - in[2 * i + c]) * t;
    }
    const double end = pos_ + f * step;
    *used = static_cast<int>(end);
    pos_ = end - *used;
    return f;
  }

 private:
  double pos_ = 0;
};

class Speex final : public Converter {
 public:
  explicit Speex(int quality) {
    int error = 0;
    st_ = speex_resampler_init(2, kIn, kOut, quality, &error);
    speex_resampler_skip_zeros(st_);
  }
  ~Speex() override { speex_resampler_destroy(st_); }
  int Convert(const float* in, int inFrames, int* used, float* out, int outFrames) override {
    spx_uint32_t il = static_cast<spx_uint32_t>(inFrames), ol = static_cast<spx_uint32_t>(outFrames);
    speex_resampler_process_interleaved_float(st_, in, &il, out, &ol);
    *used = static_cast<int>(il);
    return static_cast<int>(ol);
  }

 private:
  SpeexResamplerState* st_;
};

class Samplerate final : public Converter {
 public:
  explicit Samplerate(int type) {
    int error = 0;
    st_ = src_new(type, 2, &error);
  }
  ~Samplerate() override { src_delete(st_); }
  int Convert(const float* in, int inFrames, int* used, float* out, int outFrames) override {
    SRC_DATA d{};
    d.data_in = in;
    d.input_frames = inFrames;
    d.data_out = out;
    d.output_frames = outFrames;
    d.src_ratio = static_cast<double>(kOut) / kIn;
    src_process(st_, &d);
    *used = static_cast<int>(d.input_frames_used);
    return static_cast<int>(d.output_frames_gen);
  }

 private:
  SRC_STATE* st_;
};

// Fixed ratio, or with variable set its variable-rate mode: the one that
// follows a frequency change without starting again, which the mixer needs.
class Soxr final : public Converter {
 public:
  explicit Soxr(unsigned long quality, bool variable = false) {
    soxr_error_t error = nullptr;
    const soxr_quality_spec_t q = soxr_quality_spec(quality, variable ? SOXR_VR : 0);
    if (variable) {
      st_ = soxr_create(2.0, 1.0, 2, &error, nullptr, &q, nullptr);  // the largest ratio, then the ratio
      soxr_set_io_ratio(st_, static_cast<double>(kIn) / kOut, 0);
    } else {
      st_ = soxr_create(kIn, kOut, 2, &error, nullptr, &q, nullptr);
    }
  }
  ~Soxr() override { soxr_delete(st_); }
  int Convert(const float* in, int inFrames, int* used, float* out, int outFrames) override {
    size_t idone = 0, odone = 0;
    soxr_process(st_, in, static_cast<size_t>(inFrames), &idone, out, static_cast<size_t>(outFrames), &odone);
    *used = static_cast<int>(idone);
    return static_cast<int>(odone);
  }

 private:
  soxr_t st_;
};

// The mixer's own: the voice resampler reading a looping sound from its cursor.
class Voice final : public Converter {
 public:
  explicit Voice(const std::vector<float>* sound) : sound_(sound) {}
  int Convert(const float*, int, int* used, float* out, int outFrames) override {
    const std::uint64_t frames = sound_->size() / 2;
    resampler_.Render(cursor_, kIn, kOut, outFrames,
                      [&](std::uint64_t f, float* l, float* r) {
                        f %= frames;
                        *l = (*sound_)[2 * f];
                        *r = (*sound_)[2 * f + 1];
                      },
                      out);
    cursor_ += (static_cast<std::uint64_t>(kIn) << 32) / kOut * outFrames;
    resampler_.Expect(cursor_);
    *used = 0;
    return outFrames;
  }

 private:
  const std::vector<float>* sound_;
  VoiceResampler resampler_;
  std::uint64_t cursor_ = 0;
};

std::vector<float> StereoSine(double hz, int seconds) {
  std::vector<float> s(static_cast<std::size_t>(kIn) * seconds * 2);
  for (std::size_t i = 0; i < s.size() / 2; ++i) {
    s[2 * i] = s[2 * i + 1] = static_cast<float>(16000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / kIn));
  }
  return s;
}

// Runs a converter over `sound` block by block; the output's left channel.
std::vector<double> Stream(Converter& c, const std::vector<float>& sound, int blocks) {
  std::vector<double> left;
  std::vector<float> out(kBlock * 2);
  std::size_t at = 0;
  for (int b = 0; b < blocks; ++b) {
    const int avail = static_cast<int>((sound.size() / 2) - at);
    int used = 0;
    const int n = c.Convert(sound.data() + 2 * at, avail, &used, out.data(), kBlock);
    at += static_cast<std::size_t>(used);
    for (int i = 0; i < n; ++i) left.push_back(out[2 * i]);
  }
  return left;
}

// How clean the middle half of a stream is: the 5 kHz sine over the rest, in dB.
double SnrDb(const std::vector<double>& all, double hz) {
  const std::vector<double> x(all.begin() + static_cast<std::ptrdiff_t>(all.size() / 4),
                              all.end() - static_cast<std::ptrdiff_t>(all.size() / 4));
  return tove_testing::FitSine(x, hz, kOut).snrDb;
}

void Run(benchmark::State& state, const std::function<std::unique_ptr<Converter>(const std::vector<float>*)>& make) {
  const std::vector<float> sine = StereoSine(5000, 2);
  {
    auto c = make(&sine);
    state.counters["snr_db_5k"] = SnrDb(Stream(*c, sine, 80), 5000);
  }
  const std::vector<float> noise = [] {
    std::vector<float> n(static_cast<std::size_t>(kIn) * 2 * 2);
    std::uint32_t x = 1;
    for (float& v : n) v = static_cast<float>(static_cast<std::int32_t>(x = x * 1664525u + 1013904223u) >> 17);
    return n;
  }();
  auto c = make(&noise);
  std::vector<float> out(kBlock * 2);
  std::size_t at = 0;
  const std::size_t frames = noise.size() / 2;
  for (auto _ : state) {
    if (at + kBlock > frames) {
      at = 0;
    }
    int used = 0;
    benchmark::DoNotOptimize(c->Convert(noise.data() + 2 * at, static_cast<int>(frames - at), &used, out.data(), kBlock));
    at += static_cast<std::size_t>(used);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(kBlock) / kOut, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ResampleVoiceSpeex5(benchmark::State& s) {
  Run(s, [](const std::vector<float>* sound) { return std::make_unique<Voice>(sound); });
}
void BM_ResampleSpeex3(benchmark::State& s) {
  Run(s, [](const std::vector<float>*) { return std::make_unique<Speex>(3); });
}
void BM_ResampleSpeex5(benchmark::State& s) {
  Run(s, [](const std::vector<float>*) { return std::make_unique<Speex>(5); });
}
void BM_ResampleSamplerateFastest(benchmark::State& s) {
  Run(s, [](const std::vector<float>*) { return std::make_unique<Samplerate>(SRC_SINC_FASTEST); });
}
void BM_ResampleSamplerateMedium(benchmark::State& s) {
  Run(s, [](const std::vector<float>*) { return std::make_unique<Samplerate>(SRC_SINC_MEDIUM_QUALITY); });
}
void BM_ResampleSoxrLow(benchmark::State& s) {
  Run(s, [](const std::vector<float>*) { return std::make_unique<Soxr>(SOXR_LQ); });
}
void BM_ResampleSoxrMedium(benchmark::State& s) {
  Run(s, [](const std::vector<float>*) { return std::make_unique<Soxr>(SOXR_MQ); });
}
void BM_ResampleSoxrHigh(benchmark::State& s) {
  Run(s, [](const std::vector<float>*) { return std::make_unique<Soxr>(SOXR_HQ); });
}
void BM_ResampleSoxrVariableHigh(benchmark::State& s) {
  Run(s, [](const std::vector<float>*) { return std::make_unique<Soxr>(SOXR_HQ, true); });
}
void BM_ResampleLinear(benchmark::State& s) {
  Run(s, [](const std::vector<float>*) { return std::make_unique<Linear>(); });
}
BENCHMARK(BM_ResampleVoiceSpeex5);
BENCHMARK(BM_ResampleSpeex3);
BENCHMARK(BM_ResampleSpeex5);
BENCHMARK(BM_ResampleSamplerateFastest);
BENCHMARK(BM_ResampleSamplerateMedium);
BENCHMARK(BM_ResampleSoxrLow);
BENCHMARK(BM_ResampleSoxrMedium);
BENCHMARK(BM_ResampleSoxrHigh);
BENCHMARK(BM_ResampleSoxrVariableHigh);
BENCHMARK(BM_ResampleLinear);

}  // namespace
