// Full screen on a desktop: under a real window manager (metacity, Openbox)
// on the test's X server, each way a window is shown into (its own surface,
// SDL's OpenGL and OpenGL ES 2 renderers on Mesa's software GL) fills the
// desktop with the picture scaled between black bars, as ImageMagick
// composes it from the picture, and goes back to a window the picture fills
// one to one. SDL asks the window manager for full screen (_NET_WM_STATE);
// GL draws into the X window, which has the desktop's size only once the
// window manager has given it, as the X server tells (xwininfo).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/tests/SdlDisplayKit.h"
#include "testing/Desktop.h"
#include "testing/ImageMagick.h"

namespace {

using namespace sdl_display_test;
using tove_testing::WindowManager;

class SdlFullScreenTest : public SdlDisplayTest {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
    if (!tove_testing::DesktopToolsAvailable()) GTEST_SKIP() << "xprop, xdotool, xclip or xset is not installed";
    if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
    wm_ = std::make_unique<WindowManager>(GetParam().windowManager);
    ASSERT_TRUE(wm_->Ready()) << wm_->Failure();
    SdlDisplayTest::SetUp();
  }
  void TearDown() override {
    SdlDisplayTest::TearDown();
    wm_.reset();
  }

  std::unique_ptr<WindowManager> wm_;
};

TEST_P(SdlFullScreenTest, ScalesBetweenBlackBarsAndBack) {
  if (!Begin(320, 240)) return;
  // The display's window, named "Tove", once the window manager has it.
  xWindow_ = tove_testing::ManagedWindow("Tove", [] { SDL_PumpEvents(); });
  ASSERT_NE(xWindow_, 0u) << "the window manager never managed the window";
  ExpectFullScreenAndBack();
}

std::vector<Way> UnderEachWindowManager() {
  std::vector<Way> ways;
  for (const char* wm : {"metacity", "openbox"})
    for (const char* way : {"window surface", "opengl", "opengles2"}) ways.push_back(Way{way, wm});
  return ways;
}

INSTANTIATE_TEST_SUITE_P(Ways, SdlFullScreenTest, ::testing::ValuesIn(UnderEachWindowManager()), WayName);

}  // namespace
