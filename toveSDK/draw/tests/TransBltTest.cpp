// Transition blits of the geometric families: their parts as lists of plane
// calls on a recording plane, a few whole frames as pictures, and the
// generator and noise table they share.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/TransBlt.h"
#include "toveSDK/draw/tests/TransFakePlane.h"

using tove_transition_test::Call;
using tove_transition_test::FakePlane;
using tove_transition_test::PartAt;
using tove_transition_test::Parts;

namespace tove_transition_test {
// gtest finds PrintTo through the namespace of its argument, so this has to stay beside PartAt. A
// failed comparison then shows source rectangle and landing point instead of raw bytes.
inline void PrintTo(const PartAt& p, std::ostream* os) {
  *os << "(" << p.l << "," << p.t << "," << p.r << "," << p.b << ")@(" << p.x << "," << p.y << ")";
}
}  // namespace tove_transition_test

namespace {

using tove_transition_test::Named;

#define T(n) {#n, n}
// The frame tests below loop over this table, so a geometric transition has to be entered here to
// get the common checks.
const Named kAll[] = {
    T(TransitionBltSquareCenter),    T(TransitionBltSquareTopLeft),    T(TransitionBltSquareTopRight),
    T(TransitionBltSquareBottomLeft), T(TransitionBltSquareBottomRight), T(TransitionBltCombRows),
    T(TransitionBltCombColumns),     T(TransitionBltCombRows2),        T(TransitionBltCombColumns2),
    T(TransitionBltTearDown),        T(TransitionBltTearUp),           T(TransitionBltBlindsLeft8),
    T(TransitionBltBlindsRight8),    T(TransitionBltBlindsLeft16),     T(TransitionBltBlindsRight16),
    T(TransitionBltBlindsTop8),      T(TransitionBltBlindsBottom8),    T(TransitionBltBlindsTop16),
    T(TransitionBltBlindsBottom16),  T(TransitionBltBlindsDiagonal8),  T(TransitionBltBlindsDiagonal16),
    T(TransitionBltGrid4),           T(TransitionBltGrid8),            T(TransitionBltGrid16),
    T(TransitionBltCircleTop),       T(TransitionBltCircleBottom),     T(TransitionBltCircleLeft),
    T(TransitionBltCircleRight),     T(TransitionBltCircleCenter),     T(TransitionBltSpiralIn1),
    T(TransitionBltSpiralOut1),      T(TransitionBltSpiralIn2),        T(TransitionBltSpiralOut2),
    T(TransitionBltSpiralIn4),       T(TransitionBltSpiralOut4),       T(TransitionBltSpiralIn8),
    T(TransitionBltSpiralOut8),      T(TransitionBltStripsLeft),       T(TransitionBltStripsRight),
    T(TransitionBltStripsLeft8),     T(TransitionBltStripsRight8),     T(TransitionBltStripsTop),
    T(TransitionBltStripsBottom),    T(TransitionBltStripsTop8),       T(TransitionBltStripsBottom8),
};
#undef T

const TransitionBltKind kKeyed = TransitionKindCopyKeyed;

TEST(TransFrame, NoPhaseDrawsNothing) {
  for (const Named& n : kAll) tove_transition_test::ExpectNoPhaseDrawsNothing(n);
}

TEST(TransFrame, FullPhaseIsOneWholeCallWithItsResult) {
  for (const Named& n : kAll) tove_transition_test::ExpectFullPhaseIsOneWholeCall(n);
}

// Phase 128 draws a part and phase 256 the whole picture. Both paths must choose the same plane
// operation for a kind.
TEST(TransFrame, KindChoosesTheOperation) {
  const std::pair<int, const char*> kinds[] = {{0, "Copy"}, {1, "CopyKeyed"}, {2, "AlphaBlend"}, {3, "BltNatural"}};
  for (auto [kind, op] : kinds)
    for (int phase : {128, 256}) {
      FakePlane dst(100, 100), src(40, 30);
      TransitionBltSquareCenter(&dst, &src, 0, 0, phase, static_cast<TransitionBltKind>(kind));
      ASSERT_EQ(dst.calls.size(), 1u);
      EXPECT_EQ(dst.calls[0].op, op);
    }
}

TEST(TransFrame, UnknownKindDrawsNothingAtAnyPhase) {
  for (const Named& n : kAll) tove_transition_test::ExpectUnknownKindDrawsNothing(n);
}

TEST(TransFrame, EmptySourceDrawsNothing) {
  for (const Named& n : kAll)
    for (int phase = 1; phase < 256; phase += 17) {
      FakePlane dst(100, 100), src(0, 0);
      EXPECT_EQ(n.f(&dst, &src, 5, 5, phase, kKeyed), 0) << n.name;
      EXPECT_TRUE(dst.calls.empty()) << n.name << " phase " << phase;
    }
}

// A null plane gives -1 both midway and at phase 256, where the whole-picture call would use it.
// An empty source is different: it counts as success and returns 0.
TEST(TransFrame, MissingPlaneIsAFailure) {
  FakePlane dst(100, 100), src(40, 30);
  for (const Named& n : kAll) {
    EXPECT_EQ(n.f(nullptr, &src, 0, 0, 128, kKeyed), -1) << n.name;
    EXPECT_EQ(n.f(&dst, nullptr, 0, 0, 256, kKeyed), -1) << n.name;
  }
  // One destination serves the whole loop, so this also shows that nothing was drawn before the
  // null source was noticed.
  EXPECT_TRUE(dst.calls.empty());
}

// Every part a family draws lies inside the source and is not empty, and it
// lands at the point its rectangle says, at every phase and odd sizes.
TEST(TransFrame, PartsStayInsideTheSource) {
  // These sizes include a single pixel, pictures smaller than a 16-pixel cell, and 33 x 17, which
  // leaves one pixel over after cells of 8 or 16.
  const std::pair<int, int> sizes[] = {{1, 1}, {7, 5}, {40, 30}, {33, 17}, {5, 40}};
  for (const Named& n : kAll)
    for (auto [w, h] : sizes)
      for (int phase = 1; phase < 256; phase += 3) {
        FakePlane dst(100, 100), src(w, h);
        ASSERT_EQ(n.f(&dst, &src, 11, 13, phase, kKeyed), 0);
        for (const Call& c : dst.calls) {
          // ASSERT stops the test here, since the rectangle checks below mean nothing for a call
          // that has none.
          ASSERT_TRUE(c.hasRect) << n.name;
          EXPECT_FALSE(c.hasSize || c.hasClip);
          EXPECT_LT(c.rect.left, c.rect.right) << n.name << " " << w << "x" << h << " phase " << phase;
          EXPECT_LT(c.rect.top, c.rect.bottom) << n.name;
          EXPECT_GE(c.rect.left, 0) << n.name;
          EXPECT_GE(c.rect.top, 0) << n.name;
          EXPECT_LE(c.rect.right, w) << n.name;
          EXPECT_LE(c.rect.bottom, h) << n.name << " " << w << "x" << h << " phase " << phase;
        }
      }
}

// Parts land where their rectangle lies, except the tears' torn rows.
TEST(TransFrame, PartsLandInPlace) {
  for (const Named& n : kAll) {
    // The tears shift their torn rows sideways; TornRowsAtTheirOffsets checks those.
    if (n.f == TransitionBltTearDown || n.f == TransitionBltTearUp) continue;
    for (int phase = 1; phase < 256; phase += 5) {
      FakePlane dst(100, 100), src(33, 17);
      n.f(&dst, &src, 11, 13, phase, kKeyed);
      for (const Call& c : dst.calls) {
        EXPECT_EQ(c.x, 11 + c.rect.left) << n.name;
        EXPECT_EQ(c.y, 13 + c.rect.top) << n.name;
      }
    }
  }
}

// Runs one copy on a 640 x 480 recorder and returns its calls as PartAt values, which compare and
// print whole. A PartAt lists left, top, right and bottom in the source, then x and y on the
// destination.
std::vector<PartAt> Draw(TransitionBltFunc f, int w, int h, int x, int y, int phase) {
  FakePlane dst(640, 480), src(w, h);
  EXPECT_EQ(f(&dst, &src, x, y, phase, TransitionKindCopy), 0);
  return Parts(dst);
}

TEST(TransSquare, CentreAndCorners) {
  // s = 20 for 40 x 30 at 128.
  EXPECT_EQ(Draw(TransitionBltSquareCenter, 40, 30, 100, 50, 128), (std::vector<PartAt>{{10, 5, 30, 25, 110, 55}}));
  // The side comes from the longer edge: 40 * 128 / 256 = 20. The corner forms keep that square
  // against their own corner, so BottomRight starts at 40 - 20 = 20 and 30 - 20 = 10.
  EXPECT_EQ(Draw(TransitionBltSquareTopLeft, 40, 30, 0, 0, 128), (std::vector<PartAt>{{0, 0, 20, 20, 0, 0}}));
  EXPECT_EQ(Draw(TransitionBltSquareTopRight, 40, 30, 0, 0, 128), (std::vector<PartAt>{{20, 0, 40, 20, 20, 0}}));
  EXPECT_EQ(Draw(TransitionBltSquareBottomLeft, 40, 30, 0, 0, 128), (std::vector<PartAt>{{0, 10, 20, 30, 0, 10}}));
  EXPECT_EQ(Draw(TransitionBltSquareBottomRight, 40, 30, 0, 0, 128), (std::vector<PartAt>{{20, 10, 40, 30, 20, 10}}));
  // s = 35 is taller than the picture: cut to it.
  EXPECT_EQ(Draw(TransitionBltSquareCenter, 40, 30, 0, 0, 224), (std::vector<PartAt>{{3, 0, 38, 30, 3, 0}}));
  // 30 - 35 would start the square at row -5, so the top is cut to 0 while the left edge stays at
  // 40 - 35 = 5. In the centred case above the halves round separately: 20 - 17 = 3.
  EXPECT_EQ(Draw(TransitionBltSquareBottomRight, 40, 30, 0, 0, 224), (std::vector<PartAt>{{5, 0, 40, 30, 5, 0}}));
}

TEST(TransComb, RowsFromBothSides) {
  // Half of 10 columns is 5. Even rows show 0 to 4 from the left, odd rows start at 10 - 5 - 1 =
  // 4, so the two sides share column 4.
  EXPECT_EQ(Draw(TransitionBltCombRows, 10, 6, 0, 0, 128),
            (std::vector<PartAt>{{0, 0, 5, 1, 0, 0}, {4, 1, 10, 2, 4, 1}, {0, 2, 5, 3, 0, 2},
                                 {4, 3, 10, 4, 4, 3}, {0, 4, 5, 5, 0, 4}, {4, 5, 10, 6, 4, 5}}));
  // At phase 1 the even rows are empty and the odd rows show column 9.
  EXPECT_EQ(Draw(TransitionBltCombRows, 10, 6, 0, 0, 1),
            (std::vector<PartAt>{{9, 1, 10, 2, 9, 1}, {9, 3, 10, 4, 9, 3}, {9, 5, 10, 6, 9, 5}}));
  // An odd height leaves the last odd row out.
  EXPECT_EQ(Draw(TransitionBltCombColumns, 3, 10, 0, 0, 128),
            (std::vector<PartAt>{{0, 0, 1, 5, 0, 0}, {1, 4, 2, 10, 1, 4}, {2, 0, 3, 5, 2, 0}}));
}

// The 2-forms work in two passes of 128 phases each: even lines first, then odd ones. Within a
// pass the lines alternate between the two sides, and those from the far side start one pixel
// early, as in 8 - 4 - 1 = 3.
TEST(TransComb, FourLineCombsSecondPass) {
  // 8 x 8 at 128: first pass complete, second pass not started.
  EXPECT_EQ(Draw(TransitionBltCombRows2, 8, 8, 0, 0, 128),
            (std::vector<PartAt>{{0, 0, 8, 1, 0, 0}, {0, 2, 8, 3, 0, 2}, {0, 4, 8, 5, 0, 4}, {0, 6, 8, 7, 0, 6}}));
  // At 192 the rows 1, 5 from the left by f = 4, rows 3, 7 from the right.
  auto p = Draw(TransitionBltCombRows2, 8, 8, 0, 0, 192);
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[4], (PartAt{0, 1, 4, 2, 0, 1}));
  EXPECT_EQ(p[5], (PartAt{3, 3, 8, 4, 3, 3}));
  EXPECT_EQ(p[6], (PartAt{0, 5, 4, 6, 0, 5}));
  EXPECT_EQ(p[7], (PartAt{3, 7, 8, 8, 3, 7}));
  auto c = Draw(TransitionBltCombColumns2, 8, 8, 0, 0, 64);  // e = 4
  EXPECT_EQ(c, (std::vector<PartAt>{{0, 0, 1, 4, 0, 0}, {2, 3, 3, 8, 2, 3}, {4, 0, 5, 4, 4, 0}, {6, 3, 7, 8, 6, 3}}));
}

// 40 * 128 / 256 = 20 rows are whole, and six more follow as single torn rows at full width,
// pushed left and right in turn.
TEST(TransTear, TornRowsAtTheirOffsets) {
  auto p = Draw(TransitionBltTearDown, 95, 40, 100, 50, 128);
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[0], (PartAt{0, 0, 95, 20, 100, 50}));
  // Landing points for x = 100: the rows go 10, 21 and 31 pixels aside, each distance once to the
  // left and once to the right. These fit 95 / 9, 190 / 9 and 285 / 9 rounded down.
  const int xs[] = {90, 110, 79, 121, 69, 131};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(p[1 + k], (PartAt{0, 20 + k, 95, 21 + k, xs[k], 70 + k}));
  // Near the bottom the rows below the picture are left out.
  EXPECT_EQ(Draw(TransitionBltTearDown, 95, 40, 0, 0, 250).size(), 1u + 1u);  // e = 39
  auto u = Draw(TransitionBltTearUp, 95, 40, 100, 50, 128);
  ASSERT_EQ(u.size(), 7u);
  EXPECT_EQ(u[0], (PartAt{0, 20, 95, 40, 100, 70}));
  // Tearing up uses the same offsets, but the torn rows climb from row 19 instead of going down
  // from row 20.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(u[1 + k], (PartAt{0, 19 - k, 95, 20 - k, xs[k], 69 - k}));
}

TEST(TransBlinds, LinesByOrder) {
  // phase 32: t = 1, lines with i mod 8 <= 1 (or 7 - i mod 8 <= 1).
  auto l = Draw(TransitionBltBlindsLeft8, 18, 4, 0, 0, 32);
  std::vector<int> cols;
  for (auto& p : l) cols.push_back(p.l);
  EXPECT_EQ(cols, (std::vector<int>{0, 1, 8, 9, 16, 17}));
  cols.clear();
  for (auto& p : Draw(TransitionBltBlindsRight8, 18, 4, 0, 0, 32)) cols.push_back(p.l);
  // Counting from the right of each group of 8 shows 6 and 7 first. The third group would start
  // with 22, past the width of 18.
  EXPECT_EQ(cols, (std::vector<int>{6, 7, 14, 15}));
  std::vector<int> rows;
  // For groups of 16 the threshold is 16 * 16 / 256 = 1, so two lines of a group show. The next
  // two would be rows 30 and 31, below the picture.
  for (auto& p : Draw(TransitionBltBlindsBottom16, 4, 20, 0, 0, 16)) rows.push_back(p.t);
  EXPECT_EQ(rows, (std::vector<int>{14, 15}));
  // Every line at 255.
  EXPECT_EQ(Draw(TransitionBltBlindsTop16, 4, 20, 0, 0, 255).size(), 20u);
}

TEST(TransBlinds, SlantedSegments) {
  // phase 31: L = 0, nothing visible.
  EXPECT_TRUE(Draw(TransitionBltBlindsDiagonal8, 40, 30, 0, 0, 31).empty());
  // phase 96: L = 3; row 0 starts 0, 8; row 2 starts -2 (cut to 1 pixel), 6.
  auto p = Draw(TransitionBltBlindsDiagonal8, 12, 3, 0, 0, 96);
  // Each row starts one pixel further left than the one above. Row 1 starts at -1 and is cut to
  // columns 0 and 1, with its next segment at 7.
  EXPECT_EQ(p, (std::vector<PartAt>{{0, 0, 3, 1, 0, 0}, {8, 0, 11, 1, 8, 0},
                                    {0, 1, 2, 2, 0, 1}, {7, 1, 10, 2, 7, 1},
                                    {0, 2, 1, 3, 0, 2}, {6, 2, 9, 3, 6, 2}}));
  // Row 7 starts again at 0 (row step 7, not 8).
  auto q = Draw(TransitionBltBlindsDiagonal8, 8, 8, 0, 0, 96);
  // The last part belongs to row 7, so its left edge shows where the slant begins again.
  EXPECT_EQ(q.back(), (PartAt{0, 7, 3, 8, 0, 7}));
}

// The shown corner has side cell * phase / 256, rounded down: 16 * 255 / 256 = 15. Even at phase
// 255 a one-pixel gap is left between the cells.
TEST(TransGrid, CellsShowTheirCorner) {
  auto p = Draw(TransitionBltGrid16, 40, 20, 0, 0, 255);
  // 40 x 20 takes three cells across and two down.
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0], (PartAt{0, 0, 15, 15, 0, 0}));
  EXPECT_EQ(p[2], (PartAt{32, 0, 40, 15, 32, 0}));  // cut to the picture
  EXPECT_EQ(p[3], (PartAt{0, 16, 15, 20, 0, 16}));
  // 4 * 63 / 256 rounds down to 0, so cells of 4 stay empty until phase 64.
  EXPECT_TRUE(Draw(TransitionBltGrid4, 40, 20, 0, 0, 63).empty());
  EXPECT_EQ(Draw(TransitionBltGrid8, 16, 8, 0, 0, 64), (std::vector<PartAt>{{0, 0, 2, 2, 0, 0}, {8, 0, 10, 2, 8, 0}}));
}

TEST(TransCircle, TopChords) {
  auto p = Draw(TransitionBltCircleTop, 40, 30, 0, 0, 128);
  // The 504 at phase 7 is 72 per phase; at 128 that makes 9216, and 9216 / 512 = 18 rows.
  ASSERT_EQ(p.size(), 18u);
  // With radius 18 the top chord is 36 wide about column 20, so it runs from 2 to 38. On row 17
  // the half chord is the root of 324 - 289 = 35, about 5.9, which gives the 11 pixels of the last
  // part.
  EXPECT_EQ(p[0], (PartAt{2, 0, 38, 1, 2, 0}));
  EXPECT_EQ(p[17], (PartAt{15, 17, 26, 18, 15, 17}));
  EXPECT_TRUE(Draw(TransitionBltCircleTop, 40, 30, 0, 0, 7).empty());  // c = 504 < 512
}

TEST(TransCircle, RowsAboveTheTopLandOnRowZero) {
  // 40 x 2 at 255: R = 19 rows h - k; row 2 is skipped, k > 2 all on row 0.
  auto p = Draw(TransitionBltCircleBottom, 40, 2, 0, 0, 255);
  int onZero = 0;
  for (auto& r : p) onZero += r.t == 0;
  // The rows k = 2 to 18 end on row 0, which makes 17. Row k = 1 lands on row 1 and completes the
  // 18 parts.
  EXPECT_EQ(onZero, 17);
  EXPECT_EQ(p.size(), 18u);
  auto c = Draw(TransitionBltCircleCenter, 10, 10, 0, 0, 128);  // c = 10, f = 5, q = 25
  ASSERT_EQ(c.size(), 9u);                         // k = -5 has no chord
  EXPECT_EQ(c[0], (PartAt{2, 1, 8, 2, 2, 1}));     // k = -4: g = 6
  EXPECT_EQ(c[4], (PartAt{0, 5, 10, 6, 0, 5}));    // k = 0: g = 10
  auto l = Draw(TransitionBltCircleLeft, 10, 10, 0, 0, 128);
  // The half circle grows out of the left edge, so each of its chords begins at column 0. On the
  // right they end at column 10.
  for (auto& r : l) EXPECT_EQ(r.l, 0);
  auto rr = Draw(TransitionBltCircleRight, 10, 10, 0, 0, 128);
  for (auto& r : rr) EXPECT_EQ(r.r, 10);
}

// The picture is divided into groups of 4 x 4 cells, and a cell shows once the step, phase / 16,
// reaches its order. Phase 15 is therefore still step 0, 64 is step 4 with five cells, and 255 is
// step 15 with all sixteen.
TEST(TransSpiral, OrderOfTheCells) {
  // Step 0: only the cells of order 0; In: (0,0); Out: (1,1) of each group.
  EXPECT_EQ(Draw(TransitionBltSpiralIn1, 4, 4, 0, 0, 15), (std::vector<PartAt>{{0, 0, 1, 1, 0, 0}}));
  EXPECT_EQ(Draw(TransitionBltSpiralOut2, 8, 8, 0, 0, 15), (std::vector<PartAt>{{2, 2, 4, 4, 2, 2}}));
  // Step 4 (phase 64): In shows the top row and the cell below its end.
  auto p = Draw(TransitionBltSpiralIn1, 4, 4, 0, 0, 64);
  EXPECT_EQ(p, (std::vector<PartAt>{{0, 0, 1, 1, 0, 0}, {1, 0, 2, 1, 1, 0}, {2, 0, 3, 1, 2, 0},
                                    {3, 0, 4, 1, 3, 0}, {3, 1, 4, 2, 3, 1}}));
  // Step 15 covers the picture, cells cut at its edges.
  int area = 0;
  for (auto& c : Draw(TransitionBltSpiralIn8, 37, 21, 0, 0, 255)) area += (c.r - c.l) * (c.b - c.t);
  // The areas must add up to 777 pixels; a gap or a doubled cell would move the sum.
  EXPECT_EQ(area, 37 * 21);
}

// Later strips lag one pixel behind the one before. The first strip shows (size + n) * phase / 256
// pixels, n being the number of strips: (16 + 2) * 128 / 256 = 9. The second would show 8 but is
// cut to 4 by the picture's edge at 20.
TEST(TransStrips, Staircase) {
  EXPECT_EQ(Draw(TransitionBltStripsLeft, 20, 6, 7, 0, 128),
            (std::vector<PartAt>{{0, 0, 9, 6, 7, 0}, {16, 0, 20, 6, 23, 0}}));
  EXPECT_EQ(Draw(TransitionBltStripsRight, 20, 6, 7, 0, 128),
            (std::vector<PartAt>{{11, 0, 20, 6, 18, 0}, {0, 0, 4, 6, 7, 0}}));
  EXPECT_EQ(Draw(TransitionBltStripsTop, 6, 20, 0, 3, 128),
            (std::vector<PartAt>{{0, 0, 6, 9, 0, 3}, {0, 16, 6, 20, 0, 19}}));
  // (8 + 3) * 128 / 256 rounds down to 5, and the strips, counted from the bottom, show 5, 4 and 3
  // rows.
  EXPECT_EQ(Draw(TransitionBltStripsBottom8, 6, 20, 0, 0, 128),  // n = 3, e = 5
            (std::vector<PartAt>{{0, 15, 6, 20, 0, 15}, {0, 8, 6, 12, 0, 8}, {0, 1, 6, 4, 0, 1}}));
}

// The shared strip routines take source before destination, the reverse of the transitions
// themselves. Both arguments are planes, so a swap would draw on the source, which the empty
// src.calls rules out.
TEST(TransStrips, RoutinesTakeTheSourceFirst) {
  FakePlane dst(100, 100), src(20, 6);
  EXPECT_EQ(TransitionStripsHorizontal(&src, &dst, 0, 0, 128, 1, TransitionKindCopy, 16), 0);
  EXPECT_EQ(dst.calls.size(), 2u);
  EXPECT_TRUE(src.calls.empty());
  // A strip size of 0 counts as nothing to do: the result is 0 and the list keeps the two calls
  // from before.
  EXPECT_EQ(TransitionStripsVertical(&src, &dst, 0, 0, 128, 1, TransitionKindCopy, 0), 0);  // no strips
  EXPECT_EQ(dst.calls.size(), 2u);
}

TEST(TransRandom, GeneratorAndNoise) {
  TransitionSrand(1);
  EXPECT_EQ(TransitionRand(), 41);
  EXPECT_EQ(TransitionRand(), 18467);
  EXPECT_EQ(TransitionRand(), 6334);
  EXPECT_EQ(TransitionRand(), 26500);
  unsigned char buf[256];
  // Filling the table starts the generator again from seed 0, whatever was drawn before, and keeps
  // the low byte of each draw. The second draw from seed 0 is 7719, and 7719 & 255 = 39.
  FillTransitionNoise(buf);
  const unsigned char first[] = {38, 39, 246, 133, 151, 21, 173, 29};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], first[i]);
  // The generator goes on from the table's last draw.
  TransitionSrand(0);
  for (int i = 0; i < 256; ++i) TransitionRand();
  const int next = TransitionRand();
  FillTransitionNoise(buf);
  // Filling replaces the caller's random sequence: afterwards the generator stands 256 draws past
  // seed 0, not where the caller left it.
  EXPECT_EQ(TransitionRand(), next);
  // Asking for the tables again must leave the contents as they were.
  for (int round = 0; round < 3; ++round) {
    EnsureTransitionTables();
    ASSERT_NE(g_transitionNoise, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g_transitionNoise[i], first[i]);
  }
}

// Whole frames as pictures on software pictures.
class TransPicture : public ::testing::Test {
 protected:
  // The top byte of both colours is zero, which Rows needs, since it masks that byte off each
  // pixel before comparing.
  static constexpr DWORD kSrc = 0x00FF8000, kBack = 0x00102030;
  // Creates both pictures and fills them with their plain colours. A failed ASSERT in here leaves
  // this helper but not the test that called it.
  void Make(int sw, int sh, int dw, int dh) {
    ASSERT_EQ(src_.CreateSurface(sw, sh, false), 0);
    ASSERT_EQ(dst_.CreateSurface(dw, dh, false), 0);
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) src_.GetDIB32BasePtr()->GetRow(y)[x] = kSrc;
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) dst_.GetDIB32BasePtr()->GetRow(y)[x] = kBack;
  }
  // Turns the destination into one string per row. A question mark stands for a pixel of neither
  // colour, so a changed or blended value can't pass for source or background.
  std::vector<std::string> Rows() {
    int w, h;
    dst_.GetSize(&w, &h);
    std::vector<std::string> out;
    for (int y = 0; y < h; ++y) {
      std::string r;
      for (int x = 0; x < w; ++x) {
        DWORD p = dst_.GetDIB32BasePtr()->GetPixel(x, y) & 0xFFFFFF;
        r += p == kSrc ? '#' : p == kBack ? '.' : '?';
      }
      out.push_back(r);
    }
    return out;
  }
  CDIB32 src_, dst_;
};

// The picture sits at (1, 1), so source row 0 appears on row 1. Odd source rows start at column 4
// and so at 5 on the destination.
TEST_F(TransPicture, CombRowsFrame) {
  Make(10, 6, 12, 7);
  ASSERT_EQ(TransitionBltCombRows(&dst_, &src_, 1, 1, 128, TransitionKindCopy), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"............", ".#####......", ".....######.", ".#####......",
                                              ".....######.", ".#####......", ".....######."}));
}

TEST_F(TransPicture, CircleCentreAtTheScreenEdge) {
  // Drawn partly off the destination: the planes clip, nothing else moves.
  Make(8, 8, 8, 8);
  // Source row r lands on row r - 2, so the widest chord, row 4, is on row 2. It would cover
  // columns 4 to 11, but the destination ends after 7 and shows four pixels.
  ASSERT_EQ(TransitionBltCircleCenter(&dst_, &src_, 4, -2, 128, TransitionKindCopy), 0);
  // c = 8, q = 16: chords 5, 6, 7, 8, 7, 6, 5 on source rows 1 to 7; row 1
  // lands above the destination.
  EXPECT_EQ(Rows(), (std::vector<std::string>{".....###", ".....###", "....####", ".....###", ".....###",
                                              "......##", "........", "........"}));
}

}  // namespace
