// Caption sizes by character count and the zoom ratio, with the two inputs
// that would divide by zero.
#include <gtest/gtest.h>

#include <string>

#include "game/battle/BattleCaption.h"

namespace {

std::string Repeat(const std::string& character, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += character;
  return s;
}

TEST(BattleCaption, CharacterHeightByCharacterCount) {
  struct Case {
    int characters;
    int height;
  };
  const Case cases[] = {{1, 24}, {5, 24}, {7, 24}, {8, 21}, {10, 17}, {12, 14}, {20, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(CaptionCharHeight(Repeat("火", c.characters)), c.height) << c.characters;  // two bytes each
    EXPECT_EQ(CaptionCharHeight(Repeat("A", c.characters)), c.height) << c.characters;
  }
  EXPECT_EQ(CaptionCharHeight(""), 24);
}

TEST(BattleCaption, ZoomRatioOverTheWaitLessOneHundredMs) {
  struct Case {
    int elapsed, wait, ratio;
  };
  const Case cases[] = {{0, 500, 0},    {200, 500, 128}, {400, 500, 256}, {999, 500, 256},
                        {10, 100, 256}, {0, 50, 256},    {0, -1, 256},    {375, 850, 128}};
  for (const Case& c : cases) EXPECT_EQ(CaptionZoomRatio(c.elapsed, c.wait), c.ratio) << c.elapsed << "/" << c.wait;
}

}  // namespace
