#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/testing/ManualClock.h"
#include "platform/video/Video.h"
#include "testing/BoundDisplay.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/COM.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/testing/COMTesting.h"

namespace {

// A display manager presenting into a window of its own (headless), with a
// clock that does not really sleep and read-back of what was shown; each
// test sets the display itself.
class FastDrawTest : public ::testing::Test {
protected:
  void SetUp() override { screen_.KeepShown(true); }

  std::vector<std::uint32_t> Shown(int* w = nullptr, int* h = nullptr) {
    std::vector<std::uint32_t> px;
    int ww = 0, hh = 0;
    EXPECT_TRUE(screen_.Shown(&px, &ww, &hh));
    if (w) *w = ww;
    if (h) *h = hh;
    return px;
  }

  // Back plane columns coloured by their index (red = x, green = y).
  void PaintBack() {
    SurfaceInfo* s = draw_->back_.GetSurfaceInfo();
    for (int y = 0; y < s->rect.bottom; ++y) {
      for (int x = 0; x < s->rect.right; ++x) {
        const std::uint16_t v = static_cast<std::uint16_t>((x & 31) << 11 | (y & 63) << 5 | 1);
        std::memcpy(s->pixels + y * s->pitch + x * 2, &v, 2);
      }
    }
  }
  static std::uint32_t Word(int x, int y) { return static_cast<std::uint32_t>((x & 31) << 11 | (y & 63) << 5 | 1); }
  // The shown pixel cut back to the 565 fields it came from.
  static std::uint32_t Fields(std::uint32_t shown) {
    return ((shown >> 19) & 31) << 11 | ((shown >> 10) & 63) << 5 | ((shown >> 3) & 31);
  }

  tove_testing::BoundDisplay display_{VideoDisplayFormat::RGB565, 0};
  CFastDraw* draw_ = &display_.Draw();
  CManualTimeSource& clock_ = display_.Clock();
  CTestDisplay& screen_ = display_.Screen();
};

TEST_F(FastDrawTest, WindowedPresentShowsTheBackPlane) {
  ASSERT_EQ(draw_->SetDisplay(false, 320, 240, 0), 0);
  EXPECT_FALSE(draw_->IsFullScreen());
  EXPECT_EQ(draw_->GetPrimary()->GetSurfaceType(), SURFACE_RGB565);
  EXPECT_EQ(draw_->back_.GetSurfaceType(), SURFACE_RGB565);
  EXPECT_EQ(CFastDraw::GetBound(), draw_);
  PaintBack();
  draw_->OnDraw(nullptr, true);
  int w = 0, h = 0;
  const auto shown = Shown(&w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  EXPECT_EQ(Fields(shown[0]), Word(0, 0));
  EXPECT_EQ(Fields(shown[100 * 320 + 37]), Word(37, 100));
  EXPECT_EQ(Fields(shown[239 * 320 + 319]), Word(319, 239));
  EXPECT_EQ(clock_.Sleeps(), 0);  // window to window: no settling wait
}

TEST_F(FastDrawTest, OffsetShiftsThePictureAndFillsTheStrips) {
  ASSERT_EQ(draw_->SetDisplay(false, 320, 240, 0), 0);
  draw_->back_.SetFillColor(RGB(0, 0, 255));
  PaintBack();
  draw_->SetOffset(8, 0);
  draw_->OnDraw();
  auto shown = Shown();
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Fields(shown[5 * 320 + x]), 0x001Fu) << x;
  EXPECT_EQ(Fields(shown[5 * 320 + 8]), Word(0, 5));
  EXPECT_EQ(Fields(shown[5 * 320 + 319]), Word(311, 5));
  draw_->SetOffset(-8, 3);
  draw_->OnDraw();
  shown = Shown();
  EXPECT_EQ(Fields(shown[3 * 320 + 0]), Word(8, 0));
  EXPECT_EQ(Fields(shown[3 * 320 + 311]), Word(319, 0));
  for (int x = 312; x < 320; ++x) EXPECT_EQ(Fields(shown[10 * 320 + x]), 0x001Fu);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(Fields(shown[y * 320 + 100]), 0x001Fu);
}

TEST_F(FastDrawTest, DoubledPictureStepsAsTheGameDoes) {
  ASSERT_EQ(draw_->SetDisplay(false, 640, 480, 16), 0);
  CFastPlane small;
  ASSERT_EQ(small.CreateSurface(320, 240, false), 0);
  SurfaceInfo* s = small.GetSurfaceInfo();
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint16_t v = static_cast<std::uint16_t>((x & 31) << 11 | (y & 63) << 5);
      std::memcpy(s->pixels + y * s->pitch + x * 2, &v, 2);
    }
  SIZE doubled{640, 480};
  ASSERT_EQ(draw_->back_.Copy(&small, 0, 0, nullptr, &doubled), 0);
  draw_->OnDraw();
  const auto shown = Shown();
  // Column 0 three times, then pairs; column 319 once at the right edge.
  EXPECT_EQ(shown[0], shown[2]);
  EXPECT_NE(shown[2], shown[3]);
  EXPECT_EQ(Fields(shown[3]), 1u << 11);
  EXPECT_EQ(Fields(shown[639]), (319u & 31) << 11);
  EXPECT_NE(shown[638], shown[639]);
}

TEST_F(FastDrawTest, FullScreenAndItsWindowedFallback) {
  ASSERT_EQ(draw_->SetDisplay(true, 640, 480, 16), 0);
  EXPECT_TRUE(draw_->IsFullScreen());
  EXPECT_EQ(clock_.LastSleep(), 500u);  // window to full screen settles
  clock_.ClearSleeps();
  // A system that refuses full screen ends in a window of the same size.
  screen_.RefuseFullScreen(true);
  ASSERT_EQ(draw_->SetDisplay(true, 640, 480, 16), 0);
  EXPECT_FALSE(draw_->IsFullScreen());
  EXPECT_EQ(Err.GetLastMessage(), std::string("CDirectDraw::TestDisplayModeのSetCooperativeLevelにDDSC_EXCLUSIVEで失敗"));
  EXPECT_EQ(clock_.LastSleep(), 500u);  // leaving full screen settles too
  int w = 0, h = 0;
  draw_->GetDisplaySize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(draw_->back_.GetSurfaceType(), SURFACE_RGB565);
}

TEST_F(FastDrawTest, ActivationSkipsOneFrame) {
  ASSERT_EQ(draw_->SetDisplay(false, 320, 240, 0), 0);
  const int before = screen_.Presents();
  draw_->WndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
  draw_->OnDraw();
  EXPECT_EQ(screen_.Presents(), before);
  draw_->OnDraw();
  EXPECT_EQ(screen_.Presents(), before + 1);
}

// The frame whose present the activation held back is what a dialog
// opening next shows: that frame, as it was finished, not what the back
// plane holds by then; once, and never a frame that was shown already or
// one the re-made display or a mode change took with it.
TEST_F(FastDrawTest, HeldBackFrameIsShownOnceBeforeADialog) {
  ASSERT_EQ(draw_->SetDisplay(false, 320, 240, 0), 0);
  draw_->back_.SetFillColor(RGB(0, 0, 255));
  draw_->back_.Clear();
  draw_->OnDraw();
  const int shown = screen_.Presents();
  draw_->ShowHeldFrame();  // the last frame was shown: nothing to show
  EXPECT_EQ(screen_.Presents(), shown);

  draw_->WndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
  PaintBack();
  draw_->OnDraw();  // held back
  EXPECT_EQ(screen_.Presents(), shown);
  EXPECT_EQ(Fields(Shown()[100 * 320 + 37]), 0x001Fu);
  draw_->back_.Clear();  // the next frame has begun when the dialog opens
  draw_->ShowHeldFrame();
  EXPECT_EQ(screen_.Presents(), shown + 1);
  const auto held = Shown();
  EXPECT_EQ(Fields(held[0]), Word(0, 0));
  EXPECT_EQ(Fields(held[100 * 320 + 37]), Word(37, 100));
  draw_->ShowHeldFrame();
  EXPECT_EQ(screen_.Presents(), shown + 1);

  // Held back, then the display lost and re-made at that present: its
  // picture went with the planes.
  draw_->WndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
  screen_.LoseAllSurfaces();
  draw_->OnDraw();
  draw_->ShowHeldFrame();
  EXPECT_EQ(screen_.Presents(), shown + 1);
  // Held back, then the display mode changed.
  draw_->WndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
  PaintBack();
  draw_->OnDraw();
  ASSERT_EQ(draw_->SetDisplay(false, 320, 240, 0), 0);
  draw_->ShowHeldFrame();
  EXPECT_EQ(screen_.Presents(), shown + 1);
}

// Records the order in which planes come back.
std::vector<std::string> g_restored;
struct NamedPlane : CFastPlane {
  std::string name;
  int OnRestore() override {
    g_restored.push_back(name);
    return 0;
  }
};

TEST_F(FastDrawTest, LostSurfacesAreRestored) {
  ASSERT_EQ(draw_->SetDisplay(false, 320, 240, 0), 0);
  PaintBack();
  NamedPlane blank;
  blank.name = "blank";
  ASSERT_EQ(blank.CreateSurface(16, 16, false), 0);
  blank.SetFillColor(RGB(255, 255, 255));
  blank.Clear();
  NamedPlane kept;
  kept.name = "kept";
  kept.SetKeepContents(true);
  ASSERT_EQ(kept.CreateSurface(16, 16, false), 0);
  kept.SetFillColor(RGB(0, 255, 0));
  kept.Clear();
  g_restored.clear();
  screen_.LoseAllSurfaces();
  draw_->WndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
  draw_->OnDraw();  // finds the primary lost and re-makes the display
  EXPECT_FALSE(draw_->IsLostCheckArmed());
  EXPECT_FALSE(VideoIsSurfaceLost(draw_->GetPrimary()->GetVideoSurface()));
  EXPECT_EQ(blank.GetPixel(3, 3), RGB(248, 252, 248));    // re-made blank, in its fill colour
  EXPECT_EQ(kept.GetPixel(3, 3), RGB(0, 252, 0));         // copied over
  // The back plane is made anew with the primary (its keep-contents flag
  // serves restores that do not re-make the display).
  EXPECT_EQ(draw_->back_.GetPixel(37, 100), 0u);
  // Only the blank plane reports through OnRestore (the kept one was copied).
  EXPECT_EQ(g_restored, std::vector<std::string>{"blank"});
  PaintBack();
  draw_->OnDraw();
  EXPECT_EQ(Fields(Shown()[0]), Word(0, 0));
}

TEST_F(FastDrawTest, DisplayFormatChangeRemakesPlanes) {
  ASSERT_EQ(draw_->SetDisplay(false, 320, 240, 0), 0);
  CFastPlane kept, blank, alpha;
  kept.SetKeepContents(true);
  ASSERT_EQ(kept.CreateSurface(8, 8, false), 0);
  kept.SetFillColor(RGB(255, 0, 0));
  kept.Clear();
  ASSERT_EQ(blank.CreateSurface(8, 8, false), 0);
  blank.SetFillColor(RGB(255, 0, 0));
  blank.Clear();
  ASSERT_EQ(alpha.CreateSurface(8, 8, true), 0);
  EXPECT_EQ(alpha.GetSurfaceType(), SURFACE_ARGB4565);
  VideoSetDisplayFormat(VideoDisplayFormat::XRGB8888);
  ASSERT_EQ(draw_->ChangeDisplay(false), 0);
  EXPECT_EQ(draw_->GetPrimary()->GetSurfaceType(), SURFACE_XRGB8888);
  EXPECT_EQ(draw_->back_.GetSurfaceType(), SURFACE_XRGB8888);
  EXPECT_EQ(kept.GetSurfaceType(), SURFACE_XRGB8888);
  EXPECT_EQ(kept.GetPixel(1, 1), RGB(248, 0, 0));  // the picture survived
  EXPECT_EQ(blank.GetSurfaceType(), SURFACE_XRGB8888);
  EXPECT_EQ(blank.GetPixel(1, 1), RGB(255, 0, 0));  // blank in its fill colour
  EXPECT_EQ(alpha.GetSurfaceType(), SURFACE_ARGB8888);
  PaintBack();
  draw_->OnDraw();
  int w = 0;
  auto shown = Shown(&w);
  EXPECT_EQ(w, 320);
}

TEST(FastDrawWithoutDevice, SetDisplayReportsTheFailure) {
  SetCoInitializeFailureForTest(true);
  {
    CFastDraw draw(nullptr);
    EXPECT_NE(draw.SetDisplay(false, 320, 240, 0), 0);
    draw.OnDraw();  // nothing to present into; nothing happens
  }
  SetCoInitializeFailureForTest(false);
}

TEST_F(FastDrawTest, PlaneFactoryFollowsTheBoundManager) {
  CPlaneBase* p = CPlaneBase::CreatePlane();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetKind(), 3);
  delete p;
}

}  // namespace
