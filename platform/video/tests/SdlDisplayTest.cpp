// SDL's display: pictures shown into a window and read back as the window
// shows them, through each way a window is shown into (its own surface, a
// renderer named to SDL). Every pixel is compared with a picture composed
// apart: from the picture's own data for a window of the picture's size, by
// ImageMagick for full screen (scaled, centred, black bars).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/video/SdlDisplay.h"
#include "testing/ImageMagick.h"
#include "testing/TempGameFolder.h"
#include "testing/WaitUntil.h"

namespace {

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

// A picture in a display format, every pixel a colour of its own (the
// unused byte of XRGB8888 is noise too), rows padded past the width so the
// pitch is honoured.
struct Picture {
  VideoDisplayFormat format;
  int w, h, bytes;
  LONG pitch;
  std::vector<BYTE> mem;
  Picture(VideoDisplayFormat f, int width, int height, unsigned seed)
      : format(f),
        w(width),
        h(height),
        bytes(f == VideoDisplayFormat::RGB565 ? 2 : 4),
        pitch(width * bytes + 12),
        mem(static_cast<size_t>(pitch) * height) {
    std::mt19937 rng(seed);
    for (BYTE& b : mem) b = static_cast<BYTE>(rng());
  }
  VideoPicture View() const { return VideoPicture{mem.data(), pitch, w, h, format}; }
  // Pixel (x, y) as 0x00RRGGBB; RGB565's fields widened to eight bits by
  // repeating their top bits (SDL rounds the low bits its own way: see
  // Shows).
  std::uint32_t Rgb(int x, int y) const {
    const BYTE* p = mem.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes;
    if (bytes == 4) return (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
    const unsigned v = p[0] | (p[1] << 8);
    const unsigned r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
  }
  // As a binary PPM, for ImageMagick.
  bool WritePpm(const std::string& path) const {
    std::vector<std::uint8_t> out;
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    out.assign(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t c = Rgb(x, y);
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
      }
    imagemagick::WriteFile(path, out);
    return true;
  }
};

// The shown pixel is the picture's: to the bit in XRGB8888, in every bit
// RGB565 holds (the top 5, 6 and 5 of each channel) in RGB565.
bool Shows(VideoDisplayFormat f, std::uint32_t shown, std::uint32_t picture) {
  const std::uint32_t kept = f == VideoDisplayFormat::RGB565 ? 0xF8FCF8u : 0xFFFFFFu;
  return (shown & kept) == (picture & kept);
}

const char* FormatName(VideoDisplayFormat f) { return f == VideoDisplayFormat::RGB565 ? "RGB565" : "XRGB8888"; }

// The way in: "window surface" or a renderer named to SDL (through
// SDL_RENDER_DRIVER, as a user would). A renderer SDL cannot make on this
// machine skips. Each test starts with Begin (the first window size).
class SdlDisplayTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // "software" names SDL's software renderer, which the display passes
    // by for the window surface.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, Surface() ? "software" : GetParam());
    ASSERT_TRUE(SdlDisplay().Open());
  }
  void TearDown() override {
    SdlDisplay().Close();
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }

  bool Surface() const { return std::string(GetParam()) == "window surface"; }
  bool Offscreen() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::string(driver) == "offscreen";
  }

  // A window of w x h shown through the way under test; false (skipped or
  // failed) when there is none.
  bool Begin(int w, int h) {
    if (!SdlDisplay().SetWindowed(window_, w, h)) {
      ADD_FAILURE() << "no window";
      return false;
    }
    if (std::string(GetParam()) == SdlDisplay().PresentsThrough()) return true;
    if (Surface()) {
      ADD_FAILURE() << "shown through " << SdlDisplay().PresentsThrough();
    } else {
      [&] { GTEST_SKIP() << "SDL cannot make the " << GetParam() << " renderer here"; }();
    }
    return false;
  }

  // Shows the picture; the window's pixels and size as read back.
  bool Show(const Picture& p, std::vector<std::uint32_t>* shown, int* w, int* h) {
    *w = *h = 0;
    return SdlDisplay().ShowAndRead(window_, p.View(), shown, w, h) && *w > 0;
  }

  // After a size change: a GL output on X follows the window's new size a
  // frame or a few late (the server's round trip, longer on a busy machine),
  // so a picture of the new size is shown until it is read back whole.
  void Settle(int w, int h) {
    const Picture filler(VideoDisplayFormat::XRGB8888, w, h, 99);
    SettleOn(filler, [&](const std::vector<std::uint32_t>& shown, int sw, int sh) {
      return sw == w && sh == h && shown[0] == filler.Rgb(0, 0) && shown.back() == filler.Rgb(w - 1, h - 1);
    });
  }
  // After the change to full screen: a picture of w x h is shown until the
  // output is read back at the desktop's size (bars and all drawn over).
  void SettleFullScreen(int w, int h) {
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    const Picture filler(VideoDisplayFormat::XRGB8888, w, h, 99);
    SettleOn(filler, [&](const std::vector<std::uint32_t>&, int sw, int sh) {
      return sw == desktop.w && sh == desktop.h;
    });
  }
  // Shows the filler until settled(shown, width, height) holds.
  template <class Settled>
  void SettleOn(const Picture& filler, Settled&& settled) {
    tove_testing::WaitUntil(
        [&] {
          std::vector<std::uint32_t> shown;
          int sw = 0, sh = 0;
          if (!Show(filler, &shown, &sw, &sh)) {
            ADD_FAILURE() << "the filler of " << filler.w << "x" << filler.h << " could not be shown";
            return true;
          }
          if (settled(shown, sw, sh)) return true;
          SDL_PumpEvents();
          return false;
        },
        tove_testing::kEventLimit, std::chrono::milliseconds(50));
  }

  // The window at the picture's size shows the picture exactly.
  void ExpectExact(const Picture& p) {
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(Show(p, &shown, &w, &h)) << FormatName(p.format);
    ASSERT_EQ(w, p.w);
    ASSERT_EQ(h, p.h);
    int wrong = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        if (!Shows(p.format, shown[static_cast<size_t>(y) * w + x], p.Rgb(x, y)) && ++wrong <= 3)
          ADD_FAILURE() << FormatName(p.format) << " pixel (" << x << ", " << y << ") shows " << std::hex
                        << shown[static_cast<size_t>(y) * w + x] << ", not " << p.Rgb(x, y);
    EXPECT_EQ(wrong, 0) << FormatName(p.format);
  }

  // The output larger than the picture shows it scaled to fill the
  // output's width or height, centred between black bars, as ImageMagick
  // composes it from the picture: its -sample picks the nearest pixel, the
  // same one every way picks where the scale is a whole number.
  void ExpectScaled(const Picture& p) {
    SCOPED_TRACE(std::string(FormatName(p.format)) + " " + std::to_string(p.w) + "x" + std::to_string(p.h));
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(Show(p, &shown, &w, &h));
    ASSERT_GT(w, p.w);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    ASSERT_TRUE(p.WritePpm(dir_ / "picture.ppm"));
    ASSERT_TRUE(imagemagick::Run("convert '" + (dir_ / "picture.ppm") + "' -sample " + size +
                                 " -background black -gravity center -extent " + size + " '" +
                                 (dir_ / "expected.ppm") + "'"));
    const std::vector<std::uint32_t> expected = imagemagick::Dump(dir_ / "expected.ppm", false, dir_);
    ASSERT_EQ(expected.size(), shown.size());
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i)
      if (!Shows(p.format, shown[i], expected[i]) && ++wrong <= 3)
        ADD_FAILURE() << "pixel (" << i % w << ", " << i / w << ") of " << size << " shows " << std::hex << shown[i]
                      << ", not " << expected[i];
    EXPECT_EQ(wrong, 0);
  }

  HWND window_ = reinterpret_cast<HWND>(0x5D15);  // a handle the window layer does not know: a window of SDL's own
  tove_testing::TempGameFolder dir_{"tove-present"};
};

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

// Full screen: the desktop's size, the picture scaled between black bars.
// The pictures' shapes (8:3 and 1:2) scale by whole factors on the
// offscreen driver's 1024x768 desktop and on Xvfb's 1280x1024 one. A GL
// renderer draws into the real X window, which only a window manager makes
// full screen (Xvfb has none); the same scaling of theirs is checked in a
// larger window above.
TEST_P(SdlDisplayTest, FullScreenScalesBetweenBlackBars) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  if (!Surface()) GTEST_SKIP() << "no window manager to make a GL window full screen";
  if (!Begin(320, 240)) return;
  struct Case {
    VideoDisplayFormat format;
    int w, h;
  } cases[] = {
      {VideoDisplayFormat::RGB565, 256, 96},  // bars above and below
      {VideoDisplayFormat::XRGB8888, 256, 96},
      {VideoDisplayFormat::RGB565, 64, 128},  // bars left and right
      {VideoDisplayFormat::XRGB8888, 64, 128},
  };
  unsigned seed = 20;
  for (const Case& c : cases) {
    ASSERT_TRUE(SdlDisplay().SetFullScreen(window_, c.w, c.h));
    // The frames before are drawn over, bars and all.
    SettleFullScreen(c.w, c.h);
    ExpectScaled(Picture(c.format, c.w, c.h, seed++));
  }
  // Back in a window, the picture fills it again, one to one.
  ASSERT_TRUE(SdlDisplay().SetWindowed(window_, 320, 240));
  Settle(320, 240);
  ExpectExact(Picture(VideoDisplayFormat::RGB565, 320, 240, 30));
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

INSTANTIATE_TEST_SUITE_P(Ways, SdlDisplayTest, ::testing::Values("window surface", "opengl", "opengles2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

}  // namespace
