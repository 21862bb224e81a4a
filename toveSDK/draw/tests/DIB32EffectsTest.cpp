#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/tests/DIB32Fixture.h"

namespace {

using tove_dib_test::Fill;
using tove_dib_test::Impl;
using tove_dib_test::Pixels;
using u32 = std::uint32_t;
constexpr u32 kBlank = 0xEEEEEEEE;

// A source whose pixel at (x, y) is 0x00YY00XX: each pixel names its place.
void Numbered(CDIB32& d, int w, int h) {
  ASSERT_EQ(d.CreateSurface(w, h, false), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Impl(d)->GetRow(y)[x] = static_cast<u32>(y) << 16 | static_cast<u32>(x);
  Impl(d)->SetColorKey(0x00FFFFFF);  // no pixel equals it
}

// (source column, source row) each destination pixel shows; (-1, -1) blank.
struct Shown {
  int x, y;
  bool operator==(const Shown&) const = default;
};
Shown At(CDIB32& d, int x, int y) {
  u32 p = Impl(d)->GetPixel(x, y);
  if (p == kBlank) return {-1, -1};
  return {static_cast<int>(p & 0xFFFF), static_cast<int>(p >> 16)};
}

void ExpectGrid(CDIB32& d, const std::vector<int>& rows, const std::vector<int>& cols, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Shown want = (y < static_cast<int>(rows.size()) && x < static_cast<int>(cols.size()) && rows[y] >= 0 && cols[x] >= 0)
                       ? Shown{cols[x], rows[y]}
                       : Shown{-1, -1};
      Shown got = At(d, x, y);
      EXPECT_EQ(got.x, want.x) << "(" << x << ", " << y << ")";
      EXPECT_EQ(got.y, want.y) << "(" << x << ", " << y << ")";
    }
}

TEST(MapQuad, RectangleOntoEightByEightInnerCorners) {
  CDIB32 src, dst;
  Numbered(src, 4, 4);
  Fill(dst, 10, 10, {}, kBlank);
  const POINT D[4] = {{0, 0}, {7, 0}, {0, 7}, {7, 7}};
  EXPECT_EQ(Impl(dst)->MapRectToQuad(&src, nullptr, D), 0);
  ExpectGrid(dst, {0, 0, 1, 1, 2, 2, 2}, {0, 0, 1, 1, 2, 2, 3}, 10, 10);
}

TEST(MapQuad, NoKeyFormUsesOuterCorners) {
  CDIB32 src, dst;
  Numbered(src, 4, 4);
  Fill(dst, 10, 10, {}, kBlank);
  const POINT D[4] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
  EXPECT_EQ(Impl(dst)->MapRectToQuadNoKey(&src, nullptr, D), 0);
  ExpectGrid(dst, {0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1, 2, 2, 3, 3}, 10, 10);
}

// Whether the pixel square (x, y)-(x + 1, y + 1) and the convex
// quadrilateral share some area: no separating axis among the square's two
// axes and the quadrilateral's edge normals (projections meet in more than
// a point). Exact integer arithmetic.
bool PixelInsideQuad(const POINT q[4], int x, int y) {
  const POINT ring[4] = {q[0], q[1], q[3], q[2]};  // corners round the edges
  const POINT square[4] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
  std::vector<std::pair<long long, long long>> axes = {{1, 0}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    const POINT a = ring[i], b = ring[(i + 1) % 4];
    if (a.x != b.x || a.y != b.y) axes.push_back({b.y - a.y, a.x - b.x});
  }
  for (const auto& [ax, ay] : axes) {
    long long qmin = LLONG_MAX, qmax = LLONG_MIN, smin = LLONG_MAX, smax = LLONG_MIN;
    for (const POINT& p : ring) qmin = std::min(qmin, ax * p.x + ay * p.y), qmax = std::max(qmax, ax * p.x + ay * p.y);
    for (const POINT& p : square) smin = std::min(smin, ax * p.x + ay * p.y), smax = std::max(smax, ax * p.x + ay * p.y);
    if (std::max(qmin, smin) >= std::min(qmax, smax)) return false;
  }
  return true;
}

// A picture mapped onto a quadrilateral covers exactly the pixels that
// share area with it, slanted bottom edges as fully as slanted top ones
// (the quadrilateral rasterised here on its own, not by the mapper). The
// outer-cornered form samples the rectangle's far edges, so its source
// rectangle lies in a picture one pixel larger whose extra row and column
// repeat the rectangle's last ones.
TEST(MapQuad, TheMappedPictureCoversEveryPixelOfTheQuadrilateral) {
  struct Case {
    const char* what;
    POINT corners[4];  // top-left, top-right, bottom-left, bottom-right
  };
  const Case cases[] = {
      {"side face: top falls, bottom rises to the right", {{0, 0}, {8, 8}, {0, 23}, {8, 16}}},
      {"side face turned: top rises, bottom falls", {{0, 8}, {8, 0}, {0, 16}, {8, 23}}},
      {"slanted top, flat bottom", {{2, 5}, {20, 1}, {2, 20}, {20, 20}}},
      {"flat top, bottom falling to the right", {{1, 1}, {21, 1}, {1, 12}, {21, 22}}},
      {"flat top, bottom rising steeply", {{4, 3}, {18, 3}, {1, 19}, {21, 10}}},
      {"turned square", {{10, 1}, {22, 9}, {2, 13}, {14, 21}}},
      {"uneven quadrilateral", {{3, 1}, {14, 4}, {1, 12}, {11, 15}}},
      {"steep parallelogram leaning right", {{5, 0}, {7, 0}, {15, 23}, {17, 23}}},
      {"one row high", {{2, 5}, {20, 5}, {2, 6}, {20, 6}}},
      {"no height", {{2, 5}, {20, 5}, {2, 5}, {20, 5}}},
      {"cut by the picture's edges", {{-6, -4}, {30, 2}, {-3, 30}, {27, 20}}},
  };
  constexpr int kW = 24, kH = 24, kSrc = 5;
  CDIB32 src;
  Numbered(src, kSrc + 1, kSrc + 1);
  for (int i = 0; i <= kSrc; ++i) {
    Impl(src)->GetRow(kSrc)[i] = Impl(src)->GetRow(kSrc - 1)[std::min(i, kSrc - 1)];
    Impl(src)->GetRow(i)[kSrc] = Impl(src)->GetRow(std::min(i, kSrc - 1))[kSrc - 1];
  }
  const RECT rect{0, 0, kSrc, kSrc};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool outer : {true, false}) {
      CDIB32 dst;
      Fill(dst, kW, kH, {}, kBlank);
      if (outer) {
        Impl(dst)->MapRectToQuadNoKey(&src, &rect, c.corners);
      } else {
        Impl(dst)->MapRectToQuad(&src, &rect, c.corners);
      }
      int wrong = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool inside = PixelInsideQuad(c.corners, x, y);
          if ((At(dst, x, y).x >= 0) != inside && ++wrong <= 4)
            ADD_FAILURE() << (outer ? "outer" : "inner") << " corners: (" << x << ", " << y << ") "
                          << (inside ? "left unchanged" : "drawn outside");
        }
      EXPECT_EQ(wrong, 0);
    }
  }
  // The side face's lowest pixel in every column shows the picture's last
  // row, its rightmost pixel in every row the last column.
  CDIB32 dst;
  Fill(dst, kW, kH, {}, kBlank);
  const POINT face[4] = {{0, 0}, {8, 8}, {0, 23}, {8, 16}};
  Impl(dst)->MapRectToQuadNoKey(&src, &rect, face);
  for (int x = 0; x < 8; ++x) {
    int y = kH - 1;
    while (y > 0 && At(dst, x, y).y < 0) --y;
    EXPECT_EQ(At(dst, x, y).y, kSrc - 1) << "column " << x;
  }
  for (int y = 8; y < 16; ++y) EXPECT_EQ(At(dst, 7, y).x, kSrc - 1) << "row " << y;
}

TEST(MapQuad, ShrinkToThreeByThree) {
  CDIB32 src, dst;
  Numbered(src, 4, 4);
  Fill(dst, 5, 5, {}, kBlank);
  const POINT D[4] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
  Impl(dst)->MapRectToQuad(&src, nullptr, D);
  ExpectGrid(dst, {1, 2, 3}, {0, 1, 3}, 5, 5);
}

TEST(MapQuad, KeyedAndUnkeyedAgreeWithoutKeyPixels) {
  CDIB32 src, a, b;
  Numbered(src, 6, 5);
  Fill(a, 16, 16, {}, kBlank);
  Fill(b, 16, 16, {}, kBlank);
  const POINT S[4] = {{0, 0}, {5, 0}, {0, 4}, {5, 4}};
  const POINT D[4] = {{3, 1}, {14, 4}, {1, 12}, {11, 15}};
  Impl(a)->MapQuad(&src, S, D, nullptr, false);
  Impl(b)->MapQuadNoKey(&src, S, D, nullptr, false);
  EXPECT_EQ(Pixels(a), Pixels(b));
  // The key skips exactly the key pixels.
  Impl(src)->SetColorKey(0x00000002);  // pixel (2, 0)
  Fill(a, 16, 16, {}, kBlank);
  Impl(a)->MapQuad(&src, S, D, nullptr, false);
  for (u32 p : Pixels(a)) EXPECT_NE(p, 2u);
}

TEST(MapQuad, BowTieIsNotDrawnAndClipHolds) {
  CDIB32 src, dst;
  Numbered(src, 4, 4);
  Fill(dst, 8, 8, {}, kBlank);
  // Corner 3 (opposite the top corner 0) is the second highest: not drawn.
  const POINT bow[4] = {{0, 0}, {6, 6}, {0, 7}, {6, 1}};
  EXPECT_EQ(Impl(dst)->MapRectToQuad(&src, nullptr, bow), 0);
  for (u32 p : Pixels(dst)) EXPECT_EQ(p, kBlank);
  const POINT D[4] = {{-20, -20}, {27, -20}, {-20, 27}, {27, 27}};
  RECT clip{2, 3, 5, 6};
  Impl(dst)->MapRectToQuad(&src, nullptr, D, &clip);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Impl(dst)->GetPixel(x, y) != kBlank, x >= 2 && x < 5 && y >= 3 && y < 6);
  // A clip reaching outside the picture writes only inside it.
  RECT huge{-100, -100, 100, 100};
  Impl(dst)->MapRectToQuad(&src, nullptr, D, &huge);
}

TEST(RotateZoom, AngleZeroDrawsInPlace) {
  CDIB32 src, dst;
  Numbered(src, 4, 3);
  Fill(dst, 10, 8, {}, kBlank);
  EXPECT_EQ(Impl(dst)->RotateZoom(&src, nullptr, 3, 2, 0, 65536, 0), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 3 && x <= 6 && y >= 2 && y <= 4;
      Shown s = At(dst, x, y);
      if (!inside) {
        EXPECT_EQ(s.x, -1) << x << "," << y;
        continue;
      }
      EXPECT_EQ(s.x, x - 3);
      EXPECT_EQ(s.y, y == 2 ? 0 : 1);
    }
}

TEST(RotateZoom, QuarterTurnPutsTheTopRowUpTheLeftSide) {
  CDIB32 src, dst;
  Numbered(src, 8, 8);
  Fill(dst, 24, 24, {}, kBlank);
  Impl(dst)->RotateZoomNoKey(&src, nullptr, 8, 8, 128, 65536, 4);
  // Find the drawn block; its left column must hold source row 0, with the
  // source columns rising from the bottom up.
  int left = 24, top = 24, bottom = -1;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (Impl(dst)->GetPixel(x, y) != kBlank) {
        left = std::min(left, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_LT(left, 24);
  EXPECT_EQ(At(dst, left, bottom - 1).y, 0);
  EXPECT_EQ(At(dst, left, top + 1).y, 0);
  EXPECT_LT(At(dst, left, bottom - 1).x, At(dst, left, top + 1).x);
}

TEST(RotateZoom, HugeZoomNeitherWrapsNorHangs) {
  CDIB32 src, dst;
  Numbered(src, 4, 4);
  Fill(dst, 16, 16, {}, kBlank);
  // 20000 times the size: corner products pass 32 bits; they are made in 64.
  Impl(dst)->RotateZoomNoKey(&src, nullptr, 0, 0, 0, 65536 * 20000, 0);
  EXPECT_EQ(At(dst, 0, 0).x, 0);
  EXPECT_EQ(At(dst, 15, 15).x, 0);
  Impl(dst)->RotateZoomNoKey(&src, nullptr, 0, 0, 77, 0x7FFFFFFF, 4);
}

TEST(Displace, ZeroMapCopiesAlsoWhenClipped) {
  CDIB32 src, dst;
  Numbered(src, 5, 4);
  CDisplaceMap map(5, 4);
  Fill(dst, 6, 6, {}, kBlank);
  Impl(dst)->Displace(&src, &map, -2, -1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(At(dst, x, y).x, x + 2);
      EXPECT_EQ(At(dst, x, y).y, y + 1);
    }
  EXPECT_EQ(Impl(dst)->GetPixel(3, 0), kBlank);
}

TEST(Displace, MapAndPositionsAreBoundsChecked) {
  CDIB32 src, dst;
  Numbered(src, 4, 4);
  CDisplaceMap map(2, 2);  // smaller than the source rectangle
  map.GetRow(0)[0] = DisplacePair{1000, 0};    // outside the source
  map.GetRow(1)[1] = DisplacePair{-1, -1};     // inside
  Fill(dst, 4, 4, {}, kBlank);
  Impl(dst)->Displace(&src, &map, 0, 0);
  EXPECT_EQ(Impl(dst)->GetPixel(0, 0), kBlank);
  EXPECT_EQ(At(dst, 1, 1).x, 0);
  EXPECT_EQ(At(dst, 1, 0).x, 1);
  EXPECT_EQ(Impl(dst)->GetPixel(3, 3), kBlank);  // no map entry there
  EXPECT_EQ(Impl(dst)->DisplaceNoOp(&src, &map, 0, 0, nullptr, nullptr), 0);
}

TEST(InPlace, MosaicCells) {
  CDIB32 d;
  Numbered(d, 5, 4);
  EXPECT_EQ(d.Mosaic(0), -2);
  EXPECT_EQ(d.Mosaic(-3), -2);
  EXPECT_EQ(At(d, 1, 1).x, 1);
  EXPECT_EQ(d.Mosaic(2), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(At(d, x, y).x, x / 2 * 2);
      EXPECT_EQ(At(d, x, y).y, y / 2 * 2);
    }
}

TEST(InPlace, SmoothAreasAndRows) {
  CDIB32 d;
  Fill(d, 3, 8, {}, 0);
  EXPECT_EQ(Impl(d)->Smooth(), 2);
  RECT outside{10, 10, 20, 20};
  EXPECT_EQ(Impl(d)->Smooth(&outside), 1);
  std::vector<u32> px(25);
  for (int i = 0; i < 25; ++i) px[i] = static_cast<u32>(i * 8) * 0x010101u;
  Fill(d, 5, 5, px);
  EXPECT_EQ(Impl(d)->Smooth(), 0);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(Impl(d)->GetPixel(x, 0), px[x]);
    EXPECT_EQ(Impl(d)->GetPixel(x, 4), Impl(d)->GetPixel(x, 3));
  }
  // An inner pixel: (4P + L + R + U + D) / 8 with the low 3 bits of each term cleared.
  const u32 blue = (4 * (px[12] & 0xF8) + (px[11] & 0xF8) + (px[13] & 0xF8) + (px[7] & 0xF8) + (px[17] & 0xF8)) >> 3;
  EXPECT_EQ(Impl(d)->GetPixel(2, 2) & 0xFF, blue);
}

TEST(InPlace, NegativeBrightnessAndAlpha) {
  CDIB32 d;
  Fill(d, 2, 1, {0xFF102030, 0x80FFFFFF});
  d.Negative();
  EXPECT_EQ(Pixels(d), (std::vector<u32>{0xFFEFDFCF, 0x80000000}));
  d.InvertAlpha();
  EXPECT_EQ(Pixels(d), (std::vector<u32>{0x00EFDFCF, 0x7F000000}));

  Fill(d, 2, 1, {0xFF102030, 0x80FF8001});
  d.Brightness(256);
  EXPECT_EQ(Pixels(d), (std::vector<u32>{0x00102030, 0x00FF8001}));
  d.Brightness(128);
  EXPECT_EQ(Pixels(d), (std::vector<u32>{0x00081018, 0x007F4000}));
  d.Brightness(0);
  EXPECT_EQ(Pixels(d), (std::vector<u32>{0, 0}));

  Fill(d, 2, 1, {0xFF102030, 0x02FFFFFF});
  d.ScaleAlpha(256);
  EXPECT_EQ(Pixels(d), (std::vector<u32>{0xFF102030, 0x02FFFFFF}));
  d.ScaleAlpha(128);
  EXPECT_EQ(Pixels(d), (std::vector<u32>{0x7F102030, 0x01FFFFFF}));
  RECT first{0, 0, 1, 1};
  d.ScaleAlpha(0, &first);
  EXPECT_EQ(Pixels(d), (std::vector<u32>{0x00102030, 0x01FFFFFF}));
}

TEST(InPlace, CopyScaledAlphaAndAlphaFromRule) {
  CDIB32 d, src, other;
  Fill(d, 256, 1, {}, 0x00ABCDEF);
  Fill(other, 3, 1, {});
  EXPECT_EQ(d.CopyScaledAlpha(&other, 128), 1);
  EXPECT_EQ(d.AlphaFromRule(&other, 10, 20, 0, 255), 1);
  EXPECT_EQ(Impl(d)->GetPixel(0, 0), 0x00ABCDEFu);

  CDIB32 rule;
  std::vector<u32> blues(256);
  for (u32 i = 0; i < 256; ++i) blues[i] = 0x00FF0000u | i;
  Fill(rule, 256, 1, blues);
  EXPECT_EQ(d.AlphaFromRule(&rule, 10, 20, 0, 255), 0);
  auto alpha = [&](int x) { return Impl(d)->GetPixel(x, 0) >> 24; };
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(alpha(i), 0u) << i;
  EXPECT_EQ(alpha(11), 25u);
  EXPECT_EQ(alpha(12), 51u);
  EXPECT_EQ(alpha(19), 229u);
  for (int i = 20; i < 256; ++i) EXPECT_EQ(alpha(i), 255u) << i;
  EXPECT_EQ(Impl(d)->GetPixel(30, 0) & 0xFFFFFF, 0xABCDEFu);

  Fill(src, 256, 1, {}, 0xFF123456);
  EXPECT_EQ(d.CopyScaledAlpha(&src, 128), 0);
  EXPECT_EQ(Impl(d)->GetPixel(0, 0), 0x7F123456u);
  EXPECT_EQ(d.CopyScaledAlpha(&src, 256), 0);
  EXPECT_EQ(Impl(d)->GetPixel(0, 0), 0xFF123456u);
}

}  // namespace
