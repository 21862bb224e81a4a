/*
 * Checks DecodePicture and DecodePng against ImageMagick. The comparison tests have `convert`
 * write a small seeded picture into a temporary folder, decode the bytes of that file, and hold
 * the pixels against `convert`'s own raw dump of it. Decoded pixels are expected as 0xAARRGGBB
 * words, top row first. Tests that need `convert` skip themselves when it is not installed; the
 * last two use bytes built in place and run without it.
 */
#include "platform/image/Picture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/ImageMagick.h"

namespace {

using tove_testing::TempGameFolder;

TEST(DecodePicture, PngWithAlphaMatchesConvertsDump) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  TempGameFolder dir;
  std::string file = dir / "p.png";
  // The fx term sets alpha to column / width, so at width 17 column i gets 15 * i: 0 at the left
  // edge, 240 in column 16. A decoder that dropped or misplaced alpha could not match such a ramp.
  ASSERT_TRUE(imagemagick::Run("convert -size 17x9 -seed 3 plasma:fractal -alpha on -channel A -fx 'i/w' +channel PNG32:'" + file + "'"));
  std::vector<std::uint8_t> bytes = imagemagick::ReadFile(file);
  DecodedPicture pic;
  ASSERT_EQ(DecodePicture(bytes.data(), bytes.size(), &pic), PICTURE_OK);
  ASSERT_EQ(pic.width, 17);
  ASSERT_EQ(pic.height, 9);
  // PNG is lossless, so the match must be exact, in pixel count and order as well as in value.
  EXPECT_EQ(pic.pixels, imagemagick::Dump(file, true, dir));
}

TEST(DecodePicture, PalettePngMatchesConvertsDump) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  TempGameFolder dir;
  std::string file = dir / "p8.png";
  ASSERT_TRUE(imagemagick::Run("convert -size 11x5 -seed 4 plasma:fractal -colors 20 PNG8:'" + file + "'"));
  std::vector<std::uint8_t> bytes = imagemagick::ReadFile(file);
  DecodedPicture pic;
  ASSERT_EQ(DecodePng(bytes.data(), bytes.size(), &pic), PICTURE_OK);
  std::vector<std::uint32_t> theirs = imagemagick::Dump(file, false, dir);
  // Dump gives an empty vector when `convert` fails; without this check the loop would then
  // compare nothing and pass.
  ASSERT_EQ(theirs.size(), pic.pixels.size());
  // An rgb dump leaves the top byte 0 while the decoder must report opaque pixels, so 0x00123456
  // is expected as 0xFF123456.
  for (std::size_t i = 0; i < theirs.size(); ++i) EXPECT_EQ(pic.pixels[i], theirs[i] | 0xFF000000u) << i;
}

TEST(DecodePicture, JpegMatchesConvertsDump) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  TempGameFolder dir;
  std::string file = dir / "p.jpg";
  ASSERT_TRUE(imagemagick::Run("convert -size 21x13 -seed 5 plasma:fractal -quality 85 '" + file + "'"));
  std::vector<std::uint8_t> bytes = imagemagick::ReadFile(file);
  DecodedPicture pic;
  ASSERT_EQ(DecodePicture(bytes.data(), bytes.size(), &pic), PICTURE_OK);
  ASSERT_EQ(pic.width, 21);
  ASSERT_EQ(pic.height, 13);
  std::vector<std::uint32_t> theirs = imagemagick::Dump(file, false, dir);
  ASSERT_EQ(theirs.size(), pic.pixels.size());
  // Both go through libjpeg's default decoder; allow one step of rounding
  // in case the two builds pick different upsampling.
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    // Shifts 0, 8 and 16 pick blue, green and red. The dump holds no alpha, so that byte is
    // checked separately below.
    for (int sh = 0; sh < 24; sh += 8) {
      int a = static_cast<int>((pic.pixels[i] >> sh) & 255);
      int b = static_cast<int>((theirs[i] >> sh) & 255);
      ASSERT_LE(std::abs(a - b), 1) << "pixel " << i;
    }
    ASSERT_EQ(pic.pixels[i] >> 24, 255u);
  }
}

TEST(DecodePicture, DamagedFilesFailCleanly) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  TempGameFolder dir;
  for (const char* name : {"d.png", "d.jpg"}) {
    std::string file = dir / name;
    ASSERT_TRUE(imagemagick::Run("convert -size 40x30 -seed 1 plasma:fractal '" + file + "'"));
    std::vector<std::uint8_t> bytes = imagemagick::ReadFile(file);
    // Half the bytes keep the start of the file, so the picture breaks off after its format can be
    // told.
    bytes.resize(bytes.size() / 2);
    DecodedPicture pic;
    int r = DecodePicture(bytes.data(), bytes.size(), &pic);
    // libjpeg fills a cut-off stream with grey and warns; libpng refuses it.
    if (r != PICTURE_OK) {
      EXPECT_EQ(r, PICTURE_CORRUPT) << name;
      EXPECT_TRUE(pic.pixels.empty());
    }
    // Twelve bytes still show which format it is, so the answer has to be corrupt and not
    // unrecognised. For PNG they are the 8-byte signature and one chunk length.
    bytes.resize(12);
    EXPECT_EQ(DecodePicture(bytes.data(), bytes.size(), &pic), PICTURE_CORRUPT) << name;
  }
}

TEST(DecodePicture, ChunkLongerThanTheFileIsRefusedWithoutAllocating) {
  // Signature, a valid 1 x 1 header chunk, then a text chunk claiming 1.9 GB.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                   0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0,
                                   0x90, 0x77, 0x53, 0xDE,
                                   0x72, 0, 0, 4, 't', 'E', 'X', 't', 'd', 'a', 't', 'e'};
  // The length field reads 0x72000004, but only four bytes follow the tEXt tag.
  DecodedPicture pic;
  EXPECT_EQ(DecodePicture(png.data(), png.size(), &pic), PICTURE_CORRUPT);
  EXPECT_TRUE(pic.pixels.empty());
}

TEST(DecodePicture, OtherBytesAreNotRecognised) {
  const char text[] = "BM is not PNG or JPEG";
  DecodedPicture pic;
  // The size counts the closing zero, 22 bytes in all.
  EXPECT_EQ(DecodePicture(text, sizeof text, &pic), PICTURE_NOT_RECOGNISED);
  EXPECT_EQ(DecodePicture(nullptr, 0, &pic), PICTURE_NOT_RECOGNISED);
}

}  // namespace
