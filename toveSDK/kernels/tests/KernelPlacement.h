// Shared by the kernel model tests: where a row is asked to draw (position,
// source rectangle, stretch size, clip) and the expected picture the
// per-channel model gives for it, pixel by pixel, on a 24x18 destination.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>

#include "base/WinTypes.h"
#include "toveSDK/kernels/KernelTable.h"
#include "toveSDK/kernels/SimdRows.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace tove_kernel_test {

struct Placement {
  const char* what;
  int x, y;
  RECT srcRect;
  SIZE size;  // {0,0}: unscaled
  RECT clip;  // {0,0,0,0}: the destination
};

// Where the model tests draw a 19x13 source on the 24x18 destination: from
// an even and from an odd column (the paired forms start on even ones),
// hanging off the top left, clipped, stretched, and shrunk and clipped.
inline const Placement kModelPlacements[] = {
    {"plain", 3, 2, {0, 0, 19, 13}, {0, 0}, {0, 0, 0, 0}},
    {"even start", 2, 0, {0, 0, 10, 5}, {0, 0}, {0, 0, 0, 0}},
    {"odd x", 1, 0, {0, 0, 9, 5}, {0, 0}, {0, 0, 0, 0}},
    {"hanging off the left and top", -5, -3, {2, 1, 19, 13}, {0, 0}, {0, 0, 0, 0}},
    {"clipped", 1, 1, {0, 0, 19, 13}, {0, 0}, {4, 3, 15, 11}},
    {"stretched", 0, 0, {1, 1, 9, 7}, {23, 17}, {0, 0, 0, 0}},
    {"shrunk and clipped", 2, 1, {0, 0, 19, 13}, {7, 5}, {3, 2, 20, 20}},
};

// Runs f with the 256-bit rows (where the processor has them) and again with
// the 128-bit ones; the wide rows are allowed again afterwards, also when f
// stops at a failed assertion.
template <class F>
void ForEachRowWidth(F f) {
#if TOVE_WIDE_ROWS
  struct Restore {
    ~Restore() { tove_pixel::simd::WideRowsAllowed() = true; }
  } restore;
  for (bool wide : {true, false}) {
    tove_pixel::simd::WideRowsAllowed() = wide;
    SCOPED_TRACE(wide ? "256-bit rows" : "128-bit rows");
    f();
  }
#else
  f();
#endif
}

// Source column (or row) of destination step n, unclipped: n*step + max(0, floor((n*rem - 1) / dst)).
inline int Pick(int n, int srcLen, int dstLen) {
  const int step = srcLen / dstLen, rem = srcLen % dstLen;
  const int extra = n * rem - 1 < 0 ? 0 : (n * rem - 1) / dstLen;
  return n * step + extra;
}

// Writes model(source pixel, destination pixel) into want for every
// destination pixel the placement covers inside the clip and the 24x18 picture.
template <class Model>
void ModelPlacement(const Placement& pl, const TestPicture& src, TestPicture& want, Model model) {
  const RECT& S = pl.srcRect;
  const int sw = S.right - S.left, sh = S.bottom - S.top;
  const int dw = pl.size.cx ? pl.size.cx : sw, dh = pl.size.cy ? pl.size.cy : sh;
  const RECT K = pl.clip.right ? pl.clip : RECT{0, 0, 24, 18};
  for (int j = 0; j < dh; ++j) {
    for (int c = 0; c < dw; ++c) {
      const int X = pl.x + c, Y = pl.y + j;
      if (X < K.left || X >= K.right || Y < K.top || Y >= K.bottom || X < 0 || Y < 0 || X >= 24 || Y >= 18) continue;
      const std::uint32_t sp = src.Get(S.left + Pick(c, sw, dw), S.top + Pick(j, sh, dh));
      want.Set(X, Y, model(sp, want.Get(X, Y)));
    }
  }
}

// The clipped destination rectangle a placement covers on the 24x18 picture.
inline RECT Covered(const Placement& pl) {
  const RECT& S = pl.srcRect;
  const int dw = pl.size.cx ? pl.size.cx : S.right - S.left, dh = pl.size.cy ? pl.size.cy : S.bottom - S.top;
  const RECT K = pl.clip.right ? pl.clip : RECT{0, 0, 24, 18};
  auto mx = [](LONG a, LONG b) { return a > b ? a : b; };
  auto mn = [](LONG a, LONG b) { return a < b ? a : b; };
  return {mx(mx(pl.x, K.left), 0), mx(mx(pl.y, K.top), 0), mn(mn(pl.x + dw, K.right), 24),
          mn(mn(pl.y + dh, K.bottom), 18)};
}

// As ModelPlacement, the model also given the destination column and row.
template <class Model>
void ModelPlacementAt(const Placement& pl, const TestPicture& src, TestPicture& want, Model model) {
  const RECT& S = pl.srcRect;
  const int sw = S.right - S.left, sh = S.bottom - S.top;
  const int dw = pl.size.cx ? pl.size.cx : sw, dh = pl.size.cy ? pl.size.cy : sh;
  const RECT C = Covered(pl);
  for (int j = 0; j < dh; ++j) {
    for (int c = 0; c < dw; ++c) {
      const int X = pl.x + c, Y = pl.y + j;
      if (X < C.left || X >= C.right || Y < C.top || Y >= C.bottom) continue;
      const std::uint32_t sp = src.Get(S.left + Pick(c, sw, dw), S.top + Pick(j, sh, dh));
      want.Set(X, Y, model(sp, want.Get(X, Y), X, Y));
    }
  }
}

// One pixel of (op, source, destination) drawn through the table's row;
// 0xDEADBEEF when the pair has no row.
inline std::uint32_t DrawOne(BlitOp op, int s, int d, std::uint32_t sp, std::uint32_t dp, int ratio,
                             std::uint32_t key = 0) {
  TestPicture src(1, 1, CellBytes(s)), dst(1, 1, CellBytes(d));
  src.Set(0, 0, sp);
  dst.Set(0, 0, dp);
  const BlitKernelEntry* row = FindBlitKernel(op, s, d);
  if (row == nullptr) return 0xDEADBEEF;
  KernelArgs args;
  args.key = key;
  args.ratio = ratio;
  EXPECT_EQ(row->fn(&src.info, &dst.info, args, 0, 0, nullptr, nullptr, nullptr), 0);
  return dst.Get(0, 0);
}

// A table of one-pixel cases: (op, source, destination, pixels, ratio) -> result.
struct PixelCase {
  const char* what;
  BlitOp op;
  int s, d;
  std::uint32_t src, dst;
  int ratio;
  std::uint32_t want;
};

// Calls f(row) for every table row of the operation.
template <class F>
void ForEachRow(BlitOp op, F f) {
  int count = 0;
  const BlitKernelEntry* rows = BlitKernelRows(&count);
  for (int i = 0; i < count; ++i) {
    if (rows[i].op == op) f(rows[i]);
  }
}

// The pictures the model tests draw between: a random 19x13 source of
// format s and a random 24x18 destination of format d.
struct RandomPair {
  TestPicture src, dst;
  RandomPair(int s, int d, std::mt19937& rng) : src(19, 13, CellBytes(s)), dst(24, 18, CellBytes(d)) {
    src.Randomize(rng);
    dst.Randomize(rng);
  }
  // The colour key of the keyed forms: source pixel (5, 4), also put at 30
  // random places so keyed runs of every length occur.
  std::uint32_t ScatterKey(std::mt19937& rng) {
    const std::uint32_t key = src.Get(5, 4);
    for (int n = 0; n < 30; ++n) src.Set(static_cast<int>(rng() % 19), static_cast<int>(rng() % 13), key);
    return key;
  }
};

// Draws a table row from src onto dst as the placement says.
inline int DrawAt(const BlitKernelEntry& row, const Placement& pl, const TestPicture& src, TestPicture& dst,
                  const KernelArgs& args) {
  const SIZE size = pl.size;
  return row.fn(&src.info, &dst.info, args, pl.x, pl.y, &pl.srcRect, pl.size.cx ? &size : nullptr,
                pl.clip.right ? &pl.clip : nullptr);
}

// One run of a model test: a table row about to draw at a placement (with a
// ratio) between fresh random pictures. want starts as the destination.
struct ModelRun {
  const BlitKernelEntry& row;
  const Placement& pl;
  int ratio;
  RandomPair& pics;
  TestPicture& want;
  KernelArgs& args;
};

// The model tests' loop: every table row of each operation, at every model
// placement and each ratio, on fresh random pictures. prepare(run) readies
// the pictures (a colour key, say), writes the model's picture into
// run.want and the row's arguments into run.args; the row then draws and
// the whole destination must equal want. Ratios {0}: the operation takes
// none.
template <class Prepare>
void MatchModelOnEveryRow(std::initializer_list<BlitOp> ops, std::initializer_list<int> ratios, std::mt19937& rng,
                          Prepare prepare) {
  for (BlitOp op : ops) {
    ForEachRow(op, [&](const BlitKernelEntry& row) {
      for (const auto& pl : kModelPlacements) {
        for (int ratio : ratios) {
          SCOPED_TRACE(std::string(row.name) + " " + pl.what +
                       (ratios.size() > 1 ? " ratio " + std::to_string(ratio) : std::string()));
          RandomPair pics(row.src, row.dst, rng);
          TestPicture want = pics.dst;
          KernelArgs args;
          prepare(ModelRun{row, pl, ratio, pics, want, args});
          DrawAt(row, pl, pics.src, pics.dst, args);
          ASSERT_EQ(pics.dst.memory, want.memory);
        }
      }
    });
  }
}

}  // namespace tove_kernel_test
