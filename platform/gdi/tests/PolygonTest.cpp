// Polygons on memory DCs: pixel counts of a table of shapes in both fill
// modes with and without the default pen, clipping, every pixel format, the
// pen and brush objects, and a comparison with ImageMagick's rasteriser.
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "testing/ImageMagick.h"

namespace {

constexpr std::uint32_t kBack = 0x00102030;    // background as 0x00RRGGBB
constexpr COLORREF kFill = RGB(0xF0, 0x80, 0x10);  // brush
constexpr std::uint32_t kFillPx = 0x00F08010;
constexpr std::uint32_t kPenPx = 0x00000000;      // the default pen is black

// A top-down XRGB8888 picture with its plane DC.
struct Canvas {
  Canvas(int w, int h, int format = GDI_FORMAT_XRGB8888)
      : width(w), height(h), bytes(static_cast<std::size_t>(w) * h * 4, 0) {
    dc = CreatePlaneDC(bytes.data(), w * GdiBytesPerPixel(format), w, h, format);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) GdiWritePixel(dc, x, y, 0xFF000000u | kBack);
  }
  ~Canvas() { DeleteDC(dc); }
  std::uint32_t At(int x, int y) const { return GdiReadPixel(dc, x, y) & 0xFFFFFF; }
  int Count(std::uint32_t px) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += At(x, y) == px;
    return n;
  }
  // One row as text: '#' brush, 'o' pen, '.' background.
  std::string Row(int y) const {
    std::string s;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = At(x, y);
      s += p == kFillPx ? '#' : p == kPenPx ? 'o' : p == kBack ? '.' : '?';
    }
    return s;
  }
  int width, height;
  std::vector<BYTE> bytes;
  HDC dc;
};

// Draws with a brush of kFill, the given pen (null: the DC's default) and mode.
void Draw(Canvas& c, const std::vector<POINT>& pts, int mode, bool pen) {
  HBRUSH brush = CreateSolidBrush(kFill);
  HGDIOBJ oldBrush = SelectObject(c.dc, brush);
  HGDIOBJ oldPen = pen ? nullptr : SelectObject(c.dc, GetStockObject(NULL_PEN));
  SetPolyFillMode(c.dc, mode);
  EXPECT_TRUE(Polygon(c.dc, pts.data(), static_cast<int>(pts.size())));
  if (oldPen != nullptr) SelectObject(c.dc, oldPen);
  SelectObject(c.dc, oldBrush);
  EXPECT_TRUE(DeleteObject(brush));
}

struct Shape {
  const char* name;
  std::vector<POINT> pts;
  // Pixels of the brush / of the pen: WINDING without pen, WINDING with the
  // default pen, then the same for ALTERNATE.
  int windingFill, windingPenFill, windingPen, alternateFill, alternatePenFill, alternatePen;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      // 6 x 6 inside; the pen rings it as a 7 x 7 square of 24 pixels.
      {"square", {{2, 2}, {8, 2}, {8, 8}, {2, 8}}, 36, 25, 24, 36, 25, 24},
      {"triangle", {{1, 1}, {17, 3}, {6, 15}}, 107, 81, 42, 107, 81, 42},
      {"concave", {{1, 1}, {18, 1}, {18, 18}, {10, 6}, {1, 18}}, 187, 147, 75, 187, 147, 75},
      // A five-pointed star: its middle pentagon (30 pixels) is wound twice,
      // so only WINDING fills it.
      {"star", {{10, 1}, {15, 18}, {1, 7}, {19, 7}, {4, 18}}, 101, 57, 75, 71, 35, 75},
      {"star drawn backwards", {{4, 18}, {19, 7}, {1, 7}, {15, 18}, {10, 1}}, 101, 57, 75, 71, 35, 75},
      // The same square twice round: winding number 2, even crossings.
      {"square twice round", {{2, 2}, {10, 2}, {10, 10}, {2, 10}, {2, 2}, {10, 2}, {10, 10}, {2, 10}}, 64, 49, 32, 0, 0, 32},
      // Degenerate: no area, only the pen shows (or nothing at all).
      {"collinear", {{1, 1}, {6, 6}, {12, 12}}, 0, 0, 12, 0, 0, 12},
      {"two points", {{3, 1}, {9, 4}}, 0, 0, 7, 0, 0, 7},
      {"one point", {{5, 5}, {5, 5}, {5, 5}}, 0, 0, 0, 0, 0, 0},
      // Reaching past all four picture edges.
      {"clipped", {{-5, -3}, {25, 4}, {14, 30}}, 321, 296, 31, 321, 296, 31},
  };
  return shapes;
}

TEST(Polygon, ShapeTablePixelCounts) {
  for (const Shape& s : Shapes()) {
    for (int mode : {WINDING, ALTERNATE}) {
      const bool w = mode == WINDING;
      Canvas bare(20, 20), pen(20, 20);
      Draw(bare, s.pts, mode, false);
      Draw(pen, s.pts, mode, true);
      EXPECT_EQ(bare.Count(kFillPx), w ? s.windingFill : s.alternateFill) << s.name << " mode " << mode;
      EXPECT_EQ(bare.Count(kPenPx), 0) << s.name;
      EXPECT_EQ(pen.Count(kFillPx), w ? s.windingPenFill : s.alternatePenFill) << s.name << " mode " << mode;
      EXPECT_EQ(pen.Count(kPenPx), w ? s.windingPen : s.alternatePen) << s.name << " mode " << mode;
    }
  }
}

TEST(Polygon, SquareWithTheDefaultPenCoversItsVertexPixels) {
  Canvas c(10, 10);
  Draw(c, {{2, 2}, {8, 2}, {8, 8}, {2, 8}}, ALTERNATE, true);
  EXPECT_EQ(c.Row(1), "..........");
  EXPECT_EQ(c.Row(2), "..ooooooo.");
  EXPECT_EQ(c.Row(3), "..o#####o.");
  EXPECT_EQ(c.Row(8), "..ooooooo.");
  EXPECT_EQ(c.Row(9), "..........");
}

TEST(Polygon, ClippingCutsWithoutMovingAnything) {
  // The same triangle drawn on a large picture and on a small one placed
  // at (10, 10) inside it: the small one must be the large one's window.
  const std::vector<POINT> big = {{2, 4}, {40, 14}, {20, 38}};
  Canvas large(50, 50), small(16, 12);
  Draw(large, big, WINDING, true);
  std::vector<POINT> shifted;
  for (POINT p : big) shifted.push_back({p.x - 10, p.y - 10});
  Draw(small, shifted, WINDING, true);
  int differing = 0;
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) differing += small.At(x, y) != large.At(x + 10, y + 10);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(small.Count(kFillPx), 0);
  EXPECT_GT(small.Count(kPenPx), 0);
}

TEST(Polygon, HugeCoordinatesAreClippedQuicklyAndLimited) {
  Canvas c(8, 8);
  const LONG far = 1 << 27;
  const std::clock_t start = std::clock();
  Draw(c, {{-far, -far}, {far, -far}, {far, far}, {-far, far}}, WINDING, true);
  EXPECT_LT(std::clock() - start, CLOCKS_PER_SEC);  // only the 8 rows and columns are walked
  EXPECT_EQ(c.Count(kFillPx), 64);
  // Past GDI's 27-bit limit: refused, nothing drawn.
  const POINT beyond[3] = {{0, 0}, {far + 1, 0}, {0, 4}};
  Canvas d(8, 8);
  EXPECT_FALSE(Polygon(d.dc, beyond, 3));
  EXPECT_EQ(d.Count(kBack), 64);
}

TEST(Polygon, RefusesWhatIsNoPolygon) {
  Canvas c(4, 4);
  const POINT one[1] = {{1, 1}};
  EXPECT_FALSE(Polygon(c.dc, one, 1));
  EXPECT_FALSE(Polygon(c.dc, nullptr, 3));
  EXPECT_FALSE(Polygon(nullptr, one, 1));
  // A DC with no picture draws nothing and says so is no failure.
  HDC empty = CreateCompatibleDC(nullptr);
  const POINT tri[3] = {{0, 0}, {4, 0}, {0, 4}};
  EXPECT_TRUE(Polygon(empty, tri, 3));
  DeleteDC(empty);
}

TEST(Polygon, EveryFormatFillsTheSamePixels) {
  const std::vector<POINT> star = {{10, 1}, {15, 18}, {1, 7}, {19, 7}, {4, 18}};
  Canvas reference(20, 20);
  Draw(reference, star, WINDING, true);
  for (int format : {GDI_FORMAT_PAL8, GDI_FORMAT_RGB565, GDI_FORMAT_RGB555, GDI_FORMAT_RGB888, GDI_FORMAT_BGR888,
                     GDI_FORMAT_XRGB8888, GDI_FORMAT_XBGR8888, GDI_FORMAT_ARGB4565, GDI_FORMAT_ARGB4555,
                     GDI_FORMAT_ARGB8888, GDI_FORMAT_ABGR8888}) {
    Canvas c(20, 20, format);
    const std::uint32_t back = c.At(0, 0);
    const std::uint32_t fill = [&] {
      Canvas probe(1, 1, format);
      SetPixel(probe.dc, 0, 0, kFill);
      return probe.At(0, 0);
    }();
    Draw(c, star, WINDING, true);
    int differing = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const std::uint32_t r = reference.At(x, y), p = c.At(x, y);
        // Black (the pen) is 0 in every format, the grey ramp's entry 0 too.
        const std::uint32_t want = r == kFillPx ? fill : r == kPenPx ? 0u : back;
        differing += p != want;
      }
    EXPECT_EQ(differing, 0) << "format " << format;
    // The bytes past the colour get no alpha from GDI.
    if (format == GDI_FORMAT_ARGB8888 || format == GDI_FORMAT_XRGB8888) {
      EXPECT_EQ(c.bytes[(10 * 20 + 10) * 4 + 3], 0) << "format " << format;
    }
  }
}

TEST(Polygon, BottomUpSectionsDrawTheSamePicture) {
  // Sections stored bottom row first (positive height) and top row first.
  const POINT tri[3] = {{1, 1}, {17, 3}, {6, 15}};
  std::vector<COLORREF> pictures[2];
  for (int k = 0; k < 2; ++k) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 20;
    bi.bmiHeader.biHeight = k == 0 ? 20 : -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, section);
    HBRUSH brush = CreateSolidBrush(kFill);
    HGDIOBJ old = SelectObject(dc, brush);
    ASSERT_TRUE(Polygon(dc, tri, 3));
    SelectObject(dc, old);
    DeleteObject(brush);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) pictures[k].push_back(GetPixel(dc, x, y));
    DeleteDC(dc);
    DeleteObject(section);
  }
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_EQ(std::count(pictures[0].begin(), pictures[0].end(), kFill), 81);
  EXPECT_EQ(pictures[0][0], RGB(0, 0, 0));  // untouched: sections start black
}

TEST(GdiObjects, PensBrushesAndTheFillMode) {
  EXPECT_EQ(CreatePen(PS_SOLID, 2, 0), nullptr);  // wide pens are not drawn here
  EXPECT_EQ(CreatePen(1 /* PS_DASH */, 1, 0), nullptr);
  HPEN thin = CreatePen(PS_SOLID, 0, RGB(1, 2, 3));
  ASSERT_NE(thin, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  Canvas c(4, 4);
  // A fresh DC holds the stock black pen and white brush, and fills ALTERNATE.
  EXPECT_EQ(GetPolyFillMode(c.dc), ALTERNATE);
  HGDIOBJ oldPen = SelectObject(c.dc, thin);
  HGDIOBJ oldBrush = SelectObject(c.dc, brush);
  EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(brush));  // still selected
  EXPECT_EQ(SetPolyFillMode(c.dc, WINDING), ALTERNATE);
  EXPECT_EQ(SetPolyFillMode(c.dc, 7), 0);
  EXPECT_EQ(GetPolyFillMode(c.dc), WINDING);
  EXPECT_EQ(SelectObject(c.dc, oldBrush), static_cast<HGDIOBJ>(brush));
  EXPECT_EQ(SelectObject(c.dc, oldPen), static_cast<HGDIOBJ>(thin));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(thin));
  // The default pen and brush are back: a white square with a black rim.
  const POINT sq[4] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
  ASSERT_TRUE(Polygon(c.dc, sq, 4));
  EXPECT_EQ(c.At(1, 1), 0xFFFFFFu);
  EXPECT_EQ(c.At(0, 0), 0u);
  EXPECT_EQ(c.At(3, 3), 0u);
  // Stock objects survive a delete.
  EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH)));
  EXPECT_NE(GetStockObject(NULL_BRUSH), nullptr);
  EXPECT_EQ(GetStockObject(3), nullptr);
}

// ImageMagick's non-anti-aliased fill (fill-rule nonzero / evenodd) as an
// independent rasteriser. Its pixel (x, y) has its centre at (x, y), ours at
// (x + 0.5, y + 0.5), so it gets our vertices moved by half a pixel. Its
// test is not the exact centre test: it also fills pixels whose centre lies
// less than about half a pixel outside an edge. So: every pixel we fill it
// fills too; every pixel where the two differ lies within 0.75 pixel of an
// edge; and wherever a centre is farther from every edge (the winding of
// the inside of stars and twice-round shapes included) the two agree.
double EdgeDistance(const std::vector<POINT>& pts, double px, double py) {
  double best = 1e30;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double x0 = pts[i].x, y0 = pts[i].y;
    const double x1 = pts[(i + 1) % pts.size()].x, y1 = pts[(i + 1) % pts.size()].y;
    const double dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
    const double t = len == 0 ? 0 : std::clamp(((px - x0) * dx + (py - y0) * dy) / len, 0.0, 1.0);
    best = std::min(best, std::hypot(px - x0 - t * dx, py - y0 - t * dy));
  }
  return best;
}

TEST(Polygon, AgreesWithImageMagick) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  tove_testing::TempGameFolder dir;
  for (const Shape& s : Shapes()) {
    if (s.windingFill == 0) continue;  // nothing to fill
    for (int mode : {WINDING, ALTERNATE}) {
      Canvas ours(20, 20);
      Draw(ours, s.pts, mode, false);
      std::string points;
      for (POINT p : s.pts) points += " " + std::to_string(p.x - 0.5) + "," + std::to_string(p.y - 0.5);
      const std::string out = dir / "poly.gray";
      ASSERT_TRUE(imagemagick::Run("convert -size 20x20 xc:black +antialias -fill white -stroke none -draw 'fill-rule " +
                                   std::string(mode == WINDING ? "nonzero" : "evenodd") + " polygon" + points +
                                   "' -depth 8 gray:'" + out + "'"));
      const std::vector<std::uint8_t> theirs = imagemagick::ReadFile(out);
      ASSERT_EQ(theirs.size(), 400u);
      int onlyOurs = 0, farDiffering = 0, deep = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
          const bool a = ours.At(x, y) == kFillPx, b = theirs[static_cast<std::size_t>(y * 20 + x)] > 127;
          const bool far = EdgeDistance(s.pts, x + 0.5, y + 0.5) > 0.75;
          deep += far;
          onlyOurs += a && !b;
          farDiffering += far && a != b;
        }
      EXPECT_EQ(onlyOurs, 0) << s.name << " mode " << mode;
      EXPECT_EQ(farDiffering, 0) << s.name << " mode " << mode;
      EXPECT_GT(deep, 100) << s.name;
    }
  }
}

}  // namespace
