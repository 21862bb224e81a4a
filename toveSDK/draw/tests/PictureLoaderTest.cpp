#include "toveSDK/draw/PictureLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "toveSDK/draw/tests/DIB32Fixture.h"
#include "toveSDK/frame/File.h"

namespace {

using u32 = std::uint32_t;

void Le32(std::vector<std::uint8_t>& f, std::size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A BMP of w x h at `bits` bits a pixel with a colour table of `colours`
// entries, pixel bytes all `fill`.
std::vector<std::uint8_t> Bmp(int w, int h, int bits, int colours, std::uint8_t fill) {
  const int stride = ((w * bits + 31) / 32) * 4;
  const int off = 54 + 4 * colours;
  std::vector<std::uint8_t> f(static_cast<std::size_t>(off + stride * std::abs(h)), fill);
  std::memset(f.data(), 0, static_cast<std::size_t>(off));
  f[0] = 'B';
  f[1] = 'M';
  Le32(f, 2, static_cast<u32>(f.size()));
  Le32(f, 10, static_cast<u32>(off));
  Le32(f, 14, 40);
  Le32(f, 18, static_cast<u32>(w));
  Le32(f, 22, static_cast<u32>(h));
  f[26] = 1;
  f[28] = static_cast<std::uint8_t>(bits);
  Le32(f, 46, static_cast<u32>(colours));
  return f;
}

class Loader : public tove_dib_test::DataFolder {
 protected:
  int Open(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    Put(name, bytes);
    file_ = std::make_unique<CFile>();
    file_->Read(name);
    return loader_.Load(file_.get());
  }
  std::unique_ptr<CFile> file_;
  CGraphicLoader loader_;
};

TEST_F(Loader, TwentyFourBitRowsCopyStraightBottomRowFirst) {
  std::vector<std::uint8_t> f = Bmp(3, 2, 24, 0, 0);
  for (int i = 0; i < 9; ++i) f[54 + i] = static_cast<std::uint8_t>(i + 1);       // bottom row
  for (int i = 0; i < 9; ++i) f[54 + 12 + i] = static_cast<std::uint8_t>(i + 20);  // top row
  ASSERT_EQ(Open("a.bmp", f), 0);
  int w, h;
  ASSERT_EQ(loader_.GetSize(&w, &h), 0);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  u32 px[8];
  std::fill(px, px + 8, 0xDEADBEEF);
  ASSERT_EQ(loader_.GetBits32(px, 16), 0);
  EXPECT_EQ(px[0], 0x161514u);
  EXPECT_EQ(px[2], 0x1C1B1Au);
  EXPECT_EQ(px[3], 0xDEADBEEFu);  // rows 16 bytes apart
  EXPECT_EQ(px[4], 0x030201u);
  PALETTEENTRY pal[256];
  EXPECT_EQ(loader_.GetPalette(pal), 2);
}

TEST_F(Loader, EightBitIsDrawnThroughItsColourTable) {
  std::vector<std::uint8_t> f = Bmp(2, -1, 8, 2, 1);
  f[54 + 4] = 0x33;  // entry 1: blue
  f[54 + 5] = 0x22;
  f[54 + 6] = 0x11;
  ASSERT_EQ(Open("b.bmp", f), 0);
  u32 px[2];
  EXPECT_EQ(loader_.GetBits32(px, 8), 3);
  CDIBitmap bitmap;
  ASSERT_EQ(bitmap.Create(2, 1, 32), 0);
  ASSERT_EQ(loader_.Draw(bitmap.GetDC()), 0);
  EXPECT_EQ(static_cast<u32*>(bitmap.GetBits())[1], 0x112233u);
  PALETTEENTRY pal[256];
  ASSERT_EQ(loader_.GetPalette(pal), 0);
  EXPECT_EQ(pal[0].peFlags, PC_EXPLICIT);
  EXPECT_EQ(pal[255].peRed, 255);
  EXPECT_EQ(pal[11].peRed, 0x11);
  EXPECT_EQ(pal[11].peBlue, 0x33);
  EXPECT_EQ(pal[11].peFlags, PC_RESERVED | PC_NOCOLLAPSE);
  EXPECT_EQ(pal[12].peRed, 0);
}

TEST_F(Loader, ShortOrLyingFilesAreNotPictures) {
  std::vector<std::uint8_t> f = Bmp(3, 2, 24, 0, 0);
  std::vector<std::uint8_t> b53(f.begin(), f.begin() + 53);
  EXPECT_EQ(Open("c.bmp", b53), 1);
  // 54 bytes hold the headers but none of the rows they describe: refused.
  std::vector<std::uint8_t> b54(f.begin(), f.begin() + 54);
  EXPECT_EQ(Open("d.bmp", b54), 1);
  Le32(f, 10, 100000);
  EXPECT_EQ(Open("e.bmp", f), 1);
  int w, h;
  EXPECT_EQ(loader_.GetSize(&w, &h), 1);
  // No decoder plug-in for its suffix: a long unknown file is not recognised either.
  EXPECT_EQ(Open("f.JPG", std::vector<std::uint8_t>(3000, 0x55)), 1);
}

// A PNG renders like an OLE picture onto a DC: opaque pixels replace,
// transparent ones leave the DC's pixel, half-transparent ones mix.
TEST_F(Loader, TransparentPngLeavesTheDeviceContextPixel) {
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick convert is not installed";
  const std::string file = Native("t.png");
  ASSERT_EQ(std::system(("convert -size 1x1 xc:'rgba(255,0,0,1)' xc:'rgba(0,255,0,0)' xc:'rgba(0,0,255,0.5)' +append PNG32:'" + file + "'").c_str()), 0);
  file_ = std::make_unique<CFile>();
  ASSERT_EQ(file_->Read("t.png"), 0);
  ASSERT_EQ(loader_.Load(file_.get()), 0);
  EXPECT_EQ(loader_.GetBits32(nullptr, 0), 1);  // not a BMP
  CDIBitmap bitmap;
  ASSERT_EQ(bitmap.Create(3, 1, 32), 0);
  u32* px = static_cast<u32*>(bitmap.GetBits());
  px[0] = px[1] = px[2] = 0x00404040;
  ASSERT_EQ(loader_.Draw(bitmap.GetDC()), 0);
  EXPECT_EQ(px[0], 0x00FF0000u);
  EXPECT_EQ(px[1], 0x00404040u);
  EXPECT_NEAR(static_cast<int>(px[2] & 255), 0xA0, 1);
  EXPECT_NEAR(static_cast<int>((px[2] >> 16) & 255), 0x20, 1);
}

TEST_F(Loader, DIBitmapLoadResults) {
  CDIBitmap bitmap;
  int w, h;
  EXPECT_EQ(bitmap.GetSize(&w, &h), 1);
  EXPECT_EQ(bitmap.Load("missing.bmp", 32), 1);
  Put("g.bmp", Bmp(4, 3, 24, 0, 0x7F));
  ASSERT_EQ(bitmap.Load("g.bmp", 32), 0);
  ASSERT_EQ(bitmap.GetSize(&w, &h), 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(static_cast<u32*>(bitmap.GetBits())[11], 0x7F7F7Fu);
  // Another depth goes through drawing.
  ASSERT_EQ(bitmap.Load("g.bmp", 16), 0);
  EXPECT_EQ(GetPixel(bitmap.GetDC(), 3, 2), RGB(0x78, 0x78, 0x78));
}

// A picture of the plug-ins' test format: "TOVEPIC" + form, width, height,
// R G B pixels top row first, padded to `size` bytes.
std::vector<std::uint8_t> TestPicture(char form, int w, int h, std::size_t size = 4096) {
  std::vector<std::uint8_t> f(16);
  std::memcpy(f.data(), "TOVEPIC", 7);
  f[7] = static_cast<std::uint8_t>(form);
  Le32(f, 8, static_cast<u32>(w));
  Le32(f, 12, static_cast<u32>(h));
  for (int i = 0; i < w * h; ++i) {
    f.push_back(static_cast<std::uint8_t>(10 * i + 1));
    f.push_back(static_cast<std::uint8_t>(10 * i + 2));
    f.push_back(static_cast<std::uint8_t>(10 * i + 3));
  }
  if (f.size() < size) f.resize(size, 0);
  return f;
}

// Decoder plug-ins are shared objects at "spi/if" + suffix + ".spi": one
// that decodes draws the picture; one that refuses, one that lacks an entry
// point, a file that is no shared object and a picture too short to be
// asked about are all "not recognised".
TEST_F(Loader, DecoderPluginsNextToTheGame) {
  auto install = [this](const char* from, const std::string& suffix) {
    ASSERT_EQ(std::system(("mkdir -p '" + Native("spi") + "' && cp '" + from + "' '" + Native("spi/if" + suffix + ".spi") + "'").c_str()), 0);
  };
  install(TOVE_SPI_DECODES, "TPC");
  install(TOVE_SPI_REFUSES, "RFS");
  install(TOVE_SPI_INCOMPLETE, "INC");
  Put("spi/ifTXT.spi", std::vector<std::uint8_t>(4096, 'x'));

  Put("a.TPC", TestPicture('1', 3, 2));
  CDIBitmap bitmap;
  ASSERT_EQ(bitmap.Load("a.TPC", 32), 0);
  int w, h;
  ASSERT_EQ(bitmap.GetSize(&w, &h), 0);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  const u32* px = static_cast<const u32*>(bitmap.GetBits());
  for (int i = 0; i < 6; ++i) {
    const u32 want = (static_cast<u32>(10 * i + 1) << 16) | (static_cast<u32>(10 * i + 2) << 8) | (10 * i + 3);
    EXPECT_EQ(px[i] & 0xFFFFFF, want) << "pixel " << i;
  }

  // The loader reports the size the plug-in gives and frees its blocks.
  ASSERT_EQ(Open("b.TPC", TestPicture('1', 5, 4)), 0);
  ASSERT_EQ(loader_.GetSize(&w, &h), 0);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(loader_.GetBits32(nullptr, 0), 1);  // not a BMP
  loader_.Close();
  EXPECT_EQ(loader_.GetSize(&w, &h), 1);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool moduleStays;  // the plug-in stays loaded until Close and still tells the size
  } refused[] = {
      {"c.RFS", TestPicture('1', 3, 2), false},          // IsSupported says no
      {"d.INC", TestPicture('1', 3, 2), false},          // no GetPicture: counts as absent
      {"e.TXT", TestPicture('1', 3, 2), false},          // not a shared object
      {"f.NONE", TestPicture('1', 3, 2), false},         // no plug-in file
      {"g.TPC", TestPicture('1', 3, 2, 2047), true},     // shorter than 2048 bytes: not asked
      {"h.TPC", std::vector<std::uint8_t>(4096, 'z'), false},  // the plug-in does not know it
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Open(c.name, c.bytes), 1);
    EXPECT_EQ(loader_.GetSize(&w, &h), c.moduleStays ? 0 : 1);
    loader_.Close();
    Put(c.name, c.bytes);
    EXPECT_EQ(CDIBitmap().Load(c.name, 32), 1);
  }

  // Bits shorter than the plug-in's own header says: refused by our BMP
  // checks before a pixel is read, the loader closed.
  Put("i.TPC", TestPicture('2', 3, 2));
  EXPECT_EQ(CDIBitmap().Load("i.TPC", 32), 4);
}

}  // namespace
