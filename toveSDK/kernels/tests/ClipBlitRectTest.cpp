/*
 * Checks which pixels a blit may touch and the lookup tables that scale and map colours. The
 * clipping tests hand ClipBlitRect pictures that have bounds but no pixels and compare the
 * ClipRecord it fills. For stretched records, Columns and Rows replay the stepping from the
 * record's own terms, so whole lists of source positions can be compared. The table tests call a
 * builder first and then read the shared tables it fills.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "toveSDK/kernels/SurfaceInfo.h"

namespace {

SurfaceInfo Picture(int w, int h) {
  SurfaceInfo s;
  s.valid = true;
  s.rect = {0, 0, w, h};
  return s;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Source columns a scaled record reads for its destination columns.
std::vector<int> Columns(const ClipRecord& r) {
  std::vector<int> cols;
  // An unclipped stretch starts with the error at -dstWidth - 1 and adds the remainder per
  // destination column; reaching 0 or more moves the source one extra column. For 2 to 4 it runs
  // -5, -3, -1, 1, so column 0 is read three times before column 1.
  int sx = r.srcRect.left, e = r.xError;
  for (int d = r.dstRect.left; d < r.dstRect.right; ++d) {
    cols.push_back(sx);
    e += r.xRemainder;
    sx += r.xStep;
    if (e >= 0) { ++sx; e -= r.dstWidth; }
  }
  return cols;
}

std::vector<int> Rows(const ClipRecord& r) {
  std::vector<int> rows;
  int sy = r.srcRect.top, e = r.yError;
  for (int d = r.dstRect.top; d < r.dstRect.bottom; ++d) {
    rows.push_back(sy);
    e += r.yRemainder;
    sy += r.yStep;
    if (e >= 0) { ++sy; e -= r.dstHeight; }
  }
  return rows;
}

struct UnscaledCase {
  const char* name;
  int x, y;
  int result;
  RECT src, dst;
};

TEST(ClipBlitRect, UnscaledPlacements) {
  const SurfaceInfo dst = Picture(100, 100), src = Picture(10, 10);
  // A cut on the left or top moves both rectangles: at x = -3 the source starts at 3 and its seven
  // remaining columns land on 0 to 6. Right and bottom are exclusive, so x = 100 on a width of 100
  // does not overlap and gives 1.
  const UnscaledCase cases[] = {
      {"inside", 5, 6, 0, {0, 0, 10, 10}, {5, 6, 15, 16}},
      {"top-left cut", -3, -2, 0, {3, 2, 10, 10}, {0, 0, 7, 8}},
      {"bottom-right cut", 95, 95, 0, {0, 0, 5, 5}, {95, 95, 100, 100}},
      {"right of it", 100, 0, 1, {}, {}},
      {"left of it", -10, 0, 1, {}, {}},
      {"above it", 0, -10, 1, {}, {}},
      {"below it", 0, 100, 1, {}, {}},
  };
  for (const auto& c : cases) {
    ClipRecord r;
    ASSERT_EQ(ClipBlitRect(&dst, &src, c.x, c.y, &r, nullptr, nullptr, nullptr), c.result) << c.name;
    if (c.result != 0) continue;
    EXPECT_TRUE(r.unscaled) << c.name;
    EXPECT_TRUE(Same(r.srcRect, c.src)) << c.name;
    EXPECT_TRUE(Same(r.dstRect, c.dst)) << c.name;
  }
}

TEST(ClipBlitRect, SizeEqualToSourceIsUnscaled) {
  const SurfaceInfo dst = Picture(100, 100), src = Picture(10, 10);
  SIZE same{10, 10};
  ClipRecord r;
  ASSERT_EQ(ClipBlitRect(&dst, &src, 0, 0, &r, nullptr, &same, nullptr), 0);
  EXPECT_TRUE(r.unscaled);
  SIZE zero{0, 5};
  EXPECT_EQ(ClipBlitRect(&dst, &src, 0, 0, &r, nullptr, &zero, nullptr), 1);
}

TEST(ClipBlitRect, StretchTerms) {
  const SurfaceInfo dst = Picture(100, 100), src = Picture(4, 4);
  RECT two{0, 0, 2, 2};
  SIZE four{4, 4};
  ClipRecord r;
  ASSERT_EQ(ClipBlitRect(&dst, &src, 0, 0, &r, &two, &four, nullptr), 0);
  EXPECT_FALSE(r.unscaled);
  EXPECT_EQ(r.xStep, 0);
  EXPECT_EQ(r.xRemainder, 2);
  EXPECT_EQ(r.dstWidth, 4);
  EXPECT_EQ(r.xError, -5);
  EXPECT_EQ(r.yError, -5);

  SIZE half{2, 2};
  // Four columns to two: step 4 / 2 = 2 and remainder 0, so the error stays at -2 - 1 = -3 and
  // never adds an extra column.
  ASSERT_EQ(ClipBlitRect(&dst, &src, 0, 0, &r, nullptr, &half, nullptr), 0);
  EXPECT_EQ(r.xStep, 2);
  EXPECT_EQ(r.xRemainder, 0);
  EXPECT_EQ(r.xError, -3);
}

// The stepping and its clipping quirks, one table: (source width, destination
// width, clip left) -> the destination's first column and the source columns.
struct StepCase {
  int sw, dw, clipLeft;
  int firstColumn;
  std::vector<int> columns;
};

TEST(ClipBlitRect, StepperColumns) {
  // In 5 to 3 the step is 1, the remainder 2 and the first error -4: after column 0 the error is
  // -2 and the source moves to 1, then it reaches 0 and the source moves by two, to 3. The clipped
  // 4 to 8 list is the unclipped one without its first three entries.
  const StepCase cases[] = {
      {2, 4, 0, 0, {0, 0, 0, 1}},
      {4, 8, 0, 0, {0, 0, 0, 1, 1, 2, 2, 3}},
      {3, 5, 0, 0, {0, 0, 1, 1, 2}},
      {4, 2, 0, 0, {0, 2}},
      {5, 3, 0, 0, {0, 1, 3}},
      {4, 8, 3, 3, {1, 1, 2, 2, 3}},
      {4, 4, 1, 1, {0, 1, 2}},  // error exactly 0: the source does not advance
      {4, 4, 2, 2, {2, 3}},
  };
  for (const auto& c : cases) {
    const SurfaceInfo dst = Picture(100, 100), src = Picture(c.sw, 10);
    SIZE size{c.dw, 7};  // height always stretched, so the width may be kept
    RECT clip{c.clipLeft, 0, 100, 100};
    ClipRecord r;
    ASSERT_EQ(ClipBlitRect(&dst, &src, 0, 0, &r, nullptr, &size, &clip), 0);
    EXPECT_EQ(r.dstRect.left, c.firstColumn) << c.sw << "->" << c.dw << " clip " << c.clipLeft;
    EXPECT_EQ(Columns(r), c.columns) << c.sw << "->" << c.dw << " clip " << c.clipLeft;
  }
  // Rows go the same way: 3 rows stretched to 7.
  const SurfaceInfo dst = Picture(100, 100), src = Picture(4, 3);
  SIZE size{4, 7};
  ClipRecord r;
  ASSERT_EQ(ClipBlitRect(&dst, &src, 0, 0, &r, nullptr, &size, nullptr), 0);
  // The error runs -8, -5, -2, 1 (back to -6), -3, 0 (back to -7), so row 1 starts at step 3 and
  // row 2 at step 5.
  EXPECT_EQ(Rows(r), (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
  // 320 stretched to 640 shows column 0 three times and column 319 once.
  const SurfaceInfo wide = Picture(320, 1), screen = Picture(640, 2);
  SIZE doubled{640, 2};
  ASSERT_EQ(ClipBlitRect(&screen, &wide, 0, 0, &r, nullptr, &doubled, nullptr), 0);
  // The error starts at -641 and gains 320 a column, so the first advance comes after three
  // columns and later ones after two: 3 + 318 * 2 = 639 columns are used up before 319, which
  // leaves it one.
  const auto cols = Columns(r);
  EXPECT_EQ(std::count(cols.begin(), cols.end(), 0), 3);
  EXPECT_EQ(std::count(cols.begin(), cols.end(), 319), 1);
}

// Whatever the caller passes, every pixel a walk touches lies inside both
// pictures.
TEST(ClipBlitRect, WalksStayInsideBothPictures) {
  std::mt19937 rng(1234);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int n = 0; n < 20000; ++n) {
    const SurfaceInfo src = Picture(pick(1, 20), pick(1, 20));
    const SurfaceInfo dst = Picture(pick(1, 20), pick(1, 20));
    RECT sr{pick(-10, 20), pick(-10, 20), 0, 0};
    // Lengths from -2 give empty and inverted rectangles as well as ordinary ones, so rejected
    // calls are mixed with drawing ones.
    sr.right = sr.left + pick(-2, 30);
    sr.bottom = sr.top + pick(-2, 30);
    SIZE size{pick(-2, 40), pick(-2, 40)};
    RECT clip{pick(-10, 25), pick(-10, 25), 0, 0};
    clip.right = clip.left + pick(-2, 40);
    clip.bottom = clip.top + pick(-2, 40);
    const bool useRect = pick(0, 1), useSize = pick(0, 1), useClip = pick(0, 1);
    ClipRecord r;
    if (ClipBlitRect(&dst, &src, pick(-25, 25), pick(-25, 25), &r, useRect ? &sr : nullptr,
                     useSize ? &size : nullptr, useClip ? &clip : nullptr) != 0) {
      continue;
    }
    ASSERT_GE(r.dstRect.left, 0);
    ASSERT_GE(r.dstRect.top, 0);
    ASSERT_LE(r.dstRect.right, dst.rect.right);
    ASSERT_LE(r.dstRect.bottom, dst.rect.bottom);
    if (useClip) {
      ASSERT_GE(r.dstRect.left, clip.left);
      ASSERT_LE(r.dstRect.right, clip.right);
    }
    std::vector<int> cols, rows;
    // An unscaled record is a straight run, so equal sizes and its first and last column and row
    // prove the whole run in bounds; a scaled one needs each step replayed.
    if (r.unscaled) {
      ASSERT_EQ(r.srcRect.right - r.srcRect.left, r.dstRect.right - r.dstRect.left);
      ASSERT_EQ(r.srcRect.bottom - r.srcRect.top, r.dstRect.bottom - r.dstRect.top);
      cols = {r.srcRect.left, r.srcRect.right - 1};
      rows = {r.srcRect.top, r.srcRect.bottom - 1};
    } else {
      cols = Columns(r);
      rows = Rows(r);
    }
    for (int c : cols) ASSERT_TRUE(c >= 0 && c < src.rect.right) << "column " << c;
    for (int y : rows) ASSERT_TRUE(y >= 0 && y < src.rect.bottom) << "row " << y;
  }
}

TEST(ClipBlitRect, SourceRectangleOutsideThePictureKeepsPixelsInPlace) {
  const SurfaceInfo dst = Picture(50, 50), src = Picture(10, 10);
  // Columns -3 to -1, columns 10 and 11 and row -1 have no pixels. What is trimmed from the source
  // must be trimmed from the destination too, or the picture would shift.
  RECT sr{-3, -1, 12, 10};
  ClipRecord r;
  ASSERT_EQ(ClipBlitRect(&dst, &src, 20, 20, &r, &sr, nullptr, nullptr), 0);
  // Source column 0 belongs at destination column 20 + 3.
  EXPECT_TRUE(Same(r.srcRect, RECT{0, 0, 10, 10}));
  EXPECT_TRUE(Same(r.dstRect, RECT{23, 21, 33, 31}));
}

TEST(SurfaceInfoClipRect, IntersectsWithoutTestingEmptiness) {
  const SurfaceInfo s = Picture(10, 10);
  RECT out;
  RECT area{-5, 3, 4, 20};
  s.ClipRect(&out, &area);
  EXPECT_TRUE(Same(out, RECT{0, 3, 4, 10}));
  // With no overlap the result is inverted, left 20 past right 10, so a caller has to test left <
  // right and top < bottom before using it.
  RECT outside{20, 20, 30, 30};
  s.ClipRect(&out, &outside);
  EXPECT_TRUE(Same(out, RECT{20, 20, 10, 10}));
  s.ClipRect(&out, nullptr);
  EXPECT_TRUE(Same(out, RECT{0, 0, 10, 10}));
}

TEST(ScaleTables, KnownEntries) {
  BuildScaleTables();
  using namespace ScaleTables;
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(MulTable[255][v], v);
    EXPECT_EQ(MulTable[0][v], 0);
    EXPECT_EQ(InvMulTable[0][v], v);
    EXPECT_EQ(InvMulTable[255][v], 0);
  }
  EXPECT_EQ(MulTable[128][255], 128);
  EXPECT_EQ(InvMulTable[128][255], 127);
  for (int c = 0; c < 65536; ++c) {
    ASSERT_EQ(Scale565Table[15][c], c);
    ASSERT_EQ(Scale565Table[0][c], 0);
    ASSERT_EQ(Scale555Table[15][c], c & 0x7FFF);
    ASSERT_EQ(Scale555Table[7][c], Scale555Table[7][c ^ 0x8000]);
  }
  // Red 31, green 63, blue 31 at level 7: floor(c * 7 / 15).
  EXPECT_EQ(Scale565Table[7][0xFFFF], (14 << 11) | (29 << 5) | 14);
}

// Every entry of every level against its pixel taken apart, and a second
// build (a second display manager) changing nothing.
TEST(ScaleTables, EveryLevelScalesEachChannelOfEveryPixel) {
  BuildScaleTables();
  BuildScaleTables();
  using namespace ScaleTables;
  // Mismatches are counted and checked once, so a broken table gives one failure in place of up to
  // two million.
  int wrong = 0;
  for (int k = 0; k < 16; ++k) {
    for (int p = 0; p < 65536; ++p) {
      const int r = p >> 11, g6 = (p >> 5) & 63, b = p & 31;
      // Each channel is divided before it is shifted into place, so the fraction is cut off there
      // and cannot spill into the channel below.
      wrong += Scale565Table[k][p] != ((r * k / 15) << 11 | (g6 * k / 15) << 5 | (b * k / 15));
      const int r5 = (p >> 10) & 31, g5 = (p >> 5) & 31;
      wrong += Scale555Table[k][p] != ((r5 * k / 15) << 10 | (g5 * k / 15) << 5 | (b * k / 15));
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(PaletteIndexTable, LowestIndexWinsATie) {
  // Entries 3 and 7 tie for black, and white is a tie that index 0 wins. The table is indexed by a
  // 555 pixel, so 31 << 10 is full red, which entry 5 matches.
  std::vector<PALETTEENTRY> pal(8, PALETTEENTRY{255, 255, 255, 0});
  pal[3] = {0, 0, 0, 0};
  pal[7] = {0, 0, 0, 0};
  pal[5] = {248, 0, 0, 0};
  BuildPaletteIndexTableFrom(pal.data(), static_cast<int>(pal.size()));
  EXPECT_EQ(PaletteIndexTable[0], 3);
  EXPECT_EQ(PaletteIndexTable[31 << 10], 5);
  EXPECT_EQ(PaletteIndexTable[0x7FFF], 0);
}

TEST(AlphaRamp, ThresholdsAndLinearPart) {
  AlphaRamp r = BuildAlphaRamp(10, 20, 0, 100);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[10], 0);
  EXPECT_EQ(r[11], 10);
  EXPECT_EQ(r[15], 50);
  EXPECT_EQ(r[19], 90);
  EXPECT_EQ(r[20], 100);
  EXPECT_EQ(r[255], 100);
  // Low at or above high: a step at the high threshold.
  r = BuildAlphaRamp(30, 20, 7, 9);
  EXPECT_EQ(r[19], 7);
  EXPECT_EQ(r[20], 9);
  EXPECT_EQ(r[30], 9);
  // Negative low: no first range; high above 255: no last range.
  r = BuildAlphaRamp(-1, 300, 0, 255);
  EXPECT_EQ(r[0], 0);
  // Index 255 lies 256 above the low threshold of -1 in a span of 301: 255 * 256 / 301 = 216.
  EXPECT_EQ(r[255], 255 * 256 / 301);
}

}  // namespace
