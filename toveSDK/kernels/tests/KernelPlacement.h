// Shared by the kernel model tests: where a row is asked to draw (position,
// source rectangle, stretch size, clip) and the expected picture the
// per-channel model gives for it, pixel by pixel, on a 24x18 destination.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"
#include "toveSDK/kernels/tests/KernelTestPicture.h"

namespace kernel_test {

struct Placement {
  const char* what;
  int x, y;
  RECT srcRect;
  SIZE size;  // {0,0}: unscaled
  RECT clip;  // {0,0,0,0}: the destination
};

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

}  // namespace kernel_test
