// In-place effects (mosaic, negative, fade, constant colour add and
// subtract): every row against a plain restatement on random pictures, with
// rectangles inside, across and outside the plane.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/tests/KernelPairTable.h"
#include "toveSDK/kernels/tests/KernelPlacement.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace {

// Format codes that mosaic and negative are run on. Fade and the constant colours use only 3 to 8
// of them.
const int kFormats[] = {3, 4, 5, 6, 7, 8, 10, 11, 12, 13};

// When whole is set, the kernel receives a null rectangle and r is not read.
struct Area {
  const char* what;
  bool whole;
  RECT r;
};
// On the 21 by 14 plane the third area clips to columns 0 to 8 and every row. The last two clip to
// nothing, one past the right edge and one left of column 0 although its rows are valid.
const Area kAreas[] = {
    {"whole plane", true, {0, 0, 0, 0}},
    {"anchored at (3, 5)", false, {3, 5, 16, 12}},
    {"partly outside", false, {-4, -2, 9, 30}},
    {"wholly outside", false, {25, 0, 40, 10}},
    {"only its width outside", false, {-10, 2, -1, 8}},
};

// The result can be inverted: left 25 stays 25 while right becomes 21. It is not normalised,
// because the loops that use it run while x < right and so do nothing.
RECT Clipped(const Area& a, int w, int h) {
  if (a.whole) return {0, 0, w, h};
  return {std::max<LONG>(a.r.left, 0), std::max<LONG>(a.r.top, 0), std::min<LONG>(a.r.right, w),
          std::min<LONG>(a.r.bottom, h)};
}

// EXPECT does not stop the function, hence the separate null test before the row is used. ASSERT
// is not available here, as it needs a void function. The -1 also fails callers that expect 0.
int RunEffect(InPlaceOp op, TestPicture& p, int code, std::uint32_t value, const Area& a) {
  const InPlaceKernelEntry* row = FindInPlaceKernel(op, code);
  EXPECT_NE(row, nullptr);
  if (row == nullptr) return -1;
  KernelArgs args;
  args.value = value;
  return row->fn(&p.info, args, a.whole ? nullptr : &a.r);
}

// Size 1 must leave the picture as it is, while 50 and INT_MAX exceed the plane, so the whole
// clipped area takes the value of its top left pixel.
TEST(BlendInPlace, MosaicMatchesCells) {
  std::mt19937 rng(11);
  for (int code : kFormats) {
    const int bytes = CellBytes(code);
    for (const auto& a : kAreas) {
      for (int n : {1, 2, 3, 4, 7, 50, INT_MAX}) {
        SCOPED_TRACE(std::to_string(code) + " " + a.what + " n=" + std::to_string(n));
        TestPicture p(21, 14, bytes);
        p.Randomize(rng);
        TestPicture want = p;
        const RECT c = Clipped(a, 21, 14);
        for (int y = c.top; y < c.bottom; ++y) {
          for (int x = c.left; x < c.right; ++x) {
            // Cells are anchored at the clipped corner, not at the plane's origin or the unclipped
            // rectangle. With left 3 and size 4, x = 9 reads column 3 + (6 / 4) * 4 = 7.
            const int cx = c.left + static_cast<int>((static_cast<long long>(x - c.left) / n) * n);
            const int cy = c.top + static_cast<int>((static_cast<long long>(y - c.top) / n) * n);
            // Read from the untouched picture while want is being written, so the visiting order
            // cannot affect the result.
            const std::uint32_t v = p.Get(cx, cy);
            std::uint32_t old = want.Get(x, y);
            // 4-bit-alpha cells: colour word and alpha byte move, the fourth byte stays.
            want.Set(x, y, (code == 10 || code == 11) ? ((old & 0xFF000000u) | (v & 0xFFFFFFu)) : v);
          }
        }
        EXPECT_EQ(RunEffect(InPlaceOp::Mosaic, p, code, static_cast<std::uint32_t>(n), a), 0);
        ASSERT_EQ(p.memory, want.memory);
      }
    }
  }
}

// The size travels as an unsigned 32-bit value, so -1 arrives as 0xFFFFFFFF. It has to count as
// below one, not as a huge cell that would flood the plane as INT_MAX does, and the call still
// returns 0.
TEST(BlendInPlace, MosaicCellSizeBelowOneChangesNothing) {
  std::mt19937 rng(3);
  for (int n : {0, -1, -8, INT_MIN}) {
    TestPicture p(9, 6, 2);
    p.Randomize(rng);
    const auto before = p.memory;
    EXPECT_EQ(RunEffect(InPlaceOp::Mosaic, p, 3, static_cast<std::uint32_t>(n), kAreas[0]), 0);
    EXPECT_EQ(p.memory, before) << n;
  }
}

// XOR with all ones is maximum minus value for each channel. The 555 mask stops at bit 14 and so
// keeps bit 15. For 10 and 11 the whole low word flips, bit 15 included, and the alpha nibble is
// set to 15.
std::uint32_t NegateModel(int code, std::uint32_t v) {
  switch (code) {
    case 3: return v ^ 0xFFFF;
    case 4: return v ^ 0x7FFF;
    case 5: case 6: return v ^ 0xFFFFFF;
    case 10: case 11: return (v & 0xFF000000u) | 15u << 16 | ((v ^ 0xFFFF) & 0xFFFF);
    default: return v ^ 0x00FFFFFF;  // fourth byte or alpha kept
  }
}

// The first pass is checked against the model and the second against the original picture, over
// all pixels, including those outside the area.
TEST(BlendInPlace, NegativeMatchesModelAndTwiceRestoresColour) {
  std::mt19937 rng(5);
  for (int code : kFormats) {
    for (const auto& a : kAreas) {
      SCOPED_TRACE(std::to_string(code) + " " + a.what);
      TestPicture p(21, 14, CellBytes(code));
      p.Randomize(rng);
      const TestPicture original = p;
      TestPicture want = p;
      const RECT c = Clipped(a, 21, 14);
      for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) want.Set(x, y, NegateModel(code, want.Get(x, y)));
      EXPECT_EQ(RunEffect(InPlaceOp::Negative, p, code, 0, a), 0);
      ASSERT_EQ(p.memory, want.memory);
      RunEffect(InPlaceOp::Negative, p, code, 0, a);
      for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 21; ++x) {
          // The first pass sets the alpha of 10 and 11 to 15 and so loses the old one, which
          // leaves only the colour word to compare. In the other formats XOR undoes itself on
          // every bit.
          const std::uint32_t colour = (code == 10 || code == 11) ? 0xFFFF : 0xFFFFFFFF;
          ASSERT_EQ(p.Get(x, y) & colour, original.Get(x, y) & colour) << x << "," << y;
        }
    }
  }
}

TEST(BlendInPlace, NegativeCases) {
  struct C {
    int code;
    std::uint32_t in, out;
  } cases[] = {
      {3, 0x0000, 0xFFFF},         {4, 0x8000, 0xFFFF},         {4, 0x7FFF, 0x0000},
      {5, 0x123456, 0xEDCBA9},     {7, 0xAB000000, 0xABFFFFFF}, {12, 0x80FF0000, 0x8000FFFF},
      {10, 0x77001234, 0x770FEDCB},  // alpha 0 becomes opaque, the fourth byte stays
  };
  for (const auto& c : cases) {
    TestPicture p(1, 1, CellBytes(c.code));
    p.Set(0, 0, c.in);
    RunEffect(InPlaceOp::Negative, p, c.code, 0, kAreas[0]);
    EXPECT_EQ(p.Get(0, 0), c.out) << c.code;
  }
}

// --- fade and constant colours -------------------------------------------------

// Channels restated apart from the kernels: (shift, width) of r, g, b.
struct Layout {
  int rs, rb, gs, gb, bs, bb;
};
// Meant for codes 3 to 8 only.
Layout LayoutOf(int code) {
  switch (code) {
    case 3: return {11, 5, 5, 6, 0, 5};
    case 4: return {10, 5, 5, 5, 0, 5};
    case 5: case 7: return {16, 8, 8, 8, 0, 8};
    default: return {0, 8, 8, 8, 16, 8};  // BGR888, XBGR8888
  }
}

// One channel of a fade: RGB565 in 32 steps, RGB555 in 16, bytes in 256.
unsigned FadeChannel(int code, unsigned c, unsigned ratio) {
  // Steps run from 0 to 31 but the divisor is 32, so even ratio 255 darkens: 31 * 31 / 32 = 30,
  // and green 63 * 31 / 32 = 61.
  if (code == 3) return c * (ratio >> 3) / 32;
  // Ratio 255 gives step 15 of 15, so full strength leaves the colour unchanged.
  if (code == 4) return c * (ratio >> 4) / 15;
  return c * ratio / 255;
}

// The value is a ratio in its low byte for the fade, and otherwise a colour packed in the plane's
// own format.
std::uint32_t EffectModel(InPlaceOp op, int code, std::uint32_t v, std::uint32_t value) {
  const Layout l = LayoutOf(code);
  std::uint32_t out = 0;
  const int shifts[3] = {l.rs, l.gs, l.bs}, widths[3] = {l.rb, l.gb, l.bb};
  for (int ch = 0; ch < 3; ++ch) {
    // Each channel is cut out and clamped by itself, so an overflow never carries into its
    // neighbour.
    const unsigned max = (1u << widths[ch]) - 1;
    const unsigned c = (v >> shifts[ch]) & max, k = (value >> shifts[ch]) & max;
    unsigned r;
    if (op == InPlaceOp::Fade) r = FadeChannel(code, c, value & 0xFF);
    else if (op == InPlaceOp::AddColor) r = c + k > max ? max : c + k;
    else r = c > k ? c - k : 0;
    out |= r << shifts[ch];
  }
  if (code == 4 && op != InPlaceOp::Fade) out |= v & 0x8000;  // bit 15 kept; the fade clears it
  // The fourth byte wraps instead of saturating: 0x01 plus 0xFF gives 0x00. A subtract on code 8
  // and a fade on either code leave it 0.
  if (code == 7 || code == 8) {
    if (op == InPlaceOp::AddColor) out |= (v + (value & 0xFF000000u)) & 0xFF000000u;
    if (op == InPlaceOp::SubColor && code == 7) out |= (v - (value & 0xFF000000u)) & 0xFF000000u;
  }
  return out;
}

TEST(BlendInPlace, FadeAndConstantColoursMatchTheModel) {
  // This suite has no fixture, so the tests that fade build the tables themselves before a kernel
  // runs.
  BuildScaleTables();
  std::mt19937 rng(17);
  for (InPlaceOp op : {InPlaceOp::Fade, InPlaceOp::AddColor, InPlaceOp::SubColor}) {
    for (int code : {3, 4, 5, 6, 7, 8}) {
      const InPlaceKernelEntry* row = FindInPlaceKernel(op, code);
      // Fatal, because the row's mask and name are read below.
      ASSERT_NE(row, nullptr);
      for (const auto& a : kAreas) {
        for (int n = 0; n < 6; ++n) {
          std::uint32_t value = static_cast<std::uint32_t>(rng());
          // The first three fade rounds pin both ends and the middle of the ratio; the others are
          // random.
          if (op == InPlaceOp::Fade) value = n == 0 ? 0 : n == 1 ? 255 : n == 2 ? 128 : value & 0xFF;
          if (n == 5 && op != InPlaceOp::Fade) value = 0xFFFFFFFFu;  // white (and a fourth byte)
          // Cut by the row's own mask before either side sees it, so the model and the kernel work
          // from the same value.
          value &= row->valueMask;
          SCOPED_TRACE(std::string(row->name) + " " + a.what + " value " + std::to_string(value));
          TestPicture p(21, 14, CellBytes(code));
          p.Randomize(rng);
          TestPicture want = p;
          const RECT c = Clipped(a, 21, 14);
          for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x) want.Set(x, y, EffectModel(op, code, want.Get(x, y), value));
          EXPECT_EQ(RunEffect(op, p, code, value, a), 0);
          ASSERT_EQ(p.memory, want.memory);
        }
      }
    }
    // Nothing for alpha planes and PAL8.
    for (int code : {2, 10, 11, 12, 13}) EXPECT_EQ(FindInPlaceKernel(op, code), nullptr) << code;
  }
}

// Covers both ends of the ratio as well as the bits outside the colour, which the fade clears at
// any strength.
TEST(BlendInPlace, FadeCases) {
  BuildScaleTables();
  struct C {
    int code;
    std::uint32_t in;
    int ratio;
    std::uint32_t out;
  } cases[] = {
      {3, 0xFFFF, 255, 30u << 11 | 61u << 5 | 30u},  // RGB565 reaches only 31/32
      {3, 0xFFFF, 0, 0},
      {4, 0x7FFF, 255, 0x7FFF},
      {4, 0xFFFF, 255, 0x7FFF},  // bit 15 cleared
      {5, 0xFF0100, 128, 0x800000},  // 255 -> 128, 1 -> 0
      {7, 0xAB123456, 255, 0x00123456},  // fourth byte 0 even at 255
      {8, 0x01FFFFFF, 0, 0},
  };
  for (const auto& c : cases) {
    TestPicture p(1, 1, CellBytes(c.code));
    p.Set(0, 0, c.in);
    RunEffect(InPlaceOp::Fade, p, c.code, static_cast<std::uint32_t>(c.ratio), kAreas[0]);
    EXPECT_EQ(p.Get(0, 0), c.out) << c.code << " ratio " << c.ratio;
  }
}

// --- alpha from a ramp ------------------------------------------------------------

TEST(BlendAlphaRamp, PairTable) {
  //             columns: PAL8 565 555 888 BGR X888 XBGR C565 C555 A888 ABGR
  const char* rows[11] = {"00000000000", "0000000I000", "00000000K00", "000000000K0", "0000000000K", "000000000K0",
                          "0000000000K", "0000000K000", "00000000K00", "000000000K0", "0000000000K"};
  // Every source except PAL8 has one destination, the alpha format with its own colour layout: 888
  // and X888 both lead to A888, BGR and XBGR to ABGR, and alpha formats to themselves.
  tove_kernel_test::CheckMatrix(BlitOp::AlphaFromRule, rows);
}

TEST(BlendAlphaRamp, EveryRowWritesOnlyAlphaFromTheBlueChannel) {
  std::mt19937 rng(23);
  BYTE ramp[256];
  // A random ramp has no order to rely on, so a lookup at the wrong index is likely to show up as
  // a wrong alpha.
  for (auto& b : ramp) b = static_cast<BYTE>(rng());
  tove_kernel_test::MatchModelOnEveryRow({BlitOp::AlphaFromRule}, {0}, rng, [&](const tove_kernel_test::ModelRun& run) {
    const int s = run.row.src, d = run.row.dst;
    tove_kernel_test::ModelPlacement(run.pl, run.pics.src, run.want, [&](std::uint32_t sp, std::uint32_t dp) {
      unsigned blue;
      // Five-bit blue is scaled by 8 without filling the low bits, so 31 looks up entry 248 and
      // entries above that are not reached from these sources.
      if (s <= 4 || s == 10 || s == 11) blue = (sp & 31) * 8;
      else if (s == 6 || s == 8 || s == 13) blue = (sp >> 16) & 255;
      else blue = sp & 255;
      // The alpha nibble takes the upper half of the ramp byte, so 0xC7 stores 0xC. Bits 20 to 23
      // are cleared, while the colour word and the fourth byte stay.
      if (d == 10 || d == 11) return (dp & 0xFF00FFFFu) | static_cast<std::uint32_t>(ramp[blue] >> 4) << 16;
      return (dp & 0x00FFFFFFu) | static_cast<std::uint32_t>(ramp[blue]) << 24;
    });
    run.args.ramp = ramp;
  });
}

}  // namespace
