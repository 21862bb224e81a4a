/*
 * Checks how pixels change when they are copied between formats, and that the copy puts them in
 * the right place. Single-pixel cases go through CopyPixel, which looks up the table row for an
 * operation and format pair and runs it on 1x1 pictures. The later tests draw whole pictures,
 * through the table or by calling the typed function directly, and compare positions, block
 * remainders, stretching and clipping.
 */
#include <gtest/gtest.h>

#include <random>

#include "toveSDK/kernels/ConvertCopy.h"
#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace {

// Copies one pixel through the Copy (or FromDIB/ToDIB) row of the pair.
std::uint32_t CopyPixel(BlitOp op, int src, int dst, std::uint32_t pixel, std::uint32_t before = 0) {
  TestPicture s(1, 1, CellBytes(src)), d(1, 1, CellBytes(dst));
  s.Set(0, 0, pixel);
  d.Set(0, 0, before);
  const BlitKernelEntry* row = FindBlitKernel(op, src, dst);
  EXPECT_NE(row, nullptr) << src << "->" << dst;
  // EXPECT_NE does not stop the function, so this return keeps a missing row from being
  // dereferenced below.
  if (row == nullptr) return 0xDEADBEEF;
  EXPECT_EQ(row->fn(&s.info, &d.info, KernelArgs{}, 0, 0, nullptr, nullptr, nullptr), 0);
  return d.Get(0, 0);
}

struct PixelCase {
  const char* rule;
  int src, dst;
  std::uint32_t in, before, out;
};

TEST(ConvertCopy, ConversionRules) {
  // Widening shifts a channel up and leaves the low bits 0: 565 red 1 becomes 1 << 3 = 8, and
  // 4-bit alpha 15 becomes 240, not 255. Narrowing drops the low bits, so alpha 16 gives 1 and 15
  // gives 0. The before values are chosen to differ from the result, which tells a byte that is
  // kept from one written as 0.
  const PixelCase cases[] = {
      {"565 white widens without replication", 3, 5, 0xFFFF, 0, 0xF8FCF8},
      {"565 low bits stay 0 (r=1, b=1)", 3, 7, 0x0801, 0xFFFFFFFF, 0x00080008},
      {"888 white into 565", 5, 3, 0xFFFFFF, 0, 0xFFFF},
      {"888 white into 555", 5, 4, 0xFFFFFF, 0, 0x7FFF},
      {"555 white into 565: green gains a 0 bit", 4, 3, 0x7FFF, 0, 0xFFDF},
      {"565 green into 555 drops its low bit", 3, 4, 0x07E0, 0, 0x03E0},
      {"565 green 1 into 555 is 0", 3, 4, 0x0020, 0, 0x0000},
      {"555 bit 15 ignored into 565", 4, 3, 0x8000 | 0x001F, 0, 0x001F},
      {"555 bit 15 kept into ARGB4555", 4, 11, 0x8000 | 0x1234, 0xAA000000, 0xAA0F9234},
      {"ARGB4555 bit 15 cleared into 555", 11, 4, 0x0F00FFFF, 0, 0x7FFF},
      {"4-bit alpha 15 widens to 240", 10, 12, 0x000F0000, 0, 0xF0000000},
      {"4-bit alpha 0 stays 0", 10, 12, 0x00000000, 0xFFFFFFFF, 0x00000000},
      {"8-bit alpha 255 narrows to 15", 12, 10, 0xFF000000, 0, 0x000F0000},
      {"8-bit alpha 16 narrows to 1", 12, 10, 0x10000000, 0, 0x00010000},
      {"8-bit alpha 15 narrows to 0", 12, 10, 0x0F000000, 0, 0x00000000},
      {"byte 3 of a 4-bit-alpha cell is kept", 12, 11, 0xFFFFFFFF, 0x5A000000, 0x5A0F7FFF},
      {"opaque source gives alpha 15", 3, 10, 0x1234, 0x77000000, 0x770F1234},
      {"opaque source gives alpha 255", 7, 12, 0x00123456, 0, 0xFF123456},
      {"XRGB straight copy keeps the fourth byte", 7, 7, 0xAB123456, 0, 0xAB123456},
      {"XRGB into XBGR writes 0 there", 7, 8, 0xAB123456, 0xFFFFFFFF, 0x00563412},
      {"ARGB into XRGB drops alpha", 12, 7, 0xAB123456, 0xFFFFFFFF, 0x00123456},
      {"ARGB4565 straight copies byte 2 whole", 10, 10, 0x11F21234, 0x22000000, 0x22F21234},
      {"ARGB4565 into ARGB4555 takes alpha & 15", 10, 11, 0x00F7FFFF, 0, 0x00077FFF},
      {"ABGR into ARGB swaps red and blue", 13, 12, 0x80112233, 0, 0x80332211},
      {"RGB888 into BGR888 swaps bytes", 5, 6, 0x112233, 0, 0x332211},
      {"RGB565 into ARGB4565 keeps byte 3", 3, 10, 0xF81F, 0x99000000, 0x990FF81F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopyPixel(BlitOp::Copy, c.src, c.dst, c.in, c.before), c.out) << c.rule;
  }
}

TEST(ConvertCopy, PictureTransfers) {
  // FromDIB: picture alpha into the unused byte of XRGB8888, 0 into XBGR8888.
  EXPECT_EQ(CopyPixel(BlitOp::FromDIB, 7, 7, 0x80FFFFFF), 0x80FFFFFFu);
  EXPECT_EQ(CopyPixel(BlitOp::FromDIB, 7, 8, 0x80FFFFFF), 0x00FFFFFFu);
  // Alpha 0x80 narrows to 0x80 >> 4 = 8 in byte 2. Format 7 has no alpha of its own, so the next
  // case gets the opaque 15 despite the same 0x80.
  EXPECT_EQ(CopyPixel(BlitOp::FromDIB, 12, 10, 0x80FFFFFF), 0x00080000u | 0xFFFF);
  EXPECT_EQ(CopyPixel(BlitOp::FromDIB, 7, 10, 0x80FFFFFF), 0x000F0000u | 0xFFFF);
  EXPECT_EQ(CopyPixel(BlitOp::FromDIB, 7, 3, 0x00FF8040), 0xFC08u);
  // ToDIB: opaque planes leave alpha 0; 4-bit alpha 15 becomes 0xF0.
  for (int t : {3, 4, 5, 6, 8}) {
    // The shift trims the all-ones pixel to the source cell: 0xFFFF for two bytes, 0xFFFFFF for
    // three.
    const std::uint32_t out = CopyPixel(BlitOp::ToDIB, t, t >= 10 ? 12 : 7, 0xFFFFFFFF >> (32 - 8 * CellBytes(t)));
    EXPECT_EQ(out >> 24, 0u) << t;
  }
  EXPECT_EQ(CopyPixel(BlitOp::ToDIB, 10, 12, 0x000F0000) >> 24, 0xF0u);
}

// The unscaled walk in blocks of eight gives what a pixel-by-pixel copy
// gives, for the widths around one block; x = -3 skips three columns.
TEST(ConvertCopy, BlocksAndRemainderMatchPixelByPixel) {
  std::mt19937 rng(7);
  for (int w : {1, 7, 8, 9, 16, 17}) {
    TestPicture s(w, 3, 4), d(w, 3, 2);
    s.Randomize(rng);
    ASSERT_EQ(ConvertCopy_XRGB8888_to_RGB565(XRGB8888{}, &s.info, RGB565{}, &d.info, ConvertArg{}, 0, 0), 0);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = s.Get(x, y);
        // The expected pixel keeps the top 5, 6 and 5 bits of the 8-bit channels: red sits at bits
        // 16 to 23, so its top five start at bit 19.
        const std::uint32_t expect = ((p >> 19) & 31) << 11 | ((p >> 10) & 63) << 5 | ((p >> 3) & 31);
        ASSERT_EQ(d.Get(x, y), expect) << w << " " << x << "," << y;
      }
    }
  }
  // The 0xEE fill marks untouched pixels: at x = -3 source columns 3 to 9 land on 0 to 6, and
  // column 7 must still hold the fill.
  TestPicture s(10, 1, 2), d(10, 1, 2, 0xEE);
  for (int x = 0; x < 10; ++x) s.Set(x, 0, static_cast<std::uint32_t>(x));
  ASSERT_EQ(FindBlitKernel(BlitOp::Copy, 3, 3)->fn(&s.info, &d.info, {}, -3, 0, nullptr, nullptr, nullptr), 0);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(d.Get(x, 0), static_cast<std::uint32_t>(x + 3));
  EXPECT_EQ(d.Get(7, 0), 0xEEEEu);
}

TEST(ConvertCopy, StretchAndClip) {
  TestPicture s(4, 3, 4), d(12, 8, 4, 0);
  // Each pixel stores its own row and column, so a wrong value tells which source pixel was read
  // instead.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) s.Set(x, y, static_cast<std::uint32_t>(y << 8 | x));
  SIZE size{8, 7};
  RECT clip{3, 0, 12, 8};
  ASSERT_EQ(ConvertCopy_XRGB8888(XRGB8888{}, &s.info, XRGB8888{}, &d.info, ConvertArg{}, 0, 0, nullptr, &size, &clip), 0);
  const int cols[] = {1, 1, 2, 2, 3};
  const int rows[] = {0, 0, 0, 1, 1, 2, 2};
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.Get(x, y), 0u);  // outside the clip
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.Get(3 + i, y), static_cast<std::uint32_t>(rows[y] << 8 | cols[i]));
  }
  SIZE empty{0, 4};
  EXPECT_EQ(ConvertCopy_XRGB8888(XRGB8888{}, &s.info, XRGB8888{}, &d.info, ConvertArg{}, 0, 0, nullptr, &empty), 1);
  EXPECT_EQ(ConvertCopy_XRGB8888(XRGB8888{}, &s.info, XRGB8888{}, &d.info, ConvertArg{}, 12, 0), 1);
}

TEST(ConvertCopy, CallerRectanglesNeverLeaveThePictures) {
  // A source rectangle larger than the source and a clip larger than the
  // destination: only real pixels move, nothing outside is written.
  TestPicture s(4, 4, 2, 0x11), d(6, 6, 2, 0x00);
  // The rectangle starts at -2, so source (0, 0) lands at (2, 2) and the 4x4 real pixels fill
  // columns and rows 2 to 5, ending exactly at the destination's edge.
  RECT big{-2, -2, 10, 10};
  RECT clip{-5, -5, 50, 50};
  ASSERT_EQ(FindBlitKernel(BlitOp::Copy, 3, 3)->fn(&s.info, &d.info, {}, 0, 0, &big, nullptr, &clip), 0);
  int written = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) written += d.Get(x, y) == 0x1111;
  EXPECT_EQ(written, 16);
  EXPECT_EQ(d.Get(2, 2), 0x1111u);  // source (0, 0) lands at x + 2
  EXPECT_EQ(d.memory[static_cast<size_t>(d.pitch) - 1], 0);  // row slack untouched
}

}  // namespace
