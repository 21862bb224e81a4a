/*
 * Checks copies that leave out pixels matching a colour key, by exact cell values. Single pixels
 * go through the kernel table, which covers how each format pair compares the key and which
 * destination bytes it writes. The other tests call the typed functions directly on larger
 * pictures, to cover row steps, clipping and stretching. Destinations start with a known non-zero
 * pattern where a skipped pixel has to be told from a written one.
 */
#include <gtest/gtest.h>

#include <random>

#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/KeyedCopy.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace {

// Runs one pixel through the table row for src and dst and returns the resulting destination cell.
// A missing row is recorded by EXPECT_NE and then left by hand, since gtest's ASSERT macros cannot
// be used in a function that returns a value.
std::uint32_t KeyedPixel(int src, int dst, std::uint32_t key, std::uint32_t pixel, std::uint32_t before) {
  TestPicture s(1, 1, CellBytes(src)), d(1, 1, CellBytes(dst));
  s.Set(0, 0, pixel);
  d.Set(0, 0, before);
  const BlitKernelEntry* row = FindBlitKernel(BlitOp::CopyKeyed, src, dst);
  EXPECT_NE(row, nullptr);
  if (row == nullptr) return 0xDEADBEEF;
  KernelArgs a;
  a.key = key;
  EXPECT_EQ(row->fn(&s.info, &d.info, a, 0, 0, nullptr, nullptr, nullptr), 0);
  return d.Get(0, 0);
}

// in is the source cell, before the destination cell ahead of the call and out the one expected
// after it; a skipped pixel therefore has out equal to before.
struct KeyCase {
  const char* rule;
  int src, dst;
  std::uint32_t key, in, before, out;
};

// The before values show which bytes a kernel leaves alone. For 555 into ARGB4555, 0x8002 over
// 0x66000000 gives 0x660F8002: byte 3 stays 0x66, alpha becomes 15 and the low word moves
// unchanged.
TEST(KeyedCopy, KeyWidthsAndWrites) {
  const KeyCase cases[] = {
      {"565 key skips", 3, 3, 0xF81F, 0xF81F, 0x1111, 0x1111},
      {"565 other copies", 3, 3, 0xF81F, 0xF81E, 0x1111, 0xF81E},
      {"555 copies the word with bit 15", 4, 4, 0x0001, 0x8002, 0, 0x8002},
      {"555 into ARGB4555 keeps bit 15, alpha 15, byte 3", 4, 11, 0x0001, 0x8002, 0x66000000, 0x660F8002},
      {"XRGB compares the fourth byte", 7, 7, 0x00FF00FF, 0x01FF00FF, 0, 0x01FF00FF},
      {"XRGB key with fourth byte 0 skips", 7, 7, 0x00FF00FF, 0x00FF00FF, 0x42, 0x42},
      {"ARGB skips a key colour whatever its alpha", 12, 12, 0x00FF00FF, 0x77FF00FF, 0x42, 0x42},
      {"ARGB same format carries alpha", 12, 12, 0x00FF00FF, 0x77123456, 0, 0x77123456},
      {"ARGB4565 alpha ignored by the key", 10, 10, 0xF81F, 0x000AF81F, 0x42, 0x42},
      {"ARGB4565 same format keeps byte 3", 10, 10, 0xF81F, 0xEE0A1234, 0x55000000, 0x550A1234},
      {"opaque into ARGB8888 gets 255", 5, 12, 0xFF00FF, 0x123456, 0, 0xFF123456},
      {"opaque 24-bit compares 24 bits", 5, 5, 0xFF00FF, 0xFF00FF, 0x010203, 0x010203},
      {"BGR into ARGB swaps red and blue", 6, 12, 0, 0x112233, 0, 0xFF332211},
      {"ABGR into XBGR writes byte 3 = 0", 13, 8, 0, 0x80112233, 0xFFFFFFFF, 0x00112233},
      {"ARGB4555 onto 555: bit-15-only difference is drawn, bit 15 cleared", 11, 4, 0x1234, 0x000F9234, 0x4444, 0x1234},
      {"ARGB4555 onto 555: the key is skipped", 11, 4, 0x1234, 0x000F1234, 0x4444, 0x4444},
      {"ARGB8888 onto 888: alpha 0 drawn opaque", 12, 5, 0x000000, 0x00112233, 0, 0x112233},
      {"ARGB8888 onto XRGB: fourth byte 0", 12, 7, 0x000000, 0x80112233, 0xFFFFFFFF, 0x00112233},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyedPixel(c.src, c.dst, c.key, c.in, c.before), c.out) << c.rule;
}

TEST(KeyedCopy, AllKeySourceLeavesTheDestination) {
  TestPicture s(9, 3, 2), d(9, 3, 2, 0x5A);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) s.Set(x, y, 0xF81F);
  // Compares the whole buffer, so a write into the slack after a row fails as well.
  const auto before = d.memory;
  EXPECT_EQ(KeyedCopy_RGB565(RGB565{}, &s.info, RGB565{}, &d.info, KeyArg{0xF81F}, 0, 0), 0);
  EXPECT_EQ(d.memory, before);
  // A key that matches nothing writes every pixel of the clipped rectangle.
  EXPECT_EQ(KeyedCopy_RGB565(RGB565{}, &s.info, RGB565{}, &d.info, KeyArg{0x0000}, 0, 0), 0);
  // The last row is reached only after two correct pitch steps.
  for (int x = 0; x < 9; ++x) EXPECT_EQ(d.Get(x, 2), 0xF81Fu);
  // Row 50 lies below the 3-row destination, so clipping leaves nothing and the call returns 1.
  EXPECT_EQ(KeyedCopy_RGB565(RGB565{}, &s.info, RGB565{}, &d.info, KeyArg{0}, 0, 50), 1);
}

// Going from 2 columns to 4, the error term in ReferenceTest's StretchIndex starts at -5 and gains
// 2 a column: -3, -1, 1. It reaches zero on the third step, so only column 3 takes the second
// source pixel.
TEST(KeyedCopy, StretchedKeyPixelLeavesEveryCopy) {
  TestPicture s(2, 1, 4), d(4, 1, 4, 0x33);
  s.Set(0, 0, 0x00FF00FF);  // key, picked for columns 0, 1, 2
  s.Set(1, 0, 0x00123456);
  SIZE size{4, 1};
  ASSERT_EQ(KeyedCopy_XRGB8888(XRGB8888{}, &s.info, XRGB8888{}, &d.info, KeyArg{0x00FF00FF}, 0, 0, nullptr, &size), 0);
  EXPECT_EQ(d.Get(0, 0), 0x33333333u);
  EXPECT_EQ(d.Get(2, 0), 0x33333333u);
  EXPECT_EQ(d.Get(3, 0), 0x00123456u);
}

}  // namespace
