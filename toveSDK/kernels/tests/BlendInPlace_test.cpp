// Mosaic and negative in place: every row against a plain cell-by-cell
// restatement on random pictures, with rectangles inside, across and
// outside the plane.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace {

// Codes 10 and 11 are the 4-bit-alpha cells that the models below treat apart from the rest.
const int kFormats[] = {3, 4, 5, 6, 7, 8, 10, 11, 12, 13};

// The rectangle is ignored when whole is set; a null pointer is passed in its place.
struct Area {
  const char* what;
  bool whole;
  RECT r;
};
// Clipped to 21 by 14, these give the full plane, an inner block, a block cut on three sides and
// two empty areas.
const Area kAreas[] = {
    {"whole plane", true, {0, 0, 0, 0}},
    {"anchored at (3, 5)", false, {3, 5, 16, 12}},
    {"partly outside", false, {-4, -2, 9, 30}},
    {"wholly outside", false, {25, 0, 40, 10}},
    {"only its width outside", false, {-10, 2, -1, 8}},
};

// An area outside the plane yields right below left, such as 25 to 21, which the pixel loops treat
// as empty.
RECT Clipped(const Area& a, int w, int h) {
  if (a.whole) return {0, 0, w, h};
  return {std::max<LONG>(a.r.left, 0), std::max<LONG>(a.r.top, 0), std::min<LONG>(a.r.right, w),
          std::min<LONG>(a.r.bottom, h)};
}

// A missing row is reported and then turned into -1, because EXPECT lets execution continue and
// the row would otherwise be used as null.
int RunEffect(InPlaceOp op, TestPicture& p, int code, std::uint32_t value, const Area& a) {
  const InPlaceKernelEntry* row = FindInPlaceKernel(op, code);
  EXPECT_NE(row, nullptr);
  if (row == nullptr) return -1;
  KernelArgs args;
  args.value = value;
  return row->fn(&p.info, args, a.whole ? nullptr : &a.r);
}

// Sizes run from 1, which changes nothing, to INT_MAX, where one cell covers the whole area.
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
            // The cell grid starts at the clipped corner. For the area from -4 it starts at column
            // 0, so with size 3, x = 5 reads column 3.
            const int cx = c.left + static_cast<int>((static_cast<long long>(x - c.left) / n) * n);
            const int cy = c.top + static_cast<int>((static_cast<long long>(y - c.top) / n) * n);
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

// Sizes of zero and below must return 0 with memory unchanged, even though -8 is passed as the
// unsigned value 0xFFFFFFF8.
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

// Flipping all bits of a channel gives its maximum minus its value, so 0x12 becomes 0xED. Bit 15
// survives in format 4 but flips in 11, whose whole low word is inverted.
std::uint32_t NegateModel(int code, std::uint32_t v) {
  switch (code) {
    case 3: return v ^ 0xFFFF;
    case 4: return v ^ 0x7FFF;
    case 5: case 6: return v ^ 0xFFFFFF;
    case 10: case 11: return (v & 0xFF000000u) | 15u << 16 | ((v ^ 0xFFFF) & 0xFFFF);
    default: return v ^ 0x00FFFFFF;  // fourth byte or alpha kept
  }
}

// The second run goes over the same area without a new model: the original picture itself is the
// expected result.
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
          // Alpha in 10 and 11 is 15 after the first run whatever it was before, so it is left out
          // of the comparison.
          const std::uint32_t colour = (code == 10 || code == 11) ? 0xFFFF : 0xFFFFFFFF;
          ASSERT_EQ(p.Get(x, y) & colour, original.Get(x, y) & colour) << x << "," << y;
        }
    }
  }
}

// Fixed values for the bits that random pictures do not single out: bit 15 set or clear, a kept
// fourth byte and a kept alpha of 0x80.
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

}  // namespace
