// Distortion and whole-picture transitions, and the two catalogues.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "toveSDK/draw/TransBlt.h"
#include "toveSDK/draw/tests/TransFakePlane.h"

using tove_transition_test::Call;
using tove_transition_test::FakePlane;

namespace {

// Runs one transition from a fresh w x h source onto a fresh dw x 480 destination and returns the
// calls the destination recorded, so no check sees calls left by an earlier one. The transition's
// own return value goes to result when the caller passes a pointer.
std::vector<Call> Draw(TransitionBltFunc f, int w, int h, int phase, int x, int y, int dw = 640,
                       TransitionBltKind kind = TransitionKindCopy, int* result = nullptr) {
  FakePlane dst(dw, 480), src(w, h);
  int r = f(&dst, &src, x, y, phase, kind);
  if (result) *result = r;
  return dst.calls;
}

TEST(TransEffectFrame, CommonFrame) {
  // TransitionBltFade is not in this list because it breaks the frame checked here: for an unknown
  // kind it returns -1 (see LevelForms), while these return 0.
  const TransitionBltFunc all[] = {TransitionBltMirrorH,   TransitionBltMirrorV,        TransitionBltBulgeRows,
                                   TransitionBltBulgeColumns, TransitionBltWaveLong,     TransitionBltWaveLongInverse,
                                   TransitionBltWaveShort, TransitionBltWaveShortInverse, TransitionBltSmearLeft,
                                   TransitionBltSmearRight, TransitionBltSmearUp,        TransitionBltSmearDown,
                                   TransitionBltMosaic,    TransitionBltNegative};
  for (TransitionBltFunc f : all) {
    EXPECT_TRUE(Draw(f, 20, 6, 0, 0, 0).empty());
    int r = 0;
    // At phase 256 the picture is complete, so one call without a rectangle must replace all the
    // partial ones.
    auto whole = Draw(f, 20, 6, 256, 3, 4, 640, TransitionKindCopyKeyed, &r);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].op, "CopyKeyed");
    EXPECT_FALSE(whole[0].hasRect);
    // The kinds run from 0 to 3, so 4 is the first value outside them.
    EXPECT_TRUE(Draw(f, 20, 6, 100, 0, 0, 640, static_cast<TransitionBltKind>(4), &r).empty());
    EXPECT_EQ(r, 0);
    // The odd size 21 x 7 makes halves and middles round, which is where a rectangle could slip
    // past an edge or become empty.
    for (int phase = 1; phase < 256; phase += 9)
      for (const Call& c : Draw(f, 21, 7, phase, 5, 5)) {
        if (!c.hasRect || c.op == "Mosaic" || c.op == "Negative") continue;  // those rectangles are areas of the destination
        EXPECT_GE(c.rect.left, 0);
        EXPECT_LE(c.rect.right, 21);
        EXPECT_LE(c.rect.bottom, 7);
        EXPECT_LT(c.rect.left, c.rect.right);
        EXPECT_LT(c.rect.top, c.rect.bottom);
        // A stretched part must keep at least one pixel each way, even where the effect squeezes
        // it most.
        if (c.hasSize) {
          EXPECT_GT(c.size.cx, 0);
          EXPECT_GT(c.size.cy, 0);
        }
      }
  }
}

// Source column i lands at x + w - 1 - i: with x = 100 and w = 8, column 0 goes to 107 and column
// 7 to 100. Rows follow the same rule, so row 1 of 4 lands on y = 2. The reversal is already
// complete at phase 1.
TEST(TransMirror, ColumnsAndRowsReversed) {
  auto c = Draw(TransitionBltMirrorH, 8, 4, 128, 100, 50);
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].rect.left, 0);
  EXPECT_EQ(c[0].x, 107);
  EXPECT_EQ(c[7].rect.left, 7);
  EXPECT_EQ(c[7].x, 100);
  auto r = Draw(TransitionBltMirrorV, 8, 4, 1, 0, 0);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[1].rect.top, 1);
  EXPECT_EQ(r[1].y, 2);
}

// Each row grows about its own middle, so x moves left by half the extra width. Row 2 is 68 wide,
// 28 more than the source, and starts at 100 - 14 = 86; row 4 is 80 wide and starts at 100 - 20 =
// 80.
TEST(TransBulge, RowsStretchAboutTheirMiddle) {
  auto c = Draw(TransitionBltBulgeRows, 40, 8, 128, 100, 50);
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].size.cx, 40);
  EXPECT_EQ(c[0].x, 100);
  EXPECT_EQ(c[2].size.cx, 68);
  EXPECT_EQ(c[2].x, 86);
  EXPECT_EQ(c[4].size.cx, 80);
  EXPECT_EQ(c[4].x, 80);
  for (const Call& k : c) EXPECT_EQ(k.size.cy, 1);
  // By phase 255 the bulge has gone down again, so the step to the whole picture at 256 does not
  // jump.
  for (const Call& k : Draw(TransitionBltBulgeRows, 40, 8, 255, 100, 50)) {
    EXPECT_EQ(k.size.cx, 40);
    EXPECT_EQ(k.x, 100);
  }
  // Columns bulge the same way in height: column 4 becomes 80 high and starts at 100 - 40 / 2 =
  // 80.
  auto col = Draw(TransitionBltBulgeColumns, 8, 40, 128, 50, 100);
  EXPECT_EQ(col[4].size.cy, 80);
  EXPECT_EQ(col[4].y, 80);
}

// The sideways swing is widest at the start and gone by phase 255, where all 70 rows stand at x =
// 7. At phase 1 row 0 is off by 508 for the long wave, the same to the left for its inverse, and
// by half of that, 254, for the short one.
TEST(TransWave, SwingSettles) {
  auto c = Draw(TransitionBltWaveLong, 10, 4, 1, 0, 0);
  EXPECT_EQ(c[0].x, 508);
  auto inv = Draw(TransitionBltWaveLongInverse, 10, 4, 1, 0, 0);
  EXPECT_EQ(inv[0].x, -508);
  EXPECT_EQ(Draw(TransitionBltWaveShort, 10, 4, 1, 0, 0)[0].x, 254);
  for (TransitionBltFunc f : {TransitionBltWaveLong, TransitionBltWaveLongInverse, TransitionBltWaveShort,
                              TransitionBltWaveShortInverse})
    for (const Call& k : Draw(f, 10, 70, 255, 7, 0)) EXPECT_EQ(k.x, 7);
}

// At phase 128 half of the 20 columns are shown in place, and the source line next to them is
// stretched to the destination's edge. For SmearLeft columns 10 to 19 land at 110, and column 9
// fills x = 0 up to 110.
TEST(TransSmear, EdgeLineStretchedOverTheRest) {
  auto l = Draw(TransitionBltSmearLeft, 20, 6, 128, 100, 50);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ((std::vector<long>{l[0].rect.left, l[0].rect.right, l[0].x, l[0].y}), (std::vector<long>{10, 20, 110, 50}));
  EXPECT_FALSE(l[0].hasSize);
  EXPECT_EQ((std::vector<long>{l[1].rect.left, l[1].rect.right, l[1].x, l[1].y, l[1].size.cx, l[1].size.cy}),
            (std::vector<long>{9, 10, 0, 50, 110, 6}));
  auto r = Draw(TransitionBltSmearRight, 20, 6, 128, 100, 50);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ((std::vector<long>{r[0].rect.left, r[0].rect.right, r[0].x, r[0].y}), (std::vector<long>{0, 10, 100, 50}));
  // Column 10, the first one not yet shown, fills from 110 to the right edge: 640 - 110 = 530.
  EXPECT_EQ((std::vector<long>{r[1].rect.left, r[1].rect.right, r[1].x, r[1].y, r[1].size.cx, r[1].size.cy}),
            (std::vector<long>{10, 11, 110, 50, 530, 6}));
  auto u = Draw(TransitionBltSmearUp, 6, 20, 128, 100, 50);
  ASSERT_EQ(u.size(), 2u);
  // Upwards the stretch covers y = 0 to 50 + 10 = 60.
  EXPECT_EQ((std::vector<long>{u[1].rect.top, u[1].rect.bottom, u[1].x, u[1].y, u[1].size.cx, u[1].size.cy}),
            (std::vector<long>{9, 10, 100, 0, 6, 60}));
  auto d = Draw(TransitionBltSmearDown, 6, 20, 128, 100, 50);
  ASSERT_EQ(d.size(), 2u);
  // Downwards it starts at 60 and takes the remaining 480 - 60 = 420 rows.
  EXPECT_EQ((std::vector<long>{d[1].rect.top, d[1].rect.bottom, d[1].y, d[1].size.cy}),
            (std::vector<long>{10, 11, 60, 420}));
  // Past the destination's right edge the smear has no room: only the part.
  EXPECT_EQ(Draw(TransitionBltSmearRight, 20, 6, 128, 700, 0).size(), 1u);
}

// A fade maps the phase to a blend level, so the plane call depends on the kind. The natural blit
// has no level form: it fails with -1 before the end, yet at phase 256 it draws as one ordinary
// call.
TEST(TransFade, LevelForms) {
  int r = 0;
  auto c = Draw(TransitionBltFade, 20, 6, 100, 1, 2, 640, TransitionKindCopy, &r);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].op, "BlendRGB");  // Blend hands on its ratio form
  c = Draw(TransitionBltFade, 20, 6, 100, 1, 2, 640, TransitionKindCopyKeyed, &r);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].op, "BlendKeyedRGB");
  c = Draw(TransitionBltFade, 20, 6, 100, 1, 2, 640, TransitionKindAlphaBlend, &r);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].op, "AlphaBlendLevelWhole");
  // The phase is handed on unchanged as the level.
  EXPECT_EQ(c[0].level, 100);
  EXPECT_TRUE(Draw(TransitionBltFade, 20, 6, 100, 0, 0, 640, TransitionKindBltNatural, &r).empty());
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(Draw(TransitionBltFade, 20, 6, 100, 0, 0, 640, static_cast<TransitionBltKind>(4), &r).empty());
  EXPECT_EQ(r, -1);
  c = Draw(TransitionBltFade, 20, 6, 256, 0, 0, 640, TransitionKindBltNatural, &r);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].op, "BltNatural");
}

TEST(TransMosaic, CellsShrinkAndAreaIsThePicture) {
  for (auto [phase, cell] : {std::pair{1, 64}, std::pair{251, 2}, std::pair{255, 1}}) {
    FakePlane dst(640, 480), src(20, 6);
    // The recording plane returns this from its calls, so the 9 below shows that the plane's
    // result reaches the caller.
    dst.result = 9;
    EXPECT_EQ(TransitionBltMosaic(&dst, &src, 3, 4, phase, TransitionKindCopyKeyed), 9);
    // The order matters: the picture is copied first, then the mosaic works on the destination
    // where it landed, from (3, 4) to (23, 10).
    ASSERT_EQ(dst.calls.size(), 2u);
    EXPECT_EQ(dst.calls[0].op, "CopyKeyed");
    EXPECT_EQ(dst.calls[1].op, "Mosaic");
    EXPECT_EQ(dst.calls[1].level, cell);
    EXPECT_EQ(dst.calls[1].rect.left, 3);
    EXPECT_EQ(dst.calls[1].rect.bottom, 10);
  }
  FakePlane dst(640, 480), src(20, 6);
  TransitionBltNegative(&dst, &src, 3, 4, 100, TransitionKindCopy);
  ASSERT_EQ(dst.calls.size(), 2u);
  EXPECT_EQ(dst.calls[1].op, "Negative");
  EXPECT_EQ(dst.calls[1].rect.right, 23);
}

// Putting a table in a set drops repeats, which shows how many different transitions it holds. The
// second table has 83 entries but 82 functions, since MirrorH fills both 0 and 1.
TEST(TransCatalogue, Numbers) {
  std::set<TransitionBltFunc> a(g_transitionTableA, g_transitionTableA + 81);
  EXPECT_EQ(a.size(), 81u);
  EXPECT_EQ(a.count(TransitionBltFade), 0u);
  std::set<TransitionBltFunc> b(g_transitionTableB, g_transitionTableB + 83);
  EXPECT_EQ(b.size(), 82u);
  EXPECT_EQ(g_transitionTableB[0], TransitionBltMirrorH);
  EXPECT_EQ(g_transitionTableB[1], TransitionBltMirrorH);
  EXPECT_EQ(g_transitionTableB[54], TransitionBltFade);
  const struct {
    TransitionBltFunc f;
    // Positions of the same function in the first and the second table. The orders differ, so an
    // index for one table can't be used with the other.
    int a, b;
  } spots[] = {{TransitionBltMirrorV, 1, 2},      {TransitionBltSquareCenter, 11, 12}, {TransitionBltSpiralIn1, 27, 46},
               {TransitionBltCircleTop, 35, 28},  {TransitionBltBlindsDiagonal16, 52, 45},
               {TransitionBltMosaic, 53, 69},     {TransitionBltNegative, 54, 70},    {TransitionBltScatter, 67, 67},
               {TransitionBltStripsLeft, 69, 71}, {TransitionBltSmearDown, 80, 82}};
  for (const auto& s : spots) {
    EXPECT_EQ(g_transitionTableA[s.a], s.f) << s.a;
    EXPECT_EQ(g_transitionTableB[s.b], s.f) << s.b;
  }
}

}  // namespace
