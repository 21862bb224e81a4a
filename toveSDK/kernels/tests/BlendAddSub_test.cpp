// Additive and subtractive copies: pair tables, pixel cases (the 30/32 of
// an opaque ARGB4565 source, fourth bytes and alpha bytes) and every row
// against a per-channel min/max model on random pictures, unscaled,
// keyed, clipped and stretched.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/tests/KernelPairTable.h"
#include "toveSDK/kernels/tests/KernelPlacement.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace {

using namespace kernel_test;

// The fixture gives the pixel and model tests a suite name of their own. The pair-table test below
// uses plain TEST, and gtest does not allow TEST and TEST_F to share one suite name.
class BlendAddSub : public ScaleTablesTest {};

//             columns: PAL8 565 555 888 BGR X888 XBGR C565 C555 A888 ABGR
const char* kPlain[11] = {"0----------", "-K---------", "--K--------", "---K-------", "----K------", "-----K-----",
                          "------K----", "-I-----K---", "--I-----K--", "---K-K---K-", "----K-K---K"};
const char* kKeyed[11] = {"0----------", "-K---------", "--K--------", "---K-------", "----K------", "-----K-----",
                          "------K----", "-I-----K---", "--I-----K--", "---I-K---K-", "----K-K---K"};

TEST(BlendAddSubPairTable, AllFour) {
  CheckMatrix(BlitOp::Add, kPlain);
  CheckMatrix(BlitOp::Sub, kPlain);
  CheckMatrix(BlitOp::AddKeyed, kKeyed);
  CheckMatrix(BlitOp::SubKeyed, kKeyed);
}

// Copies one pixel onto another through the kernel for the pair and returns the resulting cell.
// The lookup result is used directly, so the pair must have a row in the table for that operation.
std::uint32_t DrawOne(BlitOp op, int s, int d, std::uint32_t sp, std::uint32_t dp, std::uint32_t key = 0) {
  TestPicture src(1, 1, CellBytes(s)), dst(1, 1, CellBytes(d));
  src.Set(0, 0, sp);
  dst.Set(0, 0, dp);
  KernelArgs args;
  args.key = key;
  EXPECT_EQ(FindBlitKernel(op, s, d)->fn(&src.info, &dst.info, args, 0, 0, nullptr, nullptr, nullptr), 0);
  return dst.Get(0, 0);
}

// Expected values follow from per-channel floors and clamps. C565 at alpha 15 weighs 30/32, so red
// 31 gives 930/32 = 29 and green 63 gives 1890/32 = 59, while C555 divides by 15 and passes 31
// whole. In the keyed subtract the same 29 leaves 31 - 29 = 2.
TEST_F(BlendAddSub, PixelCases) {
  struct C {
    const char* what;
    BlitOp op;
    int s, d;
    std::uint32_t src, dst, want;
  } cases[] = {
      {"565 red 20+20 -> 31, green 10+10 -> 20", BlitOp::Add, k565, k565, 20u << 11 | 10u << 5, 20u << 11 | 10u << 5,
       31u << 11 | 20u << 5},
      {"565 black adds nothing", BlitOp::Add, k565, k565, 0, 0x1234, 0x1234},
      {"888 0x80+0x80 saturates one byte only", BlitOp::Add, k888, k888, 0x108010, 0x208020, 0x30FF30},
      {"X888 fourth bytes 1 + 2 -> 3", BlitOp::Add, kX888, kX888, 0x01000000, 0x02000000, 0x03000000},
      {"A888 black still writes alpha 255", BlitOp::Add, kA888, kA888, 0x00000000, 0x00123456, 0xFF123456},
      {"C555 black clears bit 15, keeps alpha", BlitOp::Add, kC555, kC555, 0, 0x00058000, 0x00050000},
      {"A888 onto X888 keeps fourth byte", BlitOp::Add, kA888, kX888, 0xFF010101, 0x77FFFF00, 0x77FFFF01},
      {"A888 alpha 0 adds nothing", BlitOp::Add, kA888, k888, 0x00FFFFFF, 0x102030, 0x102030},
      {"C565 alpha 15 adds 30/32: red 31 -> 29, green 63 -> 59", BlitOp::Add, kC565, k565, 0x000FFFE0, 0,
       29u << 11 | 59u << 5},
      {"C565 alpha 0 adds nothing", BlitOp::Add, kC565, k565, 0x0000FFFF, 0x1111, 0x1111},
      {"C555 alpha 15 adds the whole colour", BlitOp::Add, kC555, k555, 0x000F7FFF, 0, 0x7FFF},
      {"565 sub larger channel -> 0 only there", BlitOp::Sub, k565, k565, 10u << 11 | 5u << 5,
       5u << 11 | 20u << 5 | 7u, 15u << 5 | 7u},
      {"X888 sub fourth byte wraps", BlitOp::Sub, kX888, kX888, 0x02000000, 0x01000000, 0xFF000000},
      {"XBGR sub writes fourth byte 0", BlitOp::Sub, kXBGR, kXBGR, 0x00000000, 0x55010203, 0x00010203},
      {"ABGR onto XBGR sub writes 0", BlitOp::Sub, kABGR, kXBGR, 0xFF000001, 0x55010203, 0x00010202},
      {"A888 onto X888 sub keeps", BlitOp::Sub, kA888, kX888, 0xFF000001, 0x55010203, 0x55010202},
      {"C565 keyed-loop sub alpha 15 removes 29 of red 31", BlitOp::SubKeyed, kC565, k565, 0x000FF800, 0xF800,
       2u << 11},
  };
  // The key has every bit set, so the keyed case's source word 0xF800 cannot match it and the
  // pixel is drawn.
  for (const auto& c : cases) EXPECT_EQ(DrawOne(c.op, c.s, c.d, c.src, c.dst, 0xFFFFFFFF), c.want) << c.what;
}

// --- model ---------------------------------------------------------------------

struct Ch {
  // Channels are held at their native width, not widened to 8 bits.
  unsigned r, g, b;
};
// Largest value of channel ch, where 1 is green. The 6-bit green test has to come first, because
// the 565 codes also satisfy the 5-bit test after it.
unsigned Max(int code, int ch) { return (ch == 1 && (code == k565 || code == kC565)) ? 63 : (code <= 4 || code == 10 || code == 11) ? 31 : 255; }

// Alpha, the fourth byte and bit 15 of 555 are dropped here; the model reads those from the raw
// pixel. The default branch is the byte order with red lowest.
Ch Fields(int code, std::uint32_t v) {
  switch (code) {
    case k565: case kC565: return {(v >> 11) & 31, (v >> 5) & 63, v & 31};
    case k555: case kC555: return {(v >> 10) & 31, (v >> 5) & 31, v & 31};
    case k888: case kX888: case kA888: return {(v >> 16) & 255, (v >> 8) & 255, v & 255};
    default: return {v & 255, (v >> 8) & 255, (v >> 16) & 255};
  }
}

// Inverse of Fields for the colour bits. Everything outside the channels comes back 0, which lets
// the model OR in the remaining bits afterwards.
std::uint32_t Colour(int code, const Ch& c) {
  switch (code) {
    case k565: case kC565: return c.r << 11 | c.g << 5 | c.b;
    case k555: case kC555: return c.r << 10 | c.g << 5 | c.b;
    case k888: case kX888: case kA888: return c.r << 16 | c.g << 8 | c.b;
    default: return c.b << 16 | c.g << 8 | c.r;
  }
}

// Works on signed values so a subtraction can go below zero before it is clamped: 5 - 10 gives 0,
// and 20 + 20 with a maximum of 31 gives 31.
unsigned Op(bool sub, unsigned d, unsigned s, unsigned max) {
  const int v = sub ? static_cast<int>(d) - static_cast<int>(s) : static_cast<int>(d + s);
  return v < 0 ? 0 : v > static_cast<int>(max) ? max : static_cast<unsigned>(v);
}

// Source bits that take part in the key comparison. 16-bit formats compare the whole word, bit 15
// included but not the alpha byte; X888 and XBGR also compare the fourth byte; the others compare
// 24 colour bits.
std::uint32_t KeyMask(int code) {
  if (code <= 4 || code == 10 || code == 11) return 0xFFFF;
  if (code == kX888 || code == kXBGR) return 0xFFFFFFFFu;
  return 0xFFFFFF;
}

// A keyed match returns the destination pixel untouched, before any of the alpha or fourth-byte
// rules below can alter it. Same-format copies of alpha sources skip the scaling, so their alpha
// has no influence on the colour.
std::uint32_t Model(bool sub, bool keyed, int s, int d, std::uint32_t sp, std::uint32_t dp, std::uint32_t key) {
  if (keyed && ((sp ^ key) & KeyMask(s)) == 0) return dp;
  Ch cs = Fields(s, sp);
  const Ch cd = Fields(d, dp);
  if (s != d) {  // alpha source onto its opaque format: scaled first
    if (s == kC565) {
      const unsigned a = (sp >> 16) & 15;
      // Alpha 8 gives 16/32, so red 31 becomes 496/32 = 15.
      cs = {cs.r * 2 * a / 32, cs.g * 2 * a / 32, cs.b * 2 * a / 32};
    } else if (s == kC555) {
      const unsigned a = (sp >> 16) & 15;
      // Alpha 8 turns 31 into 248/15 = 16, one more than the 565 rule gives for the same alpha.
      cs = {cs.r * a / 15, cs.g * a / 15, cs.b * a / 15};
    } else {
      const unsigned a = sp >> 24;
      // Floored per channel: at alpha 128, 255 becomes 128 and 1 becomes 0.
      cs = {cs.r * a / 255, cs.g * a / 255, cs.b * a / 255};
    }
  }
  const Ch out{Op(sub, cd.r, cs.r, Max(d, 0)), Op(sub, cd.g, cs.g, Max(d, 1)), Op(sub, cd.b, cs.b, Max(d, 2))};
  std::uint32_t v = Colour(d, out);
  switch (d) {
    case k555:
      // Bit 15 belongs to no channel: d15 xor s15 (a scaled source has none).
      v |= ((s == d ? sp : 0) ^ dp) & 0x8000;
      break;
    // The alpha and fourth bytes come from the destination. For C555 this mask leaves out bit 15,
    // so that bit ends up 0.
    case kC565: v |= dp & 0xFFFF0000u; break;
    case kC555: v |= dp & 0xFFFF0000u; break;
    case kA888: case kABGR: v |= 0xFF000000u; break;
    case kX888:
    case kXBGR:
      // Between different formats the fourth byte stays, except that a subtract onto XBGR writes
      // 0. Within one format it adds or subtracts modulo 256, so 0x01 - 0x02 gives 0xFF, but an
      // XBGR subtract again leaves 0.
      if (s != d) v |= (sub && d == kXBGR) ? 0 : (dp & 0xFF000000u);
      else if (!sub) v |= (dp + (sp & 0xFF000000u)) & 0xFF000000u;
      else if (d == kX888) v |= (dp - (sp & 0xFF000000u)) & 0xFF000000u;
      break;
  }
  return v;
}

TEST_F(BlendAddSub, EveryRowMatchesTheModel) {
  // A zero width in the size means unstretched, and a zero right edge in the clip means no clip;
  // the call below passes null for either.
  const Placement placements[] = {
      {"plain", 3, 2, {0, 0, 19, 13}, {0, 0}, {0, 0, 0, 0}},
      {"odd x", 1, 0, {0, 0, 9, 5}, {0, 0}, {0, 0, 0, 0}},
      {"hanging off", -5, -3, {2, 1, 19, 13}, {0, 0}, {0, 0, 0, 0}},
      {"clipped", 1, 1, {0, 0, 19, 13}, {0, 0}, {4, 3, 15, 11}},
      {"stretched", 0, 0, {1, 1, 9, 7}, {23, 17}, {0, 0, 0, 0}},
      {"shrunk and clipped", 2, 1, {0, 0, 19, 13}, {7, 5}, {3, 2, 20, 20}},
  };
  std::mt19937 rng(9);
  for (BlitOp op : {BlitOp::Add, BlitOp::AddKeyed, BlitOp::Sub, BlitOp::SubKeyed}) {
    const bool sub = op == BlitOp::Sub || op == BlitOp::SubKeyed;
    const bool keyed = op == BlitOp::AddKeyed || op == BlitOp::SubKeyed;
    int count = 0;
    const BlitKernelEntry* rows = BlitKernelRows(&count);
    for (int i = 0; i < count; ++i) {
      // Rows are picked from the kernel table itself, so a row added for one of these operations
      // is covered without editing the test.
      if (rows[i].op != op) continue;
      const int s = rows[i].src, d = rows[i].dst;
      for (const auto& pl : placements) {
        SCOPED_TRACE(std::string(rows[i].name) + " " + pl.what);
        TestPicture src(19, 13, CellBytes(s)), dst(24, 18, CellBytes(d));
        src.Randomize(rng);
        dst.Randomize(rng);
        // The key is copied onto 30 random cells, since random pixels alone would hardly ever
        // equal it. Unkeyed rows receive it as well and must ignore it.
        const std::uint32_t key = src.Get(5, 4);
        for (int n = 0; n < 30; ++n) src.Set(static_cast<int>(rng() % 19), static_cast<int>(rng() % 13), key);
        // Copied before the kernel runs, so pixels outside the placement must keep their random
        // values.
        TestPicture want = dst;
        ModelPlacement(pl, src, want,
                       [&](std::uint32_t sp, std::uint32_t dp) { return Model(sub, keyed, s, d, sp, dp, key); });
        KernelArgs args;
        args.key = key;
        const SIZE size = pl.size;
        rows[i].fn(&src.info, &dst.info, args, pl.x, pl.y, &pl.srcRect, pl.size.cx ? &size : nullptr,
                   pl.clip.right ? &pl.clip : nullptr);
        ASSERT_EQ(dst.memory, want.memory);
      }
    }
  }
}

}  // namespace
