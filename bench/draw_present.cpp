// Present of a frame: the back picture copied into the primary surface and
// shown in the window, by each way a window is shown into: its own surface
// (what the display takes without a GPU: headless, or a software GL) and
// SDL's OpenGL renderer asked for by name (on this machine, without a GPU,
// Mesa's software rasterizer: the cost the surface way avoids). Headless
// under SDL's offscreen driver when no display is set; under a virtual X
// server with SDL_VIDEODRIVER=x11. Sizes: the 320x240 window of the title
// and the 640x480 one.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/video/Video.h"
#include "toveSDK/kernels/KernelTable.h"

namespace {

// range(0): bits a pixel; range(1): 0 the window surface, 1 OpenGL;
// range(2): the width (height 3/4 of it).
void BM_Present(benchmark::State& state) {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const bool gl = state.range(1) == 1;
  const int w = static_cast<int>(state.range(2)), h = w * 3 / 4;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, gl ? "opengl" : "software");
  VideoSetDisplayFormat(state.range(0) == 16 ? VideoDisplayFormat::RGB565 : VideoDisplayFormat::XRGB8888);
  if (!VideoOpenDevice() || !VideoSetWindowedMode(nullptr, w, h)) {
    state.SkipWithError("no display");
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    return;
  }
  VideoSurface* primary = VideoCreatePrimary(nullptr, w, h);
  VideoSurface* back = VideoCreateSurface(w, h);
  SurfaceInfo p, b;
  VideoPixelFormat f;
  VideoLockSurface(primary, &p.pixels, &p.pitch, &f);
  VideoLockSurface(back, &b.pixels, &b.pitch, nullptr);
  p.valid = b.valid = true;
  p.rect = b.rect = {0, 0, w, h};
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
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}
BENCHMARK(BM_Present)
    ->ArgsProduct({{16, 32}, {0, 1}, {320, 640}})
    ->ArgNames({"bpp", "gl", "width"})
    ->Unit(benchmark::kMicrosecond);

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
