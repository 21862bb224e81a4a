// CFastPlane's blends: the dispatch results, the ratio and key reaching the
// kernels, and the CPlaneBase slots that forward to them.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/kernels/SurfaceInfo.h"

namespace {

// Checks CFastPlane's drawing and in-place effects by comparing return codes and raw pixel words
// on small planes. A test writes pixels with Put or FillWith, calls the operation and reads the
// result with Get, so colours are spelled in the surface's own bit layout. Planes are 4 by 3
// unless a test asks otherwise, and the constructor reports a failed creation as a test failure.
// Tests that compare ratio-scaled pixels run BuildScaleTables first. In the drawing calls 2 means
// an unsupported pair or a null source, 1 a plane that cannot be locked, and 0 also covers having
// nothing to draw.
struct Plane : CFastPlane {
  Plane(int type, int w = 4, int h = 3) { EXPECT_EQ(CreateSurfaceOfType(w, h, type), 0); }
  // Maps the surface type to bytes per pixel: type 2 takes one byte, 3 and 4 two, 5 and 6 three,
  // and the higher types four. A new type must fit these ranges, or Put and Get will address the
  // wrong pixels.
  int Bytes() const {
    const int t = GetSurfaceType();
    return t == 2 ? 1 : t <= 4 ? 2 : t <= 6 ? 3 : 4;
  }
  // The pitch is counted in bytes and may exceed width times Bytes(), so rows must be stepped by
  // it. Nothing checks x and y against the surface.
  BYTE* At(int x, int y) { return GetSurfaceInfo()->pixels + y * GetSurfaceInfo()->pitch + x * Bytes(); }
  // Copies just the low-order Bytes() bytes of v on a little-endian machine, so writing a 3-byte
  // pixel does not spill into its right neighbour.
  void Put(int x, int y, std::uint32_t v) { std::memcpy(At(x, y), &v, Bytes()); }
  std::uint32_t Get(int x, int y) {
    // Starting from zero keeps the bytes that a narrow pixel does not fill at 0, so a 16-bit pixel
    // compares equal to a plain constant such as 0x8430.
    std::uint32_t v = 0;
    std::memcpy(&v, At(x, y), Bytes());
    return v;
  }
  void FillWith(std::uint32_t v) {
    for (int y = 0; y < GetSurfaceInfo()->rect.bottom; ++y)
      for (int x = 0; x < GetSurfaceInfo()->rect.right; ++x) Put(x, y, v);
  }
};

class BlendPlane : public ::testing::Test {
 protected:
  // Runs once before the first test of this fixture. The suites below that use plain TEST do not
  // get it and build the tables themselves where they need them.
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
    // The pixels are left unset because only the return codes matter here; fresh planes keep one
    // row of the table from affecting the next.
    Plane src(c.s), dst(c.d);
    EXPECT_EQ(dst.BlendRatio(&src, 0, 0, 128), c.ratio) << c.what;
    // Works out to the same expectation as the unkeyed form in each row: 0 where ratio is 0,
    // otherwise 2.
    EXPECT_EQ(dst.BlendKeyedRatio(&src, 0, 0, 128), c.ratio == 0 && !(c.s == 7 && c.d == 5) ? 0 : 2) << c.what;
    // Per-pixel blending gives 0 just for 10 onto 3 and 13 onto 8, where the source carries alpha
    // and the destination does not.
    EXPECT_EQ(dst.AlphaBlendPerPixel(&src, 0, 0), c.perPixel) << c.what;
    EXPECT_EQ(dst.AlphaBlendRatio(&src, 0, 0, 128), c.alphaRatio) << c.what;
  }
  Plane dst(3);
  // A null source gives the same 2 as an unsupported pair, not the 1 of a plane that cannot be
  // locked.
  EXPECT_EQ(dst.BlendRatio(nullptr, 0, 0, 128), 2);
}

TEST_F(BlendPlane, RatioReachesTheKernelAndSlotsForward) {
  Plane src(3), dst(3);
  src.FillWith(0xFFFF);
  dst.FillWith(0x0000);
  EXPECT_EQ(dst.BlendRatio(&src, 0, 0, 128), 0);
  EXPECT_EQ(dst.Get(0, 0), 0x8430u);  // level 8: red 16, green 33, blue 16
  // Black has to be restored, since a blend mixes with what the destination already holds.
  dst.FillWith(0x0000);
  CPlaneBase& base = dst;
  EXPECT_EQ(base.Blend(&src, 0, 0, 255 + 256), 0);  // only the low 8 bits
  EXPECT_EQ(dst.Get(3, 2), 0xFFFFu);

  Plane cell(10), opaque(3);
  // The low half is white in RGB565 and the 8 above it is the pixel's alpha, so the result must
  // match the 0x8430 that ratio 128 gave for plain white.
  cell.FillWith(0x0008FFFF);
  opaque.FillWith(0);
  CPlaneBase& ob = opaque;
  EXPECT_EQ(ob.AlphaBlend(&cell, 0, 0), 0);
  EXPECT_EQ(opaque.Get(1, 1), 0x8430u);
  opaque.FillWith(0);
  // Level 255 leaves the cell's own alpha at full effect, hence the same pixel as AlphaBlend.
  EXPECT_EQ(ob.AlphaBlendLevelWhole(&cell, 0, 0, 255), 0);
  EXPECT_EQ(opaque.Get(1, 1), 0x8430u);
}

TEST_F(BlendPlane, KeyedBlendLeavesKeyPixelsAlone) {
  Plane src(7), dst(7);
  src.FillWith(0x00FFFFFF);
  src.Put(1, 1, 0x00FF00FF);
  // The key is taken from the pixel at (1, 1), so that pixel must be written first. Without a key
  // the checks below would mean nothing, hence ASSERT.
  ASSERT_EQ(src.SetColorKeyPos(1, 1), 0);
  // The 0x55 in the top byte is a marker: it survives where the key pixel is skipped and becomes 0
  // where a source pixel is written.
  dst.FillWith(0x55000000);
  EXPECT_EQ(dst.BlendKeyedRatio(&src, 0, 0, 255), 0);
  EXPECT_EQ(dst.Get(1, 1), 0x55000000u);
  EXPECT_EQ(dst.Get(0, 0), 0x00FFFFFFu);
}

}  // namespace

namespace {

TEST(BlendPlaneEffects, MosaicRefusesCellSizesBelowOne) {
  Plane p(3, 10, 4);
  // Each pixel holds y * 10 + x, so its value tells which source position it came from.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) p.Put(x, y, static_cast<std::uint32_t>(y * 10 + x));
  EXPECT_EQ(p.Mosaic(0), 1);
  EXPECT_EQ(p.Mosaic(-2), 1);
  EXPECT_EQ(p.Get(1, 0), 1u);
  EXPECT_EQ(p.Mosaic(1), 0);
  EXPECT_EQ(p.Get(1, 0), 1u);
  // Cells 4, 4 and 2 wide, each filled with its own top-left pixel.
  EXPECT_EQ(p.Mosaic(4), 0);
  const std::uint32_t row0[10] = {0, 0, 0, 0, 4, 4, 4, 4, 8, 8};
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(p.Get(x, 0), row0[x]) << x;
    // Row 3 lies in the same 4-high cell as row 0, so it shows 0, 4 and 8 and not its own 30 to
    // 39.
    EXPECT_EQ(p.Get(x, 3), row0[x]) << x;
  }
}

TEST(BlendPlaneEffects, NegativeTwiceRestoresAndKeepsWhatItShould) {
  Plane p555(4), p8888(12);
  p555.FillWith(0x8123);
  p8888.FillWith(0x80123456);
  EXPECT_EQ(p555.Negative(), 0);
  EXPECT_EQ(p555.Get(0, 0), 0x8123u ^ 0x7FFFu);  // bit 15 kept
  EXPECT_EQ(p8888.Negative(), 0);
  EXPECT_EQ(p8888.Get(2, 2), 0x80EDCBA9u);  // alpha kept
  EXPECT_EQ(p555.Negative(), 0);
  EXPECT_EQ(p555.Get(3, 2), 0x8123u);
  const RECT outside{10, 10, 20, 20};
  // A rectangle that misses the plane is a success that changes nothing, not an error.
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
  // Red saturates: 20 + 20 = 40 is held at 31, while green 10 + 10 = 20 fits.
  EXPECT_EQ(b.Get(0, 0), 31u << 11 | 20u << 5);
  EXPECT_EQ(b.Sub(&a, 0, 0), 0);
  // Subtracting does not undo a saturated add: red is 31 - 20 = 11, not the 20 it began with,
  // whereas green returns to 10.
  EXPECT_EQ(b.Get(3, 2), 11u << 11 | 10u << 5);
  EXPECT_EQ(c.Add(&a, 0, 0), 2);  // RGB565 onto RGB555
  EXPECT_EQ(p2.Add(&p1, 0, 0), 0);  // PAL8 onto PAL8: nothing to draw
  EXPECT_EQ(b.Add(nullptr, 0, 0), 2);

  Plane src(7), dst(7);
  src.FillWith(0x00010101);
  // If the key pixel were added, the destination at (1, 1) would become 0x00FF10FF, so a missed
  // key is easy to see.
  src.Put(1, 1, 0x00FF00FF);
  ASSERT_EQ(src.SetColorKeyPos(1, 1), 0);
  dst.FillWith(0x00101010);
  EXPECT_EQ(dst.AddKeyed(&src, 0, 0), 0);
  EXPECT_EQ(dst.Get(1, 1), 0x00101010u);
  EXPECT_EQ(dst.Get(0, 0), 0x00111111u);
  EXPECT_EQ(dst.SubKeyed(&src, 0, 0), 0);
  EXPECT_EQ(dst.Get(0, 0), 0x00101010u);
}

}  // namespace

namespace {

// Records which plain form a ratio form reached through its slot.
struct Recording : Plane {
  using Plane::Plane;
  // Holds the name of the last plain form entered and stays empty if none was; a test clears it
  // between calls.
  std::string called;
  // Calls the base by its qualified name, which bypasses the virtual slot and so avoids recursion
  // while still returning the real result.
  int Add(const CFastPlane* s, int x, int y, const RECT* r, const SIZE* z, const RECT* c) override {
    called = "Add";
    return CFastPlane::Add(s, x, y, r, z, c);
  }
  int Sub(const CFastPlane* s, int x, int y, const RECT* r, const SIZE* z, const RECT* c) override {
    called = "Sub";
    return CFastPlane::Sub(s, x, y, r, z, c);
  }
  int AddKeyed(const CFastPlane* s, int x, int y, const RECT* r, const SIZE* z, const RECT* c) override {
    called = "AddKeyed";
    return CFastPlane::AddKeyed(s, x, y, r, z, c);
  }
  int SubKeyed(const CFastPlane* s, int x, int y, const RECT* r, const SIZE* z, const RECT* c) override {
    called = "SubKeyed";
    return CFastPlane::SubKeyed(s, x, y, r, z, c);
  }
};

TEST(BlendPlaneAddSubRatio, RatioTwoFiftyFiveIsThePlainFormThroughItsSlot) {
  BuildScaleTables();
  using Fn = int (CFastPlane::*)(const CFastPlane*, int, int, int, const RECT*, const SIZE*, const RECT*);
  struct C {
    Fn fn;
    const char* plain;
  } forms[] = {{&CFastPlane::AddRatio, "Add"},
               {&CFastPlane::SubRatio, "Sub"},
               {&CFastPlane::AddKeyedRatio, "AddKeyed"},
               {&CFastPlane::SubKeyedRatio, "SubKeyed"}};
  for (const auto& f : forms) {
    // All three have 255 in their low 8 bits: 511 is 0x1FF, and -1 has every bit set.
    for (int ratio : {255, 511, -1}) {
      Recording dst(3);
      Plane src(3), other(4);
      // Default arguments do not carry over to a call through a member pointer, so the three
      // trailing pointers are passed explicitly.
      EXPECT_EQ((dst.*f.fn)(&src, 0, 0, ratio, nullptr, nullptr, nullptr), 0);
      EXPECT_EQ(dst.called, f.plain) << ratio;
      dst.called.clear();
      EXPECT_EQ((dst.*f.fn)(&other, 0, 0, ratio, nullptr, nullptr, nullptr), 2);  // the plain form's result
      EXPECT_EQ(dst.called, f.plain);
    }
    Recording dst(3);
    Plane src(3);
    // 254 is the nearest ratio that must be scaled, so no plain form may be entered and the record
    // stays empty.
    EXPECT_EQ((dst.*f.fn)(&src, 0, 0, 254, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(dst.called, "");
  }
}

TEST(BlendPlaneAddSubRatio, ResultsAndPixels) {
  BuildScaleTables();
  struct Case {
    int s, d, want;
  } cases[] = {{3, 3, 0}, {10, 3, 0}, {11, 4, 0}, {12, 5, 0}, {13, 6, 0}, {12, 7, 0}, {13, 8, 0}, {12, 12, 0},
               {2, 2, 0}, {11, 3, 2}, {3, 10, 2}, {7, 5, 2}, {12, 6, 2}};
  for (const auto& c : cases) {
    Plane src(c.s), dst(c.d);
    EXPECT_EQ(dst.AddRatio(&src, 0, 0, 128), c.want) << c.s << "->" << c.d;
    EXPECT_EQ(dst.SubKeyedRatio(&src, 0, 0, 128), c.want) << c.s << "->" << c.d;
  }
  Plane d(3);
  EXPECT_EQ(d.AddKeyedRatio(nullptr, 0, 0, 10), 2);
  EXPECT_EQ(d.AddRatio(nullptr, 0, 0, 10), 2);

  // Ratio 0 changes no colour on any pair; the alpha destination still gets 255.
  Plane a(12), b(12), rgb(5), cell(10), word(3);
  a.FillWith(0xFFFFFFFF);
  // The destination starts with alpha 0 so that the 255 written even at ratio 0 shows up.
  b.FillWith(0x00102030);
  EXPECT_EQ(b.AddRatio(&a, 0, 0, 0), 0);
  EXPECT_EQ(b.Get(1, 1), 0xFF102030u);
  rgb.FillWith(0x405060);
  EXPECT_EQ(rgb.SubRatio(&a, 0, 0, 256), 0);  // low 8 bits: 0
  EXPECT_EQ(rgb.Get(2, 2), 0x405060u);
  // An opaque ARGB4565 white at 254 onto black RGB565: 28, 58, 28.
  cell.FillWith(0x000FFFFF);
  word.FillWith(0);
  EXPECT_EQ(word.AddRatio(&cell, 0, 0, 254), 0);
  EXPECT_EQ(word.Get(3, 0), 28u << 11 | 58u << 5 | 28u);
  // The key of the source plane is read for the keyed form.
  Plane ks(7), kd(7);
  ks.FillWith(0x00FFFFFF);
  // The key pixel is red, so a key that was ignored would leave red in the black destination at
  // (2, 1).
  ks.Put(2, 1, 0x00FF0000);
  ASSERT_EQ(ks.SetColorKeyPos(2, 1), 0);
  kd.FillWith(0x00000000);
  EXPECT_EQ(kd.AddKeyedRatio(&ks, 0, 0, 128), 0);
  EXPECT_EQ(kd.Get(2, 1), 0u);
  EXPECT_EQ(kd.Get(0, 0), 0x00808080u);
}

TEST(BlendPlaneAddSubRatio, LockFailuresReportOne) {
  CFastPlane none;  // no surface: it cannot be locked
  Plane p(3), rule(7), alpha(12);
  // The surfaceless plane is tried as destination and as source, as either lock can fail.
  EXPECT_EQ(none.AddRatio(&p, 0, 0, 10), 1);
  EXPECT_EQ(p.AddRatio(&none, 0, 0, 10), 1);
  EXPECT_EQ(p.SubRatio(&none, 0, 0, 10), 1);
  EXPECT_EQ(p.AddKeyedRatio(&none, 0, 0, 10), 1);
  EXPECT_EQ(p.SubKeyedRatio(&none, 0, 0, 10), 1);
  EXPECT_EQ(none.AddColor(RGB(1, 1, 1)), 1);
  EXPECT_EQ(none.SubColor(RGB(1, 1, 1)), 1);
  EXPECT_EQ(none.Brightness(3), 1);
  EXPECT_EQ(alpha.AlphaFromRuleAt(&none, 0, 1, 0, 255, 0, 0), 1);
  EXPECT_EQ(none.AlphaFromRuleAt(&rule, 0, 1, 0, 255, 0, 0), 1);
  // The planes that did lock are usable afterwards.
  EXPECT_EQ(p.AddRatio(&p, 0, 0, 10), 0);
  EXPECT_EQ(alpha.AlphaFromRuleAt(&rule, 0, 1, 0, 255, 0, 0), 0);
}

// --- in-place colour effects ------------------------------------------------

TEST(BlendPlaneEffectInPlace, AddColorAndSubColorConstants) {
  struct Case {
    int type;
    COLORREF colour;
    // A channel loses the low bits that its field cannot hold: in RGB565, 8, 4, 8 become one step
    // each, 1 << 11 | 1 << 5 | 1 = 0x0821. Sums stop at the channel's maximum and differences at
    // 0.
    std::uint32_t before, add, sub;
  } cases[] = {
      {3, RGB(7, 3, 7), 0x1234, 0x1234, 0x1234},  // below one step of every channel: nothing
      {3, RGB(8, 4, 8), 0x0000, 0x0821, 0x0000},
      {4, RGB(255, 255, 255), 0x8000, 0xFFFF, 0x8000},  // bit 15 kept
      {5, RGB(0x10, 0x20, 0x30), 0xF0F0F0, 0xFFFFFF, 0xE0D0C0},  // bytes b, g, r
      {6, RGB(0x10, 0x20, 0x30), 0xF0F0F0, 0xFFFFFF, 0xC0D0E0},  // bytes r, g, b
      {7, 0x01000000 | RGB(1, 2, 3), 0x10101010, 0x11111213, 0x0F0F0E0D},  // top byte reaches the fourth byte
      {8, 0x01000000 | RGB(1, 2, 3), 0x10101010, 0x11131211, 0x000D0E0F},  // XBGR subtract writes it 0
      {12, RGB(255, 255, 255), 0x00123456, 0x00123456, 0x00123456},  // alpha planes untouched
      {10, RGB(255, 255, 255), 0x00050000, 0x00050000, 0x00050000},
  };
  for (const auto& c : cases) {
    // Two planes are needed so that the subtraction starts from the same pixels as the addition
    // and not from its result.
    Plane p(c.type), q(c.type);
    p.FillWith(c.before);
    q.FillWith(c.before);
    EXPECT_EQ(p.AddColor(c.colour), 0);
    EXPECT_EQ(q.SubColor(c.colour), 0);
    EXPECT_EQ(p.Get(3, 2), c.add) << c.type;
    EXPECT_EQ(q.Get(0, 1), c.sub) << c.type;
  }
  Plane pal(2);
  EXPECT_EQ(pal.AddColor(RGB(1, 1, 1)), 0);
}

TEST(BlendPlaneEffectInPlace, OddColumnsAndWidthsGiveTheSamePixels) {
  std::mt19937 rng(31);
  for (int type : {3, 4}) {
    for (int left = 0; left < 3; ++left) {
      for (int width = 1; width < 12; ++width) {
        Plane p(type, 16, 2), whole(type, 16, 2);
        for (int x = 0; x < 16; ++x) {
          const std::uint32_t v = rng() & (type == 4 ? 0x7FFF : 0xFFFF);
          p.Put(x, 0, v), whole.Put(x, 0, v);
        }
        // Right and bottom are exclusive. The largest case, 2 + 11 = 13, still fits the 16
        // columns, so no result depends on clipping.
        const RECT r{left, 0, left + width, 1};
        p.AddColor(RGB(100, 50, 200), &r);
        whole.AddColor(RGB(100, 50, 200));
        for (int x = 0; x < 16; ++x) {
          const bool in = x >= left && x < left + width;
          if (in) {
            EXPECT_EQ(p.Get(x, 0), whole.Get(x, 0)) << type << " " << left << "+" << width << " @" << x;
          }
        }
        // Row 1 is never written by the test, so it must still be 0 after an effect limited to row
        // 0.
        EXPECT_EQ(p.Get(0, 1), 0u);
      }
    }
  }
}

TEST(BlendPlaneEffectInPlace, Brightness) {
  BuildScaleTables();
  Plane p565(3), p555(4), p8(7), a(12), pal(2);
  p565.FillWith(0xFFFF);
  p555.FillWith(0x7FFF);
  p8.FillWith(0x55FFFFFF);
  a.FillWith(0xFFFFFFFF);
  EXPECT_EQ(p565.Brightness(255), 0);
  // The fraction is cut off: 31 * 31 / 32 = 30 and 63 * 31 / 32 = 61. RGB555 below keeps full
  // white at the same ratio.
  EXPECT_EQ(p565.Get(1, 1), 30u << 11 | 61u << 5 | 30u);  // 31/32 of white
  EXPECT_EQ(p555.Brightness(255), 0);
  EXPECT_EQ(p555.Get(1, 1), 0x7FFFu);
  EXPECT_EQ(p8.Brightness(255 + 256), 0);  // low 8 bits
  // The colour is kept at 255, but the fourth byte goes from 0x55 to 0.
  EXPECT_EQ(p8.Get(1, 1), 0x00FFFFFFu);
  EXPECT_EQ(a.Brightness(0), 0);
  EXPECT_EQ(a.Get(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(pal.Brightness(0), 0);
  const RECT outside{-10, -10, -1, 3};
  EXPECT_EQ(p8.Brightness(0, &outside), 0);
  EXPECT_EQ(p8.Get(0, 0), 0x00FFFFFFu);
  // Covers exactly pixel (1, 1), so its neighbour at (2, 1) must keep its colour.
  const RECT one{1, 1, 2, 2};
  EXPECT_EQ(p8.Brightness(0, &one), 0);
  EXPECT_EQ(p8.Get(1, 1), 0u);
  EXPECT_EQ(p8.Get(2, 1), 0x00FFFFFFu);
}

// --- alpha from a rule plane ------------------------------------------------------

TEST(BlendPlaneAlphaFromRule, PairsAndPixels) {
  // An RGB565 rule of blue 31 reaches ramp[248] only.
  Plane cell(10), rule(3);
  cell.FillWith(0x12341234);
  // The 5-bit blue is widened by three bits to index the ramp: 31 << 3 = 248.
  rule.FillWith(0x001F);
  const AlphaRamp ramp = BuildAlphaRamp(100, 250, 0, 255);
  EXPECT_EQ(cell.AlphaFromRuleAt(&rule, 100, 250, 0, 255, 0, 0), 0);
  // Bits 16 to 23 are replaced by the ramp's upper four bits. Here ramp[248] is 255 * 148 / 150 =
  // 251, which gives 15 and the pixel 0x120F1234.
  EXPECT_EQ(cell.Get(2, 2), 0x12001234u | static_cast<std::uint32_t>(ramp[248] >> 4) << 16);
  // Unsupported pairs change nothing and report 0.
  Plane opaque(3), rule555(4);
  opaque.FillWith(0x5555);
  cell.FillWith(0x12341234);
  EXPECT_EQ(opaque.AlphaFromRuleAt(&rule, 0, 1, 0, 255, 0, 0), 0);
  EXPECT_EQ(opaque.Get(0, 0), 0x5555u);
  EXPECT_EQ(cell.AlphaFromRuleAt(&rule555, 0, 1, 0, 255, 0, 0), 0);
  EXPECT_EQ(cell.Get(0, 0), 0x12341234u);
  // The area form: the same rectangle of both planes.
  Plane argb(12, 4, 3), grey(7, 4, 3);
  argb.FillWith(0x00ABCDEF);
  for (int x = 0; x < 4; ++x) grey.Put(x, 1, static_cast<std::uint32_t>(x * 60));
  const RECT area{1, 1, 3, 2};
  EXPECT_EQ(argb.AlphaFromRule(&grey, -1, 256, 0, 255, &area), 0);
  EXPECT_EQ(argb.Get(0, 1), 0x00ABCDEFu);
  EXPECT_EQ(argb.Get(1, 1), 0x3CABCDEFu);  // ramp(-1 .. 256): 60 -> 255*61/257
  EXPECT_EQ(argb.Get(2, 1), static_cast<std::uint32_t>(255 * 121 / 257) << 24 | 0xABCDEFu);
  EXPECT_EQ(argb.Get(3, 1), 0x00ABCDEFu);
  EXPECT_EQ(argb.Get(1, 0), 0x00ABCDEFu);
  // A null rule plane reports 1, unlike the blends, where a null source reports 2.
  EXPECT_EQ(argb.AlphaFromRule(nullptr, 0, 1, 0, 1), 1);
}

TEST(BlendPlaneAlphaFromRule, RampThresholdsAndValuesOfAnySize) {
  // Entries up to the low threshold take the first value, those from the high one on take the
  // second, and between them the line is cut to an integer: 255 * 50 / 100 = 127 at 150.
  AlphaRamp r = BuildAlphaRamp(100, 200, 0, 255);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(r[i], 0) << i;
  EXPECT_EQ(r[150], 127);
  for (int i = 200; i < 256; ++i) EXPECT_EQ(r[i], 255) << i;
  r = BuildAlphaRamp(10, 0, 1, 2);  // high 0: above everywhere
  // With the thresholds crossed, the high one decides: entry 5 is below 10 but not below 0, so it
  // takes the second value.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(r[i], 2);
  r = BuildAlphaRamp(300, 400, 7, 9);  // low and high past the end: below everywhere
  for (int i = 0; i < 256; ++i) EXPECT_EQ(r[i], 7);
  // Extreme thresholds and values: no entry outside the 256 is written, no
  // difference or product overflows, and the line stays a line.
  // (2^32 - 1) * (i + 2^31) passes 2^63: the line from INT_MIN to INT_MAX
  // over the whole int range is the identity on 0..255.
  r = BuildAlphaRamp(INT_MIN, INT_MAX, INT_MIN, INT_MAX);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(r[i], i) << i;
  r = BuildAlphaRamp(INT_MIN, 256, 0, 255);
  // The line reaches 255 only at 256; even entry 255 falls a tiny fraction short and is cut to
  // 254.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(r[i], 254) << i;
  r = BuildAlphaRamp(-256, INT_MAX, 0, INT_MAX);  // clamped, not wrapped
  // Entry 0 comes to just under 256 and is cut to 255; the later entries are larger and are
  // clamped to it.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(r[i], 255) << i;
  r = BuildAlphaRamp(INT_MAX, INT_MIN, 5, 6);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(r[i], 6);
  r = BuildAlphaRamp(254, INT_MAX, 3, 4);
  EXPECT_EQ(r[254], 3);
  // One step along a line of about 2^31 steps adds far less than 1, so the entry stays at 3.
  EXPECT_EQ(r[255], 3);
}

}  // namespace
