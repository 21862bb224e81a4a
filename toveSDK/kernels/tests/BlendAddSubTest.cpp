// Additive and subtractive copies, plain, keyed and with a ratio: pair
// tables, pixel cases (the 30/32 of an opaque ARGB4565 source, the 16- and
// 32-step ratios of RGB565 pairs and lone pixels, fourth bytes and alpha
// bytes) and every row against a per-channel min/max model on random
// pictures, unscaled, keyed, clipped and stretched.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "toveSDK/kernels/AddSub.h"
#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/ScaleMath.h"
#include "toveSDK/kernels/tests/KernelPairTable.h"
#include "toveSDK/kernels/tests/KernelPlacement.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace {

using namespace tove_kernel_test;

class BlendAddSub : public ScaleTablesTest {};

//             columns: PAL8 565 555 888 BGR X888 XBGR C565 C555 A888 ABGR
const char* kPlain[11] = {"0----------", "-K---------", "--K--------", "---K-------", "----K------", "-----K-----",
                          "------K----", "-I-----K---", "--I-----K--", "---K-K---K-", "----K-K---K"};
const char* kKeyed[11] = {"0----------", "-K---------", "--K--------", "---K-------", "----K------", "-----K-----",
                          "------K----", "-I-----K---", "--I-----K--", "---I-K---K-", "----K-K---K"};

TEST(BlendAddSubPairTable, AllEight) {
  CheckMatrix(BlitOp::Add, kPlain);
  CheckMatrix(BlitOp::Sub, kPlain);
  CheckMatrix(BlitOp::AddKeyed, kKeyed);
  CheckMatrix(BlitOp::SubKeyed, kKeyed);
  // The ratio forms: the three alpha sources onto their opaque format of the
  // same layout run the planes' loops, everything else a routine of its own.
  for (BlitOp op : {BlitOp::AddRatio, BlitOp::AddKeyedRatio, BlitOp::SubRatio, BlitOp::SubKeyedRatio}) {
    CheckMatrix(op, kKeyed);
  }
  std::set<std::string> names;
  int count = 0;
  const BlitKernelEntry* rows = BlitKernelRows(&count);
  for (int i = 0; i < count; ++i) {
    if (rows[i].op == BlitOp::AddRatio || rows[i].op == BlitOp::SubKeyedRatio) names.insert(rows[i].name);
  }
  EXPECT_EQ(names.size(), 32u);
}

// Pixel by pixel: the plain forms (drawn at ratio 0) and the
// ratio forms, added and subtracted, keyed and not, every format rule.
TEST_F(BlendAddSub, PixelCases) {
  const PixelCase cases[] = {
      {"565 red 20+20 -> 31, green 10+10 -> 20", BlitOp::Add, k565, k565, 20u << 11 | 10u << 5, 20u << 11 | 10u << 5, 0,
       31u << 11 | 20u << 5},
      {"565 black adds nothing", BlitOp::Add, k565, k565, 0, 0x1234, 0, 0x1234},
      {"888 0x80+0x80 saturates one byte only", BlitOp::Add, k888, k888, 0x108010, 0x208020, 0, 0x30FF30},
      {"X888 fourth bytes 1 + 2 -> 3", BlitOp::Add, kX888, kX888, 0x01000000, 0x02000000, 0, 0x03000000},
      {"A888 black still writes alpha 255", BlitOp::Add, kA888, kA888, 0x00000000, 0x00123456, 0, 0xFF123456},
      {"C555 black clears bit 15, keeps alpha", BlitOp::Add, kC555, kC555, 0, 0x00058000, 0, 0x00050000},
      {"A888 onto X888 keeps fourth byte", BlitOp::Add, kA888, kX888, 0xFF010101, 0x77FFFF00, 0, 0x77FFFF01},
      {"A888 alpha 0 adds nothing", BlitOp::Add, kA888, k888, 0x00FFFFFF, 0x102030, 0, 0x102030},
      {"C565 alpha 15 adds 30/32: red 31 -> 29, green 63 -> 59", BlitOp::Add, kC565, k565, 0x000FFFE0, 0, 0,
       29u << 11 | 59u << 5},
      {"C565 alpha 0 adds nothing", BlitOp::Add, kC565, k565, 0x0000FFFF, 0x1111, 0, 0x1111},
      {"C555 alpha 15 adds the whole colour", BlitOp::Add, kC555, k555, 0x000F7FFF, 0, 0, 0x7FFF},
      {"565 sub larger channel -> 0 only there", BlitOp::Sub, k565, k565, 10u << 11 | 5u << 5,
       5u << 11 | 20u << 5 | 7u, 0, 15u << 5 | 7u},
      {"X888 sub fourth byte wraps", BlitOp::Sub, kX888, kX888, 0x02000000, 0x01000000, 0, 0xFF000000},
      {"XBGR sub writes fourth byte 0", BlitOp::Sub, kXBGR, kXBGR, 0x00000000, 0x55010203, 0, 0x00010203},
      {"ABGR onto XBGR sub writes 0", BlitOp::Sub, kABGR, kXBGR, 0xFF000001, 0x55010203, 0, 0x00010202},
      {"A888 onto X888 sub keeps", BlitOp::Sub, kA888, kX888, 0xFF000001, 0x55010203, 0, 0x55010202},
      {"C565 keyed-loop sub alpha 15 removes 29 of red 31", BlitOp::SubKeyed, kC565, k565, 0x000FF800, 0xF800, 0,
       2u << 11},
      {"565 keyed ratio 128: red 31 adds 31*16/32 = 15", BlitOp::AddKeyedRatio, k565, k565, 0xF800, 0, 128, 15u << 11},
      {"565 keyed ratio 7 adds nothing", BlitOp::AddKeyedRatio, k565, k565, 0xFFFF, 0x0841, 7, 0x0841},
      {"565 keyed ratio 8 adds 1 of green 32 or more", BlitOp::AddKeyedRatio, k565, k565, 0x07E0, 0, 8, 1u << 5},
      {"555 ratio 15 adds nothing, bit 15 kept", BlitOp::AddRatio, k555, k555, 0x7FFF, 0x8421, 15, 0x8421},
      {"555 ratio 16: level 1 of 31 is 2", BlitOp::AddRatio, k555, k555, 0x7C00, 0, 16, 2u << 10},
      {"888 ratio 128 of 255 is 128", BlitOp::AddRatio, k888, k888, 0xFF0000, 0x000001, 128, 0x800001},
      {"A888 onto 888: 255 at alpha 128 and ratio 128 adds 64", BlitOp::AddRatio, kA888, k888, 0x80FF0000, 0x10,
       128, 0x400010},
      {"A888 onto 888: alpha 0 adds nothing", BlitOp::AddRatio, kA888, k888, 0x00FFFFFF, 0x10, 200, 0x10},
      {"A888 onto 888: ratio 254, alpha 255", BlitOp::AddRatio, kA888, k888, 0xFF0000C8, 0, 254, 199},
      {"A888 same format: ratio 0 still writes alpha 255", BlitOp::AddRatio, kA888, kA888, 0xFFFFFFFF, 0x00123456, 0,
       0xFF123456},
      {"A888 same format: 128 of every byte whatever the alpha", BlitOp::AddRatio, kA888, kA888, 0x00FF80FF, 0, 128,
       0xFF804080},
      {"C555 same format: ratio 0 clears bit 15, keeps alpha", BlitOp::AddRatio, kC555, kC555, 0x000F7FFF, 0x0003FFFF,
       0, 0x00037FFF},
      {"C565 onto 565, ratio 254, alpha 15: red 31 -> 30 -> adds 28", BlitOp::AddRatio, kC565, k565, 0x000FF800, 0,
       254, 28u << 11},
      {"C565 onto 565, ratio 254, alpha 15: green 63 -> 62 -> adds 58", BlitOp::AddRatio, kC565, k565, 0x000F07E0, 0,
       254, 58u << 5},
      {"C555 onto 555, alpha 15 adds the scaled colour whole, bit 15 kept", BlitOp::AddRatio, kC555, k555, 0x000F7C00,
       0x8000, 254, 0x8000 | 30u << 10},
      {"X888 same format never changes the fourth byte", BlitOp::AddRatio, kX888, kX888, 0xFFFFFFFF, 0x12000000, 200,
       0x12C8C8C8},
      {"X888 same format sub keeps the fourth byte", BlitOp::SubRatio, kX888, kX888, 0xFF000000, 0x12345678, 200,
       0x12345678},
      {"XBGR same format sub writes the fourth byte 0", BlitOp::SubRatio, kXBGR, kXBGR, 0xFF000000, 0x12345678, 200,
       0x00345678},
      {"XBGR same format add keeps it", BlitOp::AddRatio, kXBGR, kXBGR, 0xFF000000, 0x12345678, 200, 0x12345678},
      {"ABGR onto XBGR keyed sub, pure red at 254 from white", BlitOp::SubKeyedRatio, kABGR, kXBGR, 0xFF0000FF,
       0x77FFFFFF, 254, 0x00FFFF01},
      {"ABGR onto XBGR sub: alpha 0 still clears the fourth byte", BlitOp::SubRatio, kABGR, kXBGR, 0x00FFFFFF,
       0x77FFFFFF, 254, 0x00FFFFFF},
      {"C565 onto 565 sub, ratio 254, alpha 15: red 31 removes 28", BlitOp::SubRatio, kC565, k565, 0x000FF800, 0xF800,
       254, 3u << 11},
      {"A888 onto 888 sub: 64 of 255", BlitOp::SubRatio, kA888, k888, 0x80FF0000, 0xFF0000, 128, 0xBF0000},
      {"C555 keyed ratio sub: a blue channel at 0 never borrows", BlitOp::SubKeyedRatio, kC555, k555, 0x000F001F,
       0x0020, 254, 0x0020},
  };
  for (const auto& c : cases) EXPECT_EQ(DrawOne(c.op, c.s, c.d, c.src, c.dst, c.ratio, 0xFFFFFFFF), c.want) << c.what;
}

// RGB565 with a ratio: pixels done in a pair (from an even column) are
// scaled by the 16-level table, pixels done alone by the multiply-shift.
TEST_F(BlendAddSub, Rgb565RatioPairsAndLonePixels) {
  struct C {
    int ratio;
    unsigned pair, alone;  // red added from a source red of 31
  } cases[] = {{128, 16, 15}, {254, 31, 30}, {15, 0, 0}, {8, 0, 0}, {7, 0, 0}};
  for (const auto& c : cases) {
    for (BlitOp op : {BlitOp::AddRatio, BlitOp::SubRatio}) {
      const bool sub = op == BlitOp::SubRatio;
      TestPicture src(5, 2, 2), dst(8, 2, 2);
      for (int x = 0; x < 5; ++x) src.Set(x, 0, 0xF800), src.Set(x, 1, 0xF800);
      for (int x = 0; x < 8; ++x) dst.Set(x, 0, sub ? 0xF800 : 0), dst.Set(x, 1, sub ? 0xF800 : 0);
      KernelArgs args;
      args.ratio = c.ratio;
      // Columns 1..5: 1 alone (odd), 2-3 and 4-5 as pairs... width 5 from x = 1: 1 | 2 3 | 4 5.
      const RECT row0{0, 0, 5, 1};
      FindBlitKernel(op, k565, k565)->fn(&src.info, &dst.info, args, 1, 0, &row0, nullptr, nullptr);
      // Row 1 stretched (5 -> 6 columns from x = 0): every pixel alone.
      const RECT row1{0, 1, 5, 2};
      const SIZE wide{6, 1};
      FindBlitKernel(op, k565, k565)->fn(&src.info, &dst.info, args, 0, 1, &row1, &wide, nullptr);
      auto red = [&](int x, int y) {
        const unsigned r = dst.Get(x, y) >> 11;
        return sub ? 31 - r : r;
      };
      SCOPED_TRACE("ratio " + std::to_string(c.ratio) + (sub ? " sub" : " add"));
      EXPECT_EQ(red(0, 0), 0u);
      EXPECT_EQ(red(1, 0), c.alone);
      for (int x = 2; x <= 5; ++x) EXPECT_EQ(red(x, 0), c.pair) << x;
      for (int x = 0; x < 6; ++x) EXPECT_EQ(red(x, 1), c.alone) << x;
      // An even start and an odd width: the last pixel is done alone.
      dst.Set(0, 0, sub ? 0xF800 : 0), dst.Set(2, 0, sub ? 0xF800 : 0);
      const RECT three{0, 0, 3, 1};
      FindBlitKernel(op, k565, k565)->fn(&src.info, &dst.info, args, 0, 0, &three, nullptr, nullptr);
      EXPECT_EQ(red(0, 0), c.pair);
      EXPECT_EQ(red(2, 0), c.alone);
    }
  }
  // Keyed RGB565 has no pairs: every pixel by the multiply-shift.
  TestPicture src(4, 1, 2), dst(4, 1, 2);
  for (int x = 0; x < 4; ++x) src.Set(x, 0, 0xF800);
  KernelArgs args;
  args.ratio = 128;
  args.key = 0x001F;
  FindBlitKernel(BlitOp::AddKeyedRatio, k565, k565)->fn(&src.info, &dst.info, args, 0, 0, nullptr, nullptr, nullptr);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, 0) >> 11, 15u);
}

// The computed forms the loops use instead of the tables give the tables'
// numbers for every input.
TEST_F(BlendAddSub, ScaleMathEqualsTheTables) {
  using namespace tove_pixel;
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned v = 0; v < 256; ++v) {
      ASSERT_EQ(Mul255(a, v), ScaleTables::MulTable[a][v]) << a << " " << v;
      ASSERT_EQ(Mul255(255 - a, v), ScaleTables::InvMulTable[a][v]) << a << " " << v;
    }
  }
  for (unsigned k = 0; k < 16; ++k) {
    for (unsigned p = 0; p < 65536; ++p) {
      ASSERT_EQ(Scale565(p, k), ScaleTables::Scale565Table[k][p]) << k << " " << p;
      ASSERT_EQ(Scale555(p, k), ScaleTables::Scale555Table[k][p]) << k << " " << p;
    }
  }
}

// --- model ---------------------------------------------------------------------

struct Ch {
  unsigned r, g, b;
};
unsigned Max(int code, int ch) { return (ch == 1 && (code == k565 || code == kC565)) ? 63 : (code <= 4 || code == 10 || code == 11) ? 31 : 255; }

Ch Fields(int code, std::uint32_t v) {
  switch (code) {
    case k565: case kC565: return {(v >> 11) & 31, (v >> 5) & 63, v & 31};
    case k555: case kC555: return {(v >> 10) & 31, (v >> 5) & 31, v & 31};
    case k888: case kX888: case kA888: return {(v >> 16) & 255, (v >> 8) & 255, v & 255};
    default: return {v & 255, (v >> 8) & 255, (v >> 16) & 255};
  }
}

std::uint32_t Colour(int code, const Ch& c) {
  switch (code) {
    case k565: case kC565: return c.r << 11 | c.g << 5 | c.b;
    case k555: case kC555: return c.r << 10 | c.g << 5 | c.b;
    case k888: case kX888: case kA888: return c.r << 16 | c.g << 8 | c.b;
    default: return c.b << 16 | c.g << 8 | c.r;
  }
}

unsigned Op(bool sub, unsigned d, unsigned s, unsigned max) {
  const int v = sub ? static_cast<int>(d) - static_cast<int>(s) : static_cast<int>(d + s);
  return v < 0 ? 0 : v > static_cast<int>(max) ? max : static_cast<unsigned>(v);
}

std::uint32_t KeyMask(int code) {
  if (code <= 4 || code == 10 || code == 11) return 0xFFFF;
  if (code == kX888 || code == kXBGR) return 0xFFFFFFFFu;
  return 0xFFFFFF;
}

// The channels of an alpha source's pixel scaled by its alpha: the 4-bit
// alpha of the cell formats (C565 in 32nds, twice the level), the alpha
// byte of the others.
Ch ByAlpha(int s, std::uint32_t sp, const Ch& cs) {
  if (s == kC565) {
    const unsigned a = (sp >> 16) & 15;
    return {cs.r * 2 * a / 32, cs.g * 2 * a / 32, cs.b * 2 * a / 32};
  }
  if (s == kC555) {
    const unsigned a = (sp >> 16) & 15;
    return {cs.r * a / 15, cs.g * a / 15, cs.b * a / 15};
  }
  const unsigned a = sp >> 24;
  return {cs.r * a / 255, cs.g * a / 255, cs.b * a / 255};
}

std::uint32_t Model(bool sub, bool keyed, int s, int d, std::uint32_t sp, std::uint32_t dp, std::uint32_t key) {
  if (keyed && ((sp ^ key) & KeyMask(s)) == 0) return dp;
  Ch cs = Fields(s, sp);
  const Ch cd = Fields(d, dp);
  if (s != d) cs = ByAlpha(s, sp, cs);  // alpha source onto its opaque format: scaled first
  const Ch out{Op(sub, cd.r, cs.r, Max(d, 0)), Op(sub, cd.g, cs.g, Max(d, 1)), Op(sub, cd.b, cs.b, Max(d, 2))};
  std::uint32_t v = Colour(d, out);
  switch (d) {
    case k555:
      // Bit 15 belongs to no channel: d15 xor s15 (a scaled source has none).
      v |= ((s == d ? sp : 0) ^ dp) & 0x8000;
      break;
    case kC565: v |= dp & 0xFFFF0000u; break;
    case kC555: v |= dp & 0xFFFF0000u; break;
    case kA888: case kABGR: v |= 0xFF000000u; break;
    case kX888:
    case kXBGR:
      if (s != d) v |= (sub && d == kXBGR) ? 0 : (dp & 0xFF000000u);
      else if (!sub) v |= (dp + (sp & 0xFF000000u)) & 0xFF000000u;
      else if (d == kX888) v |= (dp - (sp & 0xFF000000u)) & 0xFF000000u;
      break;
  }
  return v;
}

// The bit-parallel RGB565 operators against the per-channel rule, one pixel
// and pairs (no carry between channels or between the two pixels).
TEST(BlendAddSubOperators, Rgb565BitParallelFormsSaturatePerChannel) {
  auto rule = [](bool sub, std::uint32_t d, std::uint32_t s) {
    const Ch a = Fields(k565, d), b = Fields(k565, s);
    return Colour(k565, {Op(sub, a.r, b.r, 31), Op(sub, a.g, b.g, 63), Op(sub, a.b, b.b, 31)});
  };
  struct C {
    bool sub;
    WORD d, s, want;
  } cases[] = {{false, 0xF800, 0x0800, 0xF800}, {false, 0x001F, 0x0001, 0x001F}, {false, 0x07E0, 0x0020, 0x07E0},
               {false, 0xFFFF, 0xFFFF, 0xFFFF}, {true, 0x0000, 0x1234, 0x0000},
               {true, 0xFFFF, 0x0821, 30u << 11 | 62u << 5 | 30u}};
  for (const auto& c : cases) {
    WORD w = c.d;
    if (c.sub) SatSubPixel_RGB565(w, c.s);
    else SatAddPixel_RGB565(w, c.s);
    EXPECT_EQ(w, c.want) << std::hex << c.d << (c.sub ? " - " : " + ") << c.s;
  }
  DWORD pair = 0x0000FFFF;
  SatAddPixelPair_RGB565(pair, 0x00000001);
  EXPECT_EQ(pair, 0x0000FFFFu);  // the low pixel saturates, nothing reaches the high one
  std::mt19937 rng(5);
  for (int n = 0; n < 400000; ++n) {
    const std::uint32_t d = rng(), s = rng();
    for (bool sub : {false, true}) {
      WORD w = static_cast<WORD>(d);
      DWORD p = d;
      if (sub) SatSubPixel_RGB565(w, static_cast<WORD>(s)), SatSubPixelPair_RGB565(p, s);
      else SatAddPixel_RGB565(w, static_cast<WORD>(s)), SatAddPixelPair_RGB565(p, s);
      ASSERT_EQ(w, rule(sub, d & 0xFFFF, s & 0xFFFF)) << d << " " << s;
      ASSERT_EQ(p, rule(sub, d & 0xFFFF, s & 0xFFFF) | rule(sub, d >> 16, s >> 16) << 16) << d << " " << s;
    }
  }
}

TEST(BlendAddSubOperators, FadePixels) {
  BuildScaleTables();
  WORD w = 0xFFFF;
  FadePixel_RGB565(w, 255);
  EXPECT_EQ(w, 30u << 11 | 61u << 5 | 30u);
  w = 0xFFFF;
  FadePixel_RGB555(w, 255);
  EXPECT_EQ(w, 0x7FFF);
  for (int ratio = 0; ratio < 256; ratio += 17) {
    for (unsigned p = 0; p < 65536; p += 7) {
      WORD a = static_cast<WORD>(p), b = static_cast<WORD>(p);
      FadePixel_RGB565(a, ratio + 512);
      FadePixel_RGB555(b, ratio);
      const Ch c = Fields(k565, p);
      const unsigned m = static_cast<unsigned>(ratio) >> 3;
      ASSERT_EQ(a, Colour(k565, {c.r * m / 32, c.g * m / 32, c.b * m / 32}));
      ASSERT_EQ(b, ScaleTables::Scale555Table[ratio >> 4][p]);
    }
  }
}

// The ratio forms, restated: the ratio first (by the format's own
// precision), the alpha second (alpha sources onto opaque formats only),
// then the saturating add or subtract; the rest of the destination as the
// ratio forms leave it (a scaled source has no fourth byte or bit 15).
unsigned Widened(unsigned c, unsigned bits, unsigned r) { return (r * (c << (8 - bits)) / 255) >> (8 - bits); }

std::uint32_t RatioModel(bool sub, bool keyed, bool pair, int s, int d, std::uint32_t sp, std::uint32_t dp,
                         std::uint32_t key, unsigned r) {
  r &= 0xFF;
  if (keyed && ((sp ^ key) & KeyMask(s)) == 0) return dp;
  Ch cs = Fields(s, sp);
  if (s == k565) {
    if (pair) cs = {cs.r * (r >> 4) / 15, cs.g * (r >> 4) / 15, cs.b * (r >> 4) / 15};
    else cs = {cs.r * (r >> 3) / 32, cs.g * (r >> 3) / 32, cs.b * (r >> 3) / 32};
  } else if (s == k555) {
    cs = {cs.r * (r >> 4) / 15, cs.g * (r >> 4) / 15, cs.b * (r >> 4) / 15};
  } else if (s == kC565 || s == kC555) {
    cs = {Widened(cs.r, 5, r), Widened(cs.g, s == kC565 ? 6 : 5, r), Widened(cs.b, 5, r)};
  } else {
    cs = {cs.r * r / 255, cs.g * r / 255, cs.b * r / 255};
  }
  if (s != d) cs = ByAlpha(s, sp, cs);
  const Ch cd = Fields(d, dp);
  const Ch out{Op(sub, cd.r, cs.r, Max(d, 0)), Op(sub, cd.g, cs.g, Max(d, 1)), Op(sub, cd.b, cs.b, Max(d, 2))};
  std::uint32_t v = Colour(d, out);
  switch (d) {
    case k555: v |= dp & 0x8000; break;
    case kC565: case kC555: v |= dp & 0xFFFF0000u; break;
    case kA888: case kABGR: v |= 0xFF000000u; break;
    case kX888: v |= dp & 0xFF000000u; break;
    case kXBGR: v |= sub ? 0 : (dp & 0xFF000000u); break;
  }
  return v;
}

bool Subtracts(BlitOp op) {
  return op == BlitOp::Sub || op == BlitOp::SubKeyed || op == BlitOp::SubRatio || op == BlitOp::SubKeyedRatio;
}
bool Keyed(BlitOp op) {
  return op == BlitOp::AddKeyed || op == BlitOp::SubKeyed || op == BlitOp::AddKeyedRatio ||
         op == BlitOp::SubKeyedRatio;
}

TEST_F(BlendAddSub, EveryRatioRowMatchesTheModel) {
  std::mt19937 rng(11);
  // The keyed rows' AVX2 loop where the processor has it, then the SSE2 one.
  ForEachRowWidth([&] {
    MatchModelOnEveryRow(
        {BlitOp::AddRatio, BlitOp::AddKeyedRatio, BlitOp::SubRatio, BlitOp::SubKeyedRatio},
        {0, 7, 8, 16, 100, 128, 254, 255, 0x1C0}, rng, [&](const ModelRun& run) {
          const int s = run.row.src, d = run.row.dst;
          const bool sub = Subtracts(run.row.op), keyed = Keyed(run.row.op);
          // Planes hold RGB555 bit 15 at 0; the bit-parallel forms rely on it.
          if (s == k555)
            for (int y = 0; y < 13; ++y)
              for (int x = 0; x < 19; ++x) run.pics.src.Set(x, y, run.pics.src.Get(x, y) & 0x7FFF);
          const std::uint32_t key = run.pics.ScatterKey(rng);
          const RECT cov = Covered(run.pl);
          const bool pairs = s == k565 && d == k565 && !keyed && run.pl.size.cx == 0;
          ModelPlacementAt(run.pl, run.pics.src, run.want, [&](std::uint32_t sp, std::uint32_t dp, int X, int) {
            bool pair = false;
            if (pairs) {
              const int first = cov.left + (cov.left & 1);
              const int end = first + ((cov.right - first) & ~1);
              pair = X >= first && X < end;
            }
            return RatioModel(sub, keyed, pair, s, d, sp, dp, key, static_cast<unsigned>(run.ratio));
          });
          run.args.key = key;
          run.args.ratio = run.ratio & 0xFF;
        });
  });
}

TEST_F(BlendAddSub, EveryRowMatchesTheModel) {
  std::mt19937 rng(9);
  // The keyed rows' AVX2 loop where the processor has it, then the SSE2 one.
  ForEachRowWidth([&] {
    MatchModelOnEveryRow({BlitOp::Add, BlitOp::AddKeyed, BlitOp::Sub, BlitOp::SubKeyed}, {0}, rng,
                         [&](const ModelRun& run) {
                           const int s = run.row.src, d = run.row.dst;
                           const bool sub = Subtracts(run.row.op), keyed = Keyed(run.row.op);
                           const std::uint32_t key = run.pics.ScatterKey(rng);
                           ModelPlacement(run.pl, run.pics.src, run.want, [&](std::uint32_t sp, std::uint32_t dp) {
                             return Model(sub, keyed, s, d, sp, dp, key);
                           });
                           run.args.key = key;
                         });
  });
}

}  // namespace
