// The effect makers as the start of play runs them: two slash animations of
// 250 ms (32 directions x 15 frames each) and one impact set of 15 frames
// growing from 30 to 100, onto a 16-bit display (aim: under 100 ms
// together); a battle's sparkle strip of 32 frames; and the impact ring's
// polygon fill beside pixman drawing the same shape as a triangle fan.
//
// The game's pictures come from the data folder; synthetic ones of the same
// sizes stand in here: slash strokes of 96 x 18 (a bright core fading out to
// black above and below), a 17 x 17 sparkle, all on black.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/gdi/Gdi.h"
#include "platform/image/BmpImage.h"
#include "platform/video/Video.h"
#include "testing/BoundDisplay.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/draw/EffectMake.h"
#include "toveSDK/draw/FastDraw.h"

namespace {

// Headless unless told otherwise.
[[maybe_unused]] const int g_headless = [] { return setenv("SDL_VIDEODRIVER", "offscreen", 0); }();

// A stroke: brightest along the middle row, black at the top and bottom.
std::vector<std::uint32_t> Stroke(int w, int h, std::uint32_t tint) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    const int level = 255 - std::abs(2 * y - h + 1) * 255 / h;
    for (int x = 0; x < w; ++x) {
      const int l = level * (x < w / 8 ? x * 8 / w + 1 : 8) / 8;  // a pointed left end
      const std::uint32_t r = ((tint >> 16) & 255) * l / 255, g = ((tint >> 8) & 255) * l / 255,
                          b = (tint & 255) * l / 255;
      px[static_cast<std::size_t>(y * w + x)] = r << 16 | g << 8 | b;
    }
  }
  return px;
}

// The display manager bound (RGB565, as the game draws), the data folder
// with the pictures made current.
struct Setup {
  Setup() {
    folder.Write("data/battle/blueslash2.bmp", BmpEncode24(96, 18, Stroke(96, 18, 0x80C0FF).data()));
    folder.Write("data/battle/orangeslash2.bmp", BmpEncode24(96, 18, Stroke(96, 18, 0xFFA040).data()));
    std::vector<std::uint32_t> sparkle(17 * 17, 0);
    for (int i = 0; i < 17; ++i) sparkle[static_cast<std::size_t>(i * 17 + 8)] = sparkle[static_cast<std::size_t>(8 * 17 + i)] = 0xFFFFC0;
    folder.Write("data/battle/sparkle.bmp", BmpEncode24(17, 17, sparkle.data()));
    folder.Enter();
    try {
      display = std::make_unique<tove_testing::BoundDisplay>();
    } catch (const std::exception&) {
      display.reset();  // the benchmarks report "no display"
    }
    ok = display != nullptr;
  }
  tove_testing::TempGameFolder folder{"tove-effect-bench"};
  std::unique_ptr<tove_testing::BoundDisplay> display;
  bool ok = false;
};

Setup& S() {
  static Setup s;
  return s;
}

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Page faults an iteration: the frames are fresh memory (two slash sets of
// 96 x 18 pictures are about 13 MB of 16-bit frames), so on a machine where faults are dear the
// first touch of that memory, not the drawing, sets the time.
struct FaultCounter {
  explicit FaultCounter(benchmark::State& s) : state(s), start(MinorFaults()) {}
  ~FaultCounter() {
    state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - start),
                                                  benchmark::Counter::kAvgIterations);
  }
  benchmark::State& state;
  long start;
};

void StartOfPlay(benchmark::State& state) {
  if (!S().ok) {
    state.SkipWithError("no display");
    return;
  }
  FaultCounter faults(state);
  for (auto _ : state) {
    CSlashMake slashes[2];
    slashes[0].SetDuration(250);
    slashes[1].SetDuration(250);
    benchmark::DoNotOptimize(slashes[0].Make("data/battle/blueslash2.bmp"));
    benchmark::DoNotOptimize(slashes[1].Make("data/battle/orangeslash2.bmp"));
    CImpactDiffusionMake impact;
    impact.Make(15, 30, 100, true);
    benchmark::DoNotOptimize(impact.GetPlane(14));
  }
}
BENCHMARK(StartOfPlay)->Unit(benchmark::kMillisecond);

void SlashOnly(benchmark::State& state) {
  if (!S().ok) {
    state.SkipWithError("no display");
    return;
  }
  FaultCounter faults(state);
  for (auto _ : state) {
    CSlashMake slash;
    slash.SetDuration(250);
    benchmark::DoNotOptimize(slash.Make("data/battle/blueslash2.bmp"));
  }
}
BENCHMARK(SlashOnly)->Unit(benchmark::kMillisecond);

void ImpactOnly(benchmark::State& state) {
  if (!S().ok) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    CImpactDiffusionMake impact;
    impact.Make(15, 30, 100, true);
    benchmark::DoNotOptimize(impact.GetPlane(14));
  }
}
BENCHMARK(ImpactOnly)->Unit(benchmark::kMillisecond);

// A battle's set-up: the sparkle strip of 32 frames.
void SparkleStrip(benchmark::State& state) {
  if (!S().ok) {
    state.SkipWithError("no display");
    return;
  }
  CDIB32 source;
  source.Load("data/battle/sparkle.bmp", false);
  for (auto _ : state) {
    CSparkleMake strip(32);
    benchmark::DoNotOptimize(strip.Make(&source));
  }
}
BENCHMARK(SparkleStrip)->Unit(benchmark::kMicrosecond);

// The largest ring's outer polygon (333 x 333, 20 corners), ours on a
// DIB-section DC against pixman's triangle fan from the centre (the ring's
// outer shape is star-shaped around it) through an a8 mask.
std::vector<POINT> Ring(int side) {
  CCosTable table;
  std::vector<POINT> pts;
  const int o = side / 2;
  for (int j = 0; j < 20; ++j) {
    const int a = j * 512 / 20;
    const int r = 100 + (j % 2 == 0 ? 1 : -1) * (15 + j % 5) * 100 / 30;
    pts.push_back(POINT{o + ((r * CCosTable::Sin(a)) >> 16), o + ((r * CCosTable::Cos(a)) >> 16)});
  }
  return pts;
}

void RingPolygon_Ours(benchmark::State& state) {
  const int side = 333;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = side;
  info.bmiHeader.biHeight = -side;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, section);
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  HGDIOBJ previous = SelectObject(dc, brush);
  SetPolyFillMode(dc, WINDING);
  const std::vector<POINT> pts = Ring(side);
  for (auto _ : state) benchmark::DoNotOptimize(Polygon(dc, pts.data(), static_cast<int>(pts.size())));
  SelectObject(dc, previous);
  DeleteObject(brush);
  DeleteDC(dc);
  DeleteObject(section);
}
BENCHMARK(RingPolygon_Ours)->Unit(benchmark::kMicrosecond);

void RingPolygon_PixmanTriangles(benchmark::State& state) {
  const int side = 333;
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(side * side), 0);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, side, side, dst.data(), side * 4);
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, side, side, nullptr, 0);
  const pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&white);
  const std::vector<POINT> pts = Ring(side);
  std::vector<pixman_triangle_t> fan;
  const pixman_fixed_t c = pixman_int_to_fixed(side / 2);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const POINT& a = pts[i];
    const POINT& b = pts[(i + 1) % pts.size()];
    fan.push_back(pixman_triangle_t{{c, c},
                                    {pixman_int_to_fixed(a.x), pixman_int_to_fixed(a.y)},
                                    {pixman_int_to_fixed(b.x), pixman_int_to_fixed(b.y)}});
  }
  for (auto _ : state) {
    std::uint8_t* m = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(mask));
    std::fill(m, m + pixman_image_get_stride(mask) * side, 0);
    pixman_add_triangles(mask, 0, 0, static_cast<int>(fan.size()), fan.data());
    pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, target, 0, 0, 0, 0, 0, 0, side, side);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(solid);
  pixman_image_unref(mask);
  pixman_image_unref(target);
}
BENCHMARK(RingPolygon_PixmanTriangles)->Unit(benchmark::kMicrosecond);

}  // namespace
