// The battle screen on a 32-bit display: every effect number drawn over a
// known picture and compared, pixel by pixel, with the picture the effect's
// formula gives (composed here from the base picture, the enemy picture and
// the effect's numbers); the blink of each blinking effect; the split slash
// and impact parts; the particle rules of the showers; the message window
// with its header and the settled caption. The particle effects, the
// scatter and mosaic effects and the dissolve and square appearances are
// followed frame by frame against pictures composed from the motion rule,
// the seeded draws and the transitions' rules; so are the split slashes and
// impacts and a caption's zoom (with the blits' stretch stepper).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/battle/DungeonBattle.h"
#include "game/battle/HeadlessBattle.h"
#include "game/battle/screen/BattleScreen.h"
#include "game/battle/screen/tests/BattleScreenScene.h"
#include "game/rules/testing/ScriptedRulesRandom.h"
#include "platform/image/BmpImage.h"
#include "testing/BoundDisplay.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/draw/TransBlt.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb FromRef(COLORREF c) { return {static_cast<int>(c & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c >> 16 & 255)}; }
int Sat(int v) { return std::clamp(v, 0, 255); }

// A picture held as plain numbers: what the back plane should show.
struct Picture {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  Picture(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height)) {}
  Rgb& at(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }

  static Picture Of(CFastPlane& plane) {
    int w = 0, h = 0;
    plane.GetSize(w, h);
    Picture p(w, h);
    // The runs below read hundreds of whole frames: rows of the locked
    // 32-bit surface at once, pixel by pixel for any other format.
    if (plane.GetSurfaceType() == SURFACE_XRGB8888 && plane.Lock() == 0) {
      const SurfaceInfo* info = plane.GetSurfaceInfo();
      for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(info->pixels + static_cast<std::ptrdiff_t>(y) * info->pitch);
        for (int x = 0; x < w; ++x)
          p.at(x, y) = {static_cast<int>(row[x] >> 16 & 255), static_cast<int>(row[x] >> 8 & 255),
                        static_cast<int>(row[x] & 255)};
      }
      plane.Unlock();
      return p;
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.at(x, y) = FromRef(plane.GetPixel(x, y));
    return p;
  }
  // src drawn at (x, y), skipping its key when keyed.
  void copy(const Picture& src, int x, int y, bool keyed, Rgb key = {}) {
    for (int sy = 0; sy < src.h; ++sy)
      for (int sx = 0; sx < src.w; ++sx) {
        const Rgb& s = src.px[static_cast<size_t>(sy * src.w + sx)];
        if ((keyed && s == key) || !inside(x + sx, y + sy)) continue;
        at(x + sx, y + sy) = s;
      }
  }
  void add(const Picture& src, int x, int y) {
    for (int sy = 0; sy < src.h; ++sy)
      for (int sx = 0; sx < src.w; ++sx) {
        if (!inside(x + sx, y + sy)) continue;
        const Rgb& s = src.px[static_cast<size_t>(sy * src.w + sx)];
        Rgb& d = at(x + sx, y + sy);
        d = {Sat(d.r + s.r), Sat(d.g + s.g), Sat(d.b + s.b)};
      }
  }
  void addColour(int r, int g, int b, int left = 0, int top = 0, int right = 320, int bottom = 240) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        Rgb& d = at(x, y);
        d = {Sat(d.r + r), Sat(d.g + g), Sat(d.b + b)};
      }
  }
  // The part (left, top) to (right, bottom) of this picture.
  Picture crop(int left, int top, int right, int bottom) const {
    Picture part(right - left, bottom - top);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) part.at(x - left, y - top) = px[static_cast<size_t>(y * w + x)];
    return part;
  }
  // src weighed by ratio / 255 over what lies beneath, each channel
  // floor(s x ratio / 255) + floor(d x (255 - ratio) / 255); pixels equal
  // to the key are skipped.
  void blendKeyed(const Picture& src, int x, int y, int ratio, Rgb key) {
    auto mix = [ratio](int s, int d) { return s * ratio / 255 + d * (255 - ratio) / 255; };
    for (int sy = 0; sy < src.h; ++sy)
      for (int sx = 0; sx < src.w; ++sx) {
        const Rgb& s = src.px[static_cast<size_t>(sy * src.w + sx)];
        if (s == key || !inside(x + sx, y + sy)) continue;
        Rgb& d = at(x + sx, y + sy);
        d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b)};
      }
  }
  // Cells of n x n from the rectangle's corner, each filled with its own
  // top-left pixel; the cells at the right and bottom edges are cut.
  void mosaic(int n, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; y += n)
      for (int x = left; x < right; x += n) {
        const Rgb c = at(x, y);
        for (int cy = y; cy < std::min(y + n, bottom); ++cy)
          for (int cx = x; cx < std::min(x + n, right); ++cx) at(cx, cy) = c;
      }
  }
  // result = colour x ratio / 255 + picture x (255 - ratio) / 255.
  void blendColour(Rgb c, int ratio, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        Rgb& d = at(x, y);
        d = {(c.r * ratio + d.r * (255 - ratio)) / 255, (c.g * ratio + d.g * (255 - ratio)) / 255,
             (c.b * ratio + d.b * (255 - ratio)) / 255};
      }
  }
};

// Pixels further apart than tol in any channel, with the first ones named.
std::string Differences(const Picture& got, const Picture& want, int tol = 0) {
  int count = 0;
  std::ostringstream out;
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x) {
      const Rgb& g = got.px[static_cast<size_t>(y * got.w + x)];
      const Rgb& w = want.px[static_cast<size_t>(y * want.w + x)];
      if (std::abs(g.r - w.r) <= tol && std::abs(g.g - w.g) <= tol && std::abs(g.b - w.b) <= tol) continue;
      if (count++ < 4)
        out << " (" << x << "," << y << ") got " << g.r << "/" << g.g << "/" << g.b << " want " << w.r << "/" << w.g
            << "/" << w.b;
    }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ:" + out.str();
}

using PixelFn = std::function<Rgb(int, int)>;

std::vector<std::uint8_t> Bmp(int w, int h, const PixelFn& f) {
  std::vector<std::uint32_t> px(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = f(x, y);
      px[static_cast<size_t>(y * w + x)] = static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
    }
  return BmpEncode24(w, h, px.data());
}

// The pictures every case starts from.
const PixelFn kBase = [](int x, int y) { return Rgb{(x * 3) & 255, (y * 5) & 255, (x + y) & 255}; };
constexpr int kEnemyW = 20, kEnemyH = 12;
constexpr int kEnemyX = (180 - kEnemyW) / 2 + 5, kEnemyY = (180 - kEnemyH) / 2 + 5;
const PixelFn kEnemy = [](int x, int y) {
  if (x == 0 || y == 0 || x == kEnemyW - 1 || y == kEnemyH - 1) return Rgb{0, 0, 0};  // the key
  return Rgb{40 + x * 10, 30 + y * 15, 200};
};
Rgb HitColour(int n) { return Rgb{30 + 30 * n, 100, 60}; }
const PixelFn kRain = [](int x, int y) { return Rgb{90, 60 + x, 30 + y}; };

Picture Make(int w, int h, const PixelFn& f) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.at(x, y) = f(x, y);
  return p;
}

// The rules' random source, scripted; 0 after the listed results.
class Dice : public ScriptedRulesRandom {
 public:
  explicit Dice(std::vector<unsigned> results = {}, unsigned fallback = 0)
      : ScriptedRulesRandom(std::move(results), fallback) {}
};

class BattleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("data/enemy.bmp", Bmp(kEnemyW, kEnemyH, kEnemy));
    for (int n = 0; n < 6; ++n)
      folder.Write("data/effect/ef-hit" + std::to_string(n + 1) + ".bmp",
                   Bmp(6, 4, [n](int, int) { return HitColour(n); }));
    folder.Write("data/battle/battle1a.bmp", Bmp(10, 5, [](int x, int) { return Rgb{200, 20 * x, 90}; }));
    folder.Write("data/battle/battle1b.bmp", Bmp(10, 5, [](int, int y) { return Rgb{20 * y, 200, 90}; }));
    folder.Write("data/effect/ef-ang.bmp", Bmp(8, 8, kRain));
    folder.Write("data/battle/sparkle.bmp",
                 Bmp(5, 5, [](int x, int y) { return (x == 2 || y == 2) ? Rgb{255, 255, 255} : Rgb{}; }));
    folder.Write("data/battle/slash.bmp",
                 Bmp(24, 6, [](int x, int y) { return y == 2 || y == 3 ? Rgb{40 + 8 * x, 90, 160} : Rgb{}; }));
    folder.Enter();
    display = std::make_unique<tove_testing::BoundDisplay>(VideoDisplayFormat::XRGB8888);
    ASSERT_EQ(back.CreateSurface(320, 240, false), 0);
    ASSERT_TRUE(scene.makeAnimations("data/battle/slash.bmp", "data/battle/slash.bmp"));
    scene.cast("アリス", "スライム", "data/enemy.bmp");
  }

  // A fresh screen and battle over the base picture.
  void build() {
    scene.build(&back, &display->Draw());
    resetBack();
  }
  void resetBack() {
    ASSERT_EQ(back.Lock(), 0);
    const SurfaceInfo* info = back.GetSurfaceInfo();
    for (int y = 0; y < 240; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(info->pixels + static_cast<std::ptrdiff_t>(y) * info->pitch);
      for (int x = 0; x < 320; ++x) {
        const Rgb c = kBase(x, y);
        row[x] = static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
      }
    }
    back.Unlock();
  }
  // Made once: the frame-by-frame runs start hundreds of pictures from them.
  static Picture base() {
    static const Picture made = Make(320, 240, kBase);
    return made;
  }
  static Picture baseWithEnemy() {
    static const Picture made = [] {
      Picture p = base();
      p.copy(Make(kEnemyW, kEnemyH, kEnemy), kEnemyX, kEnemyY, true);
      return p;
    }();
    return made;
  }
  Picture shown() { return Picture::Of(back); }

  tove_testing::TempGameFolder folder{"tove-battle-screen"};
  std::unique_ptr<tove_testing::BoundDisplay> display;
  CFastPlane back;
  BattleScreenScene scene;
  CSlashMake (&slashes)[2] = scene.slashes;
  CImpactDiffusionMake& impact = scene.impact;
  CHeadlessBattleHost& host = scene.host;
  std::unique_ptr<CBattleScreen>& screen = scene.screen;
  std::unique_ptr<CDungeonBattle>& battle = scene.battle;
};

TEST_F(BattleScreenTest, TheEnemyIsCentredInTheViewAndDrawnWithItsKey) {
  build();
  EXPECT_EQ(battle->enemyX, kEnemyX);
  EXPECT_EQ(battle->enemyY, kEnemyY);
  screen->drawEnemy();
  EXPECT_EQ(Differences(shown(), baseWithEnemy()), "");
  // A fade at ratio 255 is the picture itself, border included.
  resetBack();
  screen->drawEnemyFade(255);
  Picture want = base();
  want.copy(Make(kEnemyW, kEnemyH, kEnemy), kEnemyX, kEnemyY, false);
  EXPECT_EQ(Differences(shown(), want, 1), "");
  // Every appearance ends in a plain copy at phase 256.
  for (int kind = 0; kind <= 8; ++kind) {
    resetBack();
    screen->drawAppearance(kind, 256);
    EXPECT_EQ(Differences(shown(), want, 1), "") << "appearance " << kind;
  }
  screen->releaseEnemyPicture();
  resetBack();
  screen->drawEnemy();
  EXPECT_EQ(Differences(shown(), base()), "");
}

// Colour effects over the whole picture (33: the view only), at three
// points of a 1000 ms effect.
TEST_F(BattleScreenTest, ColourEffectsAddAndSubtractWhatTheirFormulaGives) {
  build();
  const int effects[] = {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                         33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43};
  const int times[] = {250, 500, 782};  // p = 64, 128, 200
  for (int e : effects)
    for (int t : times) {
      const int p = t * 256 / 1000;
      const int s = static_cast<int>(std::sin(p * kPi / 256) * 256);
      Picture want = baseWithEnemy();
      const int c = s % 256, a = (s / 4) % 256;
      const int G = (e >= 22 && e <= 24) ? 255 - p : p, g = G / 2;
      switch (e) {
        case 19: want.addColour((255 - p) / 2, (255 - p) / 2, (255 - p) / 2); break;
        case 21: want.addColour(p / 2, p / 2, p / 2); break;
        case 20: want.addColour(c, a, a); break;
        case 28: want.addColour(a, a, c); break;
        case 29: want.addColour(a, c, a); break;
        case 30: want.addColour(c, c, c); break;
        case 35: want.addColour(c, a, c); break;
        case 36: want.addColour(c, c, a); break;
        case 37: want.addColour(a, c, c); break;
        case 22: case 25: want.addColour(G, g, g); break;
        case 23: case 26: want.addColour(g, g, G); break;
        case 24: case 27: want.addColour(g, G, g); break;
        case 38: case 39: want.addColour(G, G, g); break;
        case 40: case 41: want.addColour(G, g, G); break;
        case 42: case 43: want.addColour(g, G, G); break;
        case 31: want.addColour(-c, -c, -c); break;
        case 32: want.addColour(-(p / 2), -(p / 2), -(p / 2)); break;
        case 34: want.addColour(-((255 - p) / 2), -((255 - p) / 2), -((255 - p) / 2)); break;
        case 33: want.addColour(p / 2, p / 2, p / 2, 5, 5, 185, 185); break;
      }
      resetBack();
      screen->drawEffect(e, t, 1000, t == 250);
      EXPECT_EQ(Differences(shown(), want), "") << "effect " << e << " at p " << p;
    }
}

TEST_F(BattleScreenTest, NumbersWithoutAPictureDrawTheEnemyAloneAndTheEndDrawsNothing) {
  build();
  for (int e : {0, 13, 15, 44, 49, 58, 99, 106, 109, 116, 199, 205, 299, 339, 1000, -1, -50}) {
    resetBack();
    screen->drawEffect(e, 100, 250, true);
    EXPECT_EQ(Differences(shown(), baseWithEnemy()), "") << "effect " << e;
  }
  // Only the low 16 bits choose: 65536 + 21 is effect 21.
  resetBack();
  screen->drawEffect(65536 + 21, 500, 1000, true);
  Picture want = baseWithEnemy();
  want.addColour(64, 64, 64);
  EXPECT_EQ(Differences(shown(), want), "");
  // Elapsed at or past the duration: nothing at all, not even the enemy.
  resetBack();
  screen->drawEffect(19, 1000, 1000, false);
  EXPECT_EQ(Differences(shown(), base()), "");
}

// Which of two frames draws: effects 1 and 12 on the first, the others on
// the second. The frame that does not draw leaves the enemy as the others
// draw it (or, for the effects drawn in its place, nothing).
TEST_F(BattleScreenTest, BlinkingEffectsDrawOnEverySecondFrameWithTheirParity) {
  struct Case {
    int effect;
    bool firstFrame;
    bool instead;
  };
  const Case cases[] = {{1, true, true},     {12, true, true},    {16, false, false},  {50, false, false},
                        {55, false, false},  {56, false, false},  {57, false, false},  {100, false, false},
                        {105, false, false}, {110, false, true},  {115, false, true}};
  for (const Case& c : cases) {
    Dice dice({}, 10);
    build();
    const Picture idle = c.instead ? base() : baseWithEnemy();
    for (int frame = 1; frame <= 4; ++frame) {
      resetBack();
      screen->drawEffect(c.effect, 10 * frame, 250, frame == 1);
      const bool drawn = Differences(shown(), idle) != "";
      EXPECT_EQ(drawn, (frame % 2 == 1) == c.firstFrame) << "effect " << c.effect << " frame " << frame;
    }
  }
}

TEST_F(BattleScreenTest, EnemyEffectsDrawThePictureMovedTintedOrWaved) {
  const Picture enemyPicture = Make(kEnemyW, kEnemyH, kEnemy);
  {  // 1: the enemy itself on the drawing frame
    build();
    screen->drawEffect(1, 0, 250, true);
    EXPECT_EQ(Differences(shown(), baseWithEnemy()), "");
  }
  {  // 12: shaken by Random(20) - 10 on each axis
    Dice dice({3, 17});
    build();
    screen->drawEffect(12, 0, 250, true);
    Picture want = base();
    want.copy(enemyPicture, kEnemyX - 7, kEnemyY + 7, true);
    EXPECT_EQ(Differences(shown(), want), "");
    EXPECT_EQ(dice.asked, (std::vector<unsigned>{20, 20}));
  }
  {  // 2: row i moved by sin((i + 2p) pi / 256) x 16, rounded down
    build();
    screen->drawEffect(2, 250, 1000, true);
    const int p = 64;
    Picture want = base();
    for (int i = 0; i < kEnemyH; ++i) {
      const int dx = static_cast<int>(std::floor(std::sin((i + 2 * p) * kPi / 256) * 16));
      Picture row(kEnemyW, 1);
      for (int x = 0; x < kEnemyW; ++x) row.at(x, 0) = kEnemy(x, i);
      want.copy(row, kEnemyX + dx, kEnemyY + i, true);
    }
    EXPECT_EQ(Differences(shown(), want), "");
  }
  {  // 3 at its start draws nothing yet; 4 near its end is the plain picture
    build();
    screen->drawEffect(3, 0, 1000, true);
    EXPECT_EQ(Differences(shown(), base()), "");
    resetBack();
    screen->drawEffect(4, 990, 1000, true);
    EXPECT_EQ(Differences(shown(), baseWithEnemy()), "");
  }
  for (int e = 110; e <= 115; ++e) {  // the enemy in a colour, its border keyed away
    build();
    screen->drawEffect(e, 0, 250, true);
    resetBack();
    screen->drawEffect(e, 16, 250, false);
    const Rgb colour = FromRef(CBattleScreen::kEffectColours[e - 110]);
    Picture tinted(kEnemyW, kEnemyH);
    for (int y = 0; y < kEnemyH; ++y)
      for (int x = 0; x < kEnemyW; ++x) {
        const Rgb s = kEnemy(x, y);
        tinted.at(x, y) = {(s.r * 144 + colour.r * 111) / 255, (s.g * 144 + colour.g * 111) / 255,
                           (s.b * 144 + colour.b * 111) / 255};
      }
    Picture want = base();
    want.copy(tinted, kEnemyX, kEnemyY, true, tinted.at(0, 0));
    EXPECT_EQ(Differences(shown(), want, 1), "") << "effect " << e;
  }
  for (int e : {17, 18}) {  // the screen shakes by Random(10) - 5
    Dice dice({8});
    build();
    screen->drawEffect(e, 0, 250, true);
    int x = 0, y = 0;
    display->Draw().GetOffset(&x, &y);
    EXPECT_EQ(x, e == 17 ? 3 : 0);
    EXPECT_EQ(y, e == 18 ? 3 : 0);
    EXPECT_EQ(Differences(shown(), baseWithEnemy()), "");
    display->Draw().SetOffset(0, 0);
  }
}

TEST_F(BattleScreenTest, TintsAndHitsCoverTheViewOrTheStatusArea) {
  for (int e = 100; e <= 105; ++e) {
    build();
    screen->drawEffect(e, 0, 250, true);
    resetBack();
    screen->drawEffect(e, 16, 250, false);
    Picture want = baseWithEnemy();
    want.blendColour(FromRef(CBattleScreen::kEffectColours[e - 100]), 192, 5, 5, 185, 185);
    EXPECT_EQ(Differences(shown(), want, 1), "") << "effect " << e;
  }
  struct Case {
    int effect, element;
  };
  for (const Case& c : {Case{50, 0}, Case{51, 2}, Case{55, 5}, Case{53, 6}}) {
    build();
    battle->hitElement = c.element;
    screen->drawEffect(c.effect, 0, 250, true);
    resetBack();
    screen->drawEffect(c.effect, 16, 250, false);
    Picture want = baseWithEnemy();
    if (c.element >= 1 && c.element <= 5)
      want.blendColour(FromRef(CBattleScreen::kEffectColours[c.element]), 192, 5, 5, 185, 185);
    const Rgb hit = HitColour(c.effect - 50);
    want.add(Make(6, 4, [hit](int, int) { return hit; }), 5, 5);
    EXPECT_EQ(Differences(shown(), want, 1), "") << "effect " << c.effect << " element " << c.element;
  }
  for (int e : {56, 57}) {
    build();
    screen->drawEffect(e, 0, 250, true);
    resetBack();
    screen->drawEffect(e, 16, 250, false);
    Picture want = baseWithEnemy();
    if (e == 56)
      want.add(Make(10, 5, [](int x, int) { return Rgb{200, 20 * x, 90}; }), 5, 190);
    else
      want.add(Make(10, 5, [](int, int y) { return Rgb{20 * y, 200, 90}; }), 5, 190);
    EXPECT_EQ(Differences(shown(), want), "") << "effect " << e;
  }
}

TEST_F(BattleScreenTest, SlashesAddSixStrokesAroundARandomCentre) {
  // One direction in each sixth of 32, then the centre.
  Dice dice({4, 0, 5, 2, 1, 3, 10, 30});
  build();
  screen->drawEffect(11, 0, 250, true);
  EXPECT_EQ(dice.asked, (std::vector<unsigned>{5, 5, 6, 5, 5, 6, 40, 40}));
  const int directions[6] = {4, 5, 15, 18, 22, 29};
  Picture want = baseWithEnemy();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(screen->slashDirection(i), directions[i]);
    CSlashMake& slash = slashes[i & 1];
    int ox = 0, oy = 0;
    slash.GetOffset(directions[i], 0, &ox, &oy);
    const Picture frame = Picture::Of(*slash.GetPlane(directions[i], 0));
    // A frame reaching past the corner is cut there, never moved.
    want.add(frame, 85 - ox, 105 - oy);
  }
  EXPECT_EQ(Differences(shown(), want), "");
}

TEST_F(BattleScreenTest, SplitEffectsStartEachPartWithFreshRandomNumbers) {
  struct Case {
    int effect, duration, parts;
    bool slash;
  };
  for (const Case& c : {Case{5, 250, 1, true}, Case{6, 500, 2, true}, Case{7, 750, 3, true},
                        Case{202, 250, 1, false}, Case{203, 500, 2, false}, Case{204, 750, 3, false}}) {
    Dice dice;
    build();
    const size_t perPart = c.slash ? 8 : 2;
    std::vector<int> partsSeen;
    for (int t = 0; t < c.duration; t += 10) {
      screen->drawEffect(c.effect, t, c.duration, t == 0);
      const int part = c.slash ? screen->slashPart() : screen->impactPart();
      if (partsSeen.empty() || partsSeen.back() != part) partsSeen.push_back(part);
    }
    std::vector<int> want;
    for (int k = 0; k < c.parts; ++k) want.push_back(k);
    EXPECT_EQ(partsSeen, want) << "effect " << c.effect;
    EXPECT_EQ(dice.asked.size(), perPart * c.parts) << "effect " << c.effect;
  }
}

TEST_F(BattleScreenTest, ImpactDrawsItsFirstFrameKeyedAroundARandomCentre) {
  Dice dice({7, 21});
  build();
  screen->drawEffect(201, 0, 250, true);
  EXPECT_EQ(screen->impactCentreX(), 87);
  EXPECT_EQ(screen->impactCentreY(), 101);
  const Picture frame = Picture::Of(*impact.GetPlane(0));
  Picture want = baseWithEnemy();
  want.copy(frame, 87 - frame.w / 2, 101 - frame.h / 2, true, Rgb{0, 0, 0});
  EXPECT_EQ(Differences(shown(), want), "");
}

TEST_F(BattleScreenTest, BurstsThrowTenParticlesFromTheViewCentreAndFadeAtTheEnd) {
  std::vector<unsigned> script;
  for (unsigned i = 0; i < 10; ++i) script.insert(script.end(), {i, 19 - i, 10 * i, 30 * i});
  Dice dice(script);
  host.frameMs = 0;  // the particles stay where they start
  build();
  screen->drawEffect(8, 0, 1000, true);
  for (int i = 0; i < 10; ++i) {
    const CSparkleProperty& s = screen->sparkle(i);
    EXPECT_EQ(s.m_y, 85 + i);
    EXPECT_EQ(s.m_x, 85 + 19 - i);
    EXPECT_EQ(s.m_vx, (i < 5 ? -1 : 1) * (200 + 10 * i));
    EXPECT_EQ(s.m_vy, -30 * i);
    EXPECT_EQ(s.m_gravity, 700);
    EXPECT_EQ(s.m_floor, 185);
  }
  // Strips 1 and 2 use their own ten particles.
  screen->drawEffect(9, 0, 1000, true);
  EXPECT_EQ(screen->sparkle(10).m_vz, 250);
  EXPECT_EQ(screen->sparkle(0).m_x, 85 + 19);

  // Fully shown until 250 ms before the end, then fading: a frame at 900 ms
  // is lighter than the same frame drawn plainly.
  auto brightness = [](const Picture& p) {
    long sum = 0;
    for (const Rgb& c : p.px) sum += c.r + c.g + c.b;
    return sum;
  };
  resetBack();
  screen->drawEffect(8, 700, 1000, false);
  const long full = brightness(shown()) - brightness(baseWithEnemy());
  resetBack();
  screen->drawEffect(8, 900, 1000, false);
  const long faded = brightness(shown()) - brightness(baseWithEnemy());
  EXPECT_GT(full, 0);
  EXPECT_LT(faded, full);
  EXPECT_GT(faded, 0);
}

TEST_F(BattleScreenTest, WithoutTheSparklePictureTheFirstBurstDrawsOnlyTheEnemy) {
  std::remove((folder / "data/battle/sparkle.bmp").c_str());
  build();
  screen->drawEffect(8, 0, 1000, true);
  EXPECT_EQ(Differences(shown(), baseWithEnemy()), "");
}

TEST_F(BattleScreenTest, RainAddsItsPictureWhereAParticleFallsInTheView) {
  // Particle 0: speed -2 x (75 + 25), 4 x (75 + 45), from x 100; the others
  // start at x 0 and stay above the view in the first frame.
  Dice dice({25, 45, 100, 0});
  build();
  screen->drawEffect(300, 0, 1000, true);
  Picture want = baseWithEnemy();
  // 16 ms: x 100 - 3.2, y 7.68.
  want.add(Make(8, 8, kRain), 96, 7);
  EXPECT_EQ(Differences(shown(), want), "");
}

TEST_F(BattleScreenTest, ShowerParticlesThatCannotFallInTheTimeLeftFinish) {
  {
    Dice dice({}, 10);
    build();
    // 10 ms left, and every particle would need 58 ms to leave: finished.
    screen->drawEffect(300, 990, 1000, true);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(screen->shower()[i].m_x, 999) << i;
    EXPECT_EQ(Differences(shown(), baseWithEnemy()), "");
    const size_t draws = dice.asked.size();
    EXPECT_EQ(draws, 25u * 4);
    resetBack();
    screen->drawEffect(300, 995, 1000, false);
    EXPECT_EQ(dice.asked.size(), draws);  // finished ones stay so
    // A new effect parks them all again: they start afresh.
    screen->drawEffect(200, 0, 1500, true);
    EXPECT_EQ(screen->shower()[0].m_vz, 1000);
    EXPECT_GT(dice.asked.size(), draws);
  }
}

TEST_F(BattleScreenTest, WindowLinesRepeatTheHeaderWhenTheWindowStartsAfresh) {
  build();
  battle->clearMessages();
  battle->pushMessage("アリスの攻撃！", 4, 100, 0, 0);
  battle->pushMessage("一", 0, 100, 0, 0);
  battle->pushMessage("二", 0, 100, 0, 0);
  battle->pushMessage("三", 0, 100, 0, 0);
  battle->pushPhase(0, false);
  std::vector<int> counts;
  int shownBefore = -1;
  for (int frame = 0; frame < 200 && !battle->draw(); ++frame)
    if (battle->shownIndex != shownBefore) {
      shownBefore = battle->shownIndex;
      counts.push_back(screen->lineCount());
    }
  int w = 0, h = 0;
  screen->linePicture(0)->GetSize(w, h);
  ASSERT_GE(h, 11);
  ASSERT_LE(h, 14);  // three lines fit in 42 pixels, four do not
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 2}));

  // The window shows the header and the last line, stacked at (8, 193).
  resetBack();
  screen->drawLines();
  Picture want = base();
  int y = 193;
  for (int i = 0; i < screen->lineCount(); ++i) {
    CFastPlane* line = screen->linePicture(i);
    const Picture p = Picture::Of(*line);
    want.copy(p, 8, y, true, FromRef(line->GetPixel(0, 0)));
    y += p.h;
  }
  EXPECT_EQ(Differences(shown(), want), "");
}

TEST_F(BattleScreenTest, ACaptionSettlesCentredInTheWindow) {
  build();
  screen->layoutEntry("ファイア", 1, "ヘッダー");
  EXPECT_EQ(screen->lineCount(), 1);
  CFastPlane* caption = screen->linePicture(0);
  const Picture p = Picture::Of(*caption);
  EXPECT_GT(p.w, 0);
  screen->drawCaption(650, 750);  // 650 = 750 - 100: settled
  Picture want = base();
  want.copy(p, (175 - p.w) / 2 + 8, (42 - p.h) / 2 + 193, true, FromRef(caption->GetPixel(0, 0)));
  EXPECT_EQ(Differences(shown(), want), "");
  // Half way it is still zooming in: something else is shown.
  resetBack();
  screen->drawCaption(400, 750);
  EXPECT_NE(Differences(shown(), want), "");
  // No characters and a wait of 100 ms or less: drawn settled, no failure.
  screen->layoutEntry("", 1, "");
  resetBack();
  screen->drawCaption(0, 50);
  screen->drawCaption(0, 100);
}

// --- particles and transitions, frame by frame ------------------------------

// The game's generator for these runs: a seeded sequence installed as the
// rules' random source, and a twin with the same seed that the expected
// pictures draw from in the order the rules give.
class SeededDice {
 public:
  explicit SeededDice(unsigned seed) : m_draws(seed) {
    SetRulesRandom([this](unsigned n) { return static_cast<unsigned>(m_draws() % n); });
  }
  ~SeededDice() { SetRulesRandom(nullptr); }
  SeededDice(const SeededDice&) = delete;
  SeededDice& operator=(const SeededDice&) = delete;

 private:
  std::minstd_rand m_draws;
};
struct Twin {
  std::minstd_rand draws;
  explicit Twin(unsigned seed) : draws(seed) {}
  int operator()(int n) { return static_cast<int>(draws() % static_cast<unsigned>(n)); }
};

// One particle moved by the motion rule: x and the angle at their speeds;
// y and its speed under the gravity, and when the floor is reached within
// the step the particle leaves it with its impact speed reversed and scaled
// by 0.8, then moves for the rest of the step.
struct Mote {
  double x = 0, y = 0, vx = 0, vy = 0, angle = 0, spin = 0, gravity = 0, floor = 480;

  void advance(int ms) {
    const double step = ms / 1000.0;
    x += vx * step;
    angle += spin * step;
    const double a = gravity, v = vy, d = floor - y;
    const double reach = a == 0.0 ? d / v : (std::sqrt(v * v + 2.0 * a * d) - v) / a;
    double rest = step;
    if (reach * 1000.0 < ms) {
      y = floor;
      vy = -((a * reach + v) * 0.8);
      rest = step - reach;
    }
    y += rest * (a * rest / 2.0 + vy);
    vy += a * rest;
  }
  // Where the velocity points: from +y towards +x, 512ths of a turn.
  int heading() const { return static_cast<int>(std::atan2(vx, vy) * 256.0 / kPi + 512.0) % 512; }
};

// The cell of an n-cell strip nearest a direction (ties go to the next).
Picture StripCell(const Picture& strip, int n, int direction) {
  const int c = ((direction % 512) + 512) % 512;
  int k = n * c / 512;
  if (c - k * 512 / n >= (512 / n) / 2) ++k;
  k %= n;
  const int f = strip.w / n;
  return strip.crop(k * f, 0, k * f + f, strip.h);
}

// Frame times of the runs: the common 16 ms with slower frames among them.
constexpr int kFrameTimes[] = {16, 17, 16, 33, 16, 16, 50, 17};

TEST_F(BattleScreenTest, BurstsDrawEachFrameWhereTheirParticlesFlyAndFadeAtTheEnd) {
  for (int e : {8, 9, 10}) {
    const unsigned seed = 11u + static_cast<unsigned>(e);
    SeededDice dice(seed);
    Twin random(seed);
    build();
    const int k = e - 8;
    const Picture strip = Picture::Of(*screen->sparkleMaker(k).GetPlane());
    ASSERT_GT(strip.w, 0) << "strip " << k;
    Mote motes[10];
    // Two entries of the effect: the second starts 400 ms into the first,
    // while its particles are in flight, and runs to its end.
    const int duration = 1000;
    int t = 0, frame = 0, frames = 0;
    bool second = false;
    while (t <= duration + 20) {
      const int ms = kFrameTimes[frame++ % 8];
      host.frameMs = ms;
      const bool start = t == 0;
      if (start) {
        for (int i = 0; i < 10; ++i) {
          Mote& m = motes[i];
          m.y = 85 + random(20);
          m.x = 85 + random(20);
          m.vx = (i < 5 ? -1 : 1) * (200 + random(100));
          m.vy = -random(350);
          m.gravity = 700;
          m.spin = 250;
          m.floor = 185;
        }
      }
      Picture want = base();
      if (t < duration) {
        want = baseWithEnemy();
        const int ratio = duration - t <= 250 ? (duration - t) * 255 / 250 : 255;
        for (Mote& m : motes) {
          m.advance(ms);
          const Picture cell = StripCell(strip, 32, k == 0 ? m.heading() + 128 : static_cast<int>(m.angle));
          if (ratio == 255)
            want.copy(cell, static_cast<int>(m.x), static_cast<int>(m.y), true);
          else
            want.blendKeyed(cell, static_cast<int>(m.x), static_cast<int>(m.y), ratio, Rgb{});
        }
      }
      resetBack();
      screen->drawEffect(e, t, duration, start);
      ASSERT_EQ(Differences(shown(), want), "") << "effect " << e << " at " << t << " ms"
                                                << (second ? " of the second entry" : "");
      ++frames;
      t += ms;
      if (!second && t >= 400) {
        second = true;
        t = 0;
      }
    }
    EXPECT_GT(frames, 55);
  }
}

// The star shower and a picture rain over the same 25 particles: every
// particle restarts at the top whenever it has left, finishes when the time
// left is too short for its fall, and a new effect parks them all again.
TEST_F(BattleScreenTest, ShowersDrawEachFrameTheirFallingStarsAndPictures) {
  const unsigned seed = 29;
  SeededDice dice(seed);
  Twin random(seed);
  build();
  const Picture strips[2] = {Picture::Of(*screen->sparkleMaker(1).GetPlane()),
                             Picture::Of(*screen->sparkleMaker(2).GetPlane())};
  const Picture rain = Make(8, 8, kRain);
  Mote motes[25];
  int frame = 0, finished = 0;
  for (const int e : {200, 300}) {
    const bool stars = e == 200;
    const int duration = stars ? 1500 : 1000;
    for (int t = 0; t <= duration;) {
      const int ms = kFrameTimes[frame++ % 8];
      host.frameMs = ms;
      const bool start = t == 0;
      if (start)
        for (Mote& m : motes) {
          m.x = m.y = -100;
          m.gravity = 0;
          m.floor = 480;
          m.spin = stars ? 1000 : 0;
        }
      Picture want = base();
      if (t < duration) {
        want = baseWithEnemy();
        for (int i = 0; i < 25; ++i) {
          Mote& m = motes[i];
          if (m.x > 900) continue;
          if (m.x < 0) {
            const int vx = stars ? -2 * (80 + random(40)) : -2 * (75 + random(50));
            const int vy = stars ? 4 * (80 + random(40)) : 4 * (75 + random(50));
            const int x = random(320);
            const int h = 240 - random(120);
            m = Mote{static_cast<double>(x), 0, static_cast<double>(vx), static_cast<double>(vy), 0, m.spin, 0, 480};
            if (duration - t < std::min(h * 1000 / vy, -x * 1000 / vx)) {
              m.x = 999;
              ++finished;
              continue;
            }
          }
          m.advance(ms);
          const int x = static_cast<int>(m.x), y = static_cast<int>(m.y);
          if (stars) {
            if (m.x >= 0 && m.x < 320 && m.y >= 0 && m.y <= 240)
              want.copy(StripCell(strips[i & 1], 32, static_cast<int>(m.angle)), x, y, true);
            else
              m.x = m.y = -100;
          } else if (m.x >= 5 - rain.w && m.x < 185 && m.y >= 5 && m.y < 185) {
            want.add(rain, x, y);
          } else if (m.x < 5 - rain.w || m.y > 185 + rain.h) {
            m.x = m.y = -100;
          }
        }
      }
      resetBack();
      screen->drawEffect(e, t, duration, start);
      ASSERT_EQ(Differences(shown(), want), "") << "effect " << e << " at " << t << " ms";
      t += ms;
    }
  }
  // Both runs ended with particles that could no longer fall in time.
  EXPECT_GT(finished, 10);
}

// The transitions' generator: state x 214013 + 2531011, 15 bits a draw.
struct TransitionDraws {
  std::uint32_t state;
  int operator()() {
    state = state * 214013u + 2531011u;
    return static_cast<int>(state >> 16 & 32767);
  }
};

// Effect 3 brings the enemy in as 4 x 4 blocks thrown from offsets of the
// noise table that shrink with the phase; effect 4 draws it whole and then
// mosaics its area with cells of (255 - p) / 4 + 1. Both keyed, both in
// place of the plain enemy, checked at every phase of a 256 ms effect.
TEST_F(BattleScreenTest, ScatterAndMosaicEffectsDrawEveryPhaseAsTheirRuleGives) {
  TransitionDraws noiseDraws{0};
  int noise[256];
  for (int& n : noise) n = noiseDraws() & 255;
  const Picture enemyPicture = Make(kEnemyW, kEnemyH, kEnemy);
  build();
  for (int p = 0; p < 256; ++p) {
    Picture want = base();
    if (p > 0) {
      for (int by = 0; by < kEnemyH; by += 4)
        for (int bx = 0; bx < kEnemyW; bx += 4) {
          const int i = bx / 4, j = by / 4;
          const int dx = (noise[(13 * j + i) & 255] - 128) / ((p >> 1) + 1);
          const int dy = (noise[(i + 19 * j) & 255] - 128) / ((p >> 1) + 1);
          const Picture block = enemyPicture.crop(bx, by, std::min(bx + 4, kEnemyW), std::min(by + 4, kEnemyH));
          want.copy(block, kEnemyX + bx + dx, kEnemyY + by + dy, true);
        }
    }
    resetBack();
    screen->drawEffect(3, p, 256, p == 0);
    ASSERT_EQ(Differences(shown(), want), "") << "scatter at phase " << p;

    want = base();
    if (p > 0) {
      want.copy(enemyPicture, kEnemyX, kEnemyY, true);
      want.mosaic(((255 - p) >> 2) + 1, kEnemyX, kEnemyY, kEnemyX + kEnemyW, kEnemyY + kEnemyH);
    }
    resetBack();
    screen->drawEffect(4, p, 256, p == 0);
    ASSERT_EQ(Differences(shown(), want), "") << "mosaic at phase " << p;
  }
}

// Appearance 3 lets 4 x 2 blocks appear at random, the lower rows first
// (a block shows when its draw AND 255 is at most (by x 256) / h + 2p - 256);
// appearance 4 opens a centred square of side p x max(w, h) / 256. Both
// opaque, checked at every phase up to the whole picture at 256.
TEST_F(BattleScreenTest, DissolveAndSquareAppearancesDrawEveryPhaseAsTheirRuleGives) {
  const Picture enemyPicture = Make(kEnemyW, kEnemyH, kEnemy);
  build();
  for (int p = 0; p <= 256; ++p) {
    const unsigned seed = 1000u + static_cast<unsigned>(p);
    TransitionDraws draws{seed};
    Picture want = base();
    if (p >= 256) {
      want.copy(enemyPicture, kEnemyX, kEnemyY, false);
    } else if (p > 0) {
      for (int by = 0; by < kEnemyH; by += 2)
        for (int bx = 0; bx < kEnemyW; bx += 4)
          if ((draws() & 255) <= by * 256 / kEnemyH + 2 * p - 256)
            want.copy(enemyPicture.crop(bx, by, std::min(bx + 4, kEnemyW), std::min(by + 2, kEnemyH)),
                      kEnemyX + bx, kEnemyY + by, false);
    }
    resetBack();
    TransitionSrand(seed);
    screen->drawAppearance(3, p);
    ASSERT_EQ(Differences(shown(), want), "") << "dissolve at phase " << p;

    want = base();
    if (p > 0) {
      const int side = p * std::max(kEnemyW, kEnemyH) >> 8;
      const int left = (kEnemyW >> 1) < (side >> 1) ? 0 : (kEnemyW >> 1) - (side >> 1);
      const int top = (kEnemyH >> 1) < (side >> 1) ? 0 : (kEnemyH >> 1) - (side >> 1);
      const int right = std::min(kEnemyW, left + side), bottom = std::min(kEnemyH, top + side);
      if (right > left && bottom > top)
        want.copy(enemyPicture.crop(left, top, right, bottom), kEnemyX + left, kEnemyY + top, false);
    }
    resetBack();
    screen->drawAppearance(4, p);
    ASSERT_EQ(Differences(shown(), want), "") << "square at phase " << p;
  }
}

// The split slashes (7: three of 250 ms) and impacts (204: three of 250 ms)
// frame by frame: each part draws its own random directions and centre, the
// slash frames are added with the ratio 256 - p of their part (plainly on
// its first frame) and the impact frames are drawn keyed, blended with the
// level 256 - p; frames reaching past the corner are cut there.
TEST_F(BattleScreenTest, SplitSlashesAndImpactsDrawEachFrameOfEachPart) {
  struct Case {
    int effect;
    bool slash;
  };
  for (const Case c : {Case{7, true}, Case{204, false}}) {
    const unsigned seed = 5u + static_cast<unsigned>(c.effect);
    SeededDice dice(seed);
    Twin random(seed);
    build();
    const int duration = 750, each = 250;
    int part = 0, directions[6] = {}, centreX = 0, centreY = 0, frame = 0, parts = 0;
    for (int t = 0; t < duration; t += kFrameTimes[frame++ % 8]) {
      const int reached = std::min(t / each, 2);
      if (t == 0 || reached > part) {
        part = reached;
        ++parts;
        if (c.slash)
          for (int i = 0; i < 6; ++i) directions[i] = i * 32 / 6 + random((i + 1) * 32 / 6 - i * 32 / 6);
        const int spread = c.slash ? 40 : 30, corner = c.slash ? 75 : 80;
        centreX = corner + random(spread);
        centreY = corner + random(spread);
      }
      const int elapsed = t - part * each;
      const int p = elapsed * 256 / each;
      Picture want = baseWithEnemy();
      // The part of a picture left of or above the corner is cut away.
      auto cut = [](const Picture& picture, int& x, int& y) {
        const int left = std::max(0, -x), top = std::max(0, -y);
        x = std::max(x, 0);
        y = std::max(y, 0);
        return picture.crop(left, top, picture.w, picture.h);
      };
      if (c.slash) {
        const int ratio = 256 - p;
        for (int i = 0; i < 6; ++i) {
          CSlashMake& slash = slashes[i & 1];
          const int f = slash.GetFrameCount() * elapsed / each;
          int ox = 0, oy = 0;
          slash.GetOffset(directions[i], f, &ox, &oy);
          int x = centreX - ox, y = centreY - oy;
          Picture stroke = cut(Picture::Of(*slash.GetPlane(directions[i], f)), x, y);
          if (ratio < 255)
            for (Rgb& px : stroke.px) px = {px.r * ratio / 255, px.g * ratio / 255, px.b * ratio / 255};
          want.add(stroke, x, y);
        }
      } else {
        const Picture ring = Picture::Of(*impact.GetPlane(elapsed * 15 / each));
        int x = centreX - ring.w / 2, y = centreY - ring.h / 2;
        const Picture shown = cut(ring, x, y);
        if (p <= 1)
          want.copy(shown, x, y, true);
        else
          want.blendKeyed(shown, x, y, 256 - p, Rgb{});
      }
      resetBack();
      screen->drawEffect(c.effect, t, duration, t == 0);
      ASSERT_EQ(Differences(shown(), want), "") << "effect " << c.effect << " at " << t << " ms";
    }
    EXPECT_EQ(parts, 3) << "effect " << c.effect;
  }
}

// src stretched to w x h by the blits' nearest-neighbour stepper: the
// source column advances by the whole quotient each pixel and by one more
// whenever the error, started at -w - 1 and raised by the remainder, gets
// to 0 (rows likewise).
Picture Stretch(const Picture& src, int w, int h) {
  Picture out(w, h);
  int sy = 0, ey = -h - 1;
  for (int y = 0; y < h; ++y) {
    int sx = 0, ex = -w - 1;
    for (int x = 0; x < w; ++x) {
      out.at(x, y) = src.px[static_cast<size_t>(sy * src.w + sx)];
      sx += src.w / w;
      ex += src.w % w;
      if (ex >= 0) {
        ++sx;
        ex -= w;
      }
    }
    sy += src.h / h;
    ey += src.h % h;
    if (ey >= 0) {
      ++sy;
      ey -= h;
    }
  }
  return out;
}

// A caption zooming in over a 750 ms wait, frame by frame: it shrinks from
// about one and a half times its size while fading in over 650 ms, with a
// larger echo growing stronger in the second half; from 650 ms it stands
// settled. The zoomed copies centre on 180, the settled one on 175.
TEST_F(BattleScreenTest, ACaptionZoomsInFrameByFrameAsItsRuleGives) {
  build();
  screen->layoutEntry("ファイア", 1, "");
  const Picture caption = Picture::Of(*screen->linePicture(0));
  ASSERT_GT(caption.w, 0);
  const int w = caption.w, h = caption.h, wait = 750;
  int frame = 0;
  for (int t = 0; t <= wait; t += kFrameTimes[frame++ % 8]) {
    Picture want = base();
    const int r = t * 256 / (wait - 100);
    if (r >= 256) {
      want.copy(caption, (175 - w) / 2 + 8, (42 - h) / 2 + 193, true);
    } else {
      if (t >= wait / 2) {
        const int v = (t - wait / 2) * 128 / (wait / 2), q = 128 - v;
        const Picture echo = Stretch(caption, w + q * w / 256, h + q * h / 256);
        want.blendKeyed(echo, (180 - echo.w) / 2 + 8, (42 - echo.h) / 2 + 193, v, Rgb{});
      }
      const int q = 255 - r;
      const Picture zoomed = Stretch(caption, w + q * w / 511, h + q * h / 511);
      want.blendKeyed(zoomed, (180 - zoomed.w) / 2 + 8, (42 - zoomed.h) / 2 + 193, r, Rgb{});
    }
    resetBack();
    screen->drawCaption(t, wait);
    ASSERT_EQ(Differences(shown(), want), "") << "caption at " << t << " ms";
  }
}

// The wave (2) at every phase of a 256 ms effect: row i of the enemy moved
// sideways by (sine table (i + 2p) x 16) >> 16, the table holding
// sin(a x pi / 256) x 65536 cut toward zero; the shift rounds down.
TEST_F(BattleScreenTest, TheWaveMovesEachRowAtEveryPhaseAsTheSineTableGives) {
  build();
  auto sine = [](int a) { return static_cast<int>(std::sin((a & 511) * kPi / 256) * 65536); };
  for (int p = 0; p < 256; ++p) {
    Picture want = base();
    for (int i = 0; i < kEnemyH; ++i) {
      const int dx = (sine(i + 2 * p) * 16) >> 16;
      Picture row(kEnemyW, 1);
      for (int x = 0; x < kEnemyW; ++x) row.at(x, 0) = kEnemy(x, i);
      want.copy(row, kEnemyX + dx, kEnemyY + i, true);
    }
    resetBack();
    screen->drawEffect(2, p, 256, p == 0);
    ASSERT_EQ(Differences(shown(), want), "") << "wave at phase " << p;
  }
}

}  // namespace
