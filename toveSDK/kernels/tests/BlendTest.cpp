// The blend families: their pair tables, pixel cases with the quirks kept
// on purpose (16 levels for 16-bit words, 4-bit alpha weighing 240), and
// every row against a separately written per-channel model (plain floors,
// no tables) on random pictures: unscaled, keyed, clipped and stretched.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/SimdRows.h"
#include "toveSDK/kernels/tests/KernelPairTable.h"
#include "toveSDK/kernels/tests/KernelPlacement.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace {

using namespace tove_kernel_test;

// Used by the tests that run kernels. The pair-table tests only look rows up, and stay in a plain
// suite of their own because gtest does not allow one suite to mix TEST and TEST_F.
class BlendTables : public ScaleTablesTest {};

// --- pair tables -------------------------------------------------------------

//                     columns: PAL8 565 555 888 BGR X888 XBGR C565 C555 A888 ABGR
TEST(BlendPairTable, BlendRatio) {
  // Each row is a source. Formats without alpha blend only onto themselves, while an alpha source
  // also goes onto the opaque formats that share its colour layout.
  const char* rows[11] = {"0----------", "-K---------", "--K--------", "---K-------", "----K------", "-----K-----",
                          "------K----", "-I-----K---", "--I-----K--", "---K-K---K-", "----K-K---K"};
  CheckMatrix(BlitOp::BlendRatio, rows);
  for (int c : {0, 1, 9}) EXPECT_EQ(NoRowResult(BlitOp::BlendRatio, c, c), 0);
}

TEST(BlendPairTable, BlendKeyedRatio) {
  const char* rows[11] = {"0----------", "-K---------", "--K--------", "---K-------", "----K------", "-----K-----",
                          "------K----", "-I-----K---", "--I-----K--", "---I-K---K-", "----K-K---K"};
  CheckMatrix(BlitOp::BlendKeyedRatio, rows);
}

TEST(BlendPairTable, AlphaBlendsTakeOnlyAnAlphaSourceOntoItsOpaqueFormat) {
  // Unlike the ratio blends above, these have no row from an alpha format onto itself.
  const char* perPixel[11] = {"-----------", "-----------", "-----------", "-----------", "-----------", "-----------",
                              "-----------", "-I---------", "--K--------", "---K-K-----", "----K-K----"};
  CheckMatrix(BlitOp::AlphaBlendPerPixel, perPixel);
  const char* ratio[11] = {"-----------", "-----------", "-----------", "-----------", "-----------", "-----------",
                           "-----------", "-I---------", "--K--------", "---K-K-----", "----K-K----"};
  CheckMatrix(BlitOp::AlphaBlendRatio, ratio);
}

// --- pixel cases ---------------------------------------------------------------

TEST_F(BlendTables, PixelCases) {
  // The floors explain the odd results. White on black at 128 is level 8: 31 * 8 / 15 = 16 and 63
  // * 8 / 15 = 33, which packs to 0x8430. For 200 on 100 at 128 the terms are 100 and 49, giving
  // 149. C565 red 31 weighs 240: 248 * 240 / 255 = 233, and 233 >> 3 = 29.
  const PixelCase cases[] = {
      {"565 white on black at 128: level 8", BlitOp::BlendRatio, k565, k565, 0xFFFF, 0x0000, 128, 0x8430},
      {"565 red on black at 128", BlitOp::BlendRatio, k565, k565, 0xF800, 0x0000, 128, 0x8000},
      {"565 ratio 240 copies", BlitOp::BlendRatio, k565, k565, 0x1234, 0xFFFF, 240, 0x1234},
      {"565 ratio 15 leaves", BlitOp::BlendRatio, k565, k565, 0x1234, 0xABCD, 15, 0xABCD},
      {"565 only the low 8 bits of the ratio", BlitOp::BlendRatio, k565, k565, 0x1234, 0xABCD, 0x10F, 0xABCD},
      {"555 ratio 0 clears bit 15", BlitOp::BlendRatio, k555, k555, 0x0000, 0xFFFF, 0, 0x7FFF},
      {"888 200 on 100 at 128 -> 149", BlitOp::BlendRatio, k888, k888, 0xC8C8C8, 0x646464, 128, 0x959595},
      {"888 200 on 200 at 128 -> 199", BlitOp::BlendRatio, k888, k888, 0xC8C8C8, 0xC8C8C8, 128, 0xC7C7C7},
      {"X888 ratio 0 zeroes the fourth byte", BlitOp::BlendRatio, kX888, kX888, 0x11223344, 0x55667788, 0, 0x00667788},
      {"X888 ratio 255 copies colour", BlitOp::BlendRatio, kX888, kX888, 0x11223344, 0x55667788, 255, 0x00223344},
      {"A888 alpha 0 leaves colour, alpha 255", BlitOp::BlendRatio, kA888, kA888, 0x00FFFFFF, 0x10203040, 255, 0xFF203040},
      {"A888 alpha 255 ratio 255 copies", BlitOp::BlendRatio, kA888, kA888, 0xFF123456, 0x00000000, 255, 0xFF123456},
      {"C565 opaque red 31 onto 0 at 255 -> 29", BlitOp::BlendRatio, kC565, kC565, 0x000FF800, 0xAB050000, 255,
       0xAB05E800},
      {"C565 opaque red 31 onto 31 -> 30", BlitOp::BlendRatio, kC565, kC565, 0x000FF800, 0x0000F800, 255, 0x0000F000},
      {"C555 clears bit 15, keeps alpha byte", BlitOp::BlendRatio, kC555, kC555, 0x00000000, 0x00038000, 0, 0x00030000},
      {"C565 alpha 15 onto 565 at 255 copies", BlitOp::BlendRatio, kC565, k565, 0x000F1234, 0xFFFF, 255, 0x1234},
      {"C565 alpha 0 onto 565 leaves", BlitOp::BlendRatio, kC565, k565, 0x00001234, 0xABCD, 255, 0xABCD},
      {"C565 alpha 8 onto 565: level 8", BlitOp::BlendRatio, kC565, k565, 0x0008FFFF, 0x0000, 255, 0x8430},
      {"C565 alpha byte's high bits ignored", BlitOp::BlendRatio, kC565, k565, 0x00F8FFFF, 0x0000, 255, 0x8430},
      {"C555 alpha 15 onto 555 at 255: level 15", BlitOp::AlphaBlendRatio, kC555, k555, 0x000FFFFF, 0x0000, 255,
       0x7FFF},
      {"C555 alpha 15 onto 555 at 254: level 14", BlitOp::AlphaBlendRatio, kC555, k555, 0x000F7C00, 0x0000, 254,
       0x7000},
      {"A888 onto X888 at 255 by alpha 128", BlitOp::AlphaBlendRatio, kA888, kX888, 0x80FF00FF, 0x7700FF00, 255,
       0x00807F80},
      {"per pixel alpha 128: 255 over 0, 0 over 255", BlitOp::AlphaBlendPerPixel, kA888, k888, 0x80FF0000,
       0x0000FF00, 0, 0x807F00},
      {"per pixel alpha 0 zeroes X byte", BlitOp::AlphaBlendPerPixel, kABGR, kXBGR, 0x00FFFFFF, 0xAA010203, 0,
       0x00010203},
      {"per pixel 555 a4 8: 31 over 31 -> 30", BlitOp::AlphaBlendPerPixel, kC555, k555, 0x00087C00, 0xFC00, 0,
       0x7800},
      {"per pixel 4565 a4 15 copies", BlitOp::AlphaBlendPerPixel, kC565, k565, 0x000F5555, 0xAAAA, 0, 0x5555},
      {"per pixel malformed alpha byte masked", BlitOp::AlphaBlendPerPixel, kC555, k555, 0x00F87C00, 0x7C00, 0,
       0x7800},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DrawOne(c.op, c.s, c.d, c.src, c.dst, c.ratio), c.want) << c.what;
  }
}

TEST_F(BlendTables, KeyedBlendSkipsTheKeyOnly) {
  struct K {
    int s, d;
    std::uint32_t src, dst, key;
    bool skipped;
  };
  // The cases turn on which bits are compared: 0xFC1F misses key 0x7C1F by bit 15 alone, and an
  // X888 pixel misses by its fourth byte, while an A888 pixel matches whatever its alpha.
  const K cases[] = {
      {k565, k565, 0xF81F, 0x1234, 0xF81F, true},
      {k555, k555, 0xFC1F, 0x1234, 0x7C1F, false},  // bit 15 is part of the word compared
      {k888, k888, 0x00FF00, 0x123456, 0x00FF00, true},
      {kX888, kX888, 0x0100FF00, 0x123456, 0x0000FF00, false},  // fourth byte compared
      {kA888, kA888, 0x7700FF00, 0x123456, 0x0000FF00, true},   // alpha not compared
      {kC565, k565, 0x000FF81F, 0x1234, 0x000FF81F, true},
      {kA888, k888, 0x8000FF00, 0x123456, 0x0000FF00, true},
      {kABGR, kXBGR, 0x8000FF00, 0x99123456, 0x0000FF00, true},
  };
  for (const auto& c : cases) {
    const std::uint32_t got = DrawOne(BlitOp::BlendKeyedRatio, c.s, c.d, c.src, c.dst, 255, c.key);
    // A pixel that misses the key must come out exactly as the unkeyed blend draws it, so that
    // result serves as the expected value.
    const std::uint32_t plain = DrawOne(BlitOp::BlendRatio, c.s, c.d, c.src, c.dst, 255);
    SCOPED_TRACE(std::to_string(c.s) + "->" + std::to_string(c.d));
    EXPECT_EQ(got, c.skipped ? c.dst : plain);
  }
}

TEST_F(BlendTables, NothingLeftAfterClippingWritesNothing) {
  TestPicture src(4, 4, 2, 0x11), dst(4, 4, 2, 0x22);
  const auto before = dst.memory;
  KernelArgs args;
  args.ratio = 128;
  // x = 4 is just past the right edge of the 4-wide destination. This ends with 1, where a drawn
  // blend returns 0.
  EXPECT_EQ(FindBlitKernel(BlitOp::BlendRatio, k565, k565)->fn(&src.info, &dst.info, args, 4, 0, nullptr, nullptr,
                                                                nullptr),
            1);
  EXPECT_EQ(dst.memory, before);
}

// --- independent model ------------------------------------------------------------

// Channel field widths and places, restated apart from the kernels' traits.
struct Ch {
  unsigned r, g, b, a;  // native field values; a = -1u without alpha
};

// The marker for no alpha has all bits set, so it cannot be mistaken for a real alpha of at most
// 255. Cell alpha is masked to 4 bits, which makes an alpha byte of 0xF8 count as 8.
Ch Fields(int code, std::uint32_t v) {
  switch (code) {
    case k565: return {(v >> 11) & 31, (v >> 5) & 63, v & 31, ~0u};
    case k555: return {(v >> 10) & 31, (v >> 5) & 31, v & 31, ~0u};
    case k888: case kX888: return {(v >> 16) & 255, (v >> 8) & 255, v & 255, ~0u};
    case kBGR: case kXBGR: return {v & 255, (v >> 8) & 255, (v >> 16) & 255, ~0u};
    case kC565: return {(v >> 11) & 31, (v >> 5) & 63, v & 31, (v >> 16) & 15};
    case kC555: return {(v >> 10) & 31, (v >> 5) & 31, v & 31, (v >> 16) & 15};
    case kA888: return {(v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24};
    case kABGR: return {v & 255, (v >> 8) & 255, (v >> 16) & 255, v >> 24};
  }
  return {};
}
// Green is the one channel whose width varies; red and blue have 5 bits in both cell formats.
unsigned GBits(int code) { return (code == k565 || code == kC565) ? 6 : 5; }
// Words are the 16-bit formats without alpha and cells the ones with a 4-bit alpha. The model
// picks its arithmetic by which of them the destination is.
bool IsWord(int code) { return code == k565 || code == k555; }
bool IsCell(int code) { return code == kC565 || code == kC555; }

// Writes the channels back: what each destination keeps and clears.
std::uint32_t Put(int code, const Ch& c, std::uint32_t old) {
  // The old pixel matters only to the cell formats, which keep their alpha and fourth bytes. Bit
  // 15 of 555 and the fourth byte of X888 and XBGR become 0, and A888 and ABGR always end at alpha
  // 255.
  switch (code) {
    case k565: return c.r << 11 | c.g << 5 | c.b;
    case k555: return c.r << 10 | c.g << 5 | c.b;
    case k888: return c.r << 16 | c.g << 8 | c.b;
    case kBGR: return c.b << 16 | c.g << 8 | c.r;
    case kX888: return c.r << 16 | c.g << 8 | c.b;
    case kXBGR: return c.b << 16 | c.g << 8 | c.r;
    case kC565: return (old & 0xFFFF0000u) | c.r << 11 | c.g << 5 | c.b;
    case kC555: return (old & 0xFFFF0000u) | c.r << 10 | c.g << 5 | c.b;
    case kA888: return 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
    case kABGR: return 0xFF000000u | c.b << 16 | c.g << 8 | c.r;
  }
  return old;
}

// The two products are floored separately, so blending a colour onto itself can lose one: 200 on
// 200 at 128 is 100 + 99 = 199. The weights add up to 255, so no clamp is needed.
unsigned Blend8(unsigned s, unsigned d, unsigned w) { return s * w / 255 + d * (255 - w) / 255; }
// The same rule in 15 steps: 31 over 31 at level 8 is 16 + 14 = 30.
unsigned Level(unsigned s, unsigned d, unsigned k) { return s * k / 15 + d * (15 - k) / 15; }

// Alpha stays out of the comparison in every format that has one, whereas the fourth byte of X888
// and XBGR counts.
std::uint32_t KeyMask(int code) {
  if (IsWord(code) || IsCell(code)) return 0xFFFF;
  if (code == kX888 || code == kXBGR) return 0xFFFFFFFFu;
  return 0xFFFFFF;
}

std::uint32_t Model(BlitOp op, int s, int d, std::uint32_t sp, std::uint32_t dp, unsigned ratio, std::uint32_t key) {
  // Only the low byte counts: 0x10F acts as 15 and 0x1C0 as 192.
  ratio &= 0xFF;
  // Comes before any blending, so a keyed pixel also keeps the destination bits that Put would
  // clear.
  if (op == BlitOp::BlendKeyedRatio && ((sp ^ key) & KeyMask(s)) == 0) return dp;
  const Ch cs = Fields(s, sp), cd = Fields(d, dp);
  Ch out{};
  if (IsWord(d)) {
    // Opaque words use the top four bits of the ratio, so anything from 240 up copies and anything
    // below 16 leaves the colour. With an alpha source both factors count: alpha 8 at ratio 255 is
    // 255 * 16 * 8 / 255 = 128, and 128 >> 4 gives level 8.
    unsigned k;
    if (IsWord(s)) k = ratio >> 4;
    else if (op == BlitOp::AlphaBlendPerPixel) k = cs.a;
    else k = (ratio * 16 * cs.a / 255) >> 4;
    out = {Level(cs.r, cd.r, k), Level(cs.g, cd.g, k), Level(cs.b, cd.b, k), 0};
  } else if (IsCell(d)) {
    // Alpha counts as 16 times its value, so the weight tops out at 240 and an opaque source never
    // fully replaces the destination: red 31 onto 31 gives 233 + 14 = 247, and 247 >> 3 = 30.
    // Fields are shifted up to 8 bits for the blend and back down afterwards.
    const unsigned w = 16 * cs.a * ratio / 255, gb = GBits(d);
    out = {Blend8(cs.r << 3, cd.r << 3, w) >> 3, Blend8(cs.g << (8 - gb), cd.g << (8 - gb), w) >> (8 - gb),
           Blend8(cs.b << 3, cd.b << 3, w) >> 3, 0};
  } else {
    unsigned w = ratio;
    // The per-pixel blend takes alpha alone and ignores the ratio. Otherwise the two are
    // multiplied and floored first, so alpha 128 at 255 weighs 128.
    if (cs.a != ~0u) w = op == BlitOp::AlphaBlendPerPixel ? cs.a : cs.a * ratio / 255;
    out = {Blend8(cs.r, cd.r, w), Blend8(cs.g, cd.g, w), Blend8(cs.b, cd.b, w), 0};
  }
  return Put(d, out, dp);
}

TEST_F(BlendTables, EveryRowMatchesTheModel) {
  // Created outside the width loop, so the generator carries on from pass to pass instead of
  // repeating the same numbers.
  std::mt19937 rng(7);
  ForEachRowWidth([&] {
    // The ratios sit on both sides of the 16-level steps: 15 and 16 give levels 0 and 1, 127 and
    // 128 give 7 and 8, and 240 is the first to reach 15. 0x1C0 checks that bits above the low
    // byte are ignored.
    MatchModelOnEveryRow({BlitOp::BlendRatio, BlitOp::BlendKeyedRatio, BlitOp::AlphaBlendPerPixel,
                          BlitOp::AlphaBlendRatio},
                         {0, 15, 16, 127, 128, 240, 254, 255, 0x1C0}, rng, [&](const ModelRun& run) {
                           const int s = run.row.src, d = run.row.dst;
                           // The key is obtained before the expected picture is worked out, and
                           // the same value then goes to the kernel. Rows of the unkeyed
                           // operations get it too and must not react to it.
                           const std::uint32_t key = run.pics.ScatterKey(rng);
                           ModelPlacement(run.pl, run.pics.src, run.want, [&](std::uint32_t sp, std::uint32_t dp) {
                             return Model(run.row.op, s, d, sp, dp, static_cast<unsigned>(run.ratio), key);
                           });
                           run.args.key = key;
                           // Passed on uncut, so the kernel itself has to reduce 0x1C0 to its low
                           // byte, as the model does.
                           run.args.ratio = run.ratio;
                         });
  });
}

}  // namespace
