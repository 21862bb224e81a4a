// The game's frames on the generated data, headless: one whole title frame
// and one opening frame at 640x480 (drawing, doubling, present; no frame
// wait) beside the same frame through SDL2's own blitter and scaler; the
// doubling alone beside memcpy of the same bytes; the time from the start-up
// dialog's OK to the first presented frame; and the frame-period jitter of
// the real title loop at 60, 30 and 15 frames per second.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/screens/ScreenPictures.h"
#include "platform/video/Video.h"
#include "platform/video/testing/TestDisplay.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/draw/Layer.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/File.h"

namespace {

// An application whose window stays "open" until told otherwise.
struct BenchApp : CAppBase {
  bool open = true;
  int pumpsLeft = -1;  // -1: no limit; else PumpMessages turns false after that many
  bool IsThreadExecute() override {
    if (pumpsLeft == 0) return false;
    if (pumpsLeft > 0) --pumpsLeft;
    return open;
  }
};

// Headless, in a folder of its own whose "data" is the generated data
// folder (the main object writes systemdata.dat where it runs: never into
// the data the game is started on), one display format.
bool Prepare(benchmark::State& state, VideoDisplayFormat format) {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  static tove_testing::TempGameFolder folder("tove-bench-game");
  static const bool ready = [] {
    if (symlink(TOVE_GAMEDATA_DIR "/data", (folder / "data").c_str()) != 0) return false;
    folder.Enter();
    return true;
  }();
  if (!ready) {
    state.SkipWithError("no generated data folder");
    return false;
  }
  VideoSetDisplayFormat(format);
  return true;
}

VideoDisplayFormat FormatOf(const benchmark::State& state) {
  return state.range(0) == 16 ? VideoDisplayFormat::RGB565 : VideoDisplayFormat::XRGB8888;
}

// A main object in the 640x480 window, frames unpaced.
struct Game {
  BenchApp app;
  CDungeonMain* main = nullptr;
  Game() {
    CAppManager::Add(&app);
    main = new CDungeonMain;
    main->m_app = &app;
    main->m_soundMode = 2;
    main->m_displayMode = 1;
    main->applyScreenMode();
    main->getFrameRateKeeper()->SetFPS(0);
  }
  ~Game() {
    delete main;
    CAppManager::Remove(&app);
  }
};

void BM_TitleFrame(benchmark::State& state) {
  if (!Prepare(state, FormatOf(state))) return;
  Game g;
  CFastPlane title, lit;
  title.Load("data/opening/title.bmp", false);
  lit.Load("data/opening/title1b.bmp", false);
  CFastPlane* back = g.main->getBackPlane();
  for (auto _ : state) {
    back->Copy(&title, 0, 0, nullptr, nullptr, &kScreenRect);
    back->Copy(&lit, 120, 100, nullptr, nullptr, &kScreenRect);
    AddWhite(back, 100, &kScreenRect);  // the fade-in's first second
    g.main->endFrame();
  }
  state.counters["budget_ms"] = 16.7;
}
BENCHMARK(BM_TitleFrame)->Arg(16)->Arg(32)->ArgName("bpp")->Unit(benchmark::kMicrosecond);

void BM_OpeningFrame(benchmark::State& state) {
  if (!Prepare(state, FormatOf(state))) return;
  Game g;
  CFastPlane opening0, opening1;
  opening0.Load("data/opening/opening0.bmp", false);
  opening1.Load("data/opening/opening1.bmp", false);
  CFastPlane* back = g.main->getBackPlane();
  for (auto _ : state) {
    // The scroll of state 3 at its most: rows, the next picture blended in.
    DrawRows(back, &opening0, 80);
    BlendOver(back, &opening1, 128);
    g.main->endFrame();
  }
  state.counters["budget_ms"] = 16.7;
}
BENCHMARK(BM_OpeningFrame)->Arg(16)->Arg(32)->ArgName("bpp")->Unit(benchmark::kMicrosecond);

// The peer: the same title frame with SDL2 alone (blits onto a 320x240
// surface, scaled blit to 640x480, upload and present through the software
// renderer). Its window surface is plain memory as the game's is headless
// (not a texture of Mesa's software GL), whichever runs first.
void BM_PeerSdlTitleFrame(benchmark::State& state) {
  if (!Prepare(state, FormatOf(state))) return;
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  const Uint32 fmt = state.range(0) == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
  SDL_Window* w = SDL_CreateWindow("peer", 0, 0, 640, 480, 0);
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* t = SDL_CreateTexture(r, fmt, SDL_TEXTUREACCESS_STREAMING, 640, 480);
  SDL_Surface* title0 = SDL_LoadBMP("data/opening/title.bmp");
  SDL_Surface* lit0 = SDL_LoadBMP("data/opening/title1b.bmp");
  if (w == nullptr || r == nullptr || t == nullptr || title0 == nullptr || lit0 == nullptr) {
    state.SkipWithError("SDL could not make the peer's frame");
  } else {
    SDL_Surface* title = SDL_ConvertSurfaceFormat(title0, fmt, 0);
    SDL_Surface* lit = SDL_ConvertSurfaceFormat(lit0, fmt, 0);
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, fmt);
    SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, fmt);
    SDL_Rect at{120, 100, 0, 0};
    for (auto _ : state) {
      SDL_BlitSurface(title, nullptr, small, nullptr);
      SDL_BlitSurface(lit, nullptr, small, &at);
      SDL_BlitScaled(small, nullptr, big, nullptr);
      SDL_UpdateTexture(t, nullptr, big->pixels, big->pitch);
      SDL_RenderCopy(r, t, nullptr, nullptr);
      SDL_RenderPresent(r);
    }
    SDL_FreeSurface(big);
    SDL_FreeSurface(small);
    SDL_FreeSurface(lit);
    SDL_FreeSurface(title);
  }
  if (lit0) SDL_FreeSurface(lit0);
  if (title0) SDL_FreeSurface(title0);
  if (t) SDL_DestroyTexture(t);
  if (r) SDL_DestroyRenderer(r);
  if (w) SDL_DestroyWindow(w);
}
BENCHMARK(BM_PeerSdlTitleFrame)->Arg(16)->Arg(32)->ArgName("bpp")->Unit(benchmark::kMicrosecond);

// The doubling of the 320x240 corner in place, beside memcpy of the
// 640x480 picture's bytes (what the doubling writes).
void BM_DoublePicture(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0)) / 8;
  const int type = bytes == 2 ? SURFACE_RGB565 : bytes == 3 ? SURFACE_RGB888 : SURFACE_XRGB8888;
  std::vector<BYTE> picture(static_cast<size_t>(640) * 480 * bytes, 0x5A);
  for (auto _ : state) {
    DoublePicture(picture.data(), 640 * bytes, type);
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.size()));
}
BENCHMARK(BM_DoublePicture)->Arg(16)->Arg(24)->Arg(32)->ArgName("bpp")->Unit(benchmark::kMicrosecond);

void BM_PeerMemcpy640x480(benchmark::State& state) {
  const size_t size = static_cast<size_t>(640) * 480 * (state.range(0) / 8);
  std::vector<BYTE> from(size, 0x5A), to(size);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_PeerMemcpy640x480)->Arg(16)->Arg(24)->Arg(32)->ArgName("bpp")->Unit(benchmark::kMicrosecond);

// From the start-up dialog's OK (the application's main routine) to the
// first presented frame of the title: the main object, the display, the
// input, the definitions and the title's pictures. The opening's timed show
// (about 22 s by design) is left out; its first frame is measured apart.
class FirstFrameMain : public CDungeonMain {
 public:
  bool skipOpening = true;
  bool runOpening() override { return skipOpening || CDungeonMain::runOpening(); }
};

// Argument 1: SDL's software renderer, so the GL driver's own start (the
// offscreen display's default) is left out of the figure.
void OkToFirstFrame(benchmark::State& state, bool title) {
  if (!Prepare(state, VideoDisplayFormat::RGB565)) return;
  if (state.range(0) == 1) setenv("SDL_RENDER_DRIVER", "software", 1);
  CTestDisplay display;
  for (auto _ : state) {
    BenchApp app;
    CAppManager::Add(&app);
    {
      const int before = display.Presents();
      FirstFrameMain game;
      game.skipOpening = title;
      game.m_app = &app;
      game.m_soundMode = 2;
      // The scene loop, then one frame of the screen; the closed window then
      // ends the game.
      app.pumpsLeft = 2;
      game.runGame();
      if (display.Presents() != before + 1) state.SkipWithError("not exactly one frame presented");
      state.PauseTiming();
    }
    CAppManager::Remove(&app);
    state.ResumeTiming();
  }
  state.counters["target_ms"] = 300;
  if (state.range(0) == 1) unsetenv("SDL_RENDER_DRIVER");
}
void BM_OkToFirstTitleFrame(benchmark::State& state) { OkToFirstFrame(state, true); }
void BM_OkToFirstOpeningFrame(benchmark::State& state) { OkToFirstFrame(state, false); }
BENCHMARK(BM_OkToFirstTitleFrame)->Arg(0)->Arg(1)->ArgName("software")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OkToFirstOpeningFrame)->Arg(0)->Arg(1)->ArgName("software")->Unit(benchmark::kMillisecond)->Iterations(5);

// The real title loop, paced, for 600 frames: the period between presents
// (taken by a layer the display runs just before each present). The test
// suite's brief run (TOVE_BENCH_SMOKE set) paces 30 frames: the 600 would
// spend 70 seconds only waiting for the frames' times to come.
struct PresentClock : CAfterLayer {
  std::vector<double> at;  // ms
  BenchApp* app = nullptr;
  size_t frames = std::getenv("TOVE_BENCH_SMOKE") != nullptr ? 31 : 601;
  using CLayerBase::OnDraw;
  void OnDraw(CPlaneBase*) override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    at.push_back(static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6);
    if (at.size() >= frames) app->open = false;
  }
};

void BM_TitleLoopJitter(benchmark::State& state) {
  if (!Prepare(state, VideoDisplayFormat::RGB565)) return;
  const int fps = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BenchApp app;
    CAppManager::Add(&app);
    {
      CDungeonMain game;
      game.m_app = &app;
      game.m_soundMode = 2;
      game.applyScreenMode();
      game.m_input.Set(new CDungeonInput(&game));
      game.getFrameRateKeeper()->SetFPS(fps);
      PresentClock clock;
      clock.app = &app;
      game.runTitle();
      std::vector<double> periods;
      for (size_t i = 1; i < clock.at.size(); ++i) periods.push_back(clock.at[i] - clock.at[i - 1]);
      if (periods.empty()) {
        state.SkipWithError("no frames");
      } else {
        double sum = 0, worst = 0;
        for (double p : periods) sum += p;
        const double mean = sum / periods.size(), nominal = 1000.0 / fps;
        double var = 0;
        for (double p : periods) {
          var += (p - mean) * (p - mean);
          worst = std::max(worst, std::abs(p - nominal));
        }
        state.counters["frames"] = static_cast<double>(periods.size());
        state.counters["mean_ms"] = mean;
        state.counters["stddev_ms"] = std::sqrt(var / periods.size());
        state.counters["worst_off_ms"] = worst;
      }
    }
    CAppManager::Remove(&app);
  }
}
BENCHMARK(BM_TitleLoopJitter)->Arg(60)->Arg(30)->Arg(15)->ArgName("fps")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
