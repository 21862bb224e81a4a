// Transition blits whose picture depends on random numbers or on the noise
// table: the row jitter, the dissolves of 4 x 2 blocks, the noisy and the
// circular dissolve, and the blocks that fly, turn or roll into place.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toveSDK/draw/TransBlt.h"
#include "toveSDK/draw/TransBltParts.h"
#include "toveSDK/frame/Rand.h"

using namespace tove_transition;

// Opens the function and leaves its body unclosed for TRANSITION_END. Past the Frame check phase
// is 1..255 and w, h hold the source's size, so 256 - phase below cannot be zero.
#define TRANSITION_BEGIN(name)                                                               \
  int name(CPlaneBase* dst, CPlaneBase* src, int x, int y, int phase, TransitionBltKind kind) { \
    int w, h, result;                                                                        \
    if (Frame(dst, src, x, y, phase, kind, &result, &w, &h)) return result;

#define TRANSITION_END \
  return 0;            \
  }

namespace {

// One block of a bw x bh walk, cut to the picture; i, j its column and row.
struct Block {
  // right and bottom are exclusive ends, already held to the picture; i and j count whole cells,
  // so a cut edge block still has its own index.
  int bx, by, i, j, right, bottom;
};

// Visits the blocks row by row.
template <class F>
void ForBlocks(int w, int h, int bw, int bh, F f) {
  // With w = 10 and bw = 4 the last block runs from 8 to 10 instead of 12. The row-by-row order is
  // part of the result, because the callbacks take random draws as they are visited.
  for (int by = 0; by < h; by += bh)
    for (int bx = 0; bx < w; bx += bw) f(Block{bx, by, bx / bw, by / bh, CutEnd(bx, bw, w), CutEnd(by, bh, h)});
}

void DrawBlock(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int w, int h, const Block& b, int X, int Y) {
  Part(dst, src, kind, w, h, b.bx, b.by, b.right, b.bottom, X, Y);
}

// The mask wraps an index of any size into the 256 entries. The noise table is null and the cosine
// table may be unfilled until EnsureTransitionTables has run, so N and Cos belong only after
// SCATTER_BEGIN.
int N(int k) { return g_transitionNoise[k & 255]; }
int Cos(int k) { return CCosTable::Cos(k); }
// Remaining travel in pixels, falling from w + h towards 0: for 320 x 240 it is 280 at phase 128
// and 3 at phase 255.
int Scatter(int w, int h, int phase) { return (w + h) - ((phase * (w + h)) >> 8); }

// Unit vector (256 long) from the picture centre; 0 at the centre.
void Unit(int dx, int dy, int* ux, int* uy) {
  // L is cut to a whole number, so the length is only roughly 256: (3, 4) gives (153, 204), but
  // (1, 1) gives (256, 256).
  const int L = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  *ux = L ? (dx * 256) / L : 0;
  *uy = L ? (dy * 256) / L : 0;
}

// a * b / c rounded to the nearest, halves away from zero.
int MulDivRound(int a, int b, int c) {
  // The product is taken in 64 bits, and the half is added to the magnitude so that both signs
  // round alike: -3 * 1 / 2 gives -2. c must be positive.
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  const std::int64_t mag = ((p < 0 ? -p : p) + c / 2) / c;
  return static_cast<int>(p < 0 ? -mag : mag);
}

}  // namespace

// ---- jitter and dissolves ----------------------------------------------------

TRANSITION_BEGIN(TransitionBltJitterRows)
  const int d = 256 - phase;
  // Each row takes one draw and shifts by -(d / 2) up to just under d / 2: at phase 56, d is 200
  // and the shift -100..99. At phase 255, d is 1 and every row is in place.
  for (int r = 0; r < h; ++r) {
    const int v = TransitionRand();
    Part(dst, src, kind, w, h, 0, r, w, r + 1, x + (v % d) - (d >> 1), y + r);
  }
TRANSITION_END

namespace {
// Threshold of a 4 x 2 dissolve for the block at (bx, by).
template <class Threshold>
void Dissolve(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, Threshold T) {
  // One draw is taken per block whether it shows or not. Nothing reseeds the generator here, so
  // successive calls pick different blocks. A negative threshold hides a block for certain, and
  // 255 or more shows it for certain.
  ForBlocks(w, h, 4, 2, [&](const Block& b) {
    const int v = TransitionRand() & 255;
    if (v <= T(b)) DrawBlock(dst, src, kind, w, h, b, x + b.bx, y + b.by);
  });
}
}  // namespace

TRANSITION_BEGIN(TransitionBltDissolve)
  Dissolve(dst, src, kind, x, y, w, h, [&](const Block&) { return phase; });
TRANSITION_END
TRANSITION_BEGIN(TransitionBltDissolveDown)
  Dissolve(dst, src, kind, x, y, w, h, [&](const Block& b) { return ((h - b.by - 1) * 256) / h + 2 * phase - 256; });
// With h = 200 and phase 64 the top row's threshold is 254 + 128 - 256 = 126, while at by = 100 it
// is already -2, so the picture fills from the top down.
TRANSITION_END
TRANSITION_BEGIN(TransitionBltDissolveUp)
  Dissolve(dst, src, kind, x, y, w, h, [&](const Block& b) { return (b.by * 256) / h + 2 * phase - 256; });
TRANSITION_END
TRANSITION_BEGIN(TransitionBltDissolveRight)
  Dissolve(dst, src, kind, x, y, w, h, [&](const Block& b) { return ((w - b.bx - 1) * 256) / w + 2 * phase - 256; });
TRANSITION_END
TRANSITION_BEGIN(TransitionBltDissolveLeft)
  Dissolve(dst, src, kind, x, y, w, h, [&](const Block& b) { return (b.bx * 256) / w + 2 * phase - 256; });
TRANSITION_END

TRANSITION_BEGIN(TransitionBltNoise)
  const int J = phase <= 127 ? 10 : phase <= 199 ? 6 : phase <= 229 ? 4 : 2;
  ForBlocks(w, h, 4, 2, [&](const Block& b) {
    const int v = TransitionRand() & 255;
    // Blocks that fail this test are still drawn, but from a source spot up to J - 1 pixels right
    // and down. They take two more draws, so the length of the random sequence depends on the
    // phase.
    if (phase >= v) {
      DrawBlock(dst, src, kind, w, h, b, x + b.bx, y + b.by);
      return;
    }
    const int bw = b.right - b.bx, bh = b.bottom - b.by;
    int hx = TransitionRand() % J;
    int hy = TransitionRand() % J;
    // A shift that would read past the source is dropped, since Part would otherwise skip the
    // whole block and leave a hole.
    if (b.bx + bw + hx > w) hx = 0;
    if (b.by + bh + hy > h) hy = 0;
    Part(dst, src, kind, w, h, b.bx + hx, b.by + hy, b.bx + hx + bw, b.by + hy + bh, x + b.bx, y + b.by);
  });
TRANSITION_END

TRANSITION_BEGIN(TransitionBltDissolveCircle)
  const int R = (phase * (w + h)) >> 8;
  ForBlocks(w, h, 2, 2, [&](const Block& b) {
    const int v = TransitionRand() & 255;  // drawn for every cell, shown or not
    const double ex = 2.0 * b.bx - w, ey = 2.0 * b.by - h;
    // ex and ey are twice the distance from the centre, which matches R growing towards w + h. For
    // 320 x 240 at phase 128, R is 280: a cell at doubled distance 320 cannot show, one at 180
    // shows for v up to 100, and one at 25 or less always shows.
    if (R - std::sqrt(ex * ex + ey * ey) >= v) DrawBlock(dst, src, kind, w, h, b, x + b.bx, y + b.by);
  });
TRANSITION_END

// ---- scattered blocks --------------------------------------------------------

#define SCATTER_BEGIN(name) \
  TRANSITION_BEGIN(name)    \
  EnsureTransitionTables(); \
  const int t = Scatter(w, h, phase);

SCATTER_BEGIN(TransitionBltGather)
  ForBlocks(w, h, 4, 2, [&](const Block& b) {
    // Noise is never negative, so blocks come in from the right and below. Blocks with equal bx +
    // by share one offset.
    DrawBlock(dst, src, kind, w, h, b, x + b.bx + ((t * N(b.by + b.bx)) >> 8), y + b.by + ((t * N(b.bx + b.by + 1)) >> 8));
  });
TRANSITION_END

namespace {
void Explode(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int t, int bw,
             int bh) {
  ForBlocks(w, h, bw, bh, [&](const Block& b) {
    int ux, uy;
    Unit(b.bx - w / 2, b.by - h / 2, &ux, &uy);
    // Noise and unit vector are each scaled by 256, hence the shift by 16: noise 128, ux 256 and t
    // 100 move the block 50 pixels outwards.
    DrawBlock(dst, src, kind, w, h, b, x + b.bx + ((N(b.bx + 26 * b.j) * ux * t) >> 16),
              y + b.by + ((uy * N(b.bx + 1 + 38 * b.j) * t) >> 16));
  });
}
}  // namespace

SCATTER_BEGIN(TransitionBltExplode)
  Explode(dst, src, kind, x, y, w, h, t, 4, 2);
TRANSITION_END
SCATTER_BEGIN(TransitionBltExplode2)
  Explode(dst, src, kind, x, y, w, h, t, 2, 2);
TRANSITION_END

SCATTER_BEGIN(TransitionBltExplodeSpin)
  const int cx = Cos(-2 * phase), cy = Cos(-2 * phase - 128);
  ForBlocks(w, h, 4, 2, [&](const Block& b) {
    int ux, uy;
    Unit(b.bx - w / 2, b.by - h / 2, &ux, &uy);
    // The first shift brings the offset back to pixels before the 65536-scaled cosine multiplies
    // it, which keeps the product within 32 bits.
    DrawBlock(dst, src, kind, w, h, b, x + b.bx + ((((N(b.bx + 26 * b.j) * ux * t) >> 16) * cx) >> 16),
              y + b.by + ((((N(b.bx + 1 + 38 * b.j) * uy * t) >> 16) * cy) >> 16));
  });
TRANSITION_END

SCATTER_BEGIN(TransitionBltScatter)
  (void)t;
  // Runs from 1 to 128, so offsets shrink from -128..127 at phase 1 to -1..0 at phase 255.
  const int div = (phase >> 1) + 1;
  ForBlocks(w, h, 4, 4, [&](const Block& b) {
    DrawBlock(dst, src, kind, w, h, b, x + b.bx + (N(13 * b.j + b.i) - 128) / div,
              y + b.by + (N(b.i + 19 * b.j) - 128) / div);
  });
TRANSITION_END

SCATTER_BEGIN(TransitionBltRise)
  (void)t;
  const int r = 256 - phase;
  ForBlocks(w, h, 4, 4, [&](const Block& b) {
    // At phase 1 a block lies up to 31 rows below its place and at most 16 columns aside; the
    // vertical offset is never negative, so blocks move upwards.
    DrawBlock(dst, src, kind, w, h, b, x + b.bx + ((r * (N(13 * b.j + b.i) - 128)) >> 11),
              y + b.by + ((r * N(b.i + 19 * b.j)) >> 11));
  });
TRANSITION_END

SCATTER_BEGIN(TransitionBltSwirl)
  const int a = 2 * (256 - phase);
  const std::int64_t ca = Cos(a - 128), cb = Cos(a);
  ForBlocks(w, h, 4, 2, [&](const Block& b) {
    const int dx = b.bx - w / 2, dy = b.by - h / 2;
    const int L = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    int gx = 0, gy = 0;
    if (L != 0) {
      // The products pass 32 bits for pictures of the game's size.
      gx = static_cast<int>(((ca * dx * 256) >> 16) / L);
      gy = static_cast<int>(((cb * dy * 256) >> 16) / L);
    }
    // Each axis of the direction has its own cosine factor, so this is a swaying offset of at most
    // about t pixels, not a true rotation.
    DrawBlock(dst, src, kind, w, h, b, x + b.bx + ((gx * t) >> 8), y + b.by + ((gy * t) >> 8));
  });
TRANSITION_END

SCATTER_BEGIN(TransitionBltSpread)
  const int a = (2 * (256 - phase)) & 65535;
  // A quarter of the angle for the columns (kept: it is the look).
  const int cosX = Cos(a >> 2), cosY = Cos(a - 128);
  ForBlocks(w, h, 4, 2, [&](const Block& b) {
    const int cx = cosX * (b.bx - w / 2), cy = cosY * (b.by - h / 2);
    // 1 << 24 removes the cosine's 16 bits and 8 more from t: a full cosine, 100 columns from the
    // centre and t = 128 give 50.
    const int dy = MulDivRound(t, cy, 1 << 24), dx = MulDivRound(t, cx, 1 << 24);
    DrawBlock(dst, src, kind, w, h, b, x + b.bx + dx, y + b.by + dy);
  });
TRANSITION_END

namespace {
void Rotate(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int phase, int n) {
  const int a = 2 * (256 - phase);
  const int s = Cos(a - 128), c = Cos(a);
  ForBlocks(w, h, n, n, [&](const Block& b) {
    const int o = b.bx - w / 2, m = b.by - h / 2;
    // Only the block's position turns about the centre; its pixels stay upright. The angle runs
    // down from 510 to 2 of 512 steps, so at phase 192 a quarter turn is left.
    DrawBlock(dst, src, kind, w, h, b, x + w / 2 + ((o * c) >> 16) - ((s * m) >> 16),
              y + h / 2 + ((m * c) >> 16) + ((o * s) >> 16));
  });
}
}  // namespace

SCATTER_BEGIN(TransitionBltRotate2)
  (void)t;
  Rotate(dst, src, kind, x, y, w, h, phase, 2);
TRANSITION_END
SCATTER_BEGIN(TransitionBltRotate4)
  (void)t;
  Rotate(dst, src, kind, x, y, w, h, phase, 4);
TRANSITION_END
SCATTER_BEGIN(TransitionBltRotate8)
  (void)t;
  Rotate(dst, src, kind, x, y, w, h, phase, 8);
TRANSITION_END

SCATTER_BEGIN(TransitionBltRotateExplode)
  const int a = 2 * (256 - phase);
  const int s = Cos(a - 128), c = Cos(a);
  ForBlocks(w, h, 4, 4, [&](const Block& b) {
    const int o = b.bx - w / 2, m = b.by - h / 2;
    const int rx = ((o * c) >> 16) - ((s * m) >> 16), ry = ((m * c) >> 16) + ((o * s) >> 16);
    int ux, uy;
    Unit(o, m, &ux, &uy);
    // Adds an outward offset to the turned position; it vanishes with t as the turn ends.
    DrawBlock(dst, src, kind, w, h, b, x + w / 2 + rx + ((((ux * N(b.bx + 52 * b.j) * t) >> 16) * c) >> 16),
              y + h / 2 + ry + ((((uy * N(b.bx + 1 + 76 * b.j) * t) >> 16) * s) >> 16));
  });
TRANSITION_END

namespace {
// Cells of n roll down into place from a random moment on: the cell's top g
// rows are drawn over its lower part. start and full are the f below which
// nothing shows and from which the whole cell shows.
void Drop(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int phase, int n,
          int start, int full, int shift) {
  ForBlocks(w, h, n, n, [&](const Block& b) {
    const int f = phase + N(13 * n * b.j + b.bx / 8) / 2;  // bx / 8 for both sizes
    if (f < start) return;
    // For n = 8 and shift 4, f = 144 gives 9 - 8 = 1 row and f = 200 gives 4 rows, drawn 4 rows
    // below the cell's top. Start, full and shift must agree, or g leaves 1..n.
    const int g = f >= full ? n : (f >> shift) - n;
    Part(dst, src, kind, w, h, b.bx, b.by, b.bx + std::min(n, w - b.bx), b.by + std::min(g, h - b.by), x + b.bx,
         y + b.by + n - g);
  });
}
}  // namespace

SCATTER_BEGIN(TransitionBltDrop8)
  (void)t;
  Drop(dst, src, kind, x, y, w, h, phase, 8, 144, 272, 4);
TRANSITION_END
SCATTER_BEGIN(TransitionBltDrop16)
  (void)t;
  // Sixteen rows at 8 phases each span the same 128 steps as eight rows at 16, so both sizes roll
  // for equally long.
  Drop(dst, src, kind, x, y, w, h, phase, 16, 136, 264, 3);
TRANSITION_END
