// The layer pass of a frame: 16 keyed 64x64 sprites on layers and the
// software mouse cursor (a keyed 32x32 picture on the after-layer list)
// drawn onto a 640x480 RGB565 back plane by the display manager, beside
// SDL_BlitSurface doing the same 17 keyed blits onto a surface of the same
// format. Counter: frames per second.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "testing/BoundDisplay.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/draw/Layer.h"

namespace {

constexpr int kSprites = 16;
constexpr std::uint16_t kKey = 0xF81F;

// A picture of random RGB565 pixels, a third of them the key.
void Fill(std::uint16_t* px, int pitchWords, int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * pitchWords + x] = rng() % 3 == 0 ? kKey : static_cast<std::uint16_t>(rng() & 0xF7DE);
}

void FillPlane(CFastPlane& plane, int w, int h, unsigned seed) {
  plane.CreateSurface(w, h, false);
  if (plane.Lock() != 0) return;
  SurfaceInfo* info = plane.GetSurfaceInfo();
  Fill(reinterpret_cast<std::uint16_t*>(info->pixels), info->pitch / 2, w, h, seed);
  plane.Unlock();
  plane.SetColorKeyRGB(255, 0, 255);
}

struct SpriteLayer : CLayerBase {
  CFastPlane* sprite = nullptr;
  int x = 0, y = 0;
  using CLayerBase::OnDraw;
  void OnDraw(CPlaneBase* target) override { target->CopyKeyed(sprite, x, y); }
};

void BM_LayerPass(benchmark::State& state) {
  tove_testing::BoundDisplay display(VideoDisplayFormat::RGB565, 640, 480);
  CFastPlane sprite;
  FillPlane(sprite, 64, 64, 1);
  std::vector<SpriteLayer> layers(kSprites);
  for (int i = 0; i < kSprites; ++i) {
    layers[i].sprite = &sprite;
    layers[i].x = 20 + (i % 8) * 76;
    layers[i].y = 60 + (i / 8) * 200;
    display->GetLayerList()->push_back(&layers[i]);
  }
  auto cursor = smart_ptr<CPlaneBase>(new CFastPlane);
  FillPlane(*static_cast<CFastPlane*>(cursor.get()), 32, 32, 2);
  CMouseLayer mouse;
  mouse.SetPlane(cursor, 0, 0);
  mouse.Show(true);
  for (auto _ : state) DrawLayerLists(&display.Draw());
  display->GetLayerList()->clear();
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayerPass)->Unit(benchmark::kMicrosecond);

SDL_Surface* KeyedSurface(int w, int h, unsigned seed) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
  Fill(static_cast<std::uint16_t*>(s->pixels), s->pitch / 2, w, h, seed);
  SDL_SetColorKey(s, SDL_TRUE, kKey);
  return s;
}

void BM_SdlLayerPeer(benchmark::State& state) {
  SDL_Surface* back = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
  SDL_Surface* sprite = KeyedSurface(64, 64, 1);
  SDL_Surface* cursor = KeyedSurface(32, 32, 2);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      SDL_Rect at{20 + (i % 8) * 76, 60 + (i / 8) * 200, 64, 64};
      SDL_BlitSurface(sprite, nullptr, back, &at);
    }
    SDL_Rect at{0, 0, 32, 32};
    SDL_BlitSurface(cursor, nullptr, back, &at);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(cursor);
  SDL_FreeSurface(sprite);
  SDL_FreeSurface(back);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdlLayerPeer)->Unit(benchmark::kMicrosecond);

}  // namespace
