// Effect makers: frame counts, sizes, offsets and a few exact pixels for
// small pictures; the slash work picture sized by the last frame; particles;
// sparkle strips; impact rings drawn with GDI polygons.
#include "toveSDK/draw/EffectMake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/BmpImage.h"
#include "platform/video/Video.h"
#include "testing/BoundDisplay.h"
#include "toveSDK/draw/FastDraw.h"
#include "toveSDK/draw/tests/DIB32Fixture.h"

namespace {

// A 24-bit bottom-up BMP of 0x00RRGGBB pixels given top row first.
std::vector<std::uint8_t> Bmp(int w, int h, const std::vector<std::uint32_t>& px) {
  return BmpEncode24(w, h, px.data());
}

// A bound display manager (32-bit display, so plane pixels compare exactly
// with software pictures), a data folder and a clock that stands still.
class EffectTest : public tove_dib_test::DataFolder {
 protected:
  // A slash picture: white, its left column red, its top-left pixel green.
  void PutSlash(const std::string& name, int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h), 0xFFFFFF);
    for (int y = 0; y < h; ++y) px[static_cast<std::size_t>(y * w)] = 0xFF0000;
    px[0] = 0x00FF00;
    Put(name, Bmp(w, h, px));
  }
  static std::uint32_t Px(CFastPlane* p, int x, int y) {
    const COLORREF c = p->GetPixel(x, y);
    return static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
  }
  static std::uint32_t Px(CDIB32* d, int x, int y) { return d->GetDIB32BasePtr()->GetPixel(x, y) & 0xFFFFFF; }
  static void Size(CPlaneBase* p, int* w, int* h) { p->GetSize(w, h); }

  tove_testing::BoundDisplay display_{VideoDisplayFormat::XRGB8888, 320, 240, 1234};
};

// ---------------------------------------------------------------------------
// CSlashMake

TEST_F(EffectTest, SlashSettingsAndFrameCounts) {
  CSlashMake s;
  s.SetDuration(50);
  EXPECT_EQ(s.GetDuration(), 100);
  s.SetStretch(-5);
  EXPECT_EQ(s.GetStretch(), 0);
  s.SetDirections(0);
  EXPECT_EQ(s.GetDirections(), 1);
  // Nothing to hand out before a Make.
  EXPECT_EQ(s.GetPlane(0, 0), nullptr);
  int x = 7, y = 7;
  EXPECT_FALSE(s.GetOffset(0, 0, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  PutSlash("s.bmp", 20, 10);
  for (auto [duration, frames] : {std::pair{250, 15}, {200, 12}, {100, 6}}) {
    CSlashMake m;
    m.SetDirections(4);
    m.SetDuration(duration);
    ASSERT_TRUE(m.Make("s.bmp"));
    EXPECT_EQ(m.GetFrameCount(), frames) << duration;
    EXPECT_NE(m.GetPlane(3, frames - 1), nullptr);
    EXPECT_TRUE(m.GetOffset(3, frames - 1, &x, &y));
  }
  // Counts beyond any use make nothing rather than wrapping around.
  for (auto [duration, directions] : {std::pair{0x7FFFFFFF, 32}, {250, 0x7FFFFFFF}, {0x7FFFFFFF, 0x7FFFFFFF}}) {
    CSlashMake m;
    m.SetDuration(duration);
    m.SetDirections(directions);
    EXPECT_FALSE(m.Make("s.bmp"));
    EXPECT_EQ(m.GetFrameCount(), 0);
    EXPECT_EQ(m.GetPlane(5, 5), nullptr);
    EXPECT_FALSE(m.GetOffset(5, 5, &x, &y));
  }
}

TEST_F(EffectTest, SlashMissingPictureLeavesEmptyFramesAndNoOffsets) {
  CSlashMake s;
  s.SetDirections(2);
  EXPECT_FALSE(s.Make("missing.bmp"));
  EXPECT_EQ(s.GetFrameCount(), 12);
  CFastPlane* p = s.GetPlane(1, 3);
  ASSERT_NE(p, nullptr);
  int w = -1, h = -1;
  p->GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  int x = 0, y = 0;
  EXPECT_FALSE(s.GetOffset(1, 3, &x, &y));
}

TEST_F(EffectTest, SlashDirectionZeroIsTheStretchedPictureUnturned) {
  PutSlash("s.bmp", 20, 10);
  CSlashMake s;
  s.SetDuration(100);  // F = 6
  ASSERT_TRUE(s.Make("s.bmp"));
  ASSERT_EQ(s.GetFrameCount(), 6);
  // Frame i of a w x h picture: ((i * 80 / 6) + 100) * 20 / 100 wide,
  // (6 - i) * 10 / 6 high; its box is that size rounded down to even.
  const int widths[6] = {20, 22, 25, 28, 30, 33}, heights[6] = {10, 8, 6, 5, 3, 1};
  for (int i = 0; i < 6; ++i) {
    CFastPlane* f = s.GetPlane(0, i);
    int w, h;
    Size(f, &w, &h);
    EXPECT_EQ(w, std::max(widths[i] / 2 * 2, 2)) << i;
    EXPECT_EQ(h, std::max(heights[i] / 2 * 2, 2)) << i;
    // The left end at mid-height of the frame.
    int x, y;
    ASSERT_TRUE(s.GetOffset(0, i, &x, &y));
    EXPECT_EQ(x, w / 2 - widths[i] / 2) << i;
    EXPECT_EQ(y, h / 2) << i;
    EXPECT_EQ(f->GetColorKey(), 0u);  // black is transparent
  }
  // Frame 0 is the picture as the texture mapper turns it by 0: each row
  // samples the source one row further down, so the top row (and the green
  // pixel) drops out and the bottom row stays black.
  CFastPlane* f0 = s.GetPlane(0, 0);
  EXPECT_EQ(Px(f0, 0, 0), 0xFF0000u);
  EXPECT_EQ(Px(f0, 0, 8), 0xFF0000u);
  EXPECT_EQ(Px(f0, 1, 5), 0xFFFFFFu);
  EXPECT_EQ(Px(f0, 19, 8), 0xFFFFFFu);
  EXPECT_EQ(Px(f0, 5, 9), 0u);
}

TEST_F(EffectTest, SlashQuarterTurnAndClampedIndexes) {
  PutSlash("s.bmp", 20, 10);
  CSlashMake s;  // 32 directions, 200 ms: F = 12
  ASSERT_TRUE(s.Make("s.bmp"));
  ASSERT_EQ(s.GetFrameCount(), 12);
  // Direction 8 of 32 is a quarter turn: the 20 x 10 box stands 10 x 20,
  // the left end (red) at the bottom middle, where the offset points.
  CFastPlane* f = s.GetPlane(8, 0);
  int w, h;
  Size(f, &w, &h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 20);
  int x, y;
  ASSERT_TRUE(s.GetOffset(8, 0, &x, &y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(Px(f, 4, 19), 0xFF0000u);
  EXPECT_EQ(Px(f, 4, 0), 0xFFFFFFu);
  // Indexes are held to their ranges.
  EXPECT_EQ(s.GetPlane(-3, 99), s.GetPlane(0, 11));
  EXPECT_EQ(s.GetPlane(40, -1), s.GetPlane(31, 0));
  int cx, cy;
  s.GetOffset(-3, 99, &x, &y);
  s.GetOffset(0, 11, &cx, &cy);
  EXPECT_EQ(x, cx);
  EXPECT_EQ(y, cy);
}

// Every frame against one composed here step by step: the stretched
// picture turned into a D x D work square, D the diagonal of the LAST
// stretched picture, and the frame's box cut out of it (black outside the
// square). Longer pictures than the last are cut at the square's edges.
TEST_F(EffectTest, SlashFramesComeFromAWorkSquareSizedByTheLastPicture) {
  struct Case {
    int w, h, stretch, duration, directions;
  };
  const Case cases[] = {{31, 16, 0, 120, 5}, {6, 40, 80, 200, 4}, {20, 10, 80, 100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    std::vector<std::uint32_t> px(static_cast<std::size_t>(c.w * c.h));
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0x404040;
    Put("p.bmp", Bmp(c.w, c.h, px));
    CSlashMake planes, dibs;
    for (CSlashMake* m : {&planes, &dibs}) {
      m->SetStretch(c.stretch);
      m->SetDuration(c.duration);
      m->SetDirections(c.directions);
    }
    dibs.SetDIBMode(true);
    ASSERT_TRUE(planes.Make("p.bmp"));
    ASSERT_TRUE(dibs.Make("p.bmp"));
    const int F = c.duration * 3 / 50;
    ASSERT_EQ(planes.GetFrameCount(), F);

    CDIB32 source;
    ASSERT_EQ(source.Load("p.bmp", false), 0);
    std::vector<CDIB32> stretched(static_cast<std::size_t>(F));
    std::vector<int> sw(static_cast<std::size_t>(F)), sh(static_cast<std::size_t>(F));
    for (int i = 0; i < F; ++i) {
      sw[i] = ((i * c.stretch / F) + 100) * c.w / 100;
      sh[i] = (F - i) * c.h / F;
      if (stretched[i].CreateSurface(sw[i], sh[i], false) != 0) continue;
      const SIZE size = {sw[i], sh[i]};
      stretched[i].Copy(&source, 0, 0, nullptr, &size);
    }
    const int last = F - 1;
    const int D = static_cast<int>(std::sqrt(static_cast<double>(sw[last] * sw[last] + sh[last] * sh[last])));
    EXPECT_EQ(planes.GetWorkSide(), D);
    CDIB32 work;
    ASSERT_EQ(work.CreateSurface(D, D, false), 0);

    int framesDiffering = 0;
    for (int d = 0; d < c.directions; ++d) {
      const int theta = d * 512 / c.directions;
      const long long sn = CCosTable::Table()[(theta - 128) & 511], cs = CCosTable::Table()[theta & 511];
      for (int i = 0; i < F; ++i) {
        const long long hw = sw[i] / 2, hh = sh[i] / 2;
        const int W = static_cast<int>(std::max({std::llabs((cs * hw - sn * hh) >> 16),
                                                 std::llabs((cs * hw + sn * hh) >> 16), 1LL}));
        const int H = static_cast<int>(std::max({std::llabs((sn * hw + cs * hh) >> 16),
                                                 std::llabs((sn * hw - cs * hh) >> 16), 1LL}));
        work.GetDIB32BasePtr()->Clear(0, nullptr);
        work.GetDIB32BasePtr()->RotateZoomNoKey(&stretched[i], nullptr, D / 2 - sw[i] / 2, D / 2 - sh[i] / 2, theta,
                                                0x10000, 4, nullptr);
        CFastPlane* plane = planes.GetPlane(d, i);
        CDIB32* dib = dibs.GetDIB(d, i);
        int fw, fh, gw, gh;
        Size(plane, &fw, &fh);
        Size(dib, &gw, &gh);
        ASSERT_EQ(fw, 2 * W);
        ASSERT_EQ(fh, 2 * H);
        ASSERT_EQ(gw, fw);
        ASSERT_EQ(gh, fh);
        int wrong = 0;
        for (int y = 0; y < fh; ++y)
          for (int x = 0; x < fw; ++x) {
            const int wx = D / 2 - W + x, wy = D / 2 - H + y;
            const std::uint32_t want = wx >= 0 && wy >= 0 && wx < D && wy < D ? Px(&work, wx, wy) : 0u;
            wrong += (Px(plane, x, y) != want) + (Px(dib, x, y) != want);
          }
        framesDiffering += wrong != 0;
      }
    }
    EXPECT_EQ(framesDiffering, 0);
  }
}

TEST_F(EffectTest, SlashSoftwareFramesMatchThePlanes) {
  PutSlash("s.bmp", 13, 7);
  CSlashMake planes, dibs;
  planes.SetDirections(5);
  dibs.SetDirections(5);
  dibs.SetDIBMode(true);
  ASSERT_TRUE(planes.Make("s.bmp"));
  ASSERT_TRUE(dibs.Make("s.bmp"));
  EXPECT_EQ(dibs.GetPlane(0, 0), nullptr);
  for (int d = 0; d < 5; ++d)
    for (int i = 0; i < 12; i += 5) {
      CFastPlane* p = planes.GetPlane(d, i);
      CDIB32* q = dibs.GetDIB(d, i);
      ASSERT_NE(q, nullptr);
      int pw, ph, qw, qh;
      Size(p, &pw, &ph);
      Size(q, &qw, &qh);
      ASSERT_EQ(pw, qw);
      ASSERT_EQ(ph, qh);
      int differing = 0;
      for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) differing += Px(p, x, y) != Px(q, x, y);
      EXPECT_EQ(differing, 0) << d << " " << i;
      int ax, ay, bx, by;
      planes.GetOffset(d, i, &ax, &ay);
      dibs.GetOffset(d, i, &bx, &by);
      EXPECT_EQ(ax, bx);
      EXPECT_EQ(ay, by);
    }
}

TEST_F(EffectTest, SlashFramesDoNotDependOnTheFramesBefore) {
  // One work picture serves every frame; whatever an earlier turn left in
  // it must not show. The same angle made after different frames (direction
  // 8 and 24 of 32, 1 and 3 of 4) must give the same pictures.
  const int w = 31, h = 17;
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0x808080;
  Put("noise.bmp", Bmp(w, h, px));
  CSlashMake many, few;
  many.SetDIBMode(true);
  few.SetDIBMode(true);
  few.SetDirections(4);
  ASSERT_TRUE(many.Make("noise.bmp"));
  ASSERT_TRUE(few.Make("noise.bmp"));
  for (auto [d32, d4] : {std::pair{8, 1}, {24, 3}, {0, 0}})
    for (int i = 0; i < 12; ++i) {
      CDIB32* a = many.GetDIB(d32, i);
      CDIB32* b = few.GetDIB(d4, i);
      int aw, ah, bw, bh;
      Size(a, &aw, &ah);
      Size(b, &bw, &bh);
      ASSERT_EQ(aw, bw);
      ASSERT_EQ(ah, bh);
      int differing = 0, lit = 0;
      for (int y = 0; y < ah; ++y)
        for (int x = 0; x < aw; ++x) {
          differing += Px(a, x, y) != Px(b, x, y);
          lit += Px(a, x, y) != 0;
        }
      EXPECT_EQ(differing, 0) << d32 << " " << i;
      // The last frame is (12 - 11) * 17 / 12 = 1 row high: turned by the
      // texture mapper, which reads each row one row further down, it
      // leaves nothing.
      if (i < 11) {
        EXPECT_GT(lit, 0) << d32 << " " << i;
      }
    }
}

// ---------------------------------------------------------------------------
// CSparkleProperty

TEST(SparkleProperty, BouncesOffTheFloorWithinAStep) {
  CSparkleProperty p;
  p.m_y = 470;
  p.m_vy = 100;
  p.m_x = 5;
  p.m_vx = -20;
  p.m_vz = 250;
  p.Update(100);
  // Floor reached after (sqrt(100^2 + 2 * 30 * 10) - 100) / 30 s = 98.5 ms
  // at sqrt(10600) px/s; it leaves upwards at 0.8 of that.
  const double impact = std::sqrt(10600.0);
  const double tau = (impact - 100.0) / 30.0;
  const double rest = 0.1 - tau;
  EXPECT_NEAR(p.m_vy, -0.8 * impact + 30.0 * rest, 1e-9);
  EXPECT_NEAR(p.m_y, 480.0 + rest * (30.0 * rest / 2 - 0.8 * impact), 1e-9);
  EXPECT_LT(p.m_y, 480.0);
  EXPECT_DOUBLE_EQ(p.m_x, 3.0);
  EXPECT_DOUBLE_EQ(p.m_z, 25.0);
}

TEST(SparkleProperty, FallsWithoutBounceAndWithoutGravity) {
  CSparkleProperty p;  // gravity 30, floor 480
  p.m_vy = 10;
  p.Update(1000);
  EXPECT_DOUBLE_EQ(p.m_y, 25.0);  // 1 * (30 / 2 + 10)
  EXPECT_DOUBLE_EQ(p.m_vy, 40.0);
  // No gravity: the floor at d / v.
  CSparkleProperty q;
  q.m_gravity = 0;
  q.m_y = 470;
  q.m_vy = 200;
  q.Update(100);  // floor after 50 ms, then 50 ms upwards at 160
  EXPECT_DOUBLE_EQ(q.m_vy, -160.0);
  EXPECT_NEAR(q.m_y, 472.0, 1e-9);
  // Standing still with no gravity never reaches the floor.
  CSparkleProperty r;
  r.m_gravity = 0;
  r.Update(100);
  EXPECT_DOUBLE_EQ(r.m_y, 0.0);
  // Without the floor flag the floor is far away.
  CSparkleProperty u;
  u.m_useFloor = false;
  u.m_y = 479;
  u.m_vy = 100;
  u.Update(100);
  EXPECT_GT(u.m_y, 480.0);
  EXPECT_GT(u.m_vy, 100.0);
}

TEST(SparkleProperty, DirectionOfTheVelocity) {
  struct Case {
    double vx, vy;
    int direction;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 128}, Case{0, -1, 256}, Case{-1, 0, 384}, Case{1, 1, 64},
                        Case{-1, 1, 448}, Case{0, 0, 0}}) {
    CSparkleProperty p;
    p.m_vx = c.vx;
    p.m_vy = c.vy;
    EXPECT_EQ(p.GetDirection(), c.direction) << c.vx << "," << c.vy;
  }
}

// ---------------------------------------------------------------------------
// CSparkleMake

TEST_F(EffectTest, SparkleFrameRectNearestCell) {
  CSparkleMake s(32);
  CDIB32 src;
  tove_dib_test::Fill(src, 3, 4, {}, 0x00FFFF00);
  ASSERT_TRUE(s.Make(&src));
  RECT r;
  struct Case {
    int direction, cell;
  };
  for (const Case& c : {Case{8, 1}, Case{7, 0}, Case{511, 0}, Case{0, 0}, Case{24, 2}, Case{23, 1}, Case{520, 1},
                        Case{-1, 0}, Case{-9, 31}}) {
    s.GetFrameRect(c.direction, &r);
    EXPECT_EQ(r.left, c.cell * 5) << c.direction;
    EXPECT_EQ(r.right, c.cell * 5 + 5) << c.direction;
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 5);
  }
}

TEST_F(EffectTest, SparkleStripCellsAreTurnedCopies) {
  // 6 x 6 source in quarters (red, green / white, yellow): diagonal 8, so
  // 8 x 8 cells; the source's key (magenta) is the strip's background.
  CDIB32 src;
  std::vector<std::uint32_t> px(36);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      px[static_cast<std::size_t>(y * 6 + x)] = y < 3 ? (x < 3 ? 0xFF0000 : 0x00FF00) : (x < 3 ? 0xFFFFFF : 0xFFFF00);
  tove_dib_test::Fill(src, 6, 6, px);
  src.SetColorKeyRGB(255, 0, 255);
  CSparkleMake keep(4);
  keep.SetKeepDIB(true);
  ASSERT_TRUE(keep.Make(&src));
  CDIB32* strip = keep.GetDIB();
  int w, h;
  strip->GetSize(&w, &h);
  ASSERT_EQ(w, 32);
  ASSERT_EQ(h, 8);
  EXPECT_EQ(Px(strip, 0, 0), 0xFF00FFu);
  EXPECT_EQ(Px(strip, 31, 7), 0xFF00FFu);
  // Cell 0 unturned at (1, 1); cell 1 a quarter turn (counter-clockwise on
  // the screen); cell 2 a half turn.
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  for (const Probe& p : {Probe{2, 2, 0xFF0000}, Probe{5, 2, 0x00FF00}, Probe{2, 5, 0xFFFFFF}, Probe{5, 5, 0xFFFF00},
                         Probe{10, 1, 0x00FF00}, Probe{13, 1, 0xFFFF00}, Probe{10, 4, 0xFF0000},
                         Probe{13, 4, 0xFFFFFF}, Probe{18, 1, 0xFFFF00}, Probe{21, 1, 0xFFFFFF},
                         Probe{18, 4, 0x00FF00}, Probe{21, 4, 0xFF0000}}) {
    EXPECT_EQ(Px(strip, p.x, p.y), p.colour) << p.x << "," << p.y;
  }

  // As a plane the strip is the same picture, and the software one is gone.
  CSparkleMake plane(4);
  ASSERT_TRUE(plane.Make(&src));
  plane.GetDIB()->GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  plane.GetPlane()->GetSize(&w, &h);
  ASSERT_EQ(w, 32);
  ASSERT_EQ(h, 8);
  int differing = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) differing += Px(plane.GetPlane(), x, y) != Px(strip, x, y);
  EXPECT_EQ(differing, 0);
  RECT r;
  plane.GetFrameRect(128, &r);  // from the plane's size now
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.right, 16);
  EXPECT_EQ(r.bottom, 8);
}

// ---------------------------------------------------------------------------
// CImpactDiffusionMake

TEST_F(EffectTest, ImpactFramesGrowAsTheGameAsksForThem) {
  CImpactDiffusionMake m;
  m.Make(15, 30, 100, true);
  ASSERT_EQ(m.GetFrameCount(), 15);
  EXPECT_EQ(m.GetDIB(0), nullptr);
  EXPECT_EQ(m.GetPlane(15), nullptr);
  EXPECT_EQ(m.GetPlane(-1), nullptr);
  for (int i = 0; i < 15; ++i) {
    const int size = 30 + 70 * i / 14;
    const int side = size * 10 * 4 / 30 + 2 * size;
    int w, h;
    m.GetPlane(i)->GetSize(&w, &h);
    EXPECT_EQ(w, side) << i;
    EXPECT_EQ(h, side) << i;
    EXPECT_EQ(m.GetPlane(i)->GetColorKey(), 0u);
  }
  int w, h;
  m.GetPlane(0)->GetSize(&w, &h);
  EXPECT_EQ(w, 100);
  m.GetPlane(14)->GetSize(&w, &h);
  EXPECT_EQ(w, 333);
}

TEST_F(EffectTest, ImpactRingPixels) {
  CImpactDiffusionMake m;
  m.SetInnerColor(0, 0, 64);
  m.Make(15, 30, 100, true);
  // The corners' jitters come from the generator seeded with the clock.
  CRand rand(1234);
  const int q0 = static_cast<int>(rand.Get() % 10) + 10;
  CFastPlane* last = m.GetPlane(14);
  const int o = 333 / 2, r0 = 100 + q0 * 100 / 30;
  // Corner 0 points straight down; the pen (black) marks it, the ring (white)
  // lies inside it, and the middle and the corners are the inner colour,
  // which is the key.
  EXPECT_EQ(Px(last, o, o + r0), 0x000000u);
  EXPECT_EQ(Px(last, o, o + r0 - 10), 0xFFFFFFu);
  EXPECT_EQ(Px(last, o, o + r0 + 1), 0x000040u);
  EXPECT_EQ(Px(last, o, o), 0x000040u);
  EXPECT_EQ(Px(last, 0, 0), 0x000040u);
  EXPECT_EQ(last->GetColorKey(), 0x000040u);
  // The software frames of the same clock are the same pictures.
  CImpactDiffusionMake d;
  d.SetInnerColor(0, 0, 64);
  d.Make(15, 30, 100, false);
  ASSERT_EQ(d.GetFrameCount(), 15);
  EXPECT_EQ(d.GetPlane(0), nullptr);
  for (int i : {0, 7, 14}) {
    int w, h;
    m.GetPlane(i)->GetSize(&w, &h);
    int differing = 0, white = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        differing += Px(m.GetPlane(i), x, y) != Px(d.GetDIB(i), x, y);
        white += Px(d.GetDIB(i), x, y) == 0xFFFFFFu;
      }
    EXPECT_EQ(differing, 0) << i;
    EXPECT_GT(white, 10 * w) << i;  // a ring at least ten pixels thick
  }
}

TEST_F(EffectTest, ImpactSettersAndNothingToMake) {
  CImpactDiffusionMake m;
  m.SetVertexCount(2);
  m.SetRingWidth(1);
  m.SetJitter(0);
  EXPECT_EQ(m.GetVertexCount(), 3);
  EXPECT_EQ(m.GetRingWidth(), 2);
  EXPECT_EQ(m.GetJitter(), 1);
  m.Make(2, 10, 20, true);
  ASSERT_EQ(m.GetFrameCount(), 2);
  // Nothing for no frames or a first size of 0 (it divides): the frames stay.
  m.Make(0, 10, 20, true);
  m.Make(3, 0, 20, true);
  EXPECT_EQ(m.GetFrameCount(), 2);
  // A holder keeps the frames past the maker's next Make.
  Count_Ptr<CImpactPlanes> kept = m.GetPlanes();
  m.Make(1, 10, 20, false);
  EXPECT_EQ(m.GetFrameCount(), 1);
  EXPECT_EQ(m.GetPlane(0), nullptr);
  ASSERT_EQ(kept->size(), 2u);
  int w, h;
  (*kept)[1].GetSize(&w, &h);
  EXPECT_EQ(w, 20 * 1 * 4 / 10 + 40);
  // A ring shrinking below nothing leaves its frames empty.
  m.Make(3, 10, -30, true);
  m.GetPlane(2)->GetSize(&w, &h);
  EXPECT_EQ(w, 0);
}

}  // namespace
