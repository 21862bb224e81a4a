// Present of a 640x480 frame: the back picture copied into the primary
// surface and uploaded into the window's streaming texture (headless under
// SDL's offscreen driver when no display is set).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/video/Video.h"
#include "toveSDK/kernels/KernelTable.h"

namespace {

void BM_Present640x480(benchmark::State& state) {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  VideoSetDisplayFormat(state.range(0) == 16 ? VideoDisplayFormat::RGB565 : VideoDisplayFormat::XRGB8888);
  if (!VideoOpenDevice() || !VideoSetWindowedMode(nullptr, 640, 480)) {
    state.SkipWithError("no display");
    return;
  }
  VideoSurface* primary = VideoCreatePrimary(nullptr, 640, 480);
  VideoSurface* back = VideoCreateSurface(640, 480);
  SurfaceInfo p, b;
  VideoPixelFormat f;
  VideoLockSurface(primary, &p.pixels, &p.pitch, &f);
  VideoLockSurface(back, &b.pixels, &b.pitch, nullptr);
  p.valid = b.valid = true;
  p.rect = b.rect = {0, 0, 640, 480};
  const int code = state.range(0) == 16 ? 3 : 7;
  const BlitKernelEntry* row = FindBlitKernel(BlitOp::Copy, code, code);
  for (auto _ : state) {
    row->fn(&b, &p, KernelArgs{}, 0, 0, nullptr, nullptr, nullptr);
    VideoPresent(primary);
  }
  state.SetItemsProcessed(state.iterations());
  VideoReleaseSurface(back);
  VideoReleaseSurface(primary);
  VideoCloseDevice();
}
BENCHMARK(BM_Present640x480)->Arg(16)->Arg(32)->ArgName("bpp")->Unit(benchmark::kMicrosecond);

}  // namespace

// The whole present of the display manager: the game's 640x480 back plane
// into the primary and the window, as once a frame.
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/frame/AppBase.h"

namespace {

struct BenchApp : CAppBase {
  bool IsThreadExecute() override { return true; }
};

void BM_FastDrawOnDraw(benchmark::State& state) {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  VideoSetDisplayFormat(state.range(0) == 16 ? VideoDisplayFormat::RGB565 : VideoDisplayFormat::XRGB8888);
  BenchApp app;
  CAppManager::Add(&app);
  {
    CFastDraw draw(nullptr);
    if (draw.SetDisplay(false, 640, 480, 16) != 0) {
      state.SkipWithError("no display");
    } else {
      for (auto _ : state) draw.OnDraw(nullptr, true);
      state.SetItemsProcessed(state.iterations());
    }
  }
  CAppManager::Remove(&app);
  VideoSetDisplayFormat(VideoDisplayFormat::RGB565);
}
BENCHMARK(BM_FastDrawOnDraw)->Arg(16)->Arg(32)->ArgName("bpp")->Unit(benchmark::kMicrosecond);

}  // namespace
