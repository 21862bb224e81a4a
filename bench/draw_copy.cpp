// Copies and keyed copies of the pixel kernels beside memcpy of the same
// bytes and SDL_BlitSurface doing the same conversion: a 320x240 picture,
// 200 sprites of 16x16, unscaled and stretched 2x.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "toveSDK/kernels/KernelTable.h"

namespace {

// Times the kernels found by FindBlitKernel against SDL blits on the same input, with a plain
// memcpy as the baseline. A Picture owns one pixel buffer that both its SurfaceInfo and its SDL
// surface point into, so pixels written once serve either side, and a Picture must not be copied.
// Fixed seeds and shared argument lists give the Tove and SDL runs of a pair the same pixels,
// positions and formats. The picture benchmarks cover a whole destination per iteration and report
// bytes; the sprite benchmarks draw one scene of 200 and report items.
struct Picture {
  int w, h, bytes;
  std::vector<BYTE> mem;
  SurfaceInfo info;
  SDL_Surface* sdl = nullptr;
  Picture(int width, int height, int cell, Uint32 sdlFormat)
      : w(width), h(height), bytes(cell), mem(static_cast<size_t>(width) * height * cell) {
    std::mt19937 rng(42);
    for (auto& b : mem) b = static_cast<BYTE>(rng());
    info.valid = true;
    info.pixels = mem.data();
    info.pitch = width * cell;
    info.rect = {0, 0, width, height};
    sdl = SDL_CreateRGBSurfaceWithFormatFrom(mem.data(), width, height, cell * 8, width * cell, sdlFormat);
    // SDL turns blending on by default for formats with alpha, such as ARGB8888; without this the
    // blit would not be a plain copy.
    SDL_SetSurfaceBlendMode(sdl, SDL_BLENDMODE_NONE);
  }
  // Frees only the surface header: SDL does not own pixels handed to it at creation, and mem
  // releases them afterwards.
  ~Picture() { SDL_FreeSurface(sdl); }
  // Roughly a third of the pixels take the key's value.
  void SprinkleKey(std::uint32_t key) {
    // Restarting from a fixed seed puts the key on the same pixels for the Tove and the SDL run,
    // so both skip equally often.
    std::mt19937 rng(7);
    for (int i = 0; i < w * h; ++i)
      if (rng() % 3 == 0) std::memcpy(&mem[static_cast<size_t>(i) * bytes], &key, bytes);
  }
};

Uint32 SdlFormat(int code) {
  switch (code) {
    case 3: return SDL_PIXELFORMAT_RGB565;
    case 4: return SDL_PIXELFORMAT_RGB555;
    case 5: return SDL_PIXELFORMAT_BGR24;  // bytes blue, green, red
    // Despite its name this SDL format takes four bytes a pixel, the top one unused, which agrees
    // with Bytes(7) == 4.
    case 7: return SDL_PIXELFORMAT_RGB888;
    default: return SDL_PIXELFORMAT_ARGB8888;
  }
}
// Must agree with SdlFormat for the codes in use, since the pitch is width times this: 3 gives 2
// bytes, 5 gives 3, 7 gives 4.
int Bytes(int code) { return code <= 4 ? 2 : code <= 6 ? 3 : 4; }

// --- whole 320x240 picture -------------------------------------------------------

void BM_Memcpy(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  std::vector<BYTE> a(320 * 240 * bytes, 1), b(320 * 240 * bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the repeated copy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_Memcpy)->Arg(2)->Arg(4)->ArgName("bytes");

// range(0) = source code, range(1) = destination code, range(2) = 1 for 2x
void BM_TovePicture(benchmark::State& state, BlitOp op) {
  const int s = static_cast<int>(state.range(0)), d = static_cast<int>(state.range(1));
  const bool doubled = state.range(2) != 0;
  Picture src(320, 240, Bytes(s), SdlFormat(s));
  Picture dst(doubled ? 640 : 320, doubled ? 480 : 240, Bytes(d), SdlFormat(d));
  KernelArgs args;
  // Full red and blue without green, written in the source's own pixel layout: 16-bit or 32-bit.
  args.key = Bytes(s) == 2 ? 0xF81F : 0x00FF00FF;
  if (op == BlitOp::CopyKeyed) src.SprinkleKey(args.key);
  const BlitKernelEntry* row = FindBlitKernel(op, s, d);
  if (row == nullptr) {
    state.SkipWithError("no row");
    return;
  }
  SIZE size{640, 480};
  for (auto _ : state) {
    row->fn(&src.info, &dst.info, args, 0, 0, nullptr, doubled ? &size : nullptr, nullptr);
    benchmark::ClobberMemory();
  }
  // Counts destination bytes, so a stretched run is credited with what it covers: 7 to 7 at 2x is
  // 640 * 480 * 4 = 1228800 per iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(dst.mem.size()));
}

void BM_SdlPicture(benchmark::State& state, bool keyed) {
  const int s = static_cast<int>(state.range(0)), d = static_cast<int>(state.range(1));
  const bool doubled = state.range(2) != 0;
  Picture src(320, 240, Bytes(s), SdlFormat(s));
  Picture dst(doubled ? 640 : 320, doubled ? 480 : 240, Bytes(d), SdlFormat(d));
  const std::uint32_t key = Bytes(s) == 2 ? 0xF81F : 0x00FF00FF;
  if (keyed) {
    src.SprinkleKey(key);
    SDL_SetColorKey(src.sdl, SDL_TRUE, key);
  }
  for (auto _ : state) {
    // Null rectangles stretch the whole source over the whole destination, matching the 640x480
    // size given to the kernel.
    if (doubled) SDL_BlitScaled(src.sdl, nullptr, dst.sdl, nullptr);
    else SDL_BlitSurface(src.sdl, nullptr, dst.sdl, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(dst.mem.size()));
}

void PictureArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"src", "dst", "x2"});
  b->Args({3, 3, 0})->Args({7, 7, 0})->Args({7, 3, 0})->Args({5, 7, 0})->Args({7, 5, 0});
  b->Args({3, 3, 1})->Args({7, 7, 1});
}
void KeyedArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"src", "dst", "x2"});
  b->Args({3, 3, 0})->Args({7, 7, 0})->Args({3, 3, 1})->Args({7, 7, 1});
}
BENCHMARK_CAPTURE(BM_TovePicture, Copy, BlitOp::Copy)->Apply(PictureArgs);
BENCHMARK_CAPTURE(BM_SdlPicture, Copy, false)->Apply(PictureArgs);
BENCHMARK_CAPTURE(BM_TovePicture, CopyKeyed, BlitOp::CopyKeyed)->Apply(KeyedArgs);
BENCHMARK_CAPTURE(BM_SdlPicture, CopyKeyed, true)->Apply(KeyedArgs);

// --- 200 sprites of 16x16 ---------------------------------------------------------

struct SpriteScene {
  std::vector<POINT> at;
  SpriteScene() {
    std::mt19937 rng(3);
    // The cast comes before the subtraction because the generator's values are unsigned and 0 - 5
    // would wrap. x runs from -5 to 324 and y from -5 to 244, so clipping is timed too: at x = -5
    // an unscaled sprite shows 11 columns, at 320 or more none.
    for (int i = 0; i < 200; ++i) at.push_back({static_cast<LONG>(rng() % 330) - 5, static_cast<LONG>(rng() % 250) - 5});
  }
};

void BM_ToveSprites(benchmark::State& state, BlitOp op) {
  const int code = static_cast<int>(state.range(0));
  const bool doubled = state.range(1) != 0;
  Picture sprite(16, 16, Bytes(code), SdlFormat(code));
  Picture screen(320, 240, Bytes(code), SdlFormat(code));
  KernelArgs args;
  args.key = Bytes(code) == 2 ? 0xF81F : 0x00FF00FF;
  if (op == BlitOp::CopyKeyed) sprite.SprinkleKey(args.key);
  const BlitKernelEntry* row = FindBlitKernel(op, code, code);
  SpriteScene scene;
  SIZE size{32, 32};
  for (auto _ : state) {
    for (const POINT& p : scene.at) row->fn(&sprite.info, &screen.info, args, p.x, p.y, nullptr, doubled ? &size : nullptr, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 200);
}

void BM_SdlSprites(benchmark::State& state, bool keyed) {
  const int code = static_cast<int>(state.range(0));
  const bool doubled = state.range(1) != 0;
  Picture sprite(16, 16, Bytes(code), SdlFormat(code));
  Picture screen(320, 240, Bytes(code), SdlFormat(code));
  const std::uint32_t key = Bytes(code) == 2 ? 0xF81F : 0x00FF00FF;
  if (keyed) {
    sprite.SprinkleKey(key);
    SDL_SetColorKey(sprite.sdl, SDL_TRUE, key);
  }
  SpriteScene scene;
  for (auto _ : state) {
    for (const POINT& p : scene.at) {
      // Built afresh for each sprite because SDL writes the clipped rectangle back into it. The
      // unscaled blit reads only the position, the scaled one also the size.
      SDL_Rect r{p.x, p.y, doubled ? 32 : 16, doubled ? 32 : 16};
      if (doubled) SDL_BlitScaled(sprite.sdl, nullptr, screen.sdl, &r);
      else SDL_BlitSurface(sprite.sdl, nullptr, screen.sdl, &r);
    }
    benchmark::ClobberMemory();
  }
  // 200 is the number of positions SpriteScene makes; sprites clipped away entirely still count.
  state.SetItemsProcessed(state.iterations() * 200);
}

void SpriteArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"fmt", "x2"});
  b->Args({3, 0})->Args({7, 0})->Args({3, 1})->Args({7, 1});
}
BENCHMARK_CAPTURE(BM_ToveSprites, Copy, BlitOp::Copy)->Apply(SpriteArgs);
BENCHMARK_CAPTURE(BM_SdlSprites, Copy, false)->Apply(SpriteArgs);
BENCHMARK_CAPTURE(BM_ToveSprites, CopyKeyed, BlitOp::CopyKeyed)->Apply(SpriteArgs);
BENCHMARK_CAPTURE(BM_SdlSprites, CopyKeyed, true)->Apply(SpriteArgs);

}  // namespace
