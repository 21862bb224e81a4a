/*
 * Checks CDIB32 against exact pixels and return codes, from surface creation through drawing to
 * loading pictures. Fill writes known pixels, a call on the CDIB32 or on the object Impl gives
 * changes them, and Pixels or GetPixel reads the result back as 32-bit values with alpha in the
 * top byte. Where the processor type matters, it is forced before the CDIB32 objects are built.
 * The loading tests write real files into a data folder and load them by bare name; one of them
 * also reads the global Err log. In these tests 0 means success, and each failure has its own
 * expected code.
 */
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/frame/ErrorLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/gdi/Gdi.h"
#include "testing/ImageMagick.h"
#include "toveSDK/draw/tests/DIB32Fixture.h"
#include "toveSDK/frame/LZSS.h"

namespace {

using tove_dib_test::Fill;
using tove_dib_test::Impl;
using tove_dib_test::Pixels;
using tove_dib_test::ProcessorType;
using u32 = std::uint32_t;

TEST(CDIB32, ProcessorTypeChoosesTheImplementation) {
  for (int type = 1; type <= 4; ++type) {
    // The forced type must be in place before the CDIB32 below is constructed, because the
    // implementation object already exists right after construction.
    ProcessorType forced(type);
    CDIB32 d;
    ASSERT_NE(d.GetDIB32BasePtr(), nullptr);
    const bool mmx = dynamic_cast<CDIB32PMMX*>(d.GetDIB32BasePtr()) != nullptr;
    const bool p6 = dynamic_cast<CDIB32P6*>(d.GetDIB32BasePtr()) != nullptr;
    // Type 4 must pass both casts, so CDIB32P6 has to stay derived from CDIB32PMMX; types 1 and 2
    // pass neither.
    EXPECT_EQ(mmx, type >= 3) << type;
    EXPECT_EQ(p6, type == 4) << type;
    EXPECT_EQ(d.GetKind(), 2);
  }
}

TEST(CDIB32, SurfaceCreationFillAndClear) {
  CDIB32 d;
  // A zero width gives code 1 and leaves no pixels and a size of 0 by 0. Clear then also answers
  // 1, having nothing to write to.
  EXPECT_EQ(d.CreateSurface(0, 5, false), 1);
  EXPECT_EQ(Impl(d)->GetPtr(), nullptr);
  int w = -1, h = -1;
  d.GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(d.Clear(), 1);

  // The fill colour is set while no surface exists and must still apply to the next one created:
  // all six new pixels read 5.
  Impl(d)->SetFillColor(5);
  ASSERT_EQ(d.CreateSurface(3, 2, false), 0);
  EXPECT_EQ(Pixels(d), std::vector<u32>(6, 5));
  // Rows are packed without padding, 3 pixels * 4 bytes = 12, so only the start of the surface is
  // sure to lie on an 8-byte boundary; the second row here does not.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Impl(d)->GetPtr()) % 8, 0u);
  EXPECT_EQ(Impl(d)->GetPitch(), 12);
  EXPECT_EQ(Impl(d)->Clear(7, nullptr), 0);
  EXPECT_EQ(Pixels(d), std::vector<u32>(6, 7));
  // An area reaching outside the picture is cut to it.
  RECT wide{-5, 1, 100, 100};
  EXPECT_EQ(Impl(d)->Clear(9, &wide), 0);
  EXPECT_EQ(Pixels(d), (std::vector<u32>{7, 7, 7, 9, 9, 9}));
  // The left edge, 2, lies beyond the right edge, 1, so the area is empty. That counts as success
  // and changes nothing, unlike clearing without a surface.
  RECT backward{2, 0, 1, 2};
  EXPECT_EQ(Impl(d)->Clear(1, &backward), 0);
  EXPECT_EQ(Pixels(d), (std::vector<u32>{7, 7, 7, 9, 9, 9}));
  d.Release();
  EXPECT_EQ(Impl(d)->GetPtr(), nullptr);
  EXPECT_FALSE(d.IsLoaded());
}

TEST(CDIB32, DIBSectionModeDrawsThroughItsDeviceContext) {
  CDIB32 d;
  Impl(d)->SetDIBMode(true);
  ASSERT_EQ(d.CreateSurface(2, 2, false), 0);
  ASSERT_NE(Impl(d)->GetDC(), nullptr);
  // A COLORREF keeps red in its lowest byte, so RGB(1, 2, 3) is 0x030201, while the surface keeps
  // blue lowest and reads 0x010203. The next two checks pin both views of the same pixel.
  SetPixel(Impl(d)->GetDC(), 1, 1, RGB(1, 2, 3));
  EXPECT_EQ(Impl(d)->GetPixel(1, 1), 0x010203u);
  EXPECT_EQ(GetPixel(Impl(d)->GetDC(), 1, 1), RGB(1, 2, 3));
  d.Release();
  EXPECT_EQ(Impl(d)->GetDC(), nullptr);
  ASSERT_EQ(d.CreateSurface(1, 1, false), 0);  // the mode outlives Release
  EXPECT_NE(Impl(d)->GetDC(), nullptr);
}

TEST(CDIB32, ColourKeyAndPixelAlpha) {
  CDIB32 d;
  Fill(d, 3, 1, {0x00010203, 0xFF010203, 0x00FFFFFF});
  EXPECT_EQ(d.SetColorKeyRGB(1, 2, 3), 0);
  EXPECT_EQ(Impl(d)->GetColorKey(), 0x010203u);
  EXPECT_EQ(d.GetPixelAlpha(0, 0), 0);    // the key
  EXPECT_EQ(d.GetPixelAlpha(1, 0), 255);  // same colour, alpha 255: not the key
  EXPECT_EQ(d.GetPixelAlpha(2, 0), 255);
  // The picture is 3 wide, so x = 3 is just outside; positions outside count as fully transparent.
  EXPECT_EQ(d.GetPixelAlpha(3, 0), 0);
  // From here the answer is expected to be the pixel's own alpha byte: 0xFF for pixel 1 and 0x00
  // for pixel 0.
  Impl(d)->GetAlphaFlagRef() = true;
  EXPECT_EQ(d.GetPixelAlpha(1, 0), 255);
  EXPECT_EQ(d.GetPixelAlpha(0, 0), 0);
  EXPECT_EQ(d.GetPixelAlpha(-1, 0), 0);

  // A position outside the picture is refused with 1 and must leave the earlier key in force.
  EXPECT_EQ(d.SetColorKeyPos(3, 0), 1);
  EXPECT_EQ(Impl(d)->GetColorKey(), 0x010203u);
  EXPECT_EQ(d.SetColorKeyPos(1, 0), 0);
  EXPECT_EQ(Impl(d)->GetColorKey(), 0x010203u);  // alpha byte removed
  EXPECT_EQ(Impl(d)->GetPixel(-1, 0), 0u);
}

// Blits through the plane interface run the loops of the chosen processor.
TEST(CDIB32, BlitsFollowTheProcessorVariant) {
  for (int type : {2, 4}) {
    ProcessorType forced(type);
    CDIB32 src, dst;
    Fill(src, 2, 1, {0x80C01020, 0x52E6B438});
    Fill(dst, 2, 1, {0x80800010, 0x099950D8});
    // Add and Sub each overwrite their target, so Sub gets a second picture with the same starting
    // pixels.
    CDIB32 dst2;
    Fill(dst2, 2, 1, {0x80800010, 0x099950D8});
    ASSERT_EQ(Impl(dst)->Add(&src, 0, 0), 0);
    ASSERT_EQ(Impl(dst2)->Sub(&src, 0, 0), 0);
    // Colour bytes saturate on both types: red 0x80 + 0xC0 stops at 0xFF. Only alpha differs: 0x80
    // + 0x80 wraps to 0x00 on type 2 and stops at 0xFF on type 4.
    EXPECT_EQ(Impl(dst)->GetPixel(0, 0), type == 2 ? 0x00FF1030u : 0xFFFF1030u);
    // Alpha 0x09 - 0x52 wraps to 0xB7 on type 2 and stops at 0 on type 4. Blue is 0xD8 - 0x38 =
    // 0xA0 on both, and red and green stop at 0.
    EXPECT_EQ(Impl(dst2)->GetPixel(1, 0), type == 2 ? 0xB70000A0u : 0x000000A0u);
    CDIB32 pix;
    Fill(pix, 1, 1, {0x10101010});
    Impl(pix)->SubColor(0x01020304);
    // The operand order differs too. Type 4 gives pixel minus colour, 0x10 - 0x01 = 0x0F in the
    // top byte; type 2 gives colour minus pixel, 0x01 - 0x10 wrapping to 0xF1, with the colour
    // bytes held at 0.
    EXPECT_EQ(Impl(pix)->GetPixel(0, 0), type == 2 ? 0xF1000000u : 0x0F0E0D0Cu);
  }
}

TEST(CDIB32, BltNaturalLevelTreats255AsABlend) {
  CDIB32 src, dst;
  Fill(src, 2, 1, {0x00FF0000, 0x00000000});
  Impl(src)->SetColorKey(0);
  Fill(dst, 2, 1, {0x00000080, 0x00000080});
  // Level 0 still reports success but draws nothing, not even the pixel that differs from the key.
  EXPECT_EQ(dst.BltNaturalLevel(&src, 0, 0, 0), 0);
  EXPECT_EQ(Pixels(dst), (std::vector<u32>{0x80, 0x80}));
  EXPECT_EQ(dst.BltNaturalLevel(&src, 0, 0, 255), 0);
  // Ratios (0, 0xFFFFFF): floor(255 * 255 / 256) = 254; the key pixel is skipped.
  EXPECT_EQ(Pixels(dst), (std::vector<u32>{0x00FE0000, 0x80}));
  Fill(dst, 2, 1, {0x80, 0x80});
  EXPECT_EQ(dst.BltNaturalLevel(&src, 0, 0, 256), 0);  // BltNatural: keyed copy
  EXPECT_EQ(Pixels(dst), (std::vector<u32>{0x00FF0000, 0x80}));
  // The plane interface's anchored form goes through this level rule.
  Fill(dst, 4, 4, {}, 0x80);
  // The 2 by 1 source lands with its left pixel at (2 - 2, 2 - 1) = (0, 1), so its far corner
  // meets the given point.
  EXPECT_EQ(dst.BltNaturalAnchored(&src, 2, 2, 4, 256), 0);
  EXPECT_EQ(Impl(dst)->GetPixel(0, 1), 0x00FF0000u);
}

TEST(CDIB32, AlphaBlendLevelWholeWeighsAlphaByLevel) {
  CDIB32 src, dst;
  Fill(src, 1, 1, {0xFFFF0000});
  Impl(src)->GetAlphaFlagRef() = true;
  Fill(dst, 1, 1, {0x000000FF});
  EXPECT_EQ(dst.AlphaBlendLevelWhole(&src, 0, 0, 128), 0);
  // Level 128 roughly halves an opaque source. The values are what weights 128 and 127 over 256
  // give, rounded down: red 255 * 128 / 256 = 127 and blue 255 * 127 / 256 = 126. The alpha byte
  // ends as 0.
  EXPECT_EQ(Impl(dst)->GetPixel(0, 0), 0x007F007Eu);
}

TEST(CDIB32, MirroredBlitsThroughTheImplementation) {
  for (int type : {1, 3}) {
    ProcessorType forced(type);
    CDIB32 src, dst;
    Fill(src, 4, 1, {1, 2, 3, 4});
    Fill(dst, 5, 1, {}, 9);
    // Mirrored, the row is 4, 3, 2, 1. The clip starts at x = 1, so the 4 is lost and the rest
    // keeps its place instead of sliding left; x = 4 is inside the clip but past the source and
    // stays 9.
    RECT clip{1, 0, 5, 1};
    Impl(dst)->CopyMirror(&src, 0, 0, nullptr, nullptr, &clip);
    EXPECT_EQ(Pixels(dst), (std::vector<u32>{9, 3, 2, 1, 9}));
    SIZE four{4, 1};
    RECT two{0, 0, 2, 1};
    Fill(dst, 5, 1, {}, 9);
    // Only source pixels 1 and 2 are taken, mirrored to 2, 1 and stretched to four pixels, so each
    // appears twice.
    Impl(dst)->CopyMirror(&src, 0, 0, &two, &four, nullptr);
    EXPECT_EQ(Pixels(dst), (std::vector<u32>{2, 2, 1, 1, 9}));
  }
}

// ---------------------------------------------------------------------------
// Alpha pictures ("kfa").
using tove_dib_test::Kfa;
using tove_dib_test::PixelBytes;

// Fixture for the tests that write kfa files, with a helper that makes real packed data for them.
class AlphaPicture : public tove_dib_test::DataFolder {
 protected:
  // The LZSS stream a packed picture holds for these bytes.
  static std::vector<std::uint8_t> Packed(const std::vector<std::uint8_t>& raw) {
    CLZSS lzss;
    BYTE* packed = nullptr;
    DWORD packedSize = 0;
    // Encode allocates the output and the caller frees it with delete[]. On failure the helper
    // returns an empty stream, which its callers must test before building a file, since
    // ADD_FAILURE does not stop the test.
    if (lzss.Encode(raw.data(), &packed, static_cast<DWORD>(raw.size()), &packedSize, true) != 0) {
      ADD_FAILURE() << "LZSS could not pack " << raw.size() << " bytes";
      return {};
    }
    std::vector<std::uint8_t> stream(packed, packed + packedSize);
    delete[] packed;
    return stream;
  }
};

TEST_F(AlphaPicture, UnpackedKeepsAlphaAndSuffixIsCaseBlind) {
  const std::vector<u32> px{0x80102030, 0xFF405060, 0x00708090, 0x12345678};
  Put("a.KFA", Kfa(2, 2, 0, 16, PixelBytes(px)));
  CDIB32 d;
  ASSERT_EQ(d.Load("a.KFA", false), 0);
  EXPECT_EQ(Pixels(d), px);
  EXPECT_TRUE(d.HasAlpha());
  EXPECT_TRUE(d.IsLoaded());
  // The key is taken from the first pixel, 0x80102030, without its alpha byte.
  EXPECT_EQ(Impl(d)->GetColorKey(), 0x102030u);
}

TEST_F(AlphaPicture, PackedStreamUnpacksIntoThePixels) {
  std::vector<u32> px(64 * 8, 0x7F00FF00);
  px[5] = 0x01020304;
  const std::vector<std::uint8_t> raw = PixelBytes(px);
  std::vector<std::uint8_t> stream = Packed(raw);
  ASSERT_FALSE(stream.empty());
  // The count in the header is the unpacked size, 64 * 8 * 4 = 2048 bytes, not the length of the
  // stream.
  Put("p.kfa", Kfa(64, 8, 1, static_cast<std::uint32_t>(raw.size()), stream));
  CDIB32 d;
  ASSERT_EQ(d.Load("p.kfa", false), 0);
  EXPECT_EQ(Pixels(d), px);
  // The stream cut short: refused, not half-read.
  stream.resize(stream.size() / 2);
  Put("cut.kfa", Kfa(64, 8, 1, static_cast<std::uint32_t>(raw.size()), stream));
  CDIB32 e;
  EXPECT_EQ(e.Load("cut.kfa", false), 3);
  EXPECT_FALSE(e.HasAlpha());
}

TEST_F(AlphaPicture, OneColourAtTheBestPackingLoads) {
  // One colour packs as tightly as the stream allows; the size check made
  // before the surface is allocated must still let it through.
  std::vector<u32> px(512 * 512, 0x80402010);
  const std::vector<std::uint8_t> raw = PixelBytes(px);
  std::vector<std::uint8_t> stream = Packed(raw);
  ASSERT_FALSE(stream.empty());
  Put("one.kfa", Kfa(512, 512, 1, static_cast<std::uint32_t>(raw.size()), stream));
  CDIB32 d;
  ASSERT_EQ(d.Load("one.kfa", false), 0);
  EXPECT_EQ(Pixels(d), px);
}

// One damaged file. count is what the header claims and dataBytes is what really follows it, so
// the two can disagree. The expected code is 1 for a file cut too short, 2 for a refused size and
// 3 for data that does not fit the header.
struct LyingKfa {
  const char* what;
  std::int32_t w, h;
  std::uint32_t packed, count;
  std::size_t dataBytes;
  std::size_t cutTo;  // 0: whole file
  int expect;
};

TEST_F(AlphaPicture, LyingFilesAreRefused) {
  // The wrapping case works because 0x40000000 * 1 * 4 is 2^32, which is 0 in 32 bits and would
  // match its count of 0. The last case claims 16,000,000 bytes from 64, so the limit must refuse
  // that yet admit the one-colour picture above.
  const LyingKfa cases[] = {
      {"packed with a byte count of 0", 2, 2, 1, 0, 16, 0, 3},
      {"count larger than the picture", 2, 2, 0, 1000, 1000, 0, 3},
      {"count smaller than the picture", 2, 2, 0, 8, 16, 0, 3},
      {"count larger than the file", 2, 2, 0, 16, 8, 0, 3},
      {"shorter than its header", 2, 2, 0, 16, 16, 20, 1},
      {"zero width", 0, 2, 0, 0, 0, 0, 2},
      {"negative height", 2, -2, 0, 16, 16, 0, 2},
      {"absurd size", 65536, 65536, 0, 0, 0, 0, 2},
      {"count wraps the multiplication", 0x40000000, 1, 0, 0, 16, 0, 2},
      {"packed count beyond what its bytes unpack to", 2000, 2000, 1, 2000u * 2000u * 4, 64, 0, 3},
  };
  for (const LyingKfa& c : cases) {
    std::vector<std::uint8_t> f = Kfa(c.w, c.h, c.packed, c.count, std::vector<std::uint8_t>(c.dataBytes, 0xAB));
    if (c.cutTo != 0) f.resize(c.cutTo);
    Put("l.kfa", f);
    // A new object for each case keeps an alpha flag from an earlier load from hiding or faking a
    // result.
    CDIB32 d;
    EXPECT_EQ(d.Load("l.kfa", false), c.expect) << c.what;
    EXPECT_FALSE(d.HasAlpha()) << c.what;
  }
  CDIB32 d;
  EXPECT_EQ(d.Load("missing.kfa", false), 1);
}

// ---------------------------------------------------------------------------
// Ordinary pictures, written by ImageMagick and compared with its dump.
class PictureFiles : public tove_dib_test::DataFolder {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from here, so the data folder is not set up and the test body does not
    // run.
    if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
    DataFolder::SetUp();
  }
  std::vector<u32> Make(const std::string& name, const std::string& options) {
    // The options end in a format prefix such as BMP3: that joins directly onto the quoted path.
    // The fixed seed keeps the picture repeatable.
    EXPECT_TRUE(imagemagick::Run("convert -size 7x5 -seed 9 plasma:fractal " + options + "'" + Native(name) + "'"));
    // The dump is read from the written file, not from the plasma source, so losses from palettes
    // or 16-bit colour are already in the expected pixels.
    return imagemagick::Dump(Native(name), false, folder_);
  }
};

TEST_F(PictureFiles, EveryFormatLoadsWithAlphaZeroInBothModes) {
  struct Case {
    const char* name;
    const char* options;
    bool exact;
  };
  const Case cases[] = {
      {"t24.bmp", "-type TrueColor BMP3:", true},
      {"t8.bmp", "-colors 50 -type Palette -compress None BMP3:", true},
      {"t8rle.bmp", "-colors 50 -type Palette BMP3:", true},
      {"t16.bmp", "-define bmp:subtype=RGB565 BMP:", true},
      {"t32.bmp", "-alpha on BMP:", true},
      {"t.png", "PNG24:", true},
      {"t.jpg", "-quality 90 JPG:", false},
  };
  for (const Case& c : cases) {
    const std::vector<u32> want = Make(c.name, c.options);
    // Must hold before the loops below, which index the expected pixels by the loaded picture's
    // positions (7 * 5 = 35).
    ASSERT_EQ(want.size(), 35u) << c.name;
    for (bool dibMode : {false, true}) {
      CDIB32 d;
      Impl(d)->SetDIBMode(dibMode);
      ASSERT_EQ(d.Load(c.name, false), 0) << c.name;
      int w, h;
      d.GetSize(&w, &h);
      EXPECT_EQ(w, 7);
      EXPECT_EQ(h, 5);
      std::vector<u32> got = Pixels(d);
      for (std::size_t i = 0; i < got.size(); ++i) {
        // Holds for the 32-bit BMP written with alpha as well: ordinary pictures load with the top
        // byte cleared.
        ASSERT_EQ(got[i] >> 24, 0u) << c.name;
        if (c.exact) {
          ASSERT_EQ(got[i], want[i]) << c.name << " pixel " << i << (dibMode ? " (DIB mode)" : "");
        } else {
          // JPEG decoders may round differently, so each of the three colour bytes may be off by
          // 1.
          for (int sh = 0; sh < 24; sh += 8) ASSERT_LE(std::abs(static_cast<int>((got[i] >> sh) & 255) - static_cast<int>((want[i] >> sh) & 255)), 1);
        }
      }
      EXPECT_EQ(Impl(d)->GetColorKey(), got[0] & 0xFFFFFF);
      // A successful load in DIB mode still leaves IsLoaded false, so callers cannot use it there
      // to tell whether a picture is present.
      EXPECT_EQ(d.IsLoaded(), !dibMode) << c.name;
      EXPECT_FALSE(d.HasAlpha());
      EXPECT_EQ(Impl(d)->GetDC() != nullptr, dibMode);
    }
  }
}

TEST_F(PictureFiles, UnreadableFilesFailWithOneAndAreLoggedWithTheirReason) {
  CDIB32 d;
  Err.OutString("");
  EXPECT_EQ(d.Load("missing.bmp", false), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CDIB32::Load missing.bmp: ファイルがない");
  // A FIFO exists but is not a regular file, and a plain blocking open for reading would wait for
  // a writer, so the load has to refuse it by its type or this test hangs.
  ASSERT_EQ(mkfifo("pipe.bmp", 0600), 0);
  Err.OutString("");
  EXPECT_EQ(d.Load("pipe.bmp", false), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CDIB32::Load pipe.bmp: 開けない (not a regular file)");
  Err.OutString("");
  EXPECT_EQ(d.Load("missing.kfa", false), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CDIB32::LoadAlphaImage missing.kfa: ファイルがない");
  Put("junk.bmp", std::vector<std::uint8_t>(3000, 0x42));
  Err.OutString("");
  EXPECT_EQ(d.Load("junk.bmp", false), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CDIB32::Load junk.bmp: 読める形式の画像でない");
  Impl(d)->SetDIBMode(true);
  // The next load must log the same text as the one before it. Without replacing the last message
  // here, a load that logged nothing would still pass.
  Err.OutString("");
  EXPECT_EQ(d.Load("junk.bmp", false), 1);
  EXPECT_EQ(Err.GetLastMessage(), "CDIB32::Load junk.bmp: 読める形式の画像でない");
  EXPECT_EQ(Impl(d)->GetPtr(), nullptr);
}

}  // namespace
