// The battle's own pictures in "data/battle/":
// - "battle1a.bmp" / "battle1b.bmp": the enemy's attack over the party's
//   status strip (added at (5, 190), so light on black, 180 x 45: the strip
//   as wide as the view, down to the foot of the message window);
// - "sparkle.bmp": the particle that the battle turns into a strip of 32
//   rotated copies; black at (0, 0), which the loader takes as its key;
// - "blueslash2.bmp" / "orangeslash2.bmp": one horizontal slash stroke
//   each, which the slash animation widens, flattens and turns; the stroke
//   lies along the middle row, its left end at x 0 (the animation places
//   that end at the slash centre);
// - "box1.bmp" / "box2.bmp": the treasure box, closed and open, copied
//   unkeyed over the whole 180 x 180 view, so a complete little scene.
#include <cmath>
#include <vector>

#include "tools/tovedata/BattleArt.h"
#include "tools/tovedata/Generator.h"

namespace tove_data::battle {

namespace {

// ---- enemy attacks over the status strip ----------------------------------

// A claw rake: a tapered scratch with a hot core.
void Rake(Canvas& c, PointF a, PointF b, double width, std::uint32_t colour) {
  const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  const double nx = -dy / length, ny = dx / length;
  std::vector<PointF> outline;
  for (int s = 0; s <= 16; ++s) {
    const double t = s / 16.0, w = width * std::sin(t * kPi) * (0.4 + 0.6 * t);
    outline.push_back({a.x + dx * t + nx * w, a.y + dy * t + ny * w});
  }
  for (int s = 16; s >= 0; --s) {
    const double t = s / 16.0, w = width * std::sin(t * kPi) * (0.4 + 0.6 * t);
    outline.push_back({a.x + dx * t - nx * w * 0.4, a.y + dy * t - ny * w * 0.4});
  }
  Mask m = M(c);
  m.Polygon(outline);
  AddMask(c, m, colour, 1.0);
  GlowLine(c, a.x + dx * 0.15, a.y + dy * 0.15, a.x + dx * 0.9, a.y + dy * 0.9, width * 0.7, Rgb(255, 240, 220), 0.7);
}

void DrawClaws(Canvas& c) {
  Glow(c, 90, 22, 70, Rgb(120, 20, 10), 0.5, 1.5);
  for (int k = 0; k < 3; ++k) Rake(c, {40.0 + k * 32, 1}, {84.0 + k * 32, 44}, 9, Rgb(255, 70, 40));
}

void DrawBite(Canvas& c) {
  Glow(c, 90, 22, 80, Rgb(120, 10, 40), 0.5, 1.5);
  // Two rows of fangs closing on the strip.
  for (int k = 0; k < 7; ++k) {
    const double x = 30 + k * 20;
    Mask upper = M(c);
    upper.Polygon({{x - 8, 0}, {x + 8, 0}, {x, 20 - std::abs(k - 3) * 2.0}});
    AddMask(c, upper, Rgb(255, 90, 110), 0.9);
    Mask lower = M(c);
    lower.Polygon({{x + 2, 45}, {x + 18, 45}, {x + 10, 25 + std::abs(k - 3) * 2.0}});
    if (k < 6) AddMask(c, lower, Rgb(255, 90, 110), 0.9);
  }
  GlowLine(c, 20, 22, 160, 22, 10, Rgb(255, 120, 150), 0.6);
}

// ---- sparkle and slashes --------------------------------------------------

void DrawSparkle(Canvas& c) {
  // Rays two pixels or more wide and a round heart, so the 32 turned copies
  // stay smooth.
  const double m = c.Width() / 2.0;
  GlowLine(c, m, 1, m, c.Height() - 1, 4, Rgb(255, 230, 150), 1.0);
  GlowLine(c, 1, m, c.Width() - 1, m, 3.5, Rgb(255, 230, 150), 0.9);
  GlowLine(c, m - 5, m - 5, m + 5, m + 5, 3, Rgb(160, 220, 255), 0.7);
  GlowLine(c, m - 5, m + 5, m + 5, m - 5, 3, Rgb(160, 220, 255), 0.7);
  Glow(c, m, m, 5.5, Rgb(255, 255, 255), 1.0, 1.2);
  c.Set(0, 0, 0);  // the key the loader picks up
}

void DrawSlash(Canvas& c, std::uint32_t glow, std::uint32_t edge) {
  const double w = c.Width(), h = c.Height(), mid = h / 2.0;
  // A crescent blade: thick in the middle, sharp at both ends.
  std::vector<PointF> blade;
  for (int s = 0; s <= 32; ++s) {
    const double t = s / 32.0;
    blade.push_back({t * (w - 1), mid - std::sin(t * kPi) * (mid - 1) * (0.3 + 0.7 * t)});
  }
  for (int s = 32; s >= 0; --s) {
    const double t = s / 32.0;
    blade.push_back({t * (w - 1), mid + std::sin(t * kPi) * (mid - 1) * 0.45 * (0.3 + 0.7 * t)});
  }
  Mask m = M(c);
  m.Polygon(blade);
  AddMask(c, m, glow, 0.9);
  std::vector<PointF> core;
  for (int s = 3; s <= 30; ++s) {
    const double t = s / 32.0;
    core.push_back({t * (w - 1), mid - std::sin(t * kPi) * (mid - 1) * 0.25});
  }
  GlowPath(c, core, 3, edge, 1.0);
}

// ---- treasure boxes -------------------------------------------------------

// The room the box stands in: a stone wall, a flagstone floor, dark edges.
void DrawVault(Canvas& c) {
  Random random(142);
  const int horizon = 96;
  c.GradientV(0, 0, 180, horizon, Rgb(54, 50, 62), Rgb(76, 70, 80));
  for (int row = 0; row * 16 < horizon; ++row)
    for (int col = -1; col < 7; ++col) {
      const int x = col * 32 + (row % 2) * 16, y = row * 16;
      c.Panel(x + 1, y + 1, 30, 14, Shade(Rgb(74, 68, 80), 88 + random.Range(0, 24)), false, 1);
    }
  c.Noise(0, 0, 180, horizon, 6, random);
  c.GradientV(0, horizon, 180, 84, Rgb(64, 58, 56), Rgb(96, 86, 78));
  // Flagstones in perspective: lines to a vanishing point above the horizon.
  for (int k = -6; k <= 6; ++k) c.Line(90 + k * 8, horizon, 90 + k * 40, 180, Rgb(44, 40, 40));
  for (int k = 1; k < 6; ++k) {
    const int y = horizon + static_cast<int>(84.0 * (k * k) / 25);
    c.Line(0, y, 179, y, Rgb(44, 40, 40));
  }
  c.Noise(0, horizon, 180, 84, 5, random);
  // Vignette.
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 180; ++x) {
      const double dx = (x - 90) / 90.0, dy = (y - 100) / 100.0;
      const double v = std::min(1.0, std::max(0.0, (dx * dx + dy * dy - 0.35) * 0.9));
      c.Set(x, y, Mix(c.Get(x, y), Rgb(8, 6, 12), static_cast<int>(v * 255)));
    }
  // A torch glow on the wall.
  Glow(c, 24, 40, 40, Rgb(120, 70, 20), 0.5);
  Glow(c, 156, 40, 40, Rgb(120, 70, 20), 0.5);
}

void DrawChest(Canvas& c, bool open) {
  const Material wood = [] {
    Material m = GradedMat(Rgb(150, 90, 44), Rgb(110, 64, 32), 4, 0.25, 10);
    m.seed = 9;
    return m;
  }();
  const Material iron = Mat(Rgb(190, 170, 90), 2, 0.8);
  // Shadow on the floor.
  Mask shadow = M(c);
  shadow.Ellipse(90, 150, 62, 12);
  for (int y = shadow.Y0(); y < shadow.Y1(); ++y)
    for (int x = shadow.X0(); x < shadow.X1(); ++x) c.Blend(x, y, Rgb(10, 8, 12), shadow.At(x, y) / 2);
  Mask body = M(c);
  body.Polygon({{38, 100}, {142, 100}, {140, 150}, {40, 150}});
  Paint(c, body, wood);
  for (int k = 0; k < 3; ++k) {
    Mask plank = M(c);
    plank.Polygon({{40, 112.0 + k * 13}, {140, 112.0 + k * 13}, {140, 113.5 + k * 13}, {40, 113.5 + k * 13}});
    PaintFlat(c, plank, Rgb(90, 52, 26));
  }
  Mask bands = M(c);
  bands.Polygon({{50, 100}, {60, 100}, {60, 150}, {50, 150}}).Polygon({{120, 100}, {130, 100}, {130, 150}, {120, 150}});
  Paint(c, bands, iron);
  if (!open) {
    Mask lid = M(c);
    lid.Polygon({{36, 100}, {144, 100}, {140, 78}, {128, 68}, {52, 68}, {40, 78}});
    Paint(c, lid, wood);
    Mask lidBands = M(c);
    lidBands.Polygon({{50, 100}, {60, 100}, {60, 68}, {50, 68}}).Polygon({{120, 100}, {130, 100}, {130, 68}, {120, 68}});
    Paint(c, lidBands, iron);
    Mask rim = M(c);
    rim.Polygon({{36, 97}, {144, 97}, {144, 103}, {36, 103}});
    Paint(c, rim, iron);
    Mask lock = M(c);
    lock.Polygon({{82, 92}, {98, 92}, {98, 110}, {82, 110}});
    Paint(c, lock, Mat(Rgb(220, 196, 90), 3, 0.9));
    Mask hole = M(c);
    hole.Circle(90, 99, 2.5).Polygon({{89, 100}, {91, 100}, {92, 106}, {88, 106}});
    PaintFlat(c, hole, Rgb(30, 20, 16));
    return;
  }
  // Open: the lid thrown back, the treasure shining inside.
  Mask lid = M(c);
  lid.Polygon({{40, 100}, {140, 100}, {134, 58}, {46, 58}});
  Material inside = wood;
  inside.colour = Rgb(100, 58, 30);
  Paint(c, lid, inside);
  Mask lidBands = M(c);
  lidBands.Polygon({{51, 100}, {60, 100}, {59, 58}, {52, 58}}).Polygon({{120, 100}, {129, 100}, {128, 58}, {121, 58}});
  Paint(c, lidBands, iron);
  Mask gold = M(c);
  Random random(7);
  gold.Ellipse(90, 102, 48, 8);
  for (int k = 0; k < 14; ++k) gold.Circle(48 + random.Range(0, 84), 98 + random.Range(-4, 3), 5);
  Paint(c, gold, Mat(Rgb(250, 200, 60), 3, 0.9));
  Mask gem = M(c);
  gem.Polygon({{84, 94}, {90, 86}, {96, 94}, {90, 102}});
  Paint(c, gem, Mat(Rgb(80, 200, 255), 3, 0.9));
  Mask rim = M(c);
  rim.Polygon({{36, 100}, {144, 100}, {144, 106}, {36, 106}});
  Paint(c, rim, iron);
  // Light pours out of the box.
  for (int k = 0; k < 7; ++k) GlowRay(c, 90, 98, -150 + k * 20, 0, 90, 10, Rgb(120, 100, 40), 0.6);
  Glow(c, 90, 96, 50, Rgb(255, 220, 120), 0.6);
  Glow(c, 70, 96, 4, Rgb(255, 255, 255), 0.9);
  Glow(c, 112, 98, 3, Rgb(255, 255, 255), 0.9);
}

}  // namespace

TOVE_DATA_MAKER(MakeBattlePictures, 215) {
  Canvas claws(180, 45, 0);
  DrawClaws(claws);
  claws.Save(out, "data/battle/battle1a.bmp");
  Canvas bite(180, 45, 0);
  DrawBite(bite);
  bite.Save(out, "data/battle/battle1b.bmp");

  Canvas sparkle(17, 17, 0);
  DrawSparkle(sparkle);
  sparkle.Save(out, "data/battle/sparkle.bmp");

  Canvas blue(96, 18, 0);
  DrawSlash(blue, Rgb(40, 120, 255), Rgb(190, 230, 255));
  blue.Save(out, "data/battle/blueslash2.bmp");
  Canvas orange(96, 18, 0);
  DrawSlash(orange, Rgb(255, 110, 20), Rgb(255, 230, 170));
  orange.Save(out, "data/battle/orangeslash2.bmp");

  for (int open = 0; open <= 1; ++open) {
    Canvas box(180, 180, 0);
    DrawVault(box);
    DrawChest(box, open != 0);
    box.Save(out, open ? "data/battle/box2.bmp" : "data/battle/box1.bmp");
  }
}

}  // namespace tove_data::battle
