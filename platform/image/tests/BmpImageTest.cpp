#include "platform/image/BmpImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <tuple>
#include <vector>

#include "testing/ImageMagick.h"

namespace {

using tove_testing::TempGameFolder;

std::vector<std::uint32_t> Decode(const std::vector<std::uint8_t>& file, BmpImage* info, int* parse) {
  *parse = BmpParse(file.data(), file.size(), info);
  std::vector<std::uint32_t> px;
  if (*parse != BMP_OK) return px;
  px.assign(static_cast<std::size_t>(info->width) * info->height, 0xDEADBEEFu);
  BmpDecode32(*info, px.data(), info->width * 4);
  return px;
}

void PutLe32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An 8-bit BMP of w x h made by hand: the two headers, a colour table of
// `entries` (all black), the data at offset 54 + 4 * entries, `dataBytes`
// of zeros to be written by the test.
std::vector<std::uint8_t> Bmp8(int w, int h, int entries, DWORD compression, std::size_t dataBytes) {
  const std::size_t offset = 54 + 4 * static_cast<std::size_t>(entries);
  std::vector<std::uint8_t> f(offset + dataBytes, 0);
  f[0] = 'B';
  f[1] = 'M';
  PutLe32(f, 10, static_cast<std::uint32_t>(offset));
  PutLe32(f, 14, 40);
  PutLe32(f, 18, static_cast<std::uint32_t>(w));
  PutLe32(f, 22, static_cast<std::uint32_t>(h));
  f[26] = 1;  // planes
  f[28] = 8;  // bits a pixel
  PutLe32(f, 30, compression);
  PutLe32(f, 46, static_cast<std::uint32_t>(entries));  // biClrUsed
  return f;
}

// One file `convert` writes: the options that pick its depth and form, the
// depth it must come out in, and whether we turn it into a top-down file.
struct ConvertCase {
  const char* name;
  const char* options;
  int bitCount;
  DWORD compression;
  bool topDown;
};
// Cases are named by what they hold (CTest names the tests after them).
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

const ConvertCase kCases[] = {
    {"bits1", "-type Bilevel BMP3:", 1, BI_RGB, false},
    {"bits4", "-colors 16 -type Palette BMP3:", 4, BI_RGB, false},
    {"bits8", "-colors 200 -type Palette -compress None BMP3:", 8, BI_RGB, false},
    {"bits8rle", "-colors 200 -type Palette -compress RLE BMP3:", 8, BI_RLE8, false},
    {"bits16_565", "-define bmp:subtype=RGB565 BMP:", 16, BI_BITFIELDS, false},
    {"bits16_555", "-define bmp:subtype=RGB555 BMP:", 16, BI_BITFIELDS, false},
    {"bits24", "-type TrueColor BMP3:", 24, BI_RGB, false},
    {"bits32", "-alpha on -channel A -evaluate set 50% +channel BMP:", 32, BI_BITFIELDS, false},
    {"bits2_core", "-type TrueColor BMP2:", 24, BI_RGB, false},
    {"bits1_topdown", "-flip -type Bilevel BMP3:", 1, BI_RGB, true},
    {"bits4_topdown", "-flip -colors 16 -type Palette BMP3:", 4, BI_RGB, true},
    {"bits8_topdown", "-flip -colors 200 -type Palette -compress None BMP3:", 8, BI_RGB, true},
    {"bits16_topdown", "-flip -define bmp:subtype=RGB565 BMP:", 16, BI_BITFIELDS, true},
    {"bits24_topdown", "-flip -type TrueColor BMP3:", 24, BI_RGB, true},
    {"bits32_topdown", "-flip -alpha on -channel A -evaluate set 50% +channel BMP:", 32, BI_BITFIELDS, true},
};

class BmpAgainstConvert : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(BmpAgainstConvert, SamePixelsAsConvertsDump) {
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  const ConvertCase& c = GetParam();
  TempGameFolder dir;
  const std::string file = dir / (std::string(c.name) + ".bmp");
  // An odd width exercises row padding; plasma gives many colours.
  ASSERT_TRUE(imagemagick::Run(std::string("convert -size 13x7 -seed 7 plasma:fractal ") + c.options + "'" + file + "'"));
  std::vector<std::uint8_t> bytes = imagemagick::ReadFile(file);
  ASSERT_GT(bytes.size(), 54u);
  if (c.topDown) {
    // `convert` stored the flipped picture bottom row first, so its rows read
    // top row first are the picture itself: a negative height says so.
    std::int32_t h;
    std::memcpy(&h, bytes.data() + 22, 4);
    PutLe32(bytes, 22, static_cast<std::uint32_t>(-h));
    imagemagick::WriteFile(file, bytes);
  }
  BmpImage info;
  int parse = -1;
  std::vector<std::uint32_t> ours = Decode(bytes, &info, &parse);
  ASSERT_EQ(parse, BMP_OK);
  EXPECT_EQ(info.width, 13);
  EXPECT_EQ(info.height, 7);
  EXPECT_EQ(info.bitCount, c.bitCount);
  EXPECT_EQ(info.compression, c.compression);
  EXPECT_EQ(info.topDown, c.topDown);
  std::vector<std::uint32_t> theirs = imagemagick::Dump(file, false, dir);
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i], theirs[i]) << "pixel (" << i % 13 << ", " << i / 13 << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpAgainstConvert, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A small 24-bit file built by hand: 3 x 2, rows of 9 bytes padded to 12.
std::vector<std::uint8_t> Tiny24(std::int32_t height = 2) {
  std::vector<std::uint8_t> f(54 + 24, 0);
  f[0] = 'B';
  f[1] = 'M';
  PutLe32(f, 2, static_cast<std::uint32_t>(f.size()));
  PutLe32(f, 10, 54);
  PutLe32(f, 14, 40);
  PutLe32(f, 18, 3);
  PutLe32(f, 22, static_cast<std::uint32_t>(height));
  f[26] = 1;
  f[28] = 24;
  for (int i = 0; i < 24; ++i) f[54 + i] = static_cast<std::uint8_t>(i + 1);
  return f;
}

TEST(BmpParse, LastStoredRowBecomesTopRow) {
  BmpImage info;
  int parse;
  std::vector<std::uint32_t> px = Decode(Tiny24(), &info, &parse);
  ASSERT_EQ(parse, BMP_OK);
  EXPECT_EQ(info.stride, 12u);
  // Stored row 1 (bytes 13..) is the top row.
  EXPECT_EQ(px[0], 0x0F0E0Du);
  EXPECT_EQ(px[3], 0x030201u);
  EXPECT_EQ(px[5], 0x090807u);
}

TEST(BmpParse, NegativeHeightIsTopDownNotNegativeSize) {
  BmpImage info;
  int parse;
  std::vector<std::uint32_t> px = Decode(Tiny24(-2), &info, &parse);
  ASSERT_EQ(parse, BMP_OK);
  EXPECT_TRUE(info.topDown);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(px[0], 0x030201u);
}

struct BadCase {
  const char* what;
  std::size_t at;      // where to write
  std::uint32_t value; // what (little-endian 32 bits)
  int width;           // bytes written: 4, 2 or 0 to truncate the file to `at`
  int expect;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class BmpRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(BmpRefuses, LyingHeaderIsRefusedBeforeReading) {
  const BadCase& c = GetParam();
  std::vector<std::uint8_t> f = Tiny24();
  if (c.width == 0) {
    f.resize(c.at);
  } else {
    for (int i = 0; i < c.width; ++i) f[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
  }
  BmpImage info;
  EXPECT_EQ(BmpParse(f.data(), f.size(), &info), c.expect) << c.what;
}

const BadCase kBad[] = {
    {"53 bytes", 53, 0, 0, BMP_NOT_BMP},
    {"no BM", 0, 'X', 1, BMP_NOT_BMP},
    {"bits offset past the end", 10, 5000, 4, BMP_BAD_OFFSET},
    {"bits offset inside the header", 10, 20, 4, BMP_BAD_OFFSET},
    {"rows longer than the file", 18, 300, 4, BMP_BAD_OFFSET},
    {"taller than the file", 22, 3, 4, BMP_BAD_OFFSET},
    {"zero width", 18, 0, 4, BMP_BAD_SIZE},
    {"zero height", 22, 0, 4, BMP_BAD_SIZE},
    {"huge width", 18, 0x7FFFFFFF, 4, BMP_BAD_SIZE},
    {"most negative height", 22, 0x80000000u, 4, BMP_BAD_SIZE},
    {"depth 2", 28, 2, 2, BMP_BAD_HEADER},
    {"depth 0", 28, 0, 2, BMP_BAD_HEADER},
    {"two planes", 26, 2, 2, BMP_BAD_HEADER},
    {"JPEG inside", 30, 4, 4, BMP_BAD_HEADER},
    {"unknown header size", 14, 41, 4, BMP_BAD_HEADER},
    {"RLE8 with 24 bits", 30, BI_RLE8, 4, BMP_BAD_HEADER},
};

INSTANTIATE_TEST_SUITE_P(Headers, BmpRefuses, ::testing::ValuesIn(kBad));

TEST(BmpParse, Exactly54BytesIsABmpHeader) {
  std::vector<std::uint8_t> f = Tiny24();
  f.resize(54);
  BmpImage info;
  // Long enough for the two headers; its rows are missing, which is then refused.
  EXPECT_EQ(BmpParse(f.data(), f.size(), &info), BMP_BAD_OFFSET);
}

TEST(BmpParse, LastRowWithoutPaddingIsAccepted) {
  std::vector<std::uint8_t> f = Tiny24();
  f.resize(f.size() - 3);
  BmpImage info;
  EXPECT_EQ(BmpParse(f.data(), f.size(), &info), BMP_OK);
  f.resize(f.size() - 1);
  EXPECT_EQ(BmpParse(f.data(), f.size(), &info), BMP_BAD_OFFSET);
}

TEST(BmpDecode32, PaletteIndexBeyondTableReadsBlack) {
  // 2 x 1, 8 bits, colour table of one entry; the second pixel uses index 5.
  std::vector<std::uint8_t> f = Bmp8(2, 1, 1, BI_RGB, 4);
  f[54] = 0x30;
  f[55] = 0x20;
  f[56] = 0x10;
  f[58] = 0;
  f[59] = 5;
  BmpImage info;
  int parse;
  std::vector<std::uint32_t> px = Decode(f, &info, &parse);
  ASSERT_EQ(parse, BMP_OK);
  EXPECT_EQ(info.paletteEntries, 1);
  EXPECT_EQ(px[0], 0x102030u);
  EXPECT_EQ(px[1], 0u);
}

TEST(BmpDecode32, RleRunsLeavingThePictureAreCut) {
  // 4 x 2, RLE8: a run of 200 pixels, end of row, then a literal run cut short.
  std::vector<std::uint8_t> f = Bmp8(4, 2, 2, BI_RLE8, 8);
  f[54 + 4] = 0xFF;  // entry 1 blue
  const std::uint8_t stream[] = {200, 1, 0, 0, 0, 5, 1, 1};
  std::memcpy(f.data() + 62, stream, sizeof stream);
  BmpImage info;
  int parse = BmpParse(f.data(), f.size(), &info);
  ASSERT_EQ(parse, BMP_OK);
  std::vector<std::uint32_t> px(8, 0xDEADBEEFu);
  EXPECT_EQ(BmpDecode32(info, px.data(), 16), 1);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(px[4 + x], 0xFFu);  // bottom row
  for (int x = 0; x < 4; ++x) EXPECT_EQ(px[x], 0u);
}

}  // namespace

// The writer's files read back the same through our reader and through
// ImageMagick; odd widths exercise the row padding, a pitch wider than the
// width reads only each row's first pixels.
TEST(BmpEncode24, ReadsBackThroughOurReaderAndConvert) {
  for (const auto& [w, h, pitch] : {std::tuple{1, 1, 0}, {5, 3, 0}, {6, 2, 9}, {31, 7, 0}}) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>((pitch ? pitch : w) * h));
    std::uint32_t seed = 12345;
    for (std::uint32_t& v : px) v = (seed = seed * 1103515245u + 12345u) >> 8;
    const std::vector<std::uint8_t> file = BmpEncode24(w, h, px.data(), pitch);
    const int stride = pitch ? pitch : w;
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) expected.push_back(px[static_cast<std::size_t>(y * stride + x)]);
    BmpImage bmp{};
    ASSERT_EQ(BmpParse(file.data(), file.size(), &bmp), 0) << w << "x" << h;
    std::vector<std::uint32_t> ours(static_cast<std::size_t>(w * h));
    ASSERT_EQ(BmpDecode32(bmp, ours.data(), w * 4), 0);
    EXPECT_EQ(ours, expected) << w << "x" << h;
    if (imagemagick::Available()) {
      tove_testing::TempGameFolder dir;
      imagemagick::WriteFile(dir / "p.bmp", file);
      EXPECT_EQ(imagemagick::Dump(dir / "p.bmp", false, dir), expected) << w << "x" << h;
    }
  }
  std::uint32_t one = 0;
  EXPECT_TRUE(BmpEncode24(0, 1, &one).empty());
  EXPECT_TRUE(BmpEncode24(1, kBmpMaxSide + 1, &one).empty());
  EXPECT_TRUE(BmpEncode24(1, 1, nullptr).empty());
}
