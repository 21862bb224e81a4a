/*
 * Checks that clearing a rectangle stores the fill value in the form each pixel format keeps and
 * leaves the pixels around it alone. Each case presets a picture, runs the format's Clear row from
 * the in-place table and reads pixels back.
 */
#include <gtest/gtest.h>

#include "toveSDK/kernels/FillRect.h"
#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace {

struct FillCase {
  int type;
  std::uint32_t fillValue, before, after;
};

TEST(FillRect, ClearWritesWhatEachFormatKeeps) {
  const FillCase cases[] = {
      {3, 0xFFFF1234, 0, 0x1234},
      {4, 0x00001234, 0, 0x1234},
      {5, 0xAA123456, 0, 0x123456},
      {6, 0xAA123456, 0, 0x123456},
      {7, 0xAA123456, 0, 0xAA123456},
      {8, 0xAA123456, 0, 0xAA123456},
      {10, 0x00001234, 0x770F0000, 0x77001234},  // alpha 0, byte 3 kept
      {11, 0xFFFFFFFF, 0x770F0000, 0x7700FFFF},
      {12, 0xFFFFFFFF, 0xFF000000, 0x00FFFFFF},  // alpha 0 under the colour
      {13, 0x00123456, 0xFF000000, 0x00123456},
  };
  for (const auto& c : cases) {
    TestPicture p(11, 3, CellBytes(c.type));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) p.Set(x, y, c.before);
    const InPlaceKernelEntry* row = FindInPlaceKernel(InPlaceOp::Clear, c.type);
    ASSERT_NE(row, nullptr);
    KernelArgs a;
    a.value = c.fillValue;
    // On the 11x3 picture this covers columns 1 to 9 of rows 1 and 2, so a border on the left, top
    // and right shows any overrun.
    RECT area{1, 1, 10, 30};  // reaches below the picture
    EXPECT_EQ(row->fn(&p.info, a, &area), 0);
    EXPECT_EQ(p.Get(0, 1), c.before) << c.type;
    EXPECT_EQ(p.Get(1, 0), c.before) << c.type;
    EXPECT_EQ(p.Get(10, 2), c.before) << c.type;
    for (int x = 1; x < 10; ++x) EXPECT_EQ(p.Get(x, 2), c.after) << c.type << " x " << x;
    RECT outside{20, 20, 30, 30};
    // An area wholly outside still returns 0, and the whole buffer must stay as it was.
    const auto snapshot = p.memory;
    EXPECT_EQ(row->fn(&p.info, a, &outside), 0);
    EXPECT_EQ(p.memory, snapshot);
  }
}

}  // namespace
