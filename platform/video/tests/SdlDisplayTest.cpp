// SDL's display: pictures shown into a window and read back as the window
// shows them, through each way a window is shown into (its own surface, a
// renderer named to SDL), compared with pictures composed apart
// (SdlDisplayKit.h). Full screen under a window manager, as GL needs it:
// SdlFullScreenTest.cpp.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/video/SdlDisplay.h"
#include "platform/video/tests/SdlDisplayKit.h"
#include "testing/ImageMagick.h"

namespace {

using namespace sdl_display_test;

TEST(FitPicture, ScalesByOneFactorAndCentres) {
  struct Case {
    const char* what;
    int pw, ph, ow, oh;
    FitRect want;
  } cases[] = {
      {"same size", 640, 480, 640, 480, {0, 0, 640, 480}},
      {"same shape, doubled", 320, 240, 640, 480, {0, 0, 640, 480}},
      {"4:3 on 16:9: bars left and right", 640, 480, 1920, 1080, {240, 0, 1440, 1080}},
      {"wide on 4:3: bars above and below", 256, 96, 1024, 768, {0, 192, 1024, 384}},
      {"odd remainder: the extra pixel right", 320, 240, 1366, 768, {171, 0, 1024, 768}},
      {"odd remainder: the extra pixel below", 640, 200, 640, 481, {0, 140, 640, 200}},
      {"scale not whole: rounded down", 640, 480, 1280, 1024, {0, 32, 1280, 960}},
      {"picture larger than the output", 640, 480, 320, 200, {27, 0, 266, 200}},
      {"no picture", 0, 480, 640, 480, {0, 0, 0, 0}},
      {"no output", 640, 480, 640, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const FitRect r = FitPicture(c.pw, c.ph, c.ow, c.oh);
    EXPECT_EQ(r.x, c.want.x) << c.what;
    EXPECT_EQ(r.y, c.want.y) << c.what;
    EXPECT_EQ(r.w, c.want.w) << c.what;
    EXPECT_EQ(r.h, c.want.h) << c.what;
  }
}

TEST_P(SdlDisplayTest, WindowShowsThePictureExactlyInBothFormats) {
  if (!Begin(320, 240)) return;
  unsigned seed = 1;
  for (VideoDisplayFormat f : {VideoDisplayFormat::RGB565, VideoDisplayFormat::XRGB8888}) {
    ExpectExact(Picture(f, 320, 240, seed++));
    // The next frame replaces every pixel of the one before.
    ExpectExact(Picture(f, 320, 240, seed++));
  }
}

// A window larger than the picture (one the player made larger, say): the
// picture scaled by whole factors, bars on two sides or none.
TEST_P(SdlDisplayTest, LargerWindowScalesBetweenBlackBars) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  if (!Begin(512, 384)) return;
  struct Case {
    int w, h;
  } cases[] = {
      {128, 48},   // x4, bars above and below
      {64, 128},   // x3, bars left and right
      {256, 192},  // x2, no bars
  };
  unsigned seed = 40;
  for (const Case& c : cases)
    for (VideoDisplayFormat f : {VideoDisplayFormat::RGB565, VideoDisplayFormat::XRGB8888})
      ExpectScaled(Picture(f, c.w, c.h, seed++));
}

// Both GL renderers under the offscreen driver draw into an output of the
// window's first size for good: their size changes are seen under X only.
TEST_P(SdlDisplayTest, WindowFollowsTheModeSize) {
  if (!Surface() && Offscreen()) GTEST_SKIP() << "GL outputs of the offscreen driver keep their first size";
  if (!Begin(320, 240)) return;
  ASSERT_TRUE(SdlDisplay().SetWindowed(window_, 640, 480));
  Settle(640, 480);
  ExpectExact(Picture(VideoDisplayFormat::XRGB8888, 640, 480, 7));
  ASSERT_TRUE(SdlDisplay().SetWindowed(window_, 320, 240));
  Settle(320, 240);
  ExpectExact(Picture(VideoDisplayFormat::RGB565, 320, 240, 8));
}

// Full screen where SDL makes the window so by itself: on the offscreen
// driver, and on an X server without a window manager for the window
// surface (SDL's own memory of the desktop's size). A GL renderer draws
// into the real X window, which only a window manager makes full screen:
// SdlFullScreenTest.cpp has every way under one.
class SdlOwnFullScreen : public SdlDisplayTest {};

TEST_P(SdlOwnFullScreen, ScalesBetweenBlackBars) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  if (!Begin(320, 240)) return;
  ExpectFullScreenAndBack();
}

TEST(SoftwareGl, MesasSoftwareRasterizersAreKnownByTheirRendererString) {
  struct Case {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", true},
      {"Gallium 0.4 on softpipe", true},
      {"Software Rasterizer (swrast)", true},
      {"LLVMPIPE", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"SVGA3D; build: RELEASE; LLVM;", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareGlRenderer(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
}

// Without a renderer named to SDL, a window is shown through SDL's OpenGL
// renderer only where GL is a GPU's: on a software rasterizer (what a
// virtual X server has) through the window's own surface. What GL is here
// is asked apart, through a context of our own.
TEST(SoftwareGl, TheDefaultWayPassesASoftwareRasterizerByForTheWindowSurface) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || std::string(driver) != "x11") GTEST_SKIP() << "the default way is asked on X only";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // The display's own choice first: without a GPU device it starts no
  // software rasterizer's threads to make it.
  ASSERT_TRUE(SdlDisplay().Open());
  const HWND window = reinterpret_cast<HWND>(0x5150);
  ASSERT_TRUE(SdlDisplay().SetWindowed(window, 320, 240));
  const std::string way = SdlDisplay().PresentsThrough();
  bool rasterizerThreads = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    rasterizerThreads = rasterizerThreads || name.rfind("llvmpipe", 0) == 0;
  }
  const bool gpuDevice = std::filesystem::exists("/dev/dri") || std::filesystem::exists("/dev/nvidia0");
  if (!gpuDevice) {
    EXPECT_FALSE(rasterizerThreads);
  }
  SdlDisplay().Close();
  std::string glRenderer;
  {
    SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(probe, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    if (context != nullptr) {
      using GetString = const unsigned char* (*)(unsigned);
      auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      const unsigned char* text = getString != nullptr ? getString(0x1F01) : nullptr;
      if (text != nullptr) glRenderer = reinterpret_cast<const char*>(text);
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (glRenderer.empty()) GTEST_SKIP() << "no OpenGL here";
  const bool software = glRenderer.find("llvmpipe") != std::string::npos ||
                        glRenderer.find("softpipe") != std::string::npos ||
                        glRenderer.find("swrast") != std::string::npos;
  if (software) {
    EXPECT_EQ(way, "window surface") << "GL here: " << glRenderer;
  } else {
    EXPECT_NE(way, "window surface") << "GL here: " << glRenderer;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, SdlDisplayTest,
                         ::testing::Values(Way{"window surface"}, Way{"opengl"}, Way{"opengles2"}), WayName);
INSTANTIATE_TEST_SUITE_P(Ways, SdlOwnFullScreen, ::testing::Values(Way{"window surface"}), WayName);

}  // namespace
