// Rotation with zoom of a 128x128 software picture, the quad mapper (a
// 256x256 picture onto a turned and enlarged parallelogram of a 640x480
// one, beside pixman drawing the same through the same affine map with a
// nearest filter), and loading a 320x240 24-bit BMP (the game's common
// picture) from memory and from a file.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/image/BmpImage.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/PictureLoader.h"
#include "toveSDK/frame/File.h"
#include "testing/TempGameFolder.h"

namespace {

void RotateZoomNoKey128(benchmark::State& state) {
  CDIB32 src, dst;
  src.CreateSurface(128, 128, false);
  dst.CreateSurface(256, 256, false);
  CDIB32Base* s = src.GetDIB32BasePtr();
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) s->GetRow(y)[x] = static_cast<DWORD>(x * 2 + y * 512);
  int angle = 0;
  for (auto _ : state) {
    dst.GetDIB32BasePtr()->RotateZoomNoKey(&src, nullptr, 128, 128, angle, 65536 + 8192, 4);
    angle = (angle + 7) & 511;
    benchmark::ClobberMemory();
  }
  state.counters["ns/px"] = benchmark::Counter(128.0 * 128 * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RotateZoomNoKey128);

// The parallelogram: the 256x256 source turned by 30 degrees and enlarged
// 1.5 times about the middle of the 640x480 destination.
struct Quad {
  POINT corners[4];  // top-left, top-right, bottom-left, bottom-right
  double ux, uy, vx, vy, left, top;
  Quad() {
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6), half = 192;
    ux = half * c, uy = half * s, vx = -half * s, vy = half * c;
    left = 320 - ux - vx, top = 240 - uy - vy;
    const double xs[4] = {left, left + 2 * ux, left + 2 * vx, left + 2 * ux + 2 * vx};
    const double ys[4] = {top, top + 2 * uy, top + 2 * vy, top + 2 * uy + 2 * vy};
    for (int i = 0; i < 4; ++i) corners[i] = {static_cast<LONG>(std::lround(xs[i])), static_cast<LONG>(std::lround(ys[i]))};
  }
};

void PerQuadPixel(benchmark::State& state) {
  // The parallelogram's area in destination pixels.
  const double area = 4 * 192.0 * 192.0;
  state.counters["ns/px"] = benchmark::Counter(area * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void MapRectToQuad256(benchmark::State& state) {
  CDIB32 src, dst;
  src.CreateSurface(256, 256, false);
  dst.CreateSurface(640, 480, false);
  CDIB32Base* s = src.GetDIB32BasePtr();
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) s->GetRow(y)[x] = static_cast<DWORD>(x * 3 + y * 1024) | 0xFF000000u;
  const Quad q;
  for (auto _ : state) {
    dst.GetDIB32BasePtr()->MapRectToQuadNoKey(&src, nullptr, q.corners);
    benchmark::ClobberMemory();
  }
  PerQuadPixel(state);
}
BENCHMARK(MapRectToQuad256);

void PixmanAffineQuad256(benchmark::State& state) {
  std::vector<std::uint32_t> sp(256 * 256), dp(640 * 480);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) sp[y * 256 + x] = static_cast<std::uint32_t>(x * 3 + y * 1024) | 0xFF000000u;
  pixman_image_t* si = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, sp.data(), 256 * 4);
  pixman_image_t* di = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, dp.data(), 640 * 4);
  // Destination to source: the inverse of p = corner + (x / 256) 2u + (y / 256) 2v.
  const Quad q;
  const double a = 2 * q.ux / 256, b = 2 * q.vx / 256, c = 2 * q.uy / 256, d = 2 * q.vy / 256, det = a * d - b * c;
  pixman_f_transform_t f;
  pixman_f_transform_init_identity(&f);
  f.m[0][0] = d / det, f.m[0][1] = -b / det, f.m[1][0] = -c / det, f.m[1][1] = a / det;
  f.m[0][2] = -(f.m[0][0] * q.left + f.m[0][1] * q.top);
  f.m[1][2] = -(f.m[1][0] * q.left + f.m[1][1] * q.top);
  pixman_transform_t t;
  pixman_transform_from_pixman_f_transform(&t, &f);
  pixman_image_set_transform(si, &t);
  pixman_image_set_filter(si, PIXMAN_FILTER_NEAREST, nullptr, 0);
  // Outside the source is transparent (no repeat): OVER draws the quad only.
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, si, nullptr, di, 0, 0, 0, 0, 0, 0, 640, 480);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(si);
  pixman_image_unref(di);
  PerQuadPixel(state);
}
BENCHMARK(PixmanAffineQuad256);

std::vector<std::uint8_t> Bmp24(int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<std::uint8_t> f(54 + static_cast<std::size_t>(stride) * h);
  auto le = [&f](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  le(2, static_cast<std::uint32_t>(f.size()));
  le(10, 54);
  le(14, 40);
  le(18, static_cast<std::uint32_t>(w));
  le(22, static_cast<std::uint32_t>(h));
  f[26] = 1;
  f[28] = 24;
  for (std::size_t i = 54; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>(i * 7);
  return f;
}

void DecodeBmp24_320x240(benchmark::State& state) {
  const std::vector<std::uint8_t> file = Bmp24(320, 240);
  std::vector<std::uint32_t> px(320 * 240);
  for (auto _ : state) {
    BmpImage bmp;
    BmpParse(file.data(), file.size(), &bmp);
    BmpDecode32(bmp, px.data(), 320 * 4);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(DecodeBmp24_320x240);

void LoadBmp24File_320x240(benchmark::State& state) {
  tove_testing::TempGameFolder folder("tove-bench-dib");
  folder.Write("p.bmp", Bmp24(320, 240));
  folder.Enter();  // CFile reads names relative to its current folder
  CDIB32 picture;
  for (auto _ : state) {
    if (picture.Load("p.bmp", false) != 0) {
      state.SkipWithError("load failed");
      break;
    }
  }
}
BENCHMARK(LoadBmp24File_320x240);

}  // namespace
