/*
 * Checks when a help text is rendered anew, and where it lands and wraps in each of the two
 * layouts.
 */
#include "game/flow/HelpLine.h"

#include <gtest/gtest.h>

#include "testing/BoundDisplay.h"
#include "toveSDK/draw/FastPlane.h"

namespace {

// The bounding box of the pixels that are not black.
RECT Inked(CFastPlane& plane) {
  int w = 0, h = 0;
  plane.GetSize(w, h);
  // The box starts inside out, so the first inked pixel sets all four sides; an all-black plane
  // returns {w, h, 0, 0}. Right and bottom are exclusive.
  RECT box{w, h, 0, 0};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((plane.GetPixel(x, y) & 0xFFFFFF) == 0) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

TEST(HelpLine, SameTextRendersOnceAndNoTextReleasesThePicture) {
  tove_testing::BoundDisplay display;
  CHelpLine help;
  CFastPlane picture;
  help.set(nullptr, "まだ画面なし");  // no play screen yet: nothing
  EXPECT_EQ(help.text(), "");
  help.set(&picture, "決定キーで進みます");
  help.set(&picture, "決定キーで進みます");
  EXPECT_EQ(help.renderCount(), 1);
  int w = 0, h = 0;
  picture.GetSize(w, h);
  EXPECT_GT(w, 0);
  help.set(&picture, nullptr);
  EXPECT_EQ(help.text(), "");
  picture.GetSize(w, h);
  EXPECT_EQ(w, 0);
  help.set(&picture, "");  // already empty: nothing
  // The text was dropped above, so the same words count as a second rendering.
  help.set(&picture, "決定キーで進みます");
  EXPECT_EQ(help.renderCount(), 2);
}

TEST(HelpLine, EachLayoutHasItsPlaceAndWrapWidth) {
  tove_testing::BoundDisplay display;
  struct Case {
    bool dungeon;
    int x, y, width;
  };
  for (const Case& c : {Case{true, 8, 193, 175}, Case{false, 159, 147, 160}}) {
    SCOPED_TRACE(c.dungeon);
    CHelpLine help;
    help.setDungeonLayout(c.dungeon);
    CFastPlane picture;
    help.set(&picture, "とても長い説明の文がここにあって一行には収まらないので折り返されます");
    int w = 0, h = 0;
    picture.GetSize(w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_GT(h, 12);  // wrapped onto more than one line
    CFastPlane* back = display.Draw().GetSecondary();
    // Inked counts every pixel that is not black, so leftovers on the back plane would widen the
    // box.
    back->SetFillColor(0);
    back->Clear();
    help.draw(&picture, back);
    const RECT ink = Inked(*back);
    // Ink may start a little inside the picture, hence ranges: the dungeon layout allows left 8 to
    // 21, top 193 to 198 and right up to 8 + 175 = 183.
    EXPECT_GE(ink.left, c.x);
    EXPECT_LT(ink.left, c.x + 14);
    EXPECT_GE(ink.top, c.y);
    EXPECT_LT(ink.top, c.y + 6);
    EXPECT_LE(ink.right, c.x + c.width);
  }
}

}  // namespace
