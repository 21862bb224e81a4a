// Streamed music under load: a looping stream plays for a few seconds of
// real time through SDL (its dummy driver paces the output like a card)
// while two threads keep processors busy. The stream is a sawtooth that
// counts up sample by sample, so every break in the count that the output
// tap hears is an underrun (stale or missing audio). Target: none.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/SoundOutput.h"
#include "toveSDK/frame/File.h"
#include "toveSDK/sound/LongSound.h"
#include "testing/TempGameFolder.h"
#include "platform/audio/testing/ManualSoundOutput.h"

namespace {

constexpr int kPeriod = 20000;  // sawtooth period in samples

void WriteSawtooth(const std::string& name, int seconds) {
  const std::uint32_t frames = static_cast<std::uint32_t>(kSoundOutputRate * seconds);
  std::vector<std::int16_t> pcm(frames);
  for (std::uint32_t i = 0; i < frames; ++i) pcm[i] = static_cast<std::int16_t>(i % kPeriod - kPeriod / 2);
  std::FILE* f = std::fopen(name.c_str(), "wb");
  auto u32 = [f](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [f](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + frames * 2);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(1);
  u32(kSoundOutputRate);
  u32(kSoundOutputRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(frames * 2);
  std::fwrite(pcm.data(), 2, frames, f);
  std::fclose(f);
}

void BM_StreamUnderrunsWithTwoBusyCores(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SetSoundOutputBackend(nullptr);
  tove_testing::TempGameFolder folder("tove-bench-stream");
  folder.Enter();
  // The sawtooth length is not a whole number of periods: the loop point
  // is a break of its own, which the check expects.
  WriteSawtooth("saw.wav", 3);
  const int loopLength = kSoundOutputRate * 3;
  for (auto _ : state) {
    std::atomic<bool> busy{true};
    std::vector<std::thread> burners;
    for (int i = 0; i < 2; ++i)
      burners.emplace_back([&busy] {
        volatile std::uint64_t x = 0;
        while (busy.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
      });
    std::atomic<long> heard{0}, breaks{0};
    std::atomic<int> last{-100000};
    std::atomic<long> sinceLoop{0};
    SetSoundOutputTap([&](const std::int16_t* s, int frames) {
      for (int i = 0; i < frames; ++i) {
        const int v = s[2 * i];
        const int prev = last.load(std::memory_order_relaxed);
        last.store(v, std::memory_order_relaxed);
        if (prev == -100000) {
          if (v == -kPeriod / 2) {  // the stream's first sample
            heard = 1;
            sinceLoop = 1;
          } else {
            last.store(-100000, std::memory_order_relaxed);
          }
          continue;
        }
        ++heard;
        long pos = sinceLoop++;
        if (pos == loopLength) {
          sinceLoop = 1;
          if (v == -kPeriod / 2) continue;  // the loop point
        }
        const int want = prev + 1 == kPeriod / 2 ? -kPeriod / 2 : prev + 1;
        if (v != want) ++breaks;
      }
    });
    {
      wendLib::wdLongSound player;
      if (!player.playFile("saw.wav", true)) {
        state.SkipWithError("stream did not start");
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        SetSoundOutputTap(nullptr);  // before the stop, whose silence is no underrun
        player.stop();
      }
    }
    SetSoundOutputTap(nullptr);
    busy = false;
    for (auto& t : burners) t.join();
    state.counters["underruns"] = static_cast<double>(breaks.load());
    state.counters["heard_s"] = static_cast<double>(heard.load()) / kSoundOutputRate;
  }
  SetSoundOutputBackend(&ManualSoundOutput());
}
BENCHMARK(BM_StreamUnderrunsWithTwoBusyCores)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
