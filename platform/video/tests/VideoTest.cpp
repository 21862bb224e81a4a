/*
 * Drives the video device through its public calls against a test display that counts presents and
 * hands back the pixels last shown. The fixture opens the device around a test body, which then
 * sets a mode, creates a primary, writes into it under a lock and presents it. Checks look at both
 * ends: what the calls return, and what reached the display. The display also stands in for
 * failures, refusing full screen or losing surfaces on request.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/core/NativeWindow.h"
#include "platform/core/Window.h"
#include "platform/video/Video.h"
#include "platform/video/testing/TestDisplay.h"

namespace {

// Each test opens the device and closes it again.
class VideoTest : public ::testing::Test {
protected:
  // The display format is set through a free function and outlives a single test, so it is put
  // back to RGB565 on both sides: the format test ends on XRGB8888.
  void SetUp() override {
    VideoSetDisplayFormat(VideoDisplayFormat::RGB565);
    display_.KeepShown(true);
    ASSERT_TRUE(VideoOpenDevice());
  }
  void TearDown() override {
    VideoCloseDevice();
    VideoSetDisplayFormat(VideoDisplayFormat::RGB565);
  }
  CTestDisplay display_;  // the screen of every test
};

TEST_F(VideoTest, PresentShowsThePrimaryInBothFormats) {
  struct Case {
    VideoDisplayFormat format;
    int bits;
    std::uint32_t pixel;   // in the display format
    std::uint32_t shown;   // 0x00RRGGBB as read back
  } cases[] = {
      {VideoDisplayFormat::RGB565, 16, 0xF800, 0xFF0000},
      {VideoDisplayFormat::XRGB8888, 32, 0x00123456, 0x123456},
  };
  for (const auto& c : cases) {
    VideoSetDisplayFormat(c.format);
    EXPECT_EQ(VideoDisplayBitsPerPixel(), c.bits);
    ASSERT_TRUE(VideoSetWindowedMode(nullptr, 320, 240));
    VideoSurface* primary = VideoCreatePrimary(nullptr, 320, 240);
    ASSERT_NE(primary, nullptr);
    BYTE* pixels = nullptr;
    LONG pitch = 0;
    VideoPixelFormat pf;
    ASSERT_TRUE(VideoLockSurface(primary, &pixels, &pitch, &pf));
    EXPECT_EQ(pf.bitCount, c.bits);
    const int bytes = c.bits / 8;
    // Rows are stepped by the pitch the lock returned, not by 320 * bytes. The copy takes the low
    // bytes of the 32-bit pixel, which come first on a little-endian machine: for RGB565, 16 / 8 =
    // 2 bytes, 0xF800.
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) std::memcpy(pixels + y * pitch + x * bytes, &c.pixel, bytes);
    VideoUnlockSurface(primary);
    const int before = display_.Presents();
    ASSERT_TRUE(VideoPresent(primary));
    EXPECT_EQ(display_.Presents(), before + 1);
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(display_.Shown(&shown, &w, &h));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    // The pixels read back are packed without a pitch, so the last one is at 239 * 320 + 319 =
    // 76799. Red's five set bits in 0xF800 come back as 0xFF.
    EXPECT_EQ(shown[0], c.shown);
    EXPECT_EQ(shown[239 * 320 + 319], c.shown);
    VideoReleaseSurface(primary);
  }
}

TEST_F(VideoTest, FullScreenCanBeRefused) {
  display_.RefuseFullScreen(true);
  EXPECT_FALSE(VideoSetFullScreenMode(nullptr, 640, 480, 16));
  EXPECT_FALSE(VideoIsFullScreen());
  display_.RefuseFullScreen(false);
  ASSERT_TRUE(VideoSetFullScreenMode(nullptr, 640, 480, 16));
  EXPECT_TRUE(VideoIsFullScreen());
  VideoRestoreDisplayMode(nullptr);
  EXPECT_FALSE(VideoIsFullScreen());
}

TEST_F(VideoTest, LostSurfacesRefuseLocks) {
  VideoSurface* s = VideoCreateSurface(8, 8);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(VideoIsSurfaceLost(s));
  // The surface exists before the loss, so the same handle is seen to go from usable to lost.
  display_.LoseAllSurfaces();
  EXPECT_TRUE(VideoIsSurfaceLost(s));
  BYTE* p = nullptr;
  LONG pitch = 0;
  EXPECT_FALSE(VideoLockSurface(s, &p, &pitch, nullptr));
  VideoReleaseSurface(s);
  EXPECT_EQ(VideoCreateSurface(0, 4), nullptr);
}

// While nothing presents (a modal dialog holds the program's thread), the
// primary is shown again once for each exposure of its window since it was
// last shown (an expose or a restore, as SDL reports them), and not at all
// without one.
TEST_F(VideoTest, AnExposedWindowShowsItsPrimaryAgainOnce) {
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &DefWindowProc;
  wc.lpszClassName = "TOVEEXPOSEDWINDOW";
  RegisterClassEx(&wc);
  HWND window = CreateWindowEx(0, wc.lpszClassName, "", WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  ASSERT_TRUE(VideoSetWindowedMode(window, 320, 240));
  VideoSurface* primary = VideoCreatePrimary(window, 320, 240);
  ASSERT_NE(primary, nullptr);
  ASSERT_TRUE(VideoPresent(primary));
  // Queues a window event carrying the SDL id of this window, which is why the test needs a real
  // window and not the null handle used elsewhere.
  auto expose = [&](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(NativeWindowOf(window));
    e.window.event = event;
    SDL_PushEvent(&e);
  };
  // The steps run in order on one primary and build on each other: "shown already" expects nothing
  // because the step before it used up the exposure.
  struct Step {
    const char* what;
    std::function<void()> before;
    bool shown;
  } steps[] = {
      {"nothing happened", [] {}, false},
      {"exposed", [&] { expose(SDL_WINDOWEVENT_EXPOSED); }, true},
      {"shown already", [] {}, false},
      {"restored", [&] { expose(SDL_WINDOWEVENT_RESTORED); }, true},
      {"moved", [&] { expose(SDL_WINDOWEVENT_MOVED); }, false},
      {"exposed, then presented", [&] { expose(SDL_WINDOWEVENT_EXPOSED), VideoPresent(primary); }, false},
  };
  for (const Step& step : steps) {
    step.before();
    // Counted after the step's own action, so the present made inside the last step is not taken
    // for a repeat showing.
    const int before = display_.Presents();
    EXPECT_EQ(VideoShowAgainIfExposed(primary), step.shown) << step.what;
    EXPECT_EQ(display_.Presents(), before + (step.shown ? 1 : 0)) << step.what;
  }
  VideoReleaseSurface(primary);
  DestroyWindow(window);
}

}  // namespace
