// The pictures that belong to the package rather than to the data folder:
// the installer's logo (the tall picture at the left of its window) and the
// game's icon (the desktop launcher and the menu entry show it). They are
// written to OUTPUT/setup/, beside the data folder, and the package ships
// them from there.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tovedata/Canvas.h"
#include "tools/tovedata/ScreensArt.h"
#include "tools/tovedata/ScreensScenery.h"

namespace tove_data {

namespace {

using namespace screens;

// --- PNG (the icon needs an alpha channel, which BMP pictures here lack) -------

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void Chunk(std::vector<std::uint8_t>& png, const char type[4], const std::vector<std::uint8_t>& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBig32(png, Crc32(png.data() + start, png.size() - start));
}

// An RGBA PNG (8 bits a channel, no filter). The picture data is a zlib
// stream of stored deflate blocks: an icon is small, and the encoder stays a
// few lines that any reader takes.
std::vector<std::uint8_t> EncodePngRgba(int width, int height, const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
      raw.push_back(static_cast<std::uint8_t>(p >> 16));
      raw.push_back(static_cast<std::uint8_t>(p >> 8));
      raw.push_back(static_cast<std::uint8_t>(p));
      raw.push_back(static_cast<std::uint8_t>(p >> 24));
    }
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;  // Adler-32 of the uncompressed bytes
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(z, (b << 16) | a);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBig32(header, static_cast<std::uint32_t>(width));
  PutBig32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter method, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

// --- the pictures -------------------------------------------------------------

// The logo beside the installer's pages: the tower over the marsh by night
// and the game's name on a plate. The installer's logo area is 97 x 241.
Canvas InstallerLogo() {
  constexpr int kW = 97, kH = 241;
  Canvas c(kW, kH);
  NightSky(c, 0, 0, kW, 170, Rgb(6, 8, 24), Rgb(38, 46, 96), 40, 0x5E7A11u);
  Moon(c, 68, 34, 11);
  Ridge(c, 128, 170, 6, Rgb(18, 22, 46), 0x31337u);
  Tower(c, 36, 160, 96, 18, Rgb(10, 12, 28), true);
  Water(c, 160, 200, Rgb(24, 30, 70), Rgb(8, 10, 26), 68, 0xA11CEu);
  Reeds(c, 0, kW, 170, 14, Rgb(6, 8, 18), 0xBEEFu);
  Plate(c, 4, 196, kW - 8, 40, kNavy, kInk);
  FancyText name = Caption(15);
  DrawFancyCentred(c, 4, 200, kW - 8, "トーブ", name);
  FancyText latin = Caption(9);
  latin.top = Rgb(210, 220, 255);
  latin.bottom = Rgb(150, 160, 220);
  DrawFancyCentred(c, 4, 220, kW - 8, "DUNGEON", latin);
  GoldFrame(c, 0, 0, kW, kH, 2);
  return c;
}

// The game's icon: the lit tower under the moon in a round gold-rimmed
// badge, transparent around the badge (anti-aliased edge).
std::vector<std::uint32_t> GameIcon(int size) {
  Canvas art(size, size, Rgb(12, 16, 40));
  NightSky(art, 0, 0, size, size, Rgb(8, 10, 30), Rgb(44, 56, 120), size / 3, 0x1C0Bu);
  Moon(art, size * 2 / 3, size / 3, size / 8);
  Tower(art, size / 2 - size / 10, size * 7 / 8, size * 5 / 8, size / 5, Rgb(8, 10, 22), true);
  Water(art, size * 13 / 16, size, Rgb(26, 34, 80), Rgb(8, 10, 26), size * 2 / 3, 0xF00Du);
  // The rim: gold ring, its coverage as the alpha of everything inside.
  Canvas rim(size, size, 0);
  rim.FillEllipse(0, 0, size, size, 0xFFFFFF);
  Canvas inner(size, size, 0);
  const int border = size / 16 + 1;
  inner.FillEllipse(border, border, size - 2 * border, size - 2 * border, 0xFFFFFF);
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int outer = static_cast<int>(rim.Get(x, y) & 0xFF);
      const int in = static_cast<int>(inner.Get(x, y) & 0xFF);
      // Gold where the badge is but its inside is not, shaded top to bottom.
      const std::uint32_t gold = y < size / 2 ? kGoldLight : kGold;
      std::uint32_t colour = art.Get(x, y);
      if (in < 255) {
        Canvas one(1, 1, colour);
        one.Blend(0, 0, gold, 255 - in);
        colour = one.Get(0, 0);
      }
      argb[static_cast<std::size_t>(y) * size + x] = (static_cast<std::uint32_t>(outer) << 24) | (colour & 0xFFFFFF);
    }
  }
  return argb;
}

}  // namespace

// "setup/logo.bmp" (97 x 241, the installer's logo area) and "setup/Dungeon.png"
// (64 x 64 RGBA, the game's icon).
TOVE_DATA_MAKER(MakeSetupPictures, 230) {
  InstallerLogo().Save(out, "setup/logo.bmp");
  constexpr int kIcon = 64;
  out.Write("setup/Dungeon.png", EncodePngRgba(kIcon, kIcon, GameIcon(kIcon)));
}

}  // namespace tove_data
