// One frame of each transition family onto a 320x240 RGB565 plane at
// phase 128, kinds Copy and CopyKeyed, and the picture fade (kinds Blend
// and BlendKeyed; the alpha kind needs an alpha plane), beside memcpy of a
// frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/draw/TransBlt.h"

namespace {

struct Planes {
  CFastPlane dst, src;
  Planes() {
    dst.CreateSurfaceOfType(320, 240, 3);  // RGB565
    src.CreateSurfaceOfType(320, 240, 3);
  }
};

// The function-local static builds both planes on the first call and shares them between all the
// benchmarks here. No pixels are reset in between, so a family draws over whatever the previous
// frame left in `dst`.
Planes& P() {
  static Planes p;
  return p;
}

void Frame(benchmark::State& state, TransitionBltFunc f) {
  const auto kind = static_cast<TransitionBltKind>(state.range(0));
  // Seeded once per run, before the loop: each run begins the random sequence at the same point,
  // but later iterations carry on along it instead of repeating the first frame.
  TransitionSrand(1);
  for (auto _ : state) benchmark::DoNotOptimize(f(&P().dst, &P().src, 0, 0, 128, kind));
}

// `name` becomes both the function and the reported benchmark. The two Args reach Frame as
// `state.range(0)`, so Trans_Square runs as Trans_Square/0 and Trans_Square/1. The macro ends in
// its own semicolon, which is why the uses below have none.
#define FAMILY(name, f) \
  void name(benchmark::State& s) { Frame(s, f); } \
  BENCHMARK(name)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

FAMILY(Trans_Square, TransitionBltSquareCenter)
FAMILY(Trans_Comb, TransitionBltCombRows2)
FAMILY(Trans_Tear, TransitionBltTearDown)
FAMILY(Trans_Blinds, TransitionBltBlindsLeft8)
FAMILY(Trans_SlantedBlinds, TransitionBltBlindsDiagonal8)
FAMILY(Trans_Grid, TransitionBltGrid4)
FAMILY(Trans_Circle, TransitionBltCircleCenter)
FAMILY(Trans_Spiral1, TransitionBltSpiralIn1)
FAMILY(Trans_Spiral4, TransitionBltSpiralIn4)
FAMILY(Trans_Strips, TransitionBltStripsLeft)
FAMILY(Trans_Jitter, TransitionBltJitterRows)
FAMILY(Trans_Dissolve, TransitionBltDissolve)
FAMILY(Trans_Noise, TransitionBltNoise)
FAMILY(Trans_DissolveCircle, TransitionBltDissolveCircle)
FAMILY(Trans_Scatter, TransitionBltScatter)
FAMILY(Trans_Explode2, TransitionBltExplode2)
FAMILY(Trans_Swirl, TransitionBltSwirl)
FAMILY(Trans_Rotate2, TransitionBltRotate2)
FAMILY(Trans_Drop8, TransitionBltDrop8)
FAMILY(Trans_Mirror, TransitionBltMirrorH)
FAMILY(Trans_Bulge, TransitionBltBulgeRows)
FAMILY(Trans_Wave, TransitionBltWaveShortInverse)
FAMILY(Trans_Smear, TransitionBltSmearUp)
FAMILY(Trans_Mosaic, TransitionBltMosaic)

void Trans_Fade(benchmark::State& s) { Frame(s, TransitionBltFade); }
BENCHMARK(Trans_Fade)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void Peer_MemcpyFrame(benchmark::State& state) {
  // 320 * 240 pixels at 2 bytes each make 153600 bytes, one RGB565 frame without row padding.
  std::vector<unsigned char> a(320 * 240 * 2, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    // Nothing reads `b`, so without this barrier the compiler could drop the copy.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Peer_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
