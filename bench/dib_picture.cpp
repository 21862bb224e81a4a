// Rotation with zoom of a 128x128 software picture, and loading a 320x240
// 24-bit BMP (the game's common picture) from memory and from a file.
#include <benchmark/benchmark.h>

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
