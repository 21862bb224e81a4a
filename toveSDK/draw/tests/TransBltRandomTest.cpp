// Random dissolves and scattered-block transitions on a recording plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "toveSDK/draw/TransBlt.h"
#include "toveSDK/draw/tests/TransFakePlane.h"

using tove_transition_test::Call;
using tove_transition_test::FakePlane;

namespace {

// An independent copy of the generator, to know the draws a call will make.
struct RefRand {
  // The whole state of the generator; equal seeds give equal draws.
  unsigned s;
  // The arithmetic is unsigned, so it wraps modulo 2^32, and a draw is bits 16 to 30 of the new
  // state, 0 to 32767. Seed 1 gives 214013 + 2531011 = 2745024, whose upper half is 41.
  int operator()() {
    s = s * 214013u + 2531011u;
    return static_cast<int>((s >> 16) & 32767u);
  }
};

using tove_transition_test::Named;

// Pairs each function with its spelled name, so a failure inside a loop tells which transition it
// was.
#define T(n) {#n, n}
const Named kAll[] = {
    T(TransitionBltJitterRows),  T(TransitionBltDissolve),     T(TransitionBltDissolveDown),
    T(TransitionBltDissolveUp),  T(TransitionBltDissolveRight), T(TransitionBltDissolveLeft),
    T(TransitionBltNoise),       T(TransitionBltDissolveCircle), T(TransitionBltGather),
    T(TransitionBltExplode),     T(TransitionBltExplode2),     T(TransitionBltExplodeSpin),
    T(TransitionBltSwirl),       T(TransitionBltSpread),       T(TransitionBltRotate2),
    T(TransitionBltRotate4),     T(TransitionBltRotate8),      T(TransitionBltRotateExplode),
    T(TransitionBltDrop8),       T(TransitionBltDrop16),       T(TransitionBltScatter),
    T(TransitionBltRise),
};
#undef T

// Blocks may land far from their place in these families, so the loop checks the source rectangles
// and leaves the destination points to the tests below.
TEST(TransRandomFrame, CommonFrameAndPartsInsideTheSource) {
  for (const Named& n : kAll) {
    tove_transition_test::ExpectNoPhaseDrawsNothing(n);
    tove_transition_test::ExpectFullPhaseIsOneWholeCall(n);
    tove_transition_test::ExpectUnknownKindDrawsNothing(n);
    for (int phase = 1; phase < 256; phase += 7) {
      FakePlane dst(100, 100), empty(0, 0);
      EXPECT_EQ(n.f(&dst, &empty, 0, 0, phase, TransitionKindCopy), 0);
      EXPECT_TRUE(dst.calls.empty()) << n.name;
      // None of these sizes is a multiple of 4 both ways, so blocks at the right or bottom edge
      // have to be cut.
      for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{9, 40}}) {
        FakePlane d2(100, 100), src(w, h);
        // The generator's state is shared by all calls; seeding it here makes a failing phase
        // repeatable.
        TransitionSrand(static_cast<unsigned>(phase));
        ASSERT_EQ(n.f(&d2, &src, 5, 5, phase, TransitionKindCopy), 0);
        for (const Call& c : d2.calls) {
          EXPECT_LT(c.rect.left, c.rect.right) << n.name;
          EXPECT_LT(c.rect.top, c.rect.bottom) << n.name;
          EXPECT_GE(c.rect.left, 0) << n.name;
          EXPECT_GE(c.rect.top, 0) << n.name;
          EXPECT_LE(c.rect.right, w) << n.name;
          EXPECT_LE(c.rect.bottom, h) << n.name << " phase " << phase;
        }
      }
    }
  }
}

// A 12 x 2 source holds three blocks of 4 x 2. Each block takes one draw, shown or not, and
// appears when the draw's low byte is at most the phase. With seed 1 the low bytes are 41, 35 and
// 190, so at phase 100 the blocks at 0 and 4 show and the one at 8 does not.
TEST(TransDissolve, BlocksUpToThePhase) {
  for (unsigned seed : {1u, 7u, 12345u}) {
    RefRand ref{seed};
    std::vector<int> want;
    for (int b = 0; b < 3; ++b)
      if ((ref() & 255) <= 100) want.push_back(b * 4);
    TransitionSrand(seed);
    FakePlane dst(100, 100), src(12, 2);
    TransitionBltDissolve(&dst, &src, 10, 20, 100, TransitionKindCopy);
    std::vector<int> got;
    for (const Call& c : dst.calls) {
      got.push_back(c.rect.left);
      EXPECT_EQ(c.rect.right - c.rect.left, 4);
      EXPECT_EQ(c.rect.bottom, 2);
      EXPECT_EQ(c.x, 10 + c.rect.left);
      EXPECT_EQ(c.y, 20);
    }
    EXPECT_EQ(got, want) << "seed " << seed;
  }
}

TEST(TransDissolve, GradedEdgeLeadsFromTheTop) {
  // At phase 128 DissolveDown's threshold is 255 on row 0: the top blocks all
  // show; below phase 1 the far rows never show.
  TransitionSrand(3);
  FakePlane dst(100, 100), src(40, 40);
  TransitionBltDissolveDown(&dst, &src, 0, 0, 128, TransitionKindCopy);
  int top = 0;
  for (const Call& c : dst.calls) top += c.rect.top == 0;
  // 40 columns make ten blocks of 4 in the top row.
  EXPECT_EQ(top, 10);
  FakePlane d2(100, 100);
  TransitionBltDissolveDown(&d2, &src, 0, 0, 1, TransitionKindCopy);
  // Blocks are 2 rows high, so this allows the top row of blocks alone, whatever the generator
  // draws next.
  for (const Call& c : d2.calls) EXPECT_LT(c.rect.top, 2);
}

// Each row takes one draw, from the top down, and at phase 200 it moves by draw % 56 - 28, which
// is -28 to 27. With seed 99 the first draw is 361; 361 % 56 = 25, so row 0 lands at 50 - 3 = 47.
TEST(TransJitter, RowsShakeByTheDraws) {
  TransitionSrand(99);
  RefRand ref{99};
  FakePlane dst(100, 100), src(10, 5);
  TransitionBltJitterRows(&dst, &src, 50, 0, 200, TransitionKindCopy);
  ASSERT_EQ(dst.calls.size(), 5u);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(dst.calls[r].x, 50 + ref() % 56 - 28);
    EXPECT_EQ(dst.calls[r].y, r);
    EXPECT_EQ(dst.calls[r].rect.top, r);
  }
}

TEST(TransNoise, ShiftedBlocksReadInsideAndDrawInPlace) {
  TransitionSrand(5);
  FakePlane dst(100, 100), src(16, 8);
  TransitionBltNoise(&dst, &src, 0, 0, 10, TransitionKindCopy);
  // All 16 blocks of 4 x 2 are drawn: noise changes where a block is read from, not whether it
  // shows.
  ASSERT_EQ(dst.calls.size(), 16u);
  int shifted = 0;
  for (const Call& c : dst.calls) {
    EXPECT_EQ(c.x % 4, 0);  // always the block's place
    EXPECT_EQ(c.y % 2, 0);
    shifted += c.rect.left != c.x || c.rect.top != c.y;
    EXPECT_LT(c.rect.left - c.x, 10);
  }
  EXPECT_GT(shifted, 0);
}

// Gives the calls of one keyed transition on a 640 x 480 recorder. It does not seed the generator.
// The result is checked with EXPECT because gtest's ASSERT can't be used in a function that
// returns a value.
std::vector<Call> Draw(TransitionBltFunc f, int w, int h, int phase, int x = 0, int y = 0) {
  FakePlane dst(640, 480), src(w, h);
  EXPECT_EQ(f(&dst, &src, x, y, phase, TransitionKindCopyKeyed), 0);
  return dst.calls;
}

TEST(TransScatter, OffsetsShrinkWithThePhase) {
  // The picture is drawn at 0, 0, so x minus rect.left is how far a block is from home.
  for (const Call& c : Draw(TransitionBltScatter, 320, 240, 255)) {
    EXPECT_LE(std::abs(c.x - c.rect.left), 1);
    EXPECT_LE(std::abs(c.y - c.rect.top), 1);
  }
  int lo = 0, hi = 0;
  for (const Call& c : Draw(TransitionBltScatter, 320, 240, 1)) {
    lo = std::min(lo, static_cast<int>(c.x - c.rect.left));
    hi = std::max(hi, static_cast<int>(c.x - c.rect.left));
  }
  // At phase 1 the offset is the full noise value less 128, so the extremes of the table must turn
  // up as the extremes of the blocks.
  const auto [mn, mx] = std::minmax_element(g_transitionNoise, g_transitionNoise + 256);
  EXPECT_EQ(lo, *mn - 128);
  EXPECT_EQ(hi, *mx - 128);
  EXPECT_GE(lo, -128);
  EXPECT_LE(hi, 127);
  // Rise comes up from below only.
  for (const Call& c : Draw(TransitionBltRise, 64, 64, 1)) EXPECT_GE(c.y, c.rect.top);
}

// Blocks come in from the right, so the x offset is not negative, and it has shrunk to 2 or less
// at phase 255.
TEST(TransScatter, GatherCloseAtTheEnd) {
  for (const Call& c : Draw(TransitionBltGather, 320, 240, 255)) {
    EXPECT_GE(c.x - c.rect.left, 0);
    EXPECT_LE(c.x - c.rect.left, 2);
    EXPECT_LE(c.y - c.rect.top, 2);
  }
}

TEST(TransScatter, DropsRollIntoPlace) {
  EXPECT_TRUE(Draw(TransitionBltDrop8, 64, 64, 1).empty());
  for (const Call& c : Draw(TransitionBltDrop8, 64, 64, 255)) {
    const int j = c.rect.top / 8;
    // The same table lookup as the drop itself, wrapped to 256 entries: for j = 3 and column 0, 13
    // * 8 * 3 = 312 gives entry 56.
    const int noise = g_transitionNoise[(13 * 8 * j + c.rect.left / 8) & 255];
    const int rows = noise <= 1 ? 7 : 8;
    EXPECT_EQ(c.rect.bottom - c.rect.top, rows);
    // A block that is one row short starts one row lower, so its bottom edge still rests on the
    // bottom of its cell.
    EXPECT_EQ(c.y, c.rect.top + 8 - rows);
  }
}

// The first swirl block is straight below its place at phase 128 and straight left of it at 192,
// closer in: 167 pixels, then 112. The points lie outside the 640 x 480 plane, which still records
// them.
TEST(TransScatter, SwirlAndRotateExplodePlaces) {
  auto s = Draw(TransitionBltSwirl, 320, 240, 192, 1000, 2000);
  EXPECT_EQ(s[0].x, 1000 - 112);
  EXPECT_EQ(s[0].y, 2000);
  s = Draw(TransitionBltSwirl, 320, 240, 128, 1000, 2000);
  EXPECT_EQ(s[0].x, 1000);
  EXPECT_EQ(s[0].y, 2000 + 167);
  auto r = Draw(TransitionBltRotateExplode, 32, 8, 255, 100, 100);
  ASSERT_EQ(r.size(), 16u);
  EXPECT_EQ(r[0].x, 100);
  EXPECT_EQ(r[0].y, 98);
  // Blocks of 4 x 4 go row by row, eight to a row of 32, so index 12 is the fifth block of the
  // second row.
  EXPECT_EQ(r[12].rect.left, 16);
  EXPECT_EQ(r[12].rect.top, 4);
  EXPECT_EQ(r[12].x, 116);
  EXPECT_EQ(r[12].y, 104);
  // The rotations come to rest: at phase 255 every block within 2 pixels.
  for (const Call& c : Draw(TransitionBltRotate4, 64, 48, 255, 0, 0)) {
    EXPECT_LE(std::abs(c.x - c.rect.left), 2);
    EXPECT_LE(std::abs(c.y - c.rect.top), 2);
  }
  for (const Call& c : Draw(TransitionBltSpread, 64, 48, 255, 0, 0)) {
    EXPECT_LE(std::abs(c.x - c.rect.left), 1);
    EXPECT_LE(std::abs(c.y - c.rect.top), 1);
  }
}

}  // namespace
