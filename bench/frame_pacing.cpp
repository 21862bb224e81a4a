// Frame pacing in real time: 600 frames at 60 per second (10 s) through
// CFrameRateKeeper, beside a plain loop that sleeps 16 ms with SDL_Delay.
// Each frame does a little varying work first. Reported per run:
//   mean_ms    mean frame interval (the ideal is 16.667)
//   jitter_ms  standard deviation of the intervals
//   worst_ms   largest distance of a frame's end from its ideal time
//   drift_ms   end of the 600th frame minus its ideal time (10000 ms)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "toveSDK/frame/Timer.h"

namespace {

constexpr int kFrames = 600;

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Busy work of 0 to 7 ms, different every frame, as a game's frames are.
void Work(int frame) {
  const double until = NowMs() + static_cast<double>((frame * 7919) % 8);
  while (NowMs() < until) {
  }
}

template <class Wait>
void Measure(benchmark::State& state, Wait wait) {
  std::vector<double> ends(kFrames + 1);
  for (auto _ : state) {
    ends[0] = NowMs();
    for (int f = 1; f <= kFrames; ++f) {
      Work(f);
      wait();
      ends[static_cast<size_t>(f)] = NowMs();
    }
  }
  double sum = 0, sumSq = 0, worst = 0;
  for (int f = 1; f <= kFrames; ++f) {
    const double interval = ends[static_cast<size_t>(f)] - ends[static_cast<size_t>(f - 1)];
    sum += interval;
    sumSq += interval * interval;
    const double ideal = ends[0] + f * (1000.0 / 60.0);
    worst = std::fmax(worst, std::fabs(ends[static_cast<size_t>(f)] - ideal));
  }
  const double mean = sum / kFrames;
  state.counters["mean_ms"] = mean;
  state.counters["jitter_ms"] = std::sqrt(std::fmax(0.0, sumSq / kFrames - mean * mean));
  state.counters["worst_ms"] = worst;
  state.counters["drift_ms"] = ends[kFrames] - ends[0] - 10000.0;
}

void BM_FrameRateKeeper_600Frames60(benchmark::State& state) {
  BeginTimePeriod();
  CFrameRateKeeper keeper;
  keeper.SetFPS(60);
  Measure(state, [&] { keeper.WaitFrame(); });
  EndTimePeriod();
}
BENCHMARK(BM_FrameRateKeeper_600Frames60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: what a loop without a schedule does (SDL2's own delay, 16 ms
// after each frame's work).
void BM_SDLDelay16_600Frames(benchmark::State& state) {
  Measure(state, [] { SDL_Delay(16); });
}
BENCHMARK(BM_SDLDelay16_600Frames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
