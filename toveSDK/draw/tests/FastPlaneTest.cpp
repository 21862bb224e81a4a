/*
 * Checks how CFastPlane stores, converts, keys, clears and copies pixels in each surface format,
 * using numeric format codes. Most tests build a small Plane of a chosen code, write raw pixel
 * words with Put, run one operation, then compare its result code and the raw words read back with
 * Get. Result codes matter as much as pixels: in Copy, 1 means a side has no surface and 2 means
 * the format pair is not supported. Tests share no planes, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toveSDK/draw/FastPlane.h"

namespace {

// A plane of any format in its own memory (no display needed).
struct Plane : CFastPlane {
  // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
  // constructor. A failed creation is recorded and the test carries on.
  Plane(int type, int w = 4, int h = 3) { EXPECT_EQ(CreateSurfaceOfType(w, h, type), 0); }
  BYTE* At(int x, int y) {
    // Codes 10 and 11 take 4 bytes although their colour is a 16-bit word: byte 2 holds a 4-bit
    // alpha.
    const int bytes = GetSurfaceType() == 2 ? 1 : GetSurfaceType() <= 4 ? 2 : GetSurfaceType() <= 6 ? 3 : 4;
    return GetSurfaceInfo()->pixels + y * GetSurfaceInfo()->pitch + x * bytes;
  }
  // Copies the low bytes of v, which relies on a little-endian machine.
  void Put(int x, int y, std::uint32_t v, int bytes) { std::memcpy(At(x, y), &v, bytes); }
  std::uint32_t Get(int x, int y, int bytes) {
    // Starts at zero so the bytes a narrow format does not fill compare as 0.
    std::uint32_t v = 0;
    std::memcpy(&v, At(x, y), bytes);
    return v;
  }
};

// Must stay in step with the size rule in Plane::At.
int Bytes(int t) { return t == 2 ? 1 : t <= 4 ? 2 : t <= 6 ? 3 : 4; }

TEST(FastPlane, ColorToPixelByFormat) {
  // The input is a COLORREF, 0x00BBGGRR: red 0x40, green 0x80, blue 0xFF. For code 3 that gives 8
  // << 11 | 32 << 5 | 31 = 0x441F; for code 4, with five green bits, 8 << 10 | 16 << 5 | 31 =
  // 0x221F.
  struct { int type; LONG value; } cases[] = {
      {3, 0x441F}, {10, 0x441F}, {4, 0x221F}, {11, 0x221F}, {5, 0x4080FF}, {7, 0x4080FF},
      {12, 0x4080FF}, {6, 0xFF8040}, {8, 0xFF8040}, {13, 0xFF8040}, {2, 0x00FF8040}};
  for (const auto& c : cases) {
    Plane p(c.type);
    EXPECT_EQ(p.ColorToPixel(0x00FF8040), c.value) << c.type;
    EXPECT_EQ(p.ColorToPixel(0xFFFFFFFF), -1) << c.type;
  }
}

TEST(FastPlane, GetPixelAndAlpha) {
  Plane p(3);
  p.Put(0, 0, 0xFFFF, 2);
  EXPECT_EQ(p.GetPixel(0, 0), 0x00F8FCF8u);
  // x = 4 is one past the last column. The result cannot be mistaken for a colour, whose top byte
  // is 0.
  EXPECT_EQ(p.GetPixel(4, 0), 0xFFFFFFFFu);
  EXPECT_EQ(p.GetPixel(-1, 0), 0xFFFFFFFFu);
  // The key is converted to the plane's format, 0xFFFF here, so it matches the stored word even
  // though GetPixel widens that to 0xF8FCF8.
  p.SetColorKey(RGB(255, 255, 255));
  EXPECT_EQ(p.GetPixelAlpha(0, 0), 0);
  EXPECT_EQ(p.GetPixelAlpha(1, 0), 255);
  Plane a(11);
  a.Put(1, 1, 0x000F0000, 4);
  // The 4-bit alpha is scaled by 16: 15 * 16 = 240, not 255.
  EXPECT_EQ(a.GetPixelAlpha(1, 1), 240);
  Plane pal(2);
  EXPECT_EQ(pal.GetPixelAlpha(0, 0), 255);
  EXPECT_EQ(pal.GetPixel(0, 0), 0u);
}

TEST(FastPlane, ColorKeyByPosition) {
  Plane p(3);
  p.Put(2, 1, 0x1234, 2);
  ASSERT_EQ(p.SetColorKeyPos(2, 1), 0);
  EXPECT_EQ(p.GetColorKey(), 0x1234u);
  EXPECT_EQ(p.SetColorKeyPos(-1, 0), -1);
  EXPECT_EQ(p.GetColorKey(), 0x1234u);  // kept
}

TEST(FastPlane, UnreadablePlaneGivesNoColour) {
  CFastPlane empty;  // no surface: every lock fails
  EXPECT_EQ(empty.GetPixel(0, 0), 0xFFFFFFFFu);
  // A key taken from it fails instead of silently keying black.
  EXPECT_EQ(empty.SetColorKeyPos(0, 0), -1);
  Plane src(3);
  EXPECT_EQ(empty.Copy(&src, 0, 0), 1);
  EXPECT_EQ(src.Copy(&empty, 0, 0), 1);
  EXPECT_EQ(empty.Clear(), 1);
}

TEST(FastPlane, AlphaPlaneWithoutDisplayFails) {
  CFastPlane p;
  EXPECT_NE(p.CreateSurface(4, 4, true), 0);
  EXPECT_EQ(p.GetSurfaceType(), 0);
}

// The copy and keyed-copy pair tables as result codes through the planes.
TEST(FastPlane, PairResultCodes) {
  // Rows are sources and columns destinations, both in this order. For example, copy row 1, column
  // 7 is 3 to 10 and gives 0, while column 8 is 3 to 11 and gives 2.
  const int codes[] = {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13};
  const char* copy[11] = {"00000000000", "20000000222", "00000002022", "20000002202", "20000002200",
                          "20000002202", "20000002200", "20000000000", "20000000000", "20000000000", "20000000000"};
  const char* keyed[11] = {"02222222222", "20222220222", "22022222022", "22202222200", "22220222200",
                           "22222022200", "22222202200", "20222220222", "22022222022", "22202022202", "22220202220"};
  for (int i = 0; i < 11; ++i) {
    for (int j = 0; j < 11; ++j) {
      Plane s(codes[i]), d(codes[j]);
      EXPECT_EQ(d.Copy(&s, 0, 0), copy[i][j] - '0') << "copy " << codes[i] << "->" << codes[j];
      EXPECT_EQ(d.CopyKeyed(&s, 0, 0), keyed[i][j] - '0') << "keyed " << codes[i] << "->" << codes[j];
    }
  }
}

TEST(FastPlane, UnsupportedCopyLeavesTheDestination) {
  Plane s(3), d(11);
  d.Put(0, 0, 0xAABBCCDD, 4);
  EXPECT_EQ(d.Copy(&s, 0, 0), 2);
  EXPECT_EQ(d.Get(0, 0, 4), 0xAABBCCDDu);
  Plane pal(2);
  // Code 0 does not prove that pixels moved: a source of type 2 is accepted, yet the destination
  // stays as it was.
  EXPECT_EQ(d.Copy(&pal, 0, 0), 0);
  EXPECT_EQ(d.Get(0, 0, 4), 0xAABBCCDDu);
}

TEST(FastPlane, CopyOntoARGB4565KeepsByte3) {
  Plane s(3), d(10);
  s.Put(0, 0, 0x1234, 2);
  d.Put(0, 0, 0x99000000, 4);
  ASSERT_EQ(d.Copy(&s, 0, 0), 0);
  // The colour word lands in the low two bytes and alpha becomes 15 (opaque); only the top byte
  // survives from before.
  EXPECT_EQ(d.Get(0, 0, 4), 0x990F1234u);
}

TEST(FastPlane, ClearPerFormat) {
  struct { int type; COLORREF fill; std::uint32_t expect; } cases[] = {
      {12, RGB(0x12, 0x34, 0x56), 0x00123456},  // alpha 0 under the colour
      {7, RGB(0x12, 0x34, 0x56), 0x00123456},
      {3, RGB(255, 255, 255), 0xFFFF},
      {10, RGB(255, 255, 255), 0x0000FFFF},
  };
  for (const auto& c : cases) {
    Plane p(c.type);
    // Presets every byte, so a clear that skips a pixel or leaves old alpha shows up.
    std::memset(p.GetSurfaceInfo()->pixels, 0xFF, static_cast<size_t>(p.GetSurfaceInfo()->pitch) * 3);
    ASSERT_EQ(p.SetFillColor(c.fill), 0);
    RECT outside{10, 10, 20, 20};
    EXPECT_EQ(p.Clear(&outside), 0);
    EXPECT_EQ(p.Get(0, 0, Bytes(c.type)), 0xFFFFFFFFu >> (32 - 8 * Bytes(c.type)));
    EXPECT_EQ(p.Clear(), 0);
    // Byte 3 of codes 10 and 11 carries no data, so it is left out of the comparison.
    const std::uint32_t mask = c.type >= 10 && c.type <= 11 ? 0x00FFFFFF : 0xFFFFFFFF;
    EXPECT_EQ(p.Get(3, 2, Bytes(c.type)) & mask, c.expect) << c.type;
  }
  Plane pal(2);
  EXPECT_EQ(pal.Clear(), 0);
}

TEST(FastPlane, PictureTransfers) {
  std::vector<std::uint32_t> pixels(4 * 3, 0x80FFFFFF);
  SurfaceInfo pic;
  pic.valid = true;
  pic.pixels = reinterpret_cast<BYTE*>(pixels.data());
  pic.pitch = 16;
  pic.rect = {0, 0, 4, 3};
  Plane x(7), xb(8), a(10);
  ASSERT_EQ(x.FromPicture(pic, true, 0, 0), 0);
  EXPECT_EQ(x.Get(0, 0, 4), 0x80FFFFFFu);  // the picture's alpha in the unused byte
  ASSERT_EQ(xb.FromPicture(pic, true, 0, 0), 0);
  EXPECT_EQ(xb.Get(0, 0, 4), 0x00FFFFFFu);
  ASSERT_EQ(a.FromPicture(pic, true, 0, 0), 0);
  // Alpha 0x80 narrows to 8 in byte 2. With the flag false, below, the picture's alpha is ignored
  // and 15 is stored.
  EXPECT_EQ(a.Get(0, 0, 4) & 0xFFFFFF, 0x08FFFFu);
  ASSERT_EQ(a.FromPicture(pic, false, 0, 0), 0);
  EXPECT_EQ(a.Get(0, 0, 4) & 0xFFFFFF, 0x0FFFFFu);
  // ToPicture from ARGB4565 with alpha 15: 0xF0.
  a.Put(1, 1, 0x000F0000, 4);
  // Overwrites the picture that the transfers above read from, so it has to follow them.
  ASSERT_EQ(a.ToPicture(pic, 0, 0), 0);
  EXPECT_EQ(pixels[4 + 1] >> 24, 0xF0u);
  SurfaceInfo none;
  EXPECT_EQ(a.FromPicture(none, false, 0, 0), 1);
  EXPECT_EQ(a.ToPicture(none, 0, 0), 1);
}

TEST(FastPlane, PaintTwiceWithoutEndIsRefused) {
  Plane p(3);
  HDC dc = p.BeginPaint();
  ASSERT_NE(dc, nullptr);
  // The device context is still out, so no second one is given until EndPaint.
  EXPECT_EQ(p.BeginPaint(), nullptr);
  p.EndPaint();
  dc = p.BeginPaint();
  EXPECT_NE(dc, nullptr);
  p.EndPaint();
  CFastPlane empty;
  EXPECT_EQ(empty.BeginPaint(), nullptr);
}

TEST(FastPlane, ReleaseForgetsTheFile) {
  Plane p(3);
  p.Release();
  EXPECT_FALSE(p.IsLoaded());
  // Starting at -1 shows that GetSize writes 0 when there is no surface, rather than leaving its
  // outputs alone.
  int w = -1, h = -1;
  p.GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(p.GetSurfaceType(), 0);
}

}  // namespace
