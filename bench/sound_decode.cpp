// Whole-file MP3 decoding (what CSound::Load does for an MP3 effect) per
// second of audio, beside mpg123's own API on the same bytes and a copy of
// the decoded PCM. The file is made by sox and lame when the run starts.
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/decode/AudioDecoder.h"
#include "testing/TempGameFolder.h"

namespace {

constexpr double kSeconds = 5.0;

const std::vector<std::uint8_t>& Mp3() {
  static std::vector<std::uint8_t> bytes = [] {
    tove_testing::TempGameFolder folder("tove-bench-mp3");
    const std::string& d = folder.Path();
    std::vector<std::uint8_t> b;
    const std::string cmd = "sox -q -n -r 44100 -c 2 -b 16 '" + d + "/a.wav' synth " + std::to_string(kSeconds) +
                            " sine 200-2000 sine 440 vol 0.5 && lame --quiet -b 128 '" + d + "/a.wav' '" + d +
                            "/a.mp3'";
    if (std::system(cmd.c_str()) == 0) {
      std::ifstream f(d + "/a.mp3", std::ios::binary);
      b.assign(std::istreambuf_iterator<char>(f), {});
    }
    return b;
  }();
  return bytes;
}

void BM_DecodeMp3WholeFile(benchmark::State& state) {
  const auto& mp3 = Mp3();
  if (mp3.empty()) {
    state.SkipWithError("sox or lame missing");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto d = OpenMp3Memory(mp3.data(), mp3.size());
    std::unique_ptr<std::uint8_t[]> pcm;
    DecodeAll(*d, &pcm, &bytes);
    benchmark::DoNotOptimize(pcm.get());
  }
  state.counters["audio_s_per_s"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pcm_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DecodeMp3WholeFile)->Unit(benchmark::kMillisecond);

// The peer: mpg123's feed API straight into one buffer.
void BM_Mpg123FeedWholeFile(benchmark::State& state) {
  const auto& mp3 = Mp3();
  if (mp3.empty()) {
    state.SkipWithError("sox or lame missing");
    return;
  }
  mpg123_init();
  std::vector<unsigned char> out(static_cast<std::size_t>(kSeconds * 44100 * 4) + 65536);
  std::size_t done = 0;
  for (auto _ : state) {
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_open_feed(h);
    done = 0;
    std::size_t got = 0;
    // Every call's output counts, the last one's too (it comes with
    // MPG123_NEED_MORE once the fed bytes are used up).
    int r = mpg123_decode(h, mp3.data(), mp3.size(), out.data(), out.size(), &got);
    done += got;
    while (done < out.size() && (r == MPG123_OK || r == MPG123_NEW_FORMAT)) {
      r = mpg123_decode(h, nullptr, 0, out.data() + done, out.size() - done, &got);
      done += got;
    }
    mpg123_delete(h);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s_per_s"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pcm_bytes"] = static_cast<double>(done);
}
BENCHMARK(BM_Mpg123FeedWholeFile)->Unit(benchmark::kMillisecond);

void BM_CopyDecodedPcm(benchmark::State& state) {
  std::vector<std::uint8_t> in(static_cast<std::size_t>(kSeconds * 44100 * 4), 1), out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CopyDecodedPcm)->Unit(benchmark::kMillisecond);

}  // namespace
