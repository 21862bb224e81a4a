// Transition blits that reveal the picture in place by a geometric mask:
// squares, combs, tears, blinds, slanted blinds, grids, circles, spiral
// dissolves and staircase strips; and the pieces every family shares.
#include "toveSDK/draw/TransBlt.h"

#include <algorithm>
#include <cmath>

#include "toveSDK/draw/TransBltParts.h"
#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/Rand.h"

using namespace tove_transition;

// Both tables are 4 x 4 cells, row by row, and each entry is the step (0..15) at which its cell
// appears. This one runs clockwise from the top-left corner round the edge and inwards, ending at
// row 2, column 1.
const int TransitionSpiralIn[16] = {0, 1, 2, 3, 11, 12, 13, 4, 10, 15, 14, 5, 9, 8, 7, 6};
// Starts at row 1, column 1 and winds outwards, ending in the bottom-left corner.
const int TransitionSpiralOut[16] = {6, 7, 8, 9, 5, 0, 1, 10, 4, 3, 2, 11, 15, 14, 13, 12};

// ---- generator and shared tables -------------------------------------------

namespace {
// One state for all users of TransitionRand, so a draw or a new seed in one place changes the
// sequence everywhere else.
unsigned int g_randState = 1;
owner_ptr<CCosTable> g_cosTable;
unsigned char g_noiseStore[256];
}  // namespace

// Null until EnsureTransitionTables has run; then it points at the 256 bytes of g_noiseStore.
const unsigned char* g_transitionNoise = nullptr;

void TransitionSrand(unsigned int seed) { g_randState = seed; }

// A linear congruential step that relies on unsigned wrap-around at 32 bits. The result is bits 16
// to 30, so 0..32767: after seed 0 the state becomes 2531011 and the first number is 38.
int TransitionRand() {
  g_randState = g_randState * 214013u + 2531011u;
  return static_cast<int>((g_randState >> 16) & 32767u);
}

// The fixed seed gives the same noise in every run. As a side effect the shared generator is
// reseeded and left 256 steps on, so a caller wanting its own sequence must seed after this.
unsigned char* FillTransitionNoise(unsigned char* buf) {
  TransitionSrand(0);
  for (int i = 0; i < 256; ++i) buf[i] = static_cast<unsigned char>(TransitionRand() & 255);
  return buf;
}

// Builds each table only if it is not there yet, so repeated calls cost two tests and leave the
// generator alone.
void EnsureTransitionTables() {
  if (g_cosTable.get() == nullptr) g_cosTable.Set(new CCosTable);
  if (g_transitionNoise == nullptr) g_transitionNoise = FillTransitionNoise(g_noiseStore);
}

// ---- common frame ----------------------------------------------------------

namespace tove_transition {

// A null rect draws the whole source. The clip is always null, so only the bounds of the
// destination plane limit what is written.
int DrawOp(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, const RECT* rect,
           const SIZE* size) {
  switch (kind) {
    case TransitionKindCopy: return dst->Copy(src, x, y, rect, size, nullptr);
    case TransitionKindCopyKeyed: return dst->CopyKeyed(src, x, y, rect, size, nullptr);
    case TransitionKindAlphaBlend: return dst->AlphaBlend(src, x, y, rect, size, nullptr);
    case TransitionKindBltNatural: return dst->BltNatural(src, x, y, rect, size, nullptr);
  }
  return 0;
}

// Deals with the cases that need no mask. True means the caller must return *result at once, and
// *w and *h may be unset; false means both hold the source's size and phase is 1..255. The
// routines keep nothing between frames: each call draws the whole area its phase reveals, not just
// what is new since the last call.
bool Frame(CPlaneBase* dst, CPlaneBase* src, int x, int y, int phase, TransitionBltKind kind, int* result,
           int* w, int* h) {
  *result = 0;
  if (phase <= 0) return true;
  // The cast makes a negative kind a huge number, so one comparison rejects both ends of the
  // range.
  if (static_cast<unsigned>(kind) > 3u) return true;
  // Nothing to draw with or on: a failure, not a finished frame.
  if (dst == nullptr || src == nullptr) {
    *result = -1;
    return true;
  }
  // The finished picture is one full blit. Several masks depend on this, because their last step
  // before 256 still leaves gaps.
  if (phase >= 256) {
    *result = DrawOp(dst, src, kind, x, y, nullptr);
    return true;
  }
  *w = 0;
  *h = 0;
  src->GetSize(w, h);
  return false;
}

// Draws one piece of the source, or nothing. A rectangle that reaches outside the picture is
// dropped whole, not trimmed, so callers must clamp any edge they want kept; the loops below also
// use this to lose lines past the last row or column. The blit's result is not passed on.
void Part(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int w, int h, int left, int top, int right,
          int bottom, int dx, int dy) {
  if (left >= right || top >= bottom) return;
  if (left < 0 || top < 0 || right > w || bottom > h) return;
  RECT r = {left, top, right, bottom};
  DrawOp(dst, src, kind, dx, dy, &r);
}

}  // namespace tove_transition

// Opens a function body that TRANSITION_END must close. The code between them can use the
// parameters and w and h, and runs only for phases 1..255.
#define TRANSITION_BEGIN(name)                                                               \
  int name(CPlaneBase* dst, CPlaneBase* src, int x, int y, int phase, TransitionBltKind kind) { \
    int w, h, result;                                                                        \
    if (Frame(dst, src, x, y, phase, kind, &result, &w, &h)) return result;

#define TRANSITION_END \
  return 0;            \
  }

// A transition whose whole frame is one call of a family's drawer.
#define TRANSITION_CALL(name, call) \
  TRANSITION_BEGIN(name)            \
  call;                             \
  TRANSITION_END

// ---- squares ---------------------------------------------------------------

namespace {
// Scales with the longer side so that the square ends up covering both. For 640 x 480, phase 128
// gives 320, and the height is already filled at phase 192.
int SquareSide(int phase, int w, int h) { return (phase * std::max(w, h)) >> 8; }
int Centred(int half, int span) { return half < (span >> 1) ? 0 : half - (span >> 1); }
}  // namespace

TRANSITION_BEGIN(TransitionBltSquareCenter)
  const int s = SquareSide(phase, w, h);
  // With 640 x 480 at phase 128 the side is 320, so left is 160 and top is 80. Once the square is
  // taller than the picture, Centred holds top at 0.
  const int left = Centred(w >> 1, s), top = Centred(h >> 1, s);
  Part(dst, src, kind, w, h, left, top, CutEnd(left, s, w), CutEnd(top, s, h), x + left, y + top);
TRANSITION_END

TRANSITION_BEGIN(TransitionBltSquareTopLeft)
  const int s = SquareSide(phase, w, h);
  Part(dst, src, kind, w, h, 0, 0, std::min(w, s), std::min(h, s), x, y);
TRANSITION_END

TRANSITION_BEGIN(TransitionBltSquareTopRight)
  const int s = SquareSide(phase, w, h);
  // The square is anchored to the right edge; the clamp keeps left inside the picture when the
  // square is wider than it.
  const int left = std::max(0, w - s);
  Part(dst, src, kind, w, h, left, 0, CutEnd(left, s, w), std::min(h, s), x + left, y);
TRANSITION_END

TRANSITION_BEGIN(TransitionBltSquareBottomLeft)
  const int s = SquareSide(phase, w, h);
  const int top = std::max(0, h - s);
  Part(dst, src, kind, w, h, 0, top, std::min(w, s), CutEnd(top, s, h), x, y + top);
TRANSITION_END

TRANSITION_BEGIN(TransitionBltSquareBottomRight)
  const int s = SquareSide(phase, w, h);
  const int left = std::max(0, w - s), top = std::max(0, h - s);
  Part(dst, src, kind, w, h, left, top, CutEnd(left, s, w), CutEnd(top, s, h), x + left, y + top);
TRANSITION_END

// ---- combs -----------------------------------------------------------------

TRANSITION_BEGIN(TransitionBltCombRows)
  const int e = (phase * w) >> 8;
  // Odd rows show one pixel more than the even rows (kept as drawn).
  const int x0 = e < w ? w - e - 1 : 0;
  // Even rows grow from the left and odd rows from the right. At width 640 and phase 64, e is 160
  // and x0 is 479. With an odd height the last r + 1 lies below the picture and Part drops it.
  for (int r = 0; r < h; r += 2) {
    Part(dst, src, kind, w, h, 0, r, std::min(w, e), r + 1, x, y + r);
    Part(dst, src, kind, w, h, x0, r + 1, w, r + 2, x + x0, y + r + 1);
  }
TRANSITION_END

TRANSITION_BEGIN(TransitionBltCombColumns)
  const int e = (phase * h) >> 8;
  // The same comb turned by 90 degrees: even columns grow from the top, odd ones from the bottom.
  const int y0 = e < h ? h - e - 1 : 0;
  for (int c = 0; c < w; c += 2) {
    Part(dst, src, kind, w, h, c, 0, c + 1, std::min(h, e), x + c, y);
    Part(dst, src, kind, w, h, c + 1, y0, c + 2, h, x + c + 1, y + y0);
  }
TRANSITION_END

namespace {
// One pass of the four-line combs: lines first, first + 4, ... wipe in from
// the start by e, the lines two further on from the end.
void CombRowsPass(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int first,
                  int e) {
  // The clamp is needed because e runs up to nearly twice the width in the first pass; a negative
  // left edge would make Part drop the line.
  const int x0 = std::max(0, w - e - 1);
  for (int r = first; r < h; r += 4) {
    Part(dst, src, kind, w, h, 0, r, std::min(w, e), r + 1, x, y + r);
    Part(dst, src, kind, w, h, x0, r + 2, w, r + 3, x + x0, y + r + 2);
  }
}
void CombColumnsPass(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int first,
                     int e) {
  const int y0 = std::max(0, h - e - 1);
  for (int c = first; c < w; c += 4) {
    Part(dst, src, kind, w, h, c, 0, c + 1, std::min(h, e), x + c, y);
    Part(dst, src, kind, w, h, c + 2, y0, c + 3, h, x + c + 2, y + y0);
  }
}
}  // namespace

// Two passes at double speed. Rows 0 and 2 of every four are complete by phase 128, then rows 1
// and 3 follow. At width 640 and phase 192 the first pass has e = 960, cut to the full width, and
// the second has e = 320.
TRANSITION_BEGIN(TransitionBltCombRows2)
  CombRowsPass(dst, src, kind, x, y, w, h, 0, (phase * w) >> 7);
  if (phase > 128) CombRowsPass(dst, src, kind, x, y, w, h, 1, ((phase - 128) * w) >> 7);
TRANSITION_END

TRANSITION_BEGIN(TransitionBltCombColumns2)
  CombColumnsPass(dst, src, kind, x, y, w, h, 0, (phase * h) >> 7);
  // The first pass is repeated above even when finished, since a frame draws everything revealed
  // so far.
  if (phase > 128) CombColumnsPass(dst, src, kind, x, y, w, h, 1, ((phase - 128) * h) >> 7);
TRANSITION_END

// ---- tears -----------------------------------------------------------------

namespace {
// Sideways shifts for the six lines at the torn edge, alternating left and right and widening with
// distance from it: for w = 90 they are -10, 10, -20, 20, -30, 30.
void TearOffsets(int w, int d[6]) {
  d[0] = -(w / 9);
  d[1] = w / 9;
  d[2] = -((2 * w) / 9);
  d[3] = (2 * w) / 9;
  d[4] = -(w / 3);
  d[5] = w / 3;
}
}  // namespace

TRANSITION_BEGIN(TransitionBltTearDown)
  int d[6];
  TearOffsets(w, d);
  const int e = (phase * h) >> 8;
  Part(dst, src, kind, w, h, 0, 0, w, std::min(h, e), x, y);
  // The next six rows are drawn ahead of the edge, each moved sideways by its offset. They can
  // land up to a third of the width outside the picture's own rectangle. Rows past the bottom are
  // dropped by Part.
  for (int k = 0; k < 6; ++k) Part(dst, src, kind, w, h, 0, e + k, w, e + k + 1, x + d[k], y + e + k);
TRANSITION_END

TRANSITION_BEGIN(TransitionBltTearUp)
  int d[6];
  TearOffsets(w, d);
  // First row that is in place: for height 480 and phase 64 it is 360.
  const int t = h - ((phase * h) >> 8);
  Part(dst, src, kind, w, h, 0, t, w, h, x, y + t);
  for (int k = 0; k < 6; ++k) {
    // k = 0 is the row just above the edge; rows that would be negative are dropped by Part.
    const int r = t - 1 - k;
    Part(dst, src, kind, w, h, 0, r, w, r + 1, x + d[k], y + r);
  }
TRANSITION_END

// ---- blinds ----------------------------------------------------------------

namespace {
// period 8 or 16; reverse counts the order from the other side of a band.
void BlindColumns(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int t,
                  int period, bool reverse) {
  // A column shows once its place in the band is no greater than t. With period 8 and phase 96, t
  // is 3: columns 0..3 of each band show, or 4..7 when reversed. As t = 0 already passes, one
  // column per band appears at phase 1.
  for (int i = 0; i < w; ++i) {
    const int v = reverse ? period - 1 - (i % period) : i % period;
    if (v <= t) Part(dst, src, kind, w, h, i, 0, i + 1, h, x + i, y);
  }
}
void BlindRows(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int t,
               int period, bool reverse) {
  for (int i = 0; i < h; ++i) {
    const int v = reverse ? period - 1 - (i % period) : i % period;
    if (v <= t) Part(dst, src, kind, w, h, 0, i, w, i + 1, x, y + i);
  }
}
}  // namespace

// The shift and the period belong together: phase >> 5 runs over 0..7 for bands of 8, phase >> 4
// over 0..15 for bands of 16. The last line of each band therefore appears at phase 224 or 240.
TRANSITION_CALL(TransitionBltBlindsLeft8, BlindColumns(dst, src, kind, x, y, w, h, phase >> 5, 8, false))
TRANSITION_CALL(TransitionBltBlindsRight8, BlindColumns(dst, src, kind, x, y, w, h, phase >> 5, 8, true))
TRANSITION_CALL(TransitionBltBlindsLeft16, BlindColumns(dst, src, kind, x, y, w, h, phase >> 4, 16, false))
TRANSITION_CALL(TransitionBltBlindsRight16, BlindColumns(dst, src, kind, x, y, w, h, phase >> 4, 16, true))
TRANSITION_CALL(TransitionBltBlindsTop8, BlindRows(dst, src, kind, x, y, w, h, phase >> 5, 8, false))
TRANSITION_CALL(TransitionBltBlindsBottom8, BlindRows(dst, src, kind, x, y, w, h, phase >> 5, 8, true))
TRANSITION_CALL(TransitionBltBlindsTop16, BlindRows(dst, src, kind, x, y, w, h, phase >> 4, 16, false))
TRANSITION_CALL(TransitionBltBlindsBottom16, BlindRows(dst, src, kind, x, y, w, h, phase >> 4, 16, true))

namespace {
// Row step is one less than the period, so the slant jumps every m rows
// (kept: the pattern is what the players know).
void SlantedBlinds(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int p,
                   int m, int len) {
  for (int r = 0; r < h; ++r) {
    // Starting at or left of column 0 lets a band cut by the left edge still show its remainder.
    // With m = 7 the start moves one pixel left per row for rows 0..6 and returns to 0 at row 7.
    for (int s0 = -(r % m); s0 < w; s0 += p) {
      int s = s0;
      // Trims the run at the right edge, and the next test trims it at the left, because Part
      // would reject it whole. A run of 7 starting at -5 becomes columns 0 and 1.
      int n = w < s + len ? w - s : len;
      if (s < 0) {
        n = std::max(0, n + s);
        s = 0;
      }
      Part(dst, src, kind, w, h, s, r, s + n, r + 1, x + s, y + r);
    }
  }
}
}  // namespace

// len stays below the period, so at least one pixel in each stays hidden until the full blit at
// phase 256; at len 0 nothing shows.
TRANSITION_CALL(TransitionBltBlindsDiagonal8, SlantedBlinds(dst, src, kind, x, y, w, h, 8, 7, phase >> 5))
TRANSITION_CALL(TransitionBltBlindsDiagonal16, SlantedBlinds(dst, src, kind, x, y, w, h, 16, 15, phase >> 4))

// ---- grids -----------------------------------------------------------------

namespace {
void Grid(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int n, int c) {
  // Each n x n cell shows a square of side c in its top-left corner. For cells of 8 at phase 128,
  // c is 4, a quarter of the area.
  for (int by = 0; by < h; by += n)
    for (int bx = 0; bx < w; bx += n)
      Part(dst, src, kind, w, h, bx, by, CutEnd(bx, c, w), CutEnd(by, c, h), x + bx, y + by);
}
}  // namespace

// The shift is chosen so that c would equal the cell size at phase 256; up to phase 255 it stops
// one short, and it is 0 in the first step.
TRANSITION_CALL(TransitionBltGrid4, Grid(dst, src, kind, x, y, w, h, 4, phase >> 6))
TRANSITION_CALL(TransitionBltGrid8, Grid(dst, src, kind, x, y, w, h, 8, phase >> 5))
TRANSITION_CALL(TransitionBltGrid16, Grid(dst, src, kind, x, y, w, h, 16, phase >> 4))

// ---- circles ---------------------------------------------------------------

namespace {
// Chord helpers; a negative radicand (never met for the sizes used) gives 0.
int TruncSqrt(int v) { return v <= 0 ? 0 : static_cast<int>(std::sqrt(static_cast<double>(v))); }
// Doubles before truncating, which keeps odd chords: 7 gives 5, where twice the truncated root
// would give 4.
int TruncTwiceSqrt(int v) { return v <= 0 ? 0 : static_cast<int>(2.0 * std::sqrt(static_cast<double>(v))); }

// One row of chord g centred on the picture's middle column.
void CentredRow(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int r,
                int g) {
  const int left = Centred(w >> 1, g);
  Part(dst, src, kind, w, h, left, r, CutEnd(left, g, w), r + 1, x + left, y + r);
}

// The circles growing from the top or bottom edge: R rows, q the squared
// half-chord base; false while nothing shows yet.
bool EdgeCircle(int phase, int w, int h, int* R, int* q) {
  // D is twice the distance from the middle of one edge to a far corner, so the circle reaches
  // that corner as phase nears 256. For 640 x 480, D is 1153; phase 128 gives R = 288 and q =
  // 82944, which is 288 squared.
  const int D = TruncTwiceSqrt(h * h + (w * w) / 4);
  const int c = phase * D;
  if (c < 512) return false;
  *R = c >> 9;
  *q = ((c >> 8) * (c >> 8)) / 4;
  return true;
}

// The circles growing from the left or right edge: rows -f..f-1 about the
// middle row, q the squared chord base; false while nothing shows yet.
bool SideCircle(int phase, int w, int h, int* f, int* q) {
  // As in EdgeCircle, but the centre sits on a side edge, so the roles of width and height swap. c
  // is the diameter and f the radius in rows.
  const int D = TruncTwiceSqrt(w * w + (h * h) / 4);
  const int c = (phase * D) >> 8;
  *f = c >> 1;
  // A diameter below 2 gives no rows; the callers then return 0, a success with nothing drawn.
  if (*f <= 0) return false;
  *q = (c * c) / 4;
  return true;
}
}  // namespace

TRANSITION_BEGIN(TransitionBltCircleTop)
  int R, q;
  if (!EdgeCircle(phase, w, h, &R, &q)) return 0;
  // The chord at distance r from the centre is twice the root of q - r * r, so row 0 is the
  // widest. Rows beyond the height are dropped by Part.
  for (int r = 0; r < R; ++r) CentredRow(dst, src, kind, x, y, w, h, r, TruncTwiceSqrt(q - r * r));
TRANSITION_END

TRANSITION_BEGIN(TransitionBltCircleBottom)
  int R, q;
  if (!EdgeCircle(phase, w, h, &R, &q)) return 0;
  for (int k = 0; k < R; ++k) {
    // Rows above the top edge land on row 0.
    const int r = std::max(0, h - k);
    // k = 0 gives row h, which Part drops, so the lowest row drawn is h - 1 with the chord for k =
    // 1.
    CentredRow(dst, src, kind, x, y, w, h, r, TruncTwiceSqrt(q - k * k));
  }
TRANSITION_END

TRANSITION_BEGIN(TransitionBltCircleLeft)
  int f, q;
  if (!SideCircle(phase, w, h, &f, &q)) return 0;
  for (int k = -f; k < f; ++k) {
    const int r = std::max(0, (h >> 1) + k);
    // Half a chord is enough, as the centre lies on the left edge and the other half of the circle
    // falls outside the picture.
    const int m = TruncSqrt(q - k * k);
    Part(dst, src, kind, w, h, 0, r, std::min(w, m), r + 1, x, y + r);
  }
TRANSITION_END

TRANSITION_BEGIN(TransitionBltCircleRight)
  int f, q;
  if (!SideCircle(phase, w, h, &f, &q)) return 0;
  for (int k = -f; k < f; ++k) {
    const int r = std::max(0, (h >> 1) + k);
    const int m = TruncSqrt(q - k * k);
    // Mirrors the left circle: the half chord is measured back from the right edge and held at
    // column 0 when it is wider than the picture.
    const int left = std::max(0, w - m);
    Part(dst, src, kind, w, h, left, r, CutEnd(left, m, w), r + 1, x + left, y + r);
  }
TRANSITION_END

TRANSITION_BEGIN(TransitionBltCircleCenter)
  const int c = (phase * (w + h)) >> 8, f = c >> 1;
  // The diameter c grows to w + h, more than the diagonal, so the corners are covered early. For
  // 640 x 480 at phase 128, f is 280 and q is 78400; the whole picture shows from phase 183.
  if (f <= 0) return 0;
  const int q = (c * c) / 4;
  for (int k = -f; k < f; ++k) {
    const int r = std::max(0, (h >> 1) + k);
    CentredRow(dst, src, kind, x, y, w, h, r, TruncTwiceSqrt(q - k * k));
  }
TRANSITION_END

// ---- spiral dissolves ------------------------------------------------------

namespace {
void Spiral(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int phase, int n,
            const int* order) {
  // Sixteen steps, one for each table entry. Step 0 already shows one cell in sixteen, and from
  // phase 240 every cell shows.
  const int step = phase >> 4;
  for (int by = 0; by < h; by += n) {
    // Picks the table row for this line of cells; the pattern repeats every four cells both ways.
    // With n = 2, by = 6 and bx = 10, the entry is row 3, column 1, which is 8 in
    // TransitionSpiralIn, so that cell appears at phase 128.
    const int* row = order + ((by / n) % 4) * 4;
    const int bottom = CutEnd(by, n, h);
    for (int bx = 0; bx < w; bx += n)
      if (step >= row[(bx / n) % 4]) Part(dst, src, kind, w, h, bx, by, CutEnd(bx, n, w), bottom, x + bx, y + by);
  }
}
}  // namespace

// The number passed after phase is the cell size in pixels; it sets how coarse the pattern is, not
// how fast it runs.
TRANSITION_CALL(TransitionBltSpiralIn1, Spiral(dst, src, kind, x, y, w, h, phase, 1, TransitionSpiralIn))
TRANSITION_CALL(TransitionBltSpiralOut1, Spiral(dst, src, kind, x, y, w, h, phase, 1, TransitionSpiralOut))
TRANSITION_CALL(TransitionBltSpiralIn2, Spiral(dst, src, kind, x, y, w, h, phase, 2, TransitionSpiralIn))
TRANSITION_CALL(TransitionBltSpiralOut2, Spiral(dst, src, kind, x, y, w, h, phase, 2, TransitionSpiralOut))
TRANSITION_CALL(TransitionBltSpiralIn4, Spiral(dst, src, kind, x, y, w, h, phase, 4, TransitionSpiralIn))
TRANSITION_CALL(TransitionBltSpiralOut4, Spiral(dst, src, kind, x, y, w, h, phase, 4, TransitionSpiralOut))
TRANSITION_CALL(TransitionBltSpiralIn8, Spiral(dst, src, kind, x, y, w, h, phase, 8, TransitionSpiralIn))
TRANSITION_CALL(TransitionBltSpiralOut8, Spiral(dst, src, kind, x, y, w, h, phase, 8, TransitionSpiralOut))

// ---- staircase strips ------------------------------------------------------

namespace {
// Takes the source before the destination, the reverse of Frame and Part. Strips of width d open
// one after another, each starting one step after its neighbour, which makes the staircase.
int Strips(CPlaneBase* src, CPlaneBase* dst, int x, int y, int phase, int fromStart, TransitionBltKind kind, int d,
           bool columns) {
  int w, h, result;
  if (Frame(dst, src, x, y, phase, kind, &result, &w, &h)) return result;
  // Guards the divisions below. It comes after Frame, so a phase of 256 draws the full picture
  // whatever d is.
  if (d <= 0) return 0;  // no strips to draw
  const int L = columns ? w : h;
  // Rounds up so that a partial strip at the far edge is counted: 640 with d = 16 gives 41, the
  // last one being empty.
  const int n = (L + d + 1) / d;
  // e counts steps: n to start every strip plus d to open the last. With d = 16, n = 41 and phase
  // 128 it is 28, so strips 0..12 are fully open, strip 13 shows 15 pixels and strip 27 shows 1.
  const int e = (phase * (d + n)) / 256;
  for (int i = 0; i < n && i < e; ++i) {
    const int c = std::min(d, e - i);
    // Counting from the end, each strip is also anchored at its far side, so it opens towards the
    // start.
    int lo = fromStart ? i * d : L - i * d - c;
    // Must be taken before lo is clamped; otherwise a strip cut by the start edge would become too
    // long.
    int hi = lo + c;
    lo = std::max(lo, 0);
    hi = std::min(hi, L);
    if (columns)
      Part(dst, src, kind, w, h, lo, 0, hi, h, x + lo, y);
    else
      Part(dst, src, kind, w, h, 0, lo, w, hi, x, y + lo);
  }
  return 0;
}
}  // namespace

// Lays full-height strips side by side along the width; the vertical form stacks full-width strips
// down the height.
int TransitionStripsHorizontal(CPlaneBase* src, CPlaneBase* dst, int x, int y, int phase, int fromStart,
                               TransitionBltKind kind, int stripWidth) {
  return Strips(src, dst, x, y, phase, fromStart, kind, stripWidth, true);
}

int TransitionStripsVertical(CPlaneBase* src, CPlaneBase* dst, int x, int y, int phase, int fromStart,
                             TransitionBltKind kind, int stripWidth) {
  return Strips(src, dst, x, y, phase, fromStart, kind, stripWidth, false);
}

// The generated functions take the destination first like every other transition, and swap the two
// planes for the strip routines.
#define STRIPS(name, routine, fromStart, d)                                                  \
  int name(CPlaneBase* dst, CPlaneBase* src, int x, int y, int phase, TransitionBltKind kind) { \
    return routine(src, dst, x, y, phase, fromStart, kind, d);                               \
  }

// The last two arguments are the side the strips start from (1 for left or top, 0 for right or
// bottom) and the strip width in pixels.
STRIPS(TransitionBltStripsLeft, TransitionStripsHorizontal, 1, 16)
STRIPS(TransitionBltStripsRight, TransitionStripsHorizontal, 0, 16)
STRIPS(TransitionBltStripsLeft8, TransitionStripsHorizontal, 1, 8)
STRIPS(TransitionBltStripsRight8, TransitionStripsHorizontal, 0, 8)
STRIPS(TransitionBltStripsTop, TransitionStripsVertical, 1, 16)
STRIPS(TransitionBltStripsBottom, TransitionStripsVertical, 0, 16)
STRIPS(TransitionBltStripsTop8, TransitionStripsVertical, 1, 8)
STRIPS(TransitionBltStripsBottom8, TransitionStripsVertical, 0, 8)
