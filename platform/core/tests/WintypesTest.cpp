/*
 * Pins colour packing, coordinate sign and literal encoding to fixed values, so a changed shift,
 * cast or compiler charset fails here.
 */
#include "platform/core/wintypes.h"

#include <gtest/gtest.h>

TEST(WinTypes, ColorrefPacksBlueGreenRed) {
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
  EXPECT_EQ(GetRValue(0x00563412u), 0x12);
  EXPECT_EQ(GetGValue(0x00563412u), 0x34);
  EXPECT_EQ(GetBValue(0x00563412u), 0x56);
}

TEST(WinTypes, MouseCoordinatesAreSigned) {
  // -5 becomes 0xFFFB, so lp is 0x012CFFFB; without the getter's cast to short, x would read
  // 65531.
  LPARAM lp = MAKELPARAM(static_cast<WORD>(-5), 300);
  EXPECT_EQ(GET_X_LPARAM(lp), -5);
  EXPECT_EQ(GET_Y_LPARAM(lp), 300);
}

TEST(WinTypes, NarrowLiteralsAreShiftJis) {
  // The build compiles narrow literals to CP932: "ソ" is 0x83 0x5C.
  const char* so = "ソ";
  // Counts bytes: UTF-8 would give 3.
  ASSERT_EQ(std::char_traits<char>::length(so), 2u);
  EXPECT_EQ(static_cast<unsigned char>(so[0]), 0x83);
  EXPECT_EQ(static_cast<unsigned char>(so[1]), 0x5C);
}
