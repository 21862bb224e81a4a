// Every row of the pair tables against a plain restatement of the
// conversion rules, pixel by pixel, on random pictures, unscaled, clipped
// and stretched.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace {

// A pixel as channel values and their widths.
struct Px {
  unsigned r, g, b, a;  // a: 0..255 (opaque formats report 255)
};

Px Decode(int code, std::uint32_t v) {
  switch (code) {
    case 3: return {((v >> 11) & 31) * 8, ((v >> 5) & 63) * 4, (v & 31) * 8, 255};
    case 4: return {((v >> 10) & 31) * 8, ((v >> 5) & 31) * 8, (v & 31) * 8, 255};
    case 5: case 7: return {(v >> 16) & 255, (v >> 8) & 255, v & 255, 255};
    case 6: case 8: return {v & 255, (v >> 8) & 255, (v >> 16) & 255, 255};
    case 10: return {((v >> 11) & 31) * 8, ((v >> 5) & 63) * 4, (v & 31) * 8, ((v >> 16) & 15) * 16};
    case 11: return {((v >> 10) & 31) * 8, ((v >> 5) & 31) * 8, (v & 31) * 8, ((v >> 16) & 15) * 16};
    case 12: return {(v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24};
    case 13: return {v & 255, (v >> 8) & 255, (v >> 16) & 255, v >> 24};
  }
  return {0, 0, 0, 0};
}

// The destination value; `old` supplies the bytes a conversion never writes.
std::uint32_t Encode(int code, const Px& p, std::uint32_t old) {
  switch (code) {
    case 3: return (p.r / 8) << 11 | (p.g / 4) << 5 | p.b / 8;
    case 4: return (p.r / 8) << 10 | (p.g / 8) << 5 | p.b / 8;
    case 5: case 7: return p.r << 16 | p.g << 8 | p.b;
    case 6: case 8: return p.b << 16 | p.g << 8 | p.r;
    case 10: return (old & 0xFF000000) | (p.a / 16) << 16 | (p.r / 8) << 11 | (p.g / 4) << 5 | p.b / 8;
    case 11: return (old & 0xFF000000) | (p.a / 16) << 16 | (p.r / 8) << 10 | (p.g / 8) << 5 | p.b / 8;
    case 12: return p.a << 24 | p.r << 16 | p.g << 8 | p.b;
    case 13: return p.a << 24 | p.b << 16 | p.g << 8 | p.r;
  }
  return old;
}

// What a Copy row writes for one pixel, by the rules: straight copies move
// the cells (ARGB45x5: bytes 0-2), RGB555 into ARGB4555 keeps the word,
// everything else converts.
std::uint32_t Expected(int s, int d, std::uint32_t sv, std::uint32_t old) {
  if (s == d) {
    if (s == 10 || s == 11) return (old & 0xFF000000) | (sv & 0x00FFFFFF);
    return sv;
  }
  if ((s == 10 && d == 11) || (s == 11 && d == 10)) {
    // 4-bit alpha moves as byte 2 & 15, colour converts.
    Px p = Decode(s, sv);
    return Encode(d, p, old);
  }
  if ((s == 3 && d == 10) || (s == 4 && d == 11)) return (old & 0xFF000000) | 0x000F0000 | (sv & 0xFFFF);
  if (s == 4 && d == 2) return 0xDEAD;  // palette: not checked here
  return Encode(d, Decode(s, sv), old);
}

// What the colour key is compared with, by source format.
std::uint32_t KeyMask(int code) {
  if (code == 3 || code == 4 || code == 10 || code == 11) return 0xFFFF;
  if (code == 7 || code == 8) return 0xFFFFFFFF;
  return 0xFFFFFF;
}

std::uint32_t Mask(int code) { return code == 2 ? 0xFF : code <= 4 ? 0xFFFF : code <= 6 ? 0xFFFFFF : 0xFFFFFFFF; }

// Source column of destination column i for an unclipped stretch.
int StretchIndex(int i, int sw, int dw) {
  int s = 0, e = -dw - 1;
  for (int k = 0; k < i; ++k) {
    s += sw / dw;
    e += sw % dw;
    if (e >= 0) ++s, e -= dw;
  }
  return s;
}

TEST(KernelReference, EveryRowFollowsTheRules) {
  std::mt19937 rng(2024);
  int n = 0;
  const BlitKernelEntry* rows = BlitKernelRows(&n);
  for (int i = 0; i < n; ++i) {
    const BlitKernelEntry& row = rows[i];
    if (row.dst == 2) continue;
    // The copy families only; the blends and the saturating copies have
    // their own models (Blend*Test.cpp).
    if (row.op != BlitOp::Copy && row.op != BlitOp::CopyKeyed && row.op != BlitOp::FromDIB && row.op != BlitOp::ToDIB)
      continue;
    SCOPED_TRACE(row.name);
    const bool keyed = row.op == BlitOp::CopyKeyed;
    for (int variant = 0; variant < 3; ++variant) {
      TestPicture src(11, 6, CellBytes(row.src)), dst(15, 9, CellBytes(row.dst));
      src.Randomize(rng);
      dst.Randomize(rng);
      // Keyed rows: the key is a pixel of the source, copied around so a
      // good share of the pixels match it.
      KernelArgs args;
      if (keyed) {
        args.key = src.Get(0, 0) | (CellBytes(row.src) == 3 ? 0xAB000000u : 0);
        for (int k = 0; k < 20; ++k) std::memcpy(src.At(rng() % 11, rng() % 6), src.At(0, 0), CellBytes(row.src));
      }
      const TestPicture before = dst;
      int x = 2, y = 1;
      SIZE size{11, 6};
      RECT clip{0, 0, 15, 9};
      if (variant == 1) x = -3, y = 5;  // clipped left and bottom
      if (variant == 2) size = {15, 9}, x = 0, y = 0, clip = {1, 2, 14, 9};  // stretched and clipped
      ASSERT_EQ(row.fn(&src.info, &dst.info, args, x, y, nullptr, &size, &clip), 0);
      for (int dy = 0; dy < 9; ++dy) {
        for (int dx = 0; dx < 15; ++dx) {
          int sx = -1, sy = -1;
          const bool inClip = dx >= clip.left && dx < clip.right && dy >= clip.top && dy < clip.bottom;
          if (variant == 2) {
            if (inClip) sx = StretchIndex(dx, 11, 15), sy = StretchIndex(dy, 6, 9);
          } else if (inClip && dx - x >= 0 && dx - x < 11 && dy - y >= 0 && dy - y < 6) {
            sx = dx - x, sy = dy - y;
          }
          const std::uint32_t got = dst.Get(dx, dy);
          if (sx < 0) {
            ASSERT_EQ(got, before.Get(dx, dy)) << "untouched " << dx << "," << dy << " v" << variant;
          } else {
            const std::uint32_t sv = src.Get(sx, sy);
            std::uint32_t want = Expected(row.src, row.dst, sv, before.Get(dx, dy)) & Mask(row.dst);
            if (keyed && (sv & KeyMask(row.src)) == (args.key & KeyMask(row.src))) want = before.Get(dx, dy);
            ASSERT_EQ(got, want) << dx << "," << dy << " from " << sx << "," << sy << " v" << variant;
          }
        }
      }
    }
  }
}

}  // namespace
