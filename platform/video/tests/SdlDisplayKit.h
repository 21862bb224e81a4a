// Shared by the tests of SDL's display: pictures shown into a window and
// read back as the window shows them, through a way a window is shown into
// (its own surface, a renderer named to SDL), compared pixel by pixel with
// pictures composed apart: from the picture's own data for a window of the
// picture's size, by ImageMagick for a larger window and full screen
// (scaled, centred, black bars).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/video/SdlDisplay.h"
#include "testing/Desktop.h"
#include "testing/ImageMagick.h"
#include "testing/TempGameFolder.h"
#include "testing/WaitUntil.h"

namespace sdl_display_test {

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
inline bool Shows(VideoDisplayFormat f, std::uint32_t shown, std::uint32_t picture) {
  const std::uint32_t kept = f == VideoDisplayFormat::RGB565 ? 0xF8FCF8u : 0xFFFFFFu;
  return (shown & kept) == (picture & kept);
}

inline const char* FormatName(VideoDisplayFormat f) { return f == VideoDisplayFormat::RGB565 ? "RGB565" : "XRGB8888"; }

// The way in: "window surface" or a renderer named to SDL (through
// SDL_RENDER_DRIVER, as a user would); under a window manager of the kit's
// when one is named.
struct Way {
  const char* way;
  const char* windowManager = nullptr;
};
inline void PrintTo(const Way& w, std::ostream* out) {
  *out << '"' << w.way << '"';
  if (w.windowManager != nullptr) *out << " under " << w.windowManager;
}
// The case's name: the way's words joined by '_', and the window manager.
inline std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  std::string name = info.param.way;
  if (info.param.windowManager != nullptr) name += std::string("_") + info.param.windowManager;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
}

// A renderer SDL cannot make on this machine skips. Each test starts with
// Begin (the first window size).
class SdlDisplayTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    // "software" names SDL's software renderer, which the display passes
    // by for the window surface.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, Surface() ? "software" : GetParam().way);
    ASSERT_TRUE(SdlDisplay().Open());
  }
  void TearDown() override {
    SdlDisplay().Close();
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }

  bool Surface() const { return std::string(GetParam().way) == "window surface"; }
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
    if (std::string(GetParam().way) == SdlDisplay().PresentsThrough()) return true;
    if (Surface()) {
      ADD_FAILURE() << "shown through " << SdlDisplay().PresentsThrough();
    } else {
      [&] { GTEST_SKIP() << "SDL cannot make the " << GetParam().way << " renderer here"; }();
    }
    return false;
  }

  // Shows the picture; the window's pixels and size as read back.
  bool Show(const Picture& p, std::vector<std::uint32_t>* shown, int* w, int* h) {
    *w = *h = 0;
    return SdlDisplay().ShowAndRead(window_, p.View(), shown, w, h) && *w > 0;
  }

  // Under a window manager, the window as the X server has it (xwininfo);
  // 0 elsewhere. A size SDL asks for is the window manager's to give.
  unsigned long xWindow_ = 0;
  bool XWindowIs(int w, int h) const {
    tove_testing::ScreenRect r;
    return xWindow_ == 0 || (tove_testing::ClientRect(xWindow_, r) && r.right - r.left == w && r.bottom - r.top == h);
  }

  // After a size change: a GL output on X follows the window's new size a
  // frame or a few late (the server's round trip, longer on a busy machine),
  // so a picture of the new size is shown until it is read back whole.
  // False when that does not come.
  bool Settle(int w, int h) {
    const Picture filler(VideoDisplayFormat::XRGB8888, w, h, 99);
    return SettleOn(filler, [&](const std::vector<std::uint32_t>& shown, int sw, int sh) {
      return sw == w && sh == h && shown[0] == filler.Rgb(0, 0) && shown.back() == filler.Rgb(w - 1, h - 1) &&
             XWindowIs(w, h);
    });
  }
  // After the change to full screen: a picture of w x h is shown until the
  // output is read back at the desktop's size with the picture's middle
  // pixel where the desktop's is and black in its corners (every case has
  // bars), and the X server has the window at the desktop's size. SDL
  // takes the desktop's size for the window at once; GL draws into the X
  // window, which has it once the window manager has made it full screen.
  bool SettleFullScreen(int w, int h) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
      ADD_FAILURE() << SDL_GetError();
      return false;
    }
    const Picture filler(VideoDisplayFormat::XRGB8888, w, h, 99);
    return SettleOn(filler, [&](const std::vector<std::uint32_t>& shown, int sw, int sh) {
      if (sw != desktop.w || sh != desktop.h) return false;
      const std::uint32_t middle = shown[static_cast<size_t>(sh / 2) * sw + sw / 2];
      return middle == filler.Rgb(w / 2, h / 2) && shown[0] == 0 && shown.back() == 0 && XWindowIs(sw, sh);
    });
  }
  // Shows the filler until settled(shown, width, height) holds; false when
  // it does not within the limit.
  template <class Settled>
  bool SettleOn(const Picture& filler, Settled&& settled) {
    return tove_testing::WaitUntil(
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

  // Full screen from a window of 320x240: the desktop's size, the picture
  // scaled between black bars. The pictures' shapes (8:3 and 1:2) scale by
  // whole factors on the offscreen driver's 1024x768 desktop and on Xvfb's
  // 1280x1024 one. Back in a window, the picture fills it again, one to one.
  void ExpectFullScreenAndBack() {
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
      ASSERT_TRUE(SettleFullScreen(c.w, c.h)) << "the window never came to show the desktop, the picture between bars";
      ExpectScaled(Picture(c.format, c.w, c.h, seed++));
    }
    ASSERT_TRUE(SdlDisplay().SetWindowed(window_, 320, 240));
    ASSERT_TRUE(Settle(320, 240)) << "the window never came back to 320x240";
    ExpectExact(Picture(VideoDisplayFormat::RGB565, 320, 240, 30));
  }

  HWND window_ = reinterpret_cast<HWND>(0x5D15);  // a handle the window layer does not know: a window of SDL's own
  tove_testing::TempGameFolder dir_{"tove-present"};
};

}  // namespace sdl_display_test
