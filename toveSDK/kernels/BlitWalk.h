// The one clipping and stepping walk of every two-picture pixel loop, and
// the walk of the in-place ones.
//
// A per-pixel operation is a small object with
//   void operator()(BYTE* dst, const BYTE* src) const;
// (in-place: void operator()(BYTE* pixel) const). The walk clips through
// ClipBlitRect and visits the clipped rectangle:
//   unscaled: rows top to bottom, each row in blocks of eight pixels and
//             then the remaining 0-7 one by one;
//   scaled:   one pixel at a time, nearest neighbour by the integer error
//             terms of the ClipRecord (additions and one sign test only).
// An operation may declare `static constexpr bool kRowMove = true` when it
// moves whole cells unchanged; unscaled rows then move as one block, which
// gives the same pixels.
#pragma once

#include <cstring>

#include "toveSDK/kernels/LoopHints.h"
#include "toveSDK/kernels/SurfaceInfo.h"

namespace tove_pixel {

template <class Op>
concept RowMove = requires { requires Op::kRowMove; };
// An operation whose unscaled rows go in pairs of pixels from an even
// destination column: `Pairs(d, s, n)` does n (even) pixels as pairs; a
// first pixel at an odd column and a last one left over go alone through
// operator(). Stretched rows are done alone throughout.
template <class Op>
concept PairsOp = requires(const Op& op, BYTE* d, const BYTE* s, int n) { op.Pairs(d, s, n); };
// An operation with a whole-row form `Row(d, s, n)` (unscaled rows only),
// giving the same pixels as operator() pixel by pixel (vector code).
template <class Op>
concept RowOp = requires(const Op& op, BYTE* d, const BYTE* s, int n) { op.Row(d, s, n); };
// In place: `Row(p, n)`.
template <class Op>
concept InPlaceRowOp = requires(const Op& op, BYTE* p, int n) { op.Row(p, n); };

template <int SB, int DB, class Op>
void WalkRecord(const SurfaceInfo* src, SurfaceInfo* dst, const ClipRecord& r, const Op& op) {
  const int width = r.dstRect.right - r.dstRect.left;
  const int height = r.dstRect.bottom - r.dstRect.top;
  BYTE* drow = dst->pixels + static_cast<std::ptrdiff_t>(r.dstRect.top) * dst->pitch +
               static_cast<std::ptrdiff_t>(r.dstRect.left) * DB;
  const BYTE* srow = src->pixels + static_cast<std::ptrdiff_t>(r.srcRect.top) * src->pitch +
                     static_cast<std::ptrdiff_t>(r.srcRect.left) * SB;

  if (r.unscaled) {
    if constexpr (RowMove<Op>) {
      // Whole rows of both pictures back to back: one block.
      if (r.dstRect.left == 0 && r.srcRect.left == 0 && width == dst->rect.right && width == src->rect.right &&
          dst->pitch == width * DB && src->pitch == width * SB) {
        std::memmove(drow, srow, static_cast<std::size_t>(width) * DB * height);
        return;
      }
    }
    for (int j = 0; j < height; ++j, drow += dst->pitch, srow += src->pitch) {
      if constexpr (RowMove<Op>) {
        // memmove: a plane copied onto itself stays defined.
        std::memmove(drow, srow, static_cast<std::size_t>(width) * DB);
      } else if constexpr (PairsOp<Op>) {
        int i = 0;
        if (r.dstRect.left & 1) {
          op(drow, srow);
          i = 1;
        }
        const int pairs = (width - i) & ~1;
        op.Pairs(drow + static_cast<std::ptrdiff_t>(i) * DB, srow + static_cast<std::ptrdiff_t>(i) * SB, pairs);
        i += pairs;
        if (i < width) op(drow + static_cast<std::ptrdiff_t>(i) * DB, srow + static_cast<std::ptrdiff_t>(i) * SB);
      } else if constexpr (RowOp<Op>) {
        op.Row(drow, srow, width);
      } else {
        // Blocks of eight pixels, then the rest; written as one counted
        // loop so the compiler can also vectorise it. Rows are taken as not
        // overlapping (a plane drawn onto itself is not guarded against).
        BYTE* d = drow;
        const BYTE* s = srow;
        TOVE_INDEPENDENT_ITERATIONS
        for (int i = 0; i < width; ++i) op(d + static_cast<std::ptrdiff_t>(i) * DB, s + static_cast<std::ptrdiff_t>(i) * SB);
      }
    }
    return;
  }

  // Scaled. The x stepping is the same for every row: walked once into a
  // table of source offsets (on the stack) when the row fits, so the rows
  // only look offsets up. Wider rows step as they go.
  constexpr int kMaxTableWidth = 2048;
  const std::ptrdiff_t xStepBytes = static_cast<std::ptrdiff_t>(r.xStep) * SB;
  const std::ptrdiff_t yStepBytes = static_cast<std::ptrdiff_t>(r.yStep) * src->pitch;
  int ey = r.yError;
  if (width <= kMaxTableWidth) {
    std::ptrdiff_t offsets[kMaxTableWidth];
    std::ptrdiff_t at = 0;
    int ex = r.xError;
    for (int i = 0; i < width; ++i) {
      offsets[i] = at;
      at += xStepBytes;
      ex += r.xRemainder;
      if (ex >= 0) {
        at += SB;
        ex -= r.dstWidth;
      }
    }
    const BYTE* lastRow = nullptr;
    BYTE* lastDst = nullptr;
    for (int j = 0; j < height; ++j, drow += dst->pitch) {
      if constexpr (RowMove<Op>) {
        // A source row picked again gives the same destination row: copy
        // the one just made (not when drawing a picture onto itself).
        if (srow == lastRow && src->pixels != dst->pixels) {
          std::memcpy(drow, lastDst, static_cast<std::size_t>(width) * DB);
        } else {
          for (int i = 0; i < width; ++i) op(drow + static_cast<std::ptrdiff_t>(i) * DB, srow + offsets[i]);
        }
        lastRow = srow;
        lastDst = drow;
      } else {
        for (int i = 0; i < width; ++i) op(drow + static_cast<std::ptrdiff_t>(i) * DB, srow + offsets[i]);
      }
      srow += yStepBytes;
      ey += r.yRemainder;
      if (ey >= 0) {
        srow += src->pitch;
        ey -= r.dstHeight;
      }
    }
    return;
  }
  for (int j = 0; j < height; ++j, drow += dst->pitch) {
    const BYTE* s = srow;
    BYTE* d = drow;
    int ex = r.xError;
    for (int i = 0; i < width; ++i, d += DB) {
      op(d, s);
      s += xStepBytes;
      ex += r.xRemainder;
      if (ex >= 0) {
        s += SB;
        ex -= r.dstWidth;
      }
    }
    srow += yStepBytes;
    ey += r.yRemainder;
    if (ey >= 0) {
      srow += src->pitch;
      ey -= r.dstHeight;
    }
  }
}

// Clip, then walk. 0: walked; 1: nothing left after clipping.
template <class S, class D, class Op>
int BlitWalk(const SurfaceInfo* src, SurfaceInfo* dst, const Op& op, int x, int y, const RECT* srcRect,
             const SIZE* dstSize, const RECT* clip) {
  ClipRecord r;
  if (ClipBlitRect(dst, src, x, y, &r, srcRect, dstSize, clip) != 0) return 1;
  WalkRecord<S::bytes, D::bytes>(src, dst, r, op);
  return 0;
}

// In place: the intersection of the area (null = whole picture) with the
// picture, rows top to bottom in blocks of eight. Always 0.
template <class F, class Op>
int InPlaceWalk(SurfaceInfo* pic, const Op& op, const RECT* area) {
  RECT a;
  pic->ClipRect(&a, area);
  if (a.left >= a.right || a.top >= a.bottom) return 0;
  const int width = a.right - a.left;
  BYTE* row = pic->pixels + static_cast<std::ptrdiff_t>(a.top) * pic->pitch +
              static_cast<std::ptrdiff_t>(a.left) * F::bytes;
  for (int j = a.top; j < a.bottom; ++j, row += pic->pitch) {
    if constexpr (InPlaceRowOp<Op>) {
      op.Row(row, width);
      continue;
    }
    BYTE* p = row;
    for (int n = width >> 3; n > 0; --n, p += 8 * F::bytes) {
      for (int k = 0; k < 8; ++k) op(p + k * F::bytes);
    }
    for (int n = width & 7; n > 0; --n, p += F::bytes) op(p);
  }
  return 0;
}

}  // namespace tove_pixel
