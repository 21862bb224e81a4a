// Text on display-format planes, with a display manager bound as in the game
// (planes are then made in the display's format), for both display formats.
#include <gtest/gtest.h>

#include "platform/video/Video.h"
#include "testing/BoundDisplay.h"
#include "toveSDK/draw/AntialiasedFont.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/draw/FastPlane.h"

namespace {

class TextOnDisplayPlanes : public ::testing::TestWithParam<VideoDisplayFormat> {
 protected:
  // Pixels of the text colour white (as the plane holds it) and pixels that
  // are neither it nor the background.
  static void Count(CFastPlane& plane, COLORREF back, int* inked, int* other) {
    int w = 0, h = 0;
    plane.GetSize(&w, &h);
    *inked = *other = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF p = plane.GetPixel(x, y);
        if (p == back) continue;
        if ((p & 0xF8F8F8) == 0xF8F8F8) ++*inked;
        else ++*other;
      }
  }
  tove_testing::BoundDisplay display_{GetParam()};  // planes take the display's format
};

TEST_P(TextOnDisplayPlanes, ExtendedFontDrawToPlaneIsMonochromeOnItsBackground) {
  CExtendedFont font;
  font.SetColor(RGB(255, 255, 255));
  font.SetBackColor(RGB(0, 0, 255));
  font.SetText("魔法|BHP\n|C表");
  int w = 0, h = 0;
  ASSERT_EQ(font.GetSize(w, h), 0);
  CFastPlane plane;
  font.DrawToPlane(&plane);
  int pw = 0, ph = 0;
  plane.GetSize(&pw, &ph);
  EXPECT_EQ(pw, w);
  EXPECT_EQ(ph, h);
  int inked = 0, other = 0;
  Count(plane, plane.GetPixel(0, 0), &inked, &other);
  // The background as the plane holds it is the top-left pixel (no ink there).
  EXPECT_GT(inked, 40);
  EXPECT_EQ(other, 0) << "no gray edges";
  font.SetText("");
  font.DrawToPlane(&plane);
  plane.GetSize(&pw, &ph);
  EXPECT_EQ(pw, 0);
}

TEST_P(TextOnDisplayPlanes, AntialiasedRenderBothWays) {
  CAntialiasedFont font;
  font.SetFace(1);
  font.SetItalic(true);
  font.SetHeight(24);
  font.SetGradientColor(RGB(0, 0, 0));
  font.SetText("古代遺跡");
  int w = 0, h = 0;
  ASSERT_EQ(font.Layout(w, h), 0);

  CFastPlane through;
  font.Render(&through, true);
  int pw = 0, ph = 0;
  through.GetSize(&pw, &ph);
  EXPECT_EQ(pw, w);
  EXPECT_EQ(ph, h);
  EXPECT_TRUE(through.HasAlpha());

  CFastPlane direct;
  font.Render(&direct, false);
  direct.GetSize(&pw, &ph);
  EXPECT_EQ(pw, w);
  EXPECT_EQ(ph, h);
  int white = 0, gray = 0;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      const COLORREF p = direct.GetPixel(x, y);
      if (p == 0) continue;
      if ((p & 0xF8F8F8) == 0xF8F8F8) ++white;
      else if (GetRValue(p) == GetBValue(p)) ++gray;
    }
  EXPECT_GT(white, 20);
  EXPECT_GT(gray, 5) << "the ramp from the gradient colour shows";

  font.SetText("");
  font.Render(&direct, false);
  direct.GetSize(&pw, &ph);
  EXPECT_EQ(pw, 0);
  font.Render(&through, true);
  through.GetSize(&pw, &ph);
  EXPECT_EQ(pw, 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, TextOnDisplayPlanes,
                         ::testing::Values(VideoDisplayFormat::RGB565, VideoDisplayFormat::XRGB8888),
                         [](const ::testing::TestParamInfo<VideoDisplayFormat>& info) {
                           return info.param == VideoDisplayFormat::RGB565 ? "RGB565" : "XRGB8888";
                         });

}  // namespace
