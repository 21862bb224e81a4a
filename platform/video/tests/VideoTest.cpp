#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/video/Video.h"
#include "platform/video/testing/TestDisplay.h"

namespace {

// Each test opens the device and closes it again.
class VideoTest : public ::testing::Test {
protected:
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
  display_.LoseAllSurfaces();
  EXPECT_TRUE(VideoIsSurfaceLost(s));
  BYTE* p = nullptr;
  LONG pitch = 0;
  EXPECT_FALSE(VideoLockSurface(s, &p, &pitch, nullptr));
  VideoReleaseSurface(s);
  EXPECT_EQ(VideoCreateSurface(0, 4), nullptr);
}

}  // namespace
