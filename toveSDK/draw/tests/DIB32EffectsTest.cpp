#include <gtest/gtest.h>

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

// A quadrilateral of the source onto a rectangle, worked out by hand. The
// keyed form takes the rectangle's last pixels (right - 1, bottom - 1) as its
// corners, so the 8 x 8 rectangle gets 7 x 7 pixels; each row samples the
// edges one row further down, and the first pixel of a span samples the left
// edge, each further one a seventh of the way across.
TEST(MapQuad, QuadOntoRectangleByHand) {
  CDIB32 src, dst;
  Numbered(src, 4, 4);
  Fill(dst, 10, 10, {}, kBlank);
  const POINT inner[4] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
  const RECT r{0, 0, 8, 8};
  EXPECT_EQ(Impl(dst)->MapQuadToRect(&src, inner, &r), 0);
  ExpectGrid(dst, {0, 0, 1, 1, 2, 2, 2}, {0, 0, 0, 1, 1, 2, 2}, 10, 10);
  // The unkeyed form takes the rectangle's edges: the source's outer corners
  // step half a pixel per row and column; the last row samples row 4, below
  // the source, and stays as it was.
  Fill(dst, 10, 10, {}, kBlank);
  const POINT outer[4] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
  EXPECT_EQ(Impl(dst)->MapQuadToRectNoKey(&src, outer, &r), 0);
  ExpectGrid(dst, {0, 1, 1, 2, 2, 3, 3, -1}, {0, 0, 1, 1, 2, 2, 3, 3}, 10, 10);
}

// The quadrilateral-to-rectangle forms against a reference worked out
// directly for a rectangle: row y = top + i takes the left edge's source
// position (i + 1) steps of (corner 2 - corner 0) / h down from corner 0
// and the right edge's from corner 1 towards corner 3, each step truncated
// in 12.20 fixed point; the row's n = width pixels then step by a truncated
// n-th of the distance between the two, from the left one. Pixels are kept
// inside the clip cut to the picture, sampled only inside the source and,
// keyed, skipped on the key.
namespace quad_to_rect {

using i64 = std::int64_t;

struct Picture {
  int w, h;
  std::vector<u32> px;
};

Picture Reference(const Picture& s, u32 key, bool keyed, const POINT S[4], RECT d, bool inner, const RECT* clip,
                  Picture out) {
  const i64 one = 1 << 20;
  RECT k{0, 0, out.w, out.h};
  if (clip != nullptr)
    k = RECT{std::max<LONG>(clip->left, 0), std::max<LONG>(clip->top, 0), std::min<LONG>(clip->right, out.w),
             std::min<LONG>(clip->bottom, out.h)};
  const i64 x0 = d.left, y0 = d.top, x1 = inner ? d.right - 1 : d.right, y1 = inner ? d.bottom - 1 : d.bottom;
  const i64 h = y1 - y0, n = x1 - x0;
  if (h <= 0 || n <= 0) return out;
  auto step = [&](LONG from, LONG to) { return (static_cast<i64>(to) - from) * one / h; };
  for (i64 i = 0; i < h; ++i) {
    const i64 y = y0 + i;
    const i64 lu = S[0].x * one + (i + 1) * step(S[0].x, S[2].x), lv = S[0].y * one + (i + 1) * step(S[0].y, S[2].y);
    const i64 ru = S[1].x * one + (i + 1) * step(S[1].x, S[3].x), rv = S[1].y * one + (i + 1) * step(S[1].y, S[3].y);
    const i64 su = n > 1 ? (ru - lu) * one / (n * one) : 0, sv = n > 1 ? (rv - lv) * one / (n * one) : 0;
    if (y < k.top || y >= k.bottom) continue;
    for (i64 j = 0; j < n; ++j) {
      const i64 x = x0 + j, sx = (lu + j * su) >> 20, sy = (lv + j * sv) >> 20;
      if (x < k.left || x >= k.right || sx < 0 || sy < 0 || sx >= s.w || sy >= s.h) continue;
      const u32 p = s.px[sy * s.w + sx];
      if (!keyed || p != key) out.px[y * out.w + x] = p;
    }
  }
  return out;
}

TEST(MapQuad, QuadOntoRectangleAgreesWithTheReference) {
  struct Case {
    const char* what;
    POINT S[4];
    RECT d;
    bool wholePicture;  // a null destination rectangle (keyed form only)
    bool clipped;
    RECT clip;
    int blank = 0;  // 1: the keyed form draws nothing, 2: neither form does
  };
  const Case cases[] = {
      {"an upright quadrilateral", {{1, 1}, {9, 2}, {0, 8}, {10, 9}}, {2, 3, 15, 13}, false, false, {}},
      {"a turned quadrilateral", {{5, 0}, {11, 5}, {0, 5}, {6, 10}}, {1, 1, 18, 12}, false, false, {}},
      {"mirrored and upside down", {{11, 9}, {0, 9}, {11, 0}, {0, 0}}, {0, 0, 12, 10}, false, false, {}},
      {"reaching outside the source", {{-4, -3}, {15, -2}, {-5, 13}, {16, 14}}, {3, 2, 17, 15}, false, false, {}},
      {"shrunk", {{0, 0}, {11, 0}, {0, 9}, {11, 9}}, {4, 4, 9, 7}, false, false, {}},
      {"a rectangle past every edge of the picture", {{0, 0}, {11, 0}, {0, 9}, {11, 9}}, {-5, -4, 25, 22}, false,
       false, {}},
      {"clipped inside", {{1, 0}, {10, 1}, {0, 9}, {11, 8}}, {0, 0, 20, 16}, false, true, {3, 2, 14, 9}},
      {"a clip past the picture", {{1, 0}, {10, 1}, {0, 9}, {11, 8}}, {-3, 2, 22, 19}, false, true, {-8, 5, 40, 40}},
      {"a clip that misses the picture", {{0, 0}, {11, 0}, {0, 9}, {11, 9}}, {0, 0, 20, 16}, false, true,
       {25, 0, 30, 16}, 2},
      {"two pixels wide", {{0, 0}, {11, 0}, {0, 9}, {11, 9}}, {6, 2, 8, 12}, false, false, {}},
      // A one-pixel rectangle has no width between its inner corners.
      {"one pixel wide", {{3, 0}, {7, 0}, {3, 9}, {7, 9}}, {6, 2, 7, 12}, false, false, {}, 1},
      {"the whole picture", {{2, 1}, {10, 0}, {1, 9}, {11, 8}}, {}, true, false, {}},
  };
  CDIB32 src;
  Numbered(src, 12, 10);
  Picture s{12, 10, Pixels(src)};
  const u32 key = s.px[4 * 12 + 5];  // pixel (5, 4)
  Impl(src)->SetColorKey(key);
  // The same pixels from every processor's implementation.
  for (int type : {2, 3, 4}) {
    for (const Case& c : cases)
      for (bool keyed : {true, false}) {
        if (c.wholePicture && !keyed) continue;
        SCOPED_TRACE(std::string(c.what) + (keyed ? ", keyed" : ", unkeyed") + ", processor " + std::to_string(type));
        tove_dib_test::ProcessorType forced(type);
        CDIB32 dst;
        Fill(dst, 20, 16, {}, kBlank);
        const RECT* clip = c.clipped ? &c.clip : nullptr;
        const RECT* d = c.wholePicture ? nullptr : &c.d;
        const Picture want = Reference(s, key, keyed, c.S, c.wholePicture ? RECT{0, 0, 20, 16} : c.d, keyed, clip,
                                       Picture{20, 16, Pixels(dst)});
        const int r =
            keyed ? Impl(dst)->MapQuadToRect(&src, c.S, d, clip) : Impl(dst)->MapQuadToRectNoKey(&src, c.S, d, clip);
        EXPECT_EQ(r, 0);
        const std::vector<u32> got = Pixels(dst);
        const long drawn = std::count_if(want.px.begin(), want.px.end(), [](u32 p) { return p != kBlank; });
        EXPECT_EQ(drawn == 0, c.blank == 2 || (c.blank == 1 && keyed));
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 20; ++x)
            ASSERT_EQ(got[y * 20 + x], want.px[y * 20 + x]) << "(" << x << ", " << y << ")";
      }
  }
}

}  // namespace quad_to_rect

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
