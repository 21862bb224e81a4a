// CFastPlane's blends: the dispatch results, the ratio and key reaching the
// kernels, and the CPlaneBase slots that forward to them.
#include <gtest/gtest.h>

#include <cstring>

#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/draw/SurfaceInfo.h"

namespace {

// Draws between small planes, or changes one in place, and compares the return code and raw pixel
// words with worked values. Put and Get move pixels in the surface's own format, so no colour
// conversion of the class can hide a wrong bit. The fixture builds the scale tables once for the
// blend tests, and the add and subtract test builds them itself. Most tests run several operations
// on the same plane, so the order of fills and calls is part of what they expect.
struct Plane : CFastPlane {
  Plane(int type, int w = 4, int h = 3) { EXPECT_EQ(CreateSurfaceOfTypeForTest(w, h, type), 0); }
  // Put, Get and At all depend on this size, and its ranges cover just the surface types used in
  // the tests.
  int Bytes() const {
    const int t = GetSurfaceType();
    return t == 2 ? 1 : t <= 4 ? 2 : t <= 6 ? 3 : 4;
  }
  BYTE* At(int x, int y) { return GetSurfaceInfo()->pixels + y * GetSurfaceInfo()->pitch + x * Bytes(); }
  void Put(int x, int y, std::uint32_t v) { std::memcpy(At(x, y), &v, Bytes()); }
  std::uint32_t Get(int x, int y) {
    std::uint32_t v = 0;
    std::memcpy(&v, At(x, y), Bytes());
    return v;
  }
  void FillWith(std::uint32_t v) {
    // Uses right and bottom as width and height, which holds for a surface rectangle starting at
    // (0, 0). Padding at the end of a row is not written.
    for (int y = 0; y < GetSurfaceInfo()->rect.bottom; ++y)
      for (int x = 0; x < GetSurfaceInfo()->rect.right; ++x) Put(x, y, v);
  }
};

class BlendPlane : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildScaleTables(); }
};

TEST_F(BlendPlane, ResultsOfTheDispatch) {
  struct Case {
    const char* what;
    int s, d;
    int ratio, perPixel, alphaRatio;  // expected results
  } cases[] = {
      {"PAL8 onto PAL8 draws nothing", 2, 2, 0, 2, 2},
      {"565 onto 555 unsupported", 3, 4, 2, 2, 2},
      {"565 onto 565", 3, 3, 0, 2, 2},
      {"A888 onto A888: no per-pixel alpha blend", 12, 12, 0, 2, 2},
      {"4565 onto 565", 10, 3, 0, 0, 0},
      {"A888 onto BGR888: crossed byte order", 12, 6, 2, 2, 2},
      {"ABGR onto XBGR", 13, 8, 0, 0, 0},
      {"X888 onto 888", 7, 5, 2, 2, 2},
  };
  for (const auto& c : cases) {
    Plane src(c.s), dst(c.d);
    EXPECT_EQ(dst.BlendRatio(&src, 0, 0, 128), c.ratio) << c.what;
    // A result of 0 or 2 is the same with and without a key; the key affects which pixels are
    // drawn, not whether the pair is supported.
    EXPECT_EQ(dst.BlendKeyedRatio(&src, 0, 0, 128), c.ratio == 0 && !(c.s == 7 && c.d == 5) ? 0 : 2) << c.what;
    EXPECT_EQ(dst.AlphaBlendPerPixel(&src, 0, 0), c.perPixel) << c.what;
    EXPECT_EQ(dst.AlphaBlendRatio(&src, 0, 0, 128), c.alphaRatio) << c.what;
  }
  Plane dst(3);
  EXPECT_EQ(dst.BlendRatio(nullptr, 0, 0, 128), 2);
}

TEST_F(BlendPlane, RatioReachesTheKernelAndSlotsForward) {
  Plane src(3), dst(3);
  src.FillWith(0xFFFF);
  dst.FillWith(0x0000);
  EXPECT_EQ(dst.BlendRatio(&src, 0, 0, 128), 0);
  EXPECT_EQ(dst.Get(0, 0), 0x8430u);  // level 8: red 16, green 33, blue 16
  dst.FillWith(0x0000);
  CPlaneBase& base = dst;
  // 511 keeps 255 in its low 8 bits, so white fully replaces the black, where 128 above gave about
  // half.
  EXPECT_EQ(base.Blend(&src, 0, 0, 255 + 256), 0);  // only the low 8 bits
  EXPECT_EQ(dst.Get(3, 2), 0xFFFFu);

  Plane cell(10), opaque(3);
  cell.FillWith(0x0008FFFF);
  opaque.FillWith(0);
  CPlaneBase& ob = opaque;
  EXPECT_EQ(ob.AlphaBlend(&cell, 0, 0), 0);
  EXPECT_EQ(opaque.Get(1, 1), 0x8430u);
  // The first alpha blend left grey behind; without this fill the second would start from it and
  // end brighter than 0x8430.
  opaque.FillWith(0);
  EXPECT_EQ(ob.AlphaBlendLevelWhole(&cell, 0, 0, 255), 0);
  EXPECT_EQ(opaque.Get(1, 1), 0x8430u);
}

TEST_F(BlendPlane, KeyedBlendLeavesKeyPixelsAlone) {
  Plane src(7), dst(7);
  src.FillWith(0x00FFFFFF);
  src.Put(1, 1, 0x00FF00FF);
  ASSERT_EQ(src.SetColorKeyPos(1, 1), 0);
  dst.FillWith(0x55000000);
  EXPECT_EQ(dst.BlendKeyedRatio(&src, 0, 0, 255), 0);
  // The whole word is compared, so the test also notices a write that alters nothing but the top
  // byte.
  EXPECT_EQ(dst.Get(1, 1), 0x55000000u);
  EXPECT_EQ(dst.Get(0, 0), 0x00FFFFFFu);
}

}  // namespace

namespace {

TEST(BlendPlaneEffects, MosaicRefusesCellSizesBelowOne) {
  Plane p(3, 10, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) p.Put(x, y, static_cast<std::uint32_t>(y * 10 + x));
  EXPECT_EQ(p.Mosaic(0), 1);
  EXPECT_EQ(p.Mosaic(-2), 1);
  // Repeated after the refused sizes to show that they return before any pixel changes; with size
  // 1 each pixel is its own cell.
  EXPECT_EQ(p.Get(1, 0), 1u);
  EXPECT_EQ(p.Mosaic(1), 0);
  EXPECT_EQ(p.Get(1, 0), 1u);
  // Cells 4, 4 and 2 wide, each filled with its own top-left pixel.
  EXPECT_EQ(p.Mosaic(4), 0);
  const std::uint32_t row0[10] = {0, 0, 0, 0, 4, 4, 4, 4, 8, 8};
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(p.Get(x, 0), row0[x]) << x;
    EXPECT_EQ(p.Get(x, 3), row0[x]) << x;
  }
}

TEST(BlendPlaneEffects, NegativeTwiceRestoresAndKeepsWhatItShould) {
  Plane p555(4), p8888(12);
  p555.FillWith(0x8123);
  p8888.FillWith(0x80123456);
  EXPECT_EQ(p555.Negative(), 0);
  // The exclusive or flips the 15 colour bits alone: 0x8123 becomes 0xFEDC.
  EXPECT_EQ(p555.Get(0, 0), 0x8123u ^ 0x7FFFu);  // bit 15 kept
  EXPECT_EQ(p8888.Negative(), 0);
  EXPECT_EQ(p8888.Get(2, 2), 0x80EDCBA9u);  // alpha kept
  EXPECT_EQ(p555.Negative(), 0);
  EXPECT_EQ(p555.Get(3, 2), 0x8123u);
  const RECT outside{10, 10, 20, 20};
  EXPECT_EQ(p8888.Negative(&outside), 0);
  EXPECT_EQ(p8888.Get(0, 0), 0x80EDCBA9u);
}

}  // namespace

namespace {

TEST(BlendPlaneAddSub, ResultsAndPixels) {
  BuildScaleTables();
  Plane a(3), b(3), c(4), p1(2), p2(2);
  a.FillWith(20u << 11 | 10u << 5);
  b.FillWith(20u << 11 | 10u << 5);
  EXPECT_EQ(b.Add(&a, 0, 0), 0);
  EXPECT_EQ(b.Get(0, 0), 31u << 11 | 20u << 5);
  EXPECT_EQ(b.Sub(&a, 0, 0), 0);
  // Red was cut to 31 by the add, so taking 20 away leaves 11.
  EXPECT_EQ(b.Get(3, 2), 11u << 11 | 10u << 5);
  EXPECT_EQ(c.Add(&a, 0, 0), 2);  // RGB565 onto RGB555
  EXPECT_EQ(p2.Add(&p1, 0, 0), 0);  // PAL8 onto PAL8: nothing to draw
  EXPECT_EQ(b.Add(nullptr, 0, 0), 2);

  Plane src(7), dst(7);
  src.FillWith(0x00010101);
  src.Put(1, 1, 0x00FF00FF);
  ASSERT_EQ(src.SetColorKeyPos(1, 1), 0);
  dst.FillWith(0x00101010);
  EXPECT_EQ(dst.AddKeyed(&src, 0, 0), 0);
  EXPECT_EQ(dst.Get(1, 1), 0x00101010u);
  EXPECT_EQ(dst.Get(0, 0), 0x00111111u);
  EXPECT_EQ(dst.SubKeyed(&src, 0, 0), 0);
  // 0x11 - 0x01 = 0x10 in each channel: no channel saturated in the add, so here the subtraction
  // restores the original colour.
  EXPECT_EQ(dst.Get(0, 0), 0x00101010u);
}

}  // namespace
