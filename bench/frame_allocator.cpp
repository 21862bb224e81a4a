// The small-object pool (every new of 16 bytes or less in programs that link
// the frame) beside malloc/free of the same sizes and patterns.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "toveSDK/frame/Allocator.h"

namespace {

// One request and its release, over and over: the common list-node case.
void BM_Pool_NewDelete16(benchmark::State& state) {
  for (auto _ : state) {
    void* p = ::operator new(16);
    benchmark::DoNotOptimize(p);
    ::operator delete(p);
  }
  state.SetLabel(PoolAllocatorEnabled() ? "pool" : "pool off (sanitizers)");
}
BENCHMARK(BM_Pool_NewDelete16);

void BM_Malloc_Free16(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc(16);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_Malloc_Free16);

// A frame's worth of small objects made, then all released in reverse.
template <bool kPool>
void Batch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<void*> held(static_cast<size_t>(n));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) held[static_cast<size_t>(i)] = kPool ? ::operator new(8) : std::malloc(8);
    benchmark::ClobberMemory();
    for (int i = n - 1; i >= 0; --i) {
      if (kPool) {
        ::operator delete(held[static_cast<size_t>(i)]);
      } else {
        std::free(held[static_cast<size_t>(i)]);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_Pool_Batch(benchmark::State& state) { Batch<true>(state); }
void BM_Malloc_Batch(benchmark::State& state) { Batch<false>(state); }
BENCHMARK(BM_Pool_Batch)->Arg(64)->Arg(1024);
BENCHMARK(BM_Malloc_Batch)->Arg(64)->Arg(1024);

// Two threads at once: the pool's one lock against malloc's per-thread arenas.
template <bool kPool>
void Contended(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) {
      void* p = kPool ? ::operator new(12) : std::malloc(12);
      benchmark::DoNotOptimize(p);
      if (kPool) {
        ::operator delete(p);
      } else {
        std::free(p);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
void BM_Pool_TwoThreads(benchmark::State& state) { Contended<true>(state); }
void BM_Malloc_TwoThreads(benchmark::State& state) { Contended<false>(state); }
BENCHMARK(BM_Pool_TwoThreads)->Threads(2);
BENCHMARK(BM_Malloc_TwoThreads)->Threads(2);

}  // namespace
