#include "toveSDK/draw/DIB32Loops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using u32 = std::uint32_t;
constexpr Dib32Variant P5 = Dib32Variant::P5;
constexpr Dib32Variant MMX = Dib32Variant::MMX;

// A small picture in plain memory.
struct Pic {
  int w, h;
  std::vector<u32> px;
  Pic(int width, int height, u32 fill = 0) : w(width), h(height), px(static_cast<std::size_t>(width) * height, fill) {}
  Dib32View View() { return Dib32View{px.data(), w * 4, w, h}; }
  u32& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
};

// One pixel rule: drawing s onto d with these arguments gives p5 on the
// plain variant and mmx on the packed-lane one.
struct RuleCase {
  const char* what;
  Dib32Op op;
  u32 s, d;
  DWORD key, dstRatio, srcRatio;
  u32 p5, mmx;
};
// Cases are named by what they hold (CTest names the tests after them).
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.what; }

constexpr DWORD K = 0x123456;
const RuleCase kRules[] = {
    {"keyed copy skips the key", Dib32Op::CopyKeyed, 0x00123456, 0x11111111, K, 0, 0, 0x11111111, 0x11111111},
    {"keyed copy compares alpha too", Dib32Op::CopyKeyed, 0x01123456, 0x11111111, K, 0, 0, 0x01123456, 0x01123456},
    {"keyed copy, opaque key colour drawn", Dib32Op::CopyKeyed, 0xFF123456, 0, K, 0, 0, 0xFF123456, 0xFF123456},
    {"copy", Dib32Op::Copy, 0x80123456, 0x11111111, K, 0, 0, 0x80123456, 0x80123456},
    {"no-alpha keyed copy skips any alpha", Dib32Op::CopyKeyedNoAlpha, 0xFF123456, 0x11111111, K, 0, 0, 0x11111111, 0x11111111},
    {"no-alpha keyed copy skips alpha 1", Dib32Op::CopyKeyedNoAlpha, 0x01123456, 0x11111111, K, 0, 0, 0x11111111, 0x11111111},
    {"no-alpha copy drops alpha", Dib32Op::CopyNoAlpha, 0xFF654321, 0x11111111, K, 0, 0, 0x00654321, 0x00654321},
    {"keep-alpha copy", Dib32Op::CopyKeepAlpha, 0x12654321, 0xAB000000, K, 0, 0, 0xAB654321, 0xAB654321},
    {"keep-alpha keyed copy skips key", Dib32Op::CopyKeyedKeepAlpha, 0x00123456, 0xAB999999, K, 0, 0, 0xAB999999, 0xAB999999},
    {"half blend", Dib32Op::BlendHalf, 0xFF000000, 0x00FFFFFF, K, 0, 0, 0x007F7F7F, 0x007F7F7F},
    {"half blend of equal pixels", Dib32Op::BlendHalf, 0x80A0B0C0, 0x80A0B0C0, K, 0, 0, 0x80A0B0C0, 0x80A0B0C0},
    {"half blend keeps common alpha bits", Dib32Op::BlendHalf, 0xF0030507, 0x3F010101, K, 0, 0, 0x30020304, 0x30020304},
    {"keyed half blend skips key", Dib32Op::BlendHalfKeyed, 0x00123456, 0x00FFFFFF, K, 0, 0, 0x00FFFFFF, 0x00FFFFFF},
    {"add", Dib32Op::Add, 0x80C01020, 0x80800010, K, 0, 0, 0x00FF1030, 0xFFFF1030},
    {"keyed add skips key", Dib32Op::AddKeyed, 0x00123456, 0x80800010, K, 0, 0, 0x80800010, 0x80800010},
    {"keyed add", Dib32Op::AddKeyed, 0x80C01020, 0x80800010, K, 0, 0, 0x00FF1030, 0xFFFF1030},
    {"sub", Dib32Op::Sub, 0x52E6B438, 0x099950D8, K, 0, 0, 0xB70000A0, 0x000000A0},
    {"keyed sub", Dib32Op::SubKeyed, 0x52E6B438, 0x099950D8, K, 0, 0, 0xB70000A0, 0x000000A0},
    {"alpha 255 copies colour, alpha 0", Dib32Op::AlphaBlend, 0xFF123456, 0x00ABCDEF, K, 0, 0, 0x00123456, 0x00123456},
    {"alpha 0 keeps destination", Dib32Op::AlphaBlend, 0x00123456, 0x77ABCDEF, K, 0, 0, 0x00ABCDEF, 0x00ABCDEF},
    {"alpha 128 white on black", Dib32Op::AlphaBlend, 0x80FFFFFF, 0x00000000, K, 0, 0, 0x007F7F7F, 0x007F7F7F},
    {"alpha 128 differs by variant", Dib32Op::AlphaBlend, 0x802CCF7D, 0x00BD949C, K, 0, 0, 0x0073B08B, 0x0074B18C},
    {"ratio blend, source alone", Dib32Op::BlendRGB, 0xFFFF8001, 0x00FFFFFF, K, 0, 0xFFFFFF, 0x00FE7F00, 0x00FE7F00},
    {"ratio blend per channel", Dib32Op::BlendRGB, 0x00FF8040, 0x00FFFFFF, K, 0x00FF00, 0x800080, 0x007FFE20, 0x007FFE20},
    {"ratio blend saturates", Dib32Op::BlendRGB, 0x00FFFFFF, 0x00FFFFFF, K, 0xFFFFFF, 0xFFFFFF, 0x00FFFFFF, 0x00FFFFFF},
    {"keyed ratio blend skips key", Dib32Op::BlendKeyedRGB, 0x00123456, 0x00FFFFFF, K, 0, 0xFFFFFF, 0x00FFFFFF, 0x00FFFFFF},
    {"alpha ratio blend, both full, alpha 255", Dib32Op::AlphaBlendRGB, 0xFF808080, 0x00808080, K, 0xFFFFFF, 0xFFFFFF, 0x00FEFEFE, 0x00FEFEFE},
    {"alpha ratio blend, level 128", Dib32Op::AlphaBlendRGB, 0xFFFF0000, 0x000000FF, K, 0x7F7F7F, 0x808080, 0x007F007E, 0x007F007E},
    {"alpha ratio blend, alpha 0 weighs the destination 255", Dib32Op::AlphaBlendRGB, 0x00FF0000, 0x000000FF, K, 0x7F7F7F, 0x808080, 0x000000FE, 0x000000FE},
};

class PixelRules : public ::testing::TestWithParam<RuleCase> {};

// Each rule through the single-pixel form and through a real blit of a row
// (the packed-lane rows take 4 pixels at a time, so a 9-pixel row covers the
// packed part and the tail).
TEST_P(PixelRules, EachVariantGivesItsResult) {
  const RuleCase& c = GetParam();
  const Dib32OpArgs args{c.key, c.dstRatio, c.srcRatio};
  for (Dib32Variant v : {P5, MMX}) {
    const u32 want = v == P5 ? c.p5 : c.mmx;
    const char* name = v == P5 ? "P5" : "MMX";
    EXPECT_EQ(Dib32Pixel(v, c.op, c.s, c.d, args), want) << c.what << " on " << name;
    for (bool mirror : {false, true}) {
      Pic src(9, 1, c.s), dst(11, 2, c.d);
      Dib32Setup st;
      ASSERT_EQ(mirror ? Dib32SetupBltMirror(dst.View(), src.View(), 1, 1, nullptr, nullptr, nullptr, &st)
                       : Dib32SetupBlt(dst.View(), src.View(), 1, 1, nullptr, nullptr, nullptr, &st), 0);
      Dib32Blt(v, c.op, dst.View(), src.View(), st, mirror, args);
      for (int x = 1; x < 10; ++x) EXPECT_EQ(dst.at(x, 1), want) << c.what << " on " << name << " x " << x << (mirror ? " mirrored" : "");
      EXPECT_EQ(dst.at(0, 1), c.d);
      EXPECT_EQ(dst.at(10, 1), c.d);
      EXPECT_EQ(dst.at(5, 0), c.d);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PixelRules, ::testing::ValuesIn(kRules));

// The packed rows must agree with the pixel rule for every pixel, also when
// neighbours differ (lanes must not leak into each other).
TEST(PixelRules, PackedRowsMatchPixelRuleOnMixedPixels) {
  std::uint32_t seed = 1;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const Dib32Op ops[] = {Dib32Op::CopyKeyed, Dib32Op::Copy, Dib32Op::BlendHalfKeyed, Dib32Op::BlendHalf,
                         Dib32Op::BlendKeyedRGB, Dib32Op::BlendRGB, Dib32Op::AddKeyed, Dib32Op::Add,
                         Dib32Op::SubKeyed, Dib32Op::Sub, Dib32Op::CopyKeyedNoAlpha, Dib32Op::CopyNoAlpha,
                         Dib32Op::AlphaBlendRGB, Dib32Op::AlphaBlend, Dib32Op::CopyKeyedKeepAlpha, Dib32Op::CopyKeepAlpha};
  for (Dib32Variant v : {P5, MMX}) {
    for (Dib32Op op : ops) {
      for (int width = 1; width <= 13; ++width) {
        Pic src(width, 1), dst(width, 1);
        for (auto& p : src.px) p = next();
        for (auto& p : dst.px) p = next();
        src.px[0] = 0x00ABCDEF;  // the key, whole
        if (width > 2) src.px[2] = 0x7FABCDEF;  // the key's colour
        const Pic before = dst;
        const Dib32OpArgs args{0xABCDEF, next() & 0xFFFFFF, next() & 0xFFFFFF};
        Dib32Setup st;
        ASSERT_EQ(Dib32SetupBlt(dst.View(), src.View(), 0, 0, nullptr, nullptr, nullptr, &st), 0);
        Dib32Blt(v, op, dst.View(), src.View(), st, false, args);
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(dst.px[x], Dib32Pixel(v, op, src.px[x], before.px[x], args))
              << "op " << static_cast<int>(op) << " variant " << static_cast<int>(v) << " width " << width << " x " << x;
        }
      }
    }
  }
}

// Stretched and mirrored rows gather their source pixels first; every rule
// must then see the same pixel the stepper picks.
TEST(PixelRules, StretchedAndMirroredRowsApplyTheRuleToTheSteppedPixel) {
  std::uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const int srcW = 37, dstW = 300;  // more than one gather chunk of 256
  for (Dib32Variant v : {P5, MMX}) {
    for (int opIndex = 0; opIndex < 16; ++opIndex) {
      const Dib32Op op = static_cast<Dib32Op>(opIndex);
      for (bool mirror : {false, true}) {
        for (int stretched = 0; stretched < 2; ++stretched) {
          const int w = stretched ? dstW : srcW;
          Pic index(srcW, 1), src(srcW, 1), dst(w, 1), map(w, 1, 0xFFFFFFFF);
          for (int i = 0; i < srcW; ++i) index.px[i] = static_cast<u32>(i);
          for (auto& p : src.px) p = next();
          src.px[3] = 0x00ABCDEF;
          for (auto& p : dst.px) p = next();
          const Pic before = dst;
          const SIZE size{w, 1};
          const SIZE* sz = stretched ? &size : nullptr;
          Dib32Setup st;
          ASSERT_EQ(mirror ? Dib32SetupBltMirror(map.View(), index.View(), 0, 0, nullptr, sz, nullptr, &st)
                           : Dib32SetupBlt(map.View(), index.View(), 0, 0, nullptr, sz, nullptr, &st), 0);
          Dib32Blt(P5, Dib32Op::Copy, map.View(), index.View(), st, mirror, {});
          const Dib32OpArgs args{0xABCDEF, next() & 0xFFFFFF, next() & 0xFFFFFF};
          Dib32Blt(v, op, dst.View(), src.View(), st, mirror, args);
          for (int x = 0; x < w; ++x) {
            ASSERT_LT(map.px[x], static_cast<u32>(srcW));
            ASSERT_EQ(dst.px[x], Dib32Pixel(v, op, src.px[map.px[x]], before.px[x], args))
                << "op " << opIndex << (mirror ? " mirrored" : "") << (stretched ? " stretched" : "") << " x " << x;
          }
        }
      }
    }
  }
}

// Columns of the source each destination column shows.
std::vector<int> ColumnsShown(bool mirror, int srcW, const SIZE* size, int x, const RECT* clip, int dstW = 12) {
  Pic src(srcW, 1), dst(dstW, 1, 0xEEEEEEEE);
  for (int i = 0; i < srcW; ++i) src.px[i] = static_cast<u32>(i);
  Dib32Setup st;
  int r = mirror ? Dib32SetupBltMirror(dst.View(), src.View(), x, 0, nullptr, size, clip, &st)
                 : Dib32SetupBlt(dst.View(), src.View(), x, 0, nullptr, size, clip, &st);
  std::vector<int> cols;
  if (r != 0) return cols;
  Dib32Blt(P5, Dib32Op::Copy, dst.View(), src.View(), st, mirror, {});
  for (u32 p : dst.px) cols.push_back(p == 0xEEEEEEEE ? -1 : static_cast<int>(p));
  return cols;
}

TEST(Stepping, MirroredUnscaledShowsColumnsRightToLeft) {
  EXPECT_EQ(ColumnsShown(true, 4, nullptr, 0, nullptr, 5), (std::vector<int>{3, 2, 1, 0, -1}));
  RECT clip{1, 0, 12, 1};
  EXPECT_EQ(ColumnsShown(true, 4, nullptr, 0, &clip, 5), (std::vector<int>{-1, 2, 1, 0, -1}));
  RECT right{0, 0, 2, 1};
  EXPECT_EQ(ColumnsShown(true, 4, nullptr, 0, &right, 5), (std::vector<int>{3, 2, -1, -1, -1}));
}

TEST(Stepping, StretchPlainTruncatesMirrorRounds) {
  SIZE four{4, 1};
  EXPECT_EQ(ColumnsShown(false, 2, &four, 0, nullptr, 4), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(ColumnsShown(true, 2, &four, 0, nullptr, 4), (std::vector<int>{1, 1, 0, 0}));
  SIZE two{2, 1};
  EXPECT_EQ(ColumnsShown(false, 4, &two, 0, nullptr, 2), (std::vector<int>{0, 2}));
}

TEST(Stepping, MirroredEnlargementBeyondTwiceReadsTheEdgePixel) {
  // 2 columns to 9: the doubled stepper would read column -1 at the end.
  SIZE nine{9, 4};
  Pic src(2, 1), dst(9, 4, 0xEEEEEEEE);
  src.px = {0x10, 0x20};
  Dib32Setup st;
  ASSERT_EQ(Dib32SetupBltMirror(dst.View(), src.View(), 0, 0, nullptr, &nine, nullptr, &st), 0);
  Dib32Blt(P5, Dib32Op::Copy, dst.View(), src.View(), st, true, {});
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(dst.at(0, y), 0x20u);
    EXPECT_EQ(dst.at(8, y), 0x10u);
  }
}

// Copies of 2, 3, 5, 6 and 7 pixels mirrored write exactly that many pixels.
TEST(Stepping, MirroredCopiesWriteExactlyTheirPixels) {
  for (Dib32Variant v : {P5, MMX}) {
    for (Dib32Op op : {Dib32Op::Copy, Dib32Op::CopyNoAlpha, Dib32Op::CopyKeepAlpha}) {
      for (int n : {2, 3, 5, 6, 7}) {
        Pic src(n, 1), dst(10, 1, 0xEEEEEEEE);
        for (int i = 0; i < n; ++i) src.px[i] = 0x00010101u * static_cast<u32>(i + 1);
        Dib32Setup st;
        ASSERT_EQ(Dib32SetupBltMirror(dst.View(), src.View(), 0, 0, nullptr, nullptr, nullptr, &st), 0);
        Dib32Blt(v, op, dst.View(), src.View(), st, true, {});
        for (int i = 0; i < n; ++i) EXPECT_EQ(dst.px[i] & 0xFFFFFF, src.px[n - 1 - i]) << n;
        for (int i = n; i < 10; ++i) EXPECT_EQ(dst.px[i], 0xEEEEEEEEu) << n;
      }
    }
  }
}

// Clipping never changes which source pixel a destination pixel shows: a
// clipped blit equals the unclipped one inside the clip and leaves the rest.
// (Stretched blits are clipped only at the right and bottom here: a cut at
// the left or top restarts the stepper by the rule every loop shares, which
// moves one column or row ahead when the cut lands exactly on a step.)
TEST(Stepping, ClippedBlitsShowTheSamePixelsAsUnclippedOnes) {
  std::uint32_t seed = 99;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int round = 0; round < 400; ++round) {
    const int sw = 1 + next(9), sh = 1 + next(9);
    Pic src(sw, sh);
    for (std::size_t i = 0; i < src.px.size(); ++i) src.px[i] = static_cast<u32>(i);
    const SIZE size{1 + next(30), 1 + next(30)};
    const bool stretched = next(2) == 1;
    const bool mirror = next(2) == 1;
    const int x = next(20) - 8, y = next(20) - 8;
    Pic full(24, 24, 0xEEEEEEEE), part(24, 24, 0xEEEEEEEE);
    RECT clip{next(24), next(24), 0, 0};
    clip.right = clip.left + next(24 - clip.left + 1);
    clip.bottom = clip.top + next(24 - clip.top + 1);
    if (stretched) clip.left = clip.top = 0;
    const SIZE* sz = stretched ? &size : nullptr;
    Dib32Setup st;
    if ((mirror ? Dib32SetupBltMirror(full.View(), src.View(), x, y, nullptr, sz, nullptr, &st)
                : Dib32SetupBlt(full.View(), src.View(), x, y, nullptr, sz, nullptr, &st)) == 0) {
      Dib32Blt(P5, Dib32Op::Copy, full.View(), src.View(), st, mirror, {});
    }
    if ((mirror ? Dib32SetupBltMirror(part.View(), src.View(), x, y, nullptr, sz, &clip, &st)
                : Dib32SetupBlt(part.View(), src.View(), x, y, nullptr, sz, &clip, &st)) == 0) {
      Dib32Blt(P5, Dib32Op::Copy, part.View(), src.View(), st, mirror, {});
    }
    for (int py = 0; py < 24; ++py)
      for (int px = 0; px < 24; ++px) {
        const bool inside = px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
        ASSERT_EQ(part.at(px, py), inside ? full.at(px, py) : 0xEEEEEEEEu)
            << "round " << round << (mirror ? " mirrored" : "") << (stretched ? " stretched" : "") << " at (" << px << ", "
            << py << ") source " << sw << "x" << sh << " size " << size.cx << "x" << size.cy << " pos " << x << "," << y;
      }
  }
}

// Whole pictures: every operation, plain and mirrored, unscaled and
// stretched (rows shown again, wider than a gather chunk, wider than the
// column table), onto another picture (top-down or bottom-up memory) and
// onto itself; each destination pixel must be the rule applied to the
// source pixel the stepper picks (the map: a copy of a picture of source
// coordinates) and the destination pixel as it was when its row was drawn.
TEST(Stepping, WholePicturesMatchTheRuleRowByRow) {
  std::uint32_t seed = 5;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  struct Shape {
    const char* what;
    int sw, sh, dw, dh;  // source and destination picture
    int x, y;            // where
    SIZE size;           // {0, 0}: unscaled
    bool itself, bottomUp;
  };
  const Shape shapes[] = {
      {"whole picture", 21, 9, 21, 9, 0, 0, {0, 0}, false, false},
      {"whole picture, bottom-up memory", 21, 9, 21, 9, 0, 0, {0, 0}, false, true},
      {"narrower source", 13, 9, 21, 9, 0, 0, {0, 0}, false, false},
      {"placed right", 21, 9, 21, 9, 3, 1, {0, 0}, false, false},
      {"doubled", 11, 7, 22, 14, 0, 0, {22, 14}, false, false},
      {"doubled, bottom-up memory", 11, 7, 22, 14, 0, 0, {22, 14}, false, true},
      {"stretched unevenly", 9, 5, 40, 23, 1, 2, {37, 19}, false, false},
      {"shrunk", 30, 20, 12, 9, 0, 0, {11, 7}, false, false},
      {"wider than a chunk", 100, 3, 300, 7, 0, 0, {300, 7}, false, false},
      {"wider than the column table", 5, 2, 2100, 4, 0, 0, {2100, 4}, false, false},
      {"onto itself, stretched", 24, 16, 24, 16, 2, 0, {21, 15}, true, false},
      {"onto itself, unscaled", 24, 16, 24, 16, 1, 2, {0, 0}, true, false},
  };
  for (const Shape& sh : shapes) {
    for (Dib32Variant v : {P5, MMX}) {
      for (int opIndex = 0; opIndex < 16; ++opIndex) {
        const Dib32Op op = static_cast<Dib32Op>(opIndex);
        for (bool mirror : {false, true}) {
          SCOPED_TRACE(std::string(sh.what) + " op " + std::to_string(opIndex) + (mirror ? " mirrored" : "") +
                       (v == MMX ? " MMX" : " P5"));
          Pic src(sh.sw, sh.sh), dst(sh.dw, sh.dh);
          for (auto& p : src.px) p = next() % 4 == 0 ? 0x00ABCDEF : next();
          for (auto& p : dst.px) p = next();
          Pic& target = sh.itself ? src : dst;
          auto view = [&](Pic& p) {
            return sh.bottomUp ? Dib32View{p.px.data() + static_cast<std::size_t>(p.h - 1) * p.w, -p.w * 4, p.w, p.h}
                               : p.View();
          };
          // Source coordinates (x, y) as pixels y << 16 | x, copied as the blit steps.
          Pic index(sh.sw, sh.sh), map(target.w, target.h, 0xFFFFFFFF);
          for (int y = 0; y < sh.sh; ++y)
            for (int x = 0; x < sh.sw; ++x) index.at(x, y) = static_cast<u32>(y << 16 | x);
          const SIZE* sz = sh.size.cx != 0 ? &sh.size : nullptr;
          const RECT* srcRect = nullptr;
          const RECT part{0, 0, sh.sw - 4, sh.sh - 4};
          if (sh.itself) srcRect = &part;
          Dib32Setup st;
          ASSERT_EQ(mirror ? Dib32SetupBltMirror(map.View(), index.View(), sh.x, sh.y, srcRect, sz, nullptr, &st)
                           : Dib32SetupBlt(map.View(), index.View(), sh.x, sh.y, srcRect, sz, nullptr, &st),
                    0);
          Dib32Blt(P5, Dib32Op::Copy, map.View(), index.View(), st, mirror, {});
          // The model, row by row over a copy; a plain copy onto itself reads
          // pixel by pixel what it has just written, the others gather the
          // row first.
          Pic want = target;
          const Pic srcBefore = src;
          const Dib32OpArgs args{0xABCDEF, next() & 0xFFFFFF, next() & 0xFFFFFF};
          // Row y of a view is row h - 1 - y of bottom-up memory.
          auto at = [&](Pic& p, int x, int y) -> u32& { return p.at(x, sh.bottomUp ? p.h - 1 - y : y); };
          Pic before = srcBefore;
          for (int y = 0; y < target.h; ++y) {
            std::vector<u32> gathered(static_cast<std::size_t>(target.w));
            Pic& from = sh.itself ? want : before;
            for (int x = 0; x < target.w; ++x) {
              const u32 m = map.at(x, y);
              if (m != 0xFFFFFFFF) gathered[x] = at(from, m & 0xFFFF, m >> 16);
            }
            for (int x = 0; x < target.w; ++x) {
              const u32 m = map.at(x, y);
              if (m == 0xFFFFFFFF) continue;
              const u32 s = sh.itself && op == Dib32Op::Copy ? at(want, m & 0xFFFF, m >> 16) : gathered[x];
              at(want, x, y) = Dib32Pixel(v, op, s, at(want, x, y), args);
            }
          }
          Dib32Blt(v, op, view(target), view(src), st, mirror, args);
          ASSERT_EQ(target.px, want.px);
        }
      }
    }
  }
}

TEST(Stepping, SourceRectangleOutsideThePictureIsCut) {
  Pic src(4, 4, 7), dst(8, 8, 0);
  RECT wide{-2, -2, 6, 6};
  for (bool mirror : {false, true}) {
    Dib32Setup st;
    int r = mirror ? Dib32SetupBltMirror(dst.View(), src.View(), 0, 0, &wide, nullptr, nullptr, &st)
                   : Dib32SetupBlt(dst.View(), src.View(), 0, 0, &wide, nullptr, nullptr, &st);
    ASSERT_EQ(r, 0);
    EXPECT_GE(st.src.left, 0);
    EXPECT_GE(st.src.top, 0);
    EXPECT_LE(st.src.right, 4);
    EXPECT_LE(st.src.bottom, 4);
    Dib32Blt(P5, Dib32Op::Copy, dst.View(), src.View(), st, mirror, {});
    EXPECT_EQ(dst.at(2, 2), 7u);
    EXPECT_EQ(dst.at(5, 5), 7u);
    EXPECT_EQ(dst.at(1, 1), 0u);
    EXPECT_EQ(dst.at(6, 6), 0u);
    dst.px.assign(dst.px.size(), 0);
  }
}

struct ColourCase {
  bool add;
  u32 pixel, colour;
  u32 p5, mmx;
};

TEST(ColourOps, EachVariantGivesItsResult) {
  const ColourCase cases[] = {
      {false, 0x10101010, 0x01020304, 0xF1000000, 0x0F0E0D0C},
      {true, 0xF0F0F0F0, 0x20102030, 0x10FFFFFF, 0xFFFFFFFF},
      {true, 0x10203040, 0x01010101, 0x11213141, 0x11213141},
      {false, 0x01020304, 0x10101010, 0x0F0E0D0C, 0x00000000},
  };
  for (const ColourCase& c : cases) {
    for (Dib32Variant v : {P5, MMX}) {
      Pic p(1, 1, c.pixel);
      EXPECT_EQ(c.add ? Dib32AddColor(v, p.View(), c.colour, nullptr) : Dib32SubColor(v, p.View(), c.colour, nullptr), 0);
      EXPECT_EQ(p.px[0], v == P5 ? c.p5 : c.mmx) << std::hex << c.pixel << " " << c.colour;
    }
  }
}

TEST(ColourOps, AreaIsClampedAndBackwardAreaRefused) {
  Pic p(4, 3, 0);
  RECT backward{3, 0, 1, 2};
  EXPECT_EQ(Dib32AddColor(P5, p.View(), 1, &backward), 1);
  for (u32 v : p.px) EXPECT_EQ(v, 0u);
  RECT wide{-2, -1, 2, 9};
  EXPECT_EQ(Dib32AddColor(MMX, p.View(), 1, &wide), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.at(x, y), x < 2 ? 1u : 0u);
  RECT outside{5, 0, 9, 3};
  EXPECT_EQ(Dib32SubColor(P5, p.View(), 1, &outside), 1);
}


// ---------------------------------------------------------------------------
// Every row form (eight, four and one pixel at a time; rows read right to
// left; columns gathered one a step or doubled) against the pixel rules
// written out channel by channel here, in every walk and both variants.
// The sources hold the alpha values where the rules turn: 0, 1, 127, 128,
// 254 and 255.
namespace walks {

int Chan(u32 p, int c) { return static_cast<int>((p >> (8 * c)) & 255); }
u32 Pack(int b, int g, int r, int a) {
  return static_cast<u32>(b & 255) | static_cast<u32>(g & 255) << 8 | static_cast<u32>(r & 255) << 16 |
         static_cast<u32>(a & 255) << 24;
}
int Top(int v) { return v > 255 ? 255 : v; }
int Bottom(int v) { return v < 0 ? 0 : v; }

// The colour channels of s weighted by ws[c] plus those of d by wd[c], each
// shift truncating, saturating at 255; alpha 0.
u32 Weighted(u32 s, u32 d, const int ws[3], const int wd[3]) {
  int c[3];
  for (int i = 0; i < 3; ++i) c[i] = Top((Chan(s, i) * ws[i] >> 8) + (Chan(d, i) * wd[i] >> 8));
  return Pack(c[0], c[1], c[2], 0);
}

u32 Model(Dib32Variant v, Dib32Op op, u32 s, u32 d, const Dib32OpArgs& a) {
  const bool mmx = v == MMX;
  const bool keyed = op == Dib32Op::CopyKeyed || op == Dib32Op::BlendHalfKeyed || op == Dib32Op::BlendKeyedRGB ||
                     op == Dib32Op::AddKeyed || op == Dib32Op::SubKeyed || op == Dib32Op::CopyKeyedKeepAlpha;
  if (keyed && s == a.key) return d;
  if (op == Dib32Op::CopyKeyedNoAlpha && (s & 0xFFFFFF) == a.key) return d;
  const int sa = Chan(s, 3), da = Chan(d, 3);
  switch (op) {
    case Dib32Op::CopyKeyed:
    case Dib32Op::Copy:
      return s;
    case Dib32Op::CopyKeyedNoAlpha:
    case Dib32Op::CopyNoAlpha:
      return s & 0xFFFFFF;
    case Dib32Op::CopyKeyedKeepAlpha:
    case Dib32Op::CopyKeepAlpha:
      return (d & 0xFF000000) | (s & 0xFFFFFF);
    case Dib32Op::BlendHalfKeyed:
    case Dib32Op::BlendHalf:
      return Pack((Chan(s, 0) + Chan(d, 0)) / 2, (Chan(s, 1) + Chan(d, 1)) / 2, (Chan(s, 2) + Chan(d, 2)) / 2, sa & da);
    case Dib32Op::BlendKeyedRGB:
    case Dib32Op::BlendRGB: {
      const int ws[3] = {Chan(a.srcRatio, 0), Chan(a.srcRatio, 1), Chan(a.srcRatio, 2)};
      const int wd[3] = {Chan(a.dstRatio, 0), Chan(a.dstRatio, 1), Chan(a.dstRatio, 2)};
      return Weighted(s, d, ws, wd);
    }
    case Dib32Op::AddKeyed:
    case Dib32Op::Add: {
      const int alpha = mmx ? Top(sa + da) : (sa + da) % 256;
      return Pack(Top(Chan(s, 0) + Chan(d, 0)), Top(Chan(s, 1) + Chan(d, 1)), Top(Chan(s, 2) + Chan(d, 2)), alpha);
    }
    case Dib32Op::SubKeyed:
    case Dib32Op::Sub: {
      const int alpha = mmx ? Bottom(da - sa) : (da - sa + 256) % 256;
      return Pack(Bottom(Chan(d, 0) - Chan(s, 0)), Bottom(Chan(d, 1) - Chan(s, 1)), Bottom(Chan(d, 2) - Chan(s, 2)), alpha);
    }
    case Dib32Op::AlphaBlend: {
      // Source weight a, but 256 at 255; destination weight 256 minus that
      // (MMX), or 255 - a with 256 at 0 (P5).
      const int w = sa == 255 ? 256 : sa;
      const int rest = mmx ? 256 - w : (sa == 0 ? 256 : 255 - sa);
      const int ws[3] = {w, w, w}, wd[3] = {rest, rest, rest};
      return Weighted(s, d, ws, wd);
    }
    case Dib32Op::AlphaBlendRGB: {
      const int w = sa == 255 ? 256 : sa;
      int ws[3], wd[3];
      for (int c = 0; c < 3; ++c) {
        ws[c] = w * Chan(a.srcRatio, c) >> 8;
        wd[c] = 255 - (w * (255 - Chan(a.dstRatio, c)) >> 8);
      }
      return Weighted(s, d, ws, wd);
    }
  }
  return d;
}

// The source column of each destination column of a set-up, and the source
// row of each row, in closed form. A stepper moving `step` pixels a step and
// one more each time its error, starting at e0 < 0 and growing by `rem` a
// step, reaches 0 (then falling by `div`) has after i steps moved
//   i * step + (e0 + i * rem < 0 ? 0 : (e0 + i * rem) / div + 1)
// pixels: mirrored from the right edge, never left of the rectangle; rows
// never below it.
std::int64_t Moved(std::int64_t i, int step, int rem, int div, int e0) {
  const std::int64_t grown = e0 + i * rem;
  return i * step + (grown < 0 ? 0 : grown / div + 1);
}
std::vector<int> Columns(const Dib32Setup& st, bool mirror) {
  std::vector<int> out;
  for (int i = 0; i < st.dst.right - st.dst.left; ++i) {
    const int moved = st.unscaled ? i : static_cast<int>(Moved(i, st.xStep, st.xRemainder, st.xDivisor, st.xError));
    out.push_back(mirror ? std::max<int>(st.src.right - 1 - moved, st.src.left) : st.src.left + moved);
  }
  return out;
}
std::vector<int> Rows(const Dib32Setup& st) {
  std::vector<int> out;
  for (int i = 0; i < st.dst.bottom - st.dst.top; ++i) {
    const int moved = st.unscaled ? i : static_cast<int>(Moved(i, st.yStep, st.yRemainder, st.yDivisor, st.yError));
    out.push_back(std::min<int>(st.src.top + moved, st.src.bottom - 1));
  }
  return out;
}

struct WalkCase {
  const char* what;
  int sw, sh, dw, dh;  // source and destination picture
  int x, y;
  SIZE size;  // {0, 0}: unscaled
  bool clip;  // a clip cutting every side of the drawn area
};
const WalkCase kWalks[] = {
    {"unscaled", 37, 3, 41, 5, 2, 1, {0, 0}, false},
    {"unscaled, clipped", 37, 3, 41, 5, 2, 1, {0, 0}, true},
    {"doubled from an even width", 18, 3, 38, 8, 1, 1, {36, 6}, false},
    {"doubled from an odd width", 19, 3, 40, 8, 1, 1, {38, 6}, false},
    {"doubled, clipped", 19, 3, 40, 8, 1, 1, {38, 6}, true},
    {"stretched unevenly", 13, 3, 44, 9, 1, 1, {41, 7}, false},
    {"stretched unevenly, clipped", 13, 3, 44, 9, 1, 1, {41, 7}, true},
    {"taller only", 37, 3, 41, 9, 2, 1, {37, 7}, false},
    {"taller only, clipped", 37, 3, 41, 9, 2, 1, {37, 7}, true},
    {"shrunk", 40, 6, 20, 4, 1, 0, {17, 3}, false},
};

TEST(RowForms, EveryWalkMatchesTheRulesWrittenOut) {
  const u32 alphas[] = {0, 1, 127, 128, 254, 255};
  constexpr u32 kKey = 0x00ABCDEF;
  std::uint32_t seed = 11;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed ^ (seed >> 15);
  };
  for (const WalkCase& c : kWalks) {
    for (bool mirror : {false, true}) {
      Pic src(c.sw, c.sh);
      for (std::size_t i = 0; i < src.px.size(); ++i) {
        src.px[i] = alphas[i % 6] << 24 | (next() & 0xFFFFFF);
        if (i % 7 == 3) src.px[i] = kKey;
        if (i % 11 == 5) src.px[i] = 0x7F000000 | kKey;
      }
      Pic dst(c.dw, c.dh);
      for (auto& p : dst.px) p = next();
      const SIZE* size = c.size.cx != 0 ? &c.size : nullptr;
      const int w = size != nullptr ? c.size.cx : c.sw, h = size != nullptr ? c.size.cy : c.sh;
      const RECT cut{c.x + 3, c.y + 1, c.x + w - 2, c.y + h - 1};
      Dib32Setup st;
      ASSERT_EQ(mirror ? Dib32SetupBltMirror(dst.View(), src.View(), c.x, c.y, nullptr, size, c.clip ? &cut : nullptr, &st)
                       : Dib32SetupBlt(dst.View(), src.View(), c.x, c.y, nullptr, size, c.clip ? &cut : nullptr, &st),
                0)
          << c.what;
      if (!st.unscaled) {  // where the closed form holds
        ASSERT_TRUE(st.xError < 0 && st.yError < 0) << c.what;
      }
      const std::vector<int> columns = Columns(st, mirror), rows = Rows(st);
      for (Dib32Variant v : {P5, MMX}) {
        for (int opIndex = 0; opIndex < 16; ++opIndex) {
          const Dib32Op op = static_cast<Dib32Op>(opIndex);
          SCOPED_TRACE(std::string(c.what) + (mirror ? ", mirrored" : "") + (v == P5 ? ", P5" : ", MMX") + ", op " +
                       std::to_string(opIndex));
          const Dib32OpArgs args{kKey, next() & 0xFFFFFF, next() & 0xFFFFFF};
          Pic want = dst, got = dst;
          for (int y = st.dst.top; y < st.dst.bottom; ++y)
            for (int x = st.dst.left; x < st.dst.right; ++x)
              want.at(x, y) = Model(v, op, src.at(columns[x - st.dst.left], rows[y - st.dst.top]), dst.at(x, y), args);
          Dib32Blt(v, op, got.View(), src.View(), st, mirror, args);
          for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
              ASSERT_EQ(got.at(x, y), want.at(x, y)) << "at (" << x << ", " << y << ")";
        }
      }
    }
  }
}

}  // namespace walks

}  // namespace
