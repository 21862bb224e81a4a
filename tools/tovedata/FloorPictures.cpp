// The pictures the floors show, under data/dungeon/:
//  - wall pictures, 130 x 130 (the size of the nearest front face, so the
//    nearest wall is drawn 1:1; the game scales the other faces from it).
//    Black (0,0,0) is transparent in the view and the far faces are drawn at
//    half brightness, so wall pixels never come darker than (2,2,2) except
//    where something is meant to be seen through (the gaps of the bars);
//  - wall extensions ("Wall15"), 16 x 130: a pillar the view stands beside
//    side walls;
//  - backdrops ("BackPic"), 180 x 180: ceiling and floor of the view in the
//    view's own perspective (cell edges where the walls put them), the far
//    middle lost in darkness;
//  - floor marks ("SpecialFloor"), 130 x 130, black except the floor of the
//    cell ahead: the view adds the mark onto cells with events (and onto
//    barriers), at 130 x 130 one cell ahead and 72 x 72 two cells ahead.
// Every texture tiles horizontally (walls stand side by side in the view).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tovedata/Canvas.h"
#include "tools/tovedata/Generator.h"

namespace tove_data {

namespace {

constexpr int kWall = 130;       // wall picture size
constexpr int kView = 180;       // backdrop size
constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r = 0, g = 0, b = 0;
};
Colour operator*(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour Lerp(Colour a, Colour b, double t) { return a * (1 - t) + b * t; }
Colour FromRgb(std::uint32_t rgb) {
  return {static_cast<double>((rgb >> 16) & 255), static_cast<double>((rgb >> 8) & 255),
          static_cast<double>(rgb & 255)};
}

// A wall pixel: clamped, and never so dark that the view's halving makes it
// the transparent key.
std::uint32_t WallPixel(Colour c) {
  auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
  int r = channel(c.r), g = channel(c.g), b = channel(c.b);
  if (std::max({r, g, b}) < 3) r = g = b = 3;
  return Rgb(r, g, b);
}
std::uint32_t PlainPixel(Colour c) {
  auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
  return Rgb(channel(c.r), channel(c.g), channel(c.b));
}

// Lattice noise from a hash: the same numbers everywhere, periodic in x
// when period > 0 (so that textures tile).
double Lattice(int x, int y, std::uint32_t seed, int period) {
  if (period > 0) x = ((x % period) + period) % period;
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777215.0;
}

double Noise(double x, double y, std::uint32_t seed, int period) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  double fx = x - x0, fy = y - y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const double a = Lattice(x0, y0, seed, period), b = Lattice(x0 + 1, y0, seed, period);
  const double c = Lattice(x0, y0 + 1, seed, period), d = Lattice(x0 + 1, y0 + 1, seed, period);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Fractal noise in 0..1 over texture coordinates u, v in 0..1 with `cells`
// lattice cells across (periodic across u).
double Fbm(double u, double v, std::uint32_t seed, int cells, int octaves) {
  double sum = 0, amplitude = 0.5, total = 0;
  for (int i = 0; i < octaves; ++i) {
    const int period = cells << i;
    sum += amplitude * Noise(u * period, v * period, seed + static_cast<std::uint32_t>(i) * 101u, period);
    total += amplitude;
    amplitude *= 0.5;
  }
  return sum / total;
}

// ---------------------------------------------------------------------------
// Masonry: rows of blocks with mortar joints, bevelled edges and a rough
// surface lit from the upper left.

struct Masonry {
  std::uint32_t seed = 1;
  Colour stone, mortar;
  double toneSpread = 0.3;   // block-to-block brightness variation
  double hueSpread = 0.06;   // block-to-block colour variation
  int rowMin = 20, rowMax = 34;
  int blockMin = 28, blockMax = 58;
  double joint = 1.6;        // mortar half-width in pixels
  double rough = 0.45;       // surface relief
  int grainCells = 6;
  double surface = 0.35;     // contrast of the surface noise
  bool brickBond = false;    // fixed brick sizes in running bond
  int brickRow = 13, bricksPerRow = 4;
};

struct BlockLayout {
  std::vector<int> rowTop;                       // per row
  std::vector<int> rowOf;                        // per y
  std::vector<int> offset;                       // per row
  std::vector<std::vector<int>> starts;          // per row: block starts (relative), ends with kWall
  std::vector<std::vector<Colour>> tint;         // per row and block: colour factors
};

BlockLayout LayOut(const Masonry& m, Random& random) {
  BlockLayout layout;
  int y = 0;
  while (y < kWall) {
    int h = m.brickBond ? m.brickRow : random.Range(m.rowMin, m.rowMax);
    if (kWall - (y + h) < (m.brickBond ? m.brickRow / 2 : m.rowMin)) h = kWall - y;
    layout.rowTop.push_back(y);
    y += h;
  }
  layout.rowTop.push_back(kWall);
  const int rows = static_cast<int>(layout.rowTop.size()) - 1;
  layout.rowOf.resize(kWall);
  for (int r = 0; r < rows; ++r)
    for (int yy = layout.rowTop[r]; yy < layout.rowTop[r + 1]; ++yy) layout.rowOf[yy] = r;
  for (int r = 0; r < rows; ++r) {
    std::vector<int> starts;
    if (m.brickBond) {
      for (int i = 0; i < m.bricksPerRow; ++i) starts.push_back(i * kWall / m.bricksPerRow);
      layout.offset.push_back((r % 2) * kWall / (2 * m.bricksPerRow) + random.Range(0, 2));
    } else {
      int x = 0;
      while (x < kWall) {
        starts.push_back(x);
        x += random.Range(m.blockMin, m.blockMax);
        if (kWall - x < m.blockMin) x = kWall;
      }
      layout.offset.push_back(random.Range(0, kWall - 1));
    }
    starts.push_back(kWall);
    std::vector<Colour> tints;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
      const double tone = 1 - m.toneSpread / 2 + m.toneSpread * random.Unit();
      tints.push_back({tone * (1 + m.hueSpread * (random.Unit() - 0.5)), tone,
                       tone * (1 + m.hueSpread * (random.Unit() - 0.5))});
    }
    layout.starts.push_back(starts);
    layout.tint.push_back(tints);
  }
  return layout;
}

// Where a pixel lies in the masonry: distance to the block's edge (in
// pixels, negative inside the joint), which edge is nearest, the block tint.
struct BlockHit {
  double edge;
  int side;  // 0 top, 1 right, 2 bottom, 3 left
  Colour tint;
  int row, block;
};

BlockHit HitBlock(const BlockLayout& layout, const Masonry& m, int x, int y) {
  const int row = layout.rowOf[y];
  const int top = layout.rowTop[row], bottom = layout.rowTop[row + 1];
  const int xx = ((x - layout.offset[row]) % kWall + kWall) % kWall;
  const std::vector<int>& starts = layout.starts[row];
  std::size_t block = 0;
  while (block + 2 < starts.size() && xx >= starts[block + 1]) ++block;
  const double dl = xx - starts[block] + 0.5, dr = starts[block + 1] - xx - 0.5;
  const double dt = y - top + 0.5, db = bottom - y - 0.5;
  const double distances[4] = {dt, dr, db, dl};
  int side = 0;
  for (int s = 1; s < 4; ++s)
    if (distances[s] < distances[side]) side = s;
  double edge = distances[side];
  // Rounded corners.
  const double cx = std::min(dl, dr), cy = std::min(dt, db), radius = 3.0;
  if (cx < radius && cy < radius) edge = radius - std::hypot(radius - cx, radius - cy);
  return {edge - m.joint, side, layout.tint[row][block], row, static_cast<int>(block)};
}

Canvas DrawMasonry(const Masonry& m) {
  Random random(m.seed);
  const BlockLayout layout = LayOut(m, random);
  Canvas canvas(kWall, kWall);
  for (int y = 0; y < kWall; ++y) {
    for (int x = 0; x < kWall; ++x) {
      const double u = x / static_cast<double>(kWall), v = y / static_cast<double>(kWall);
      const BlockHit hit = HitBlock(layout, m, x, y);
      const double jitter = (Fbm(u, v, m.seed + 7, 16, 2) - 0.5) * 1.6;
      Colour c;
      if (hit.edge + jitter < 0) {
        const double n = Fbm(u, v, m.seed + 3, 24, 2);
        c = m.mortar * (0.7 + 0.5 * n);
      } else {
        const std::uint32_t blockSeed = m.seed + 31u * static_cast<std::uint32_t>(hit.row * 17 + hit.block);
        const double h = Fbm(u, v, blockSeed, m.grainCells, 4);
        const double hx = Fbm(u + 1.0 / kWall, v + 1.0 / kWall, blockSeed, m.grainCells, 4);
        const double relief = (h - hx) * 16 * m.rough;  // lit from the upper left
        const double grain = (Lattice(x, y, m.seed + 11, kWall) - 0.5) * 0.12;
        double light = 0.8 + m.surface * (h - 0.5) + relief + grain;
        const double e = hit.edge + jitter;
        if (e < 3.0) {
          const double fall = 1 - e / 3.0;
          light += (hit.side == 0 || hit.side == 3) ? 0.28 * fall : -0.4 * fall;
        }
        c = {m.stone.r * hit.tint.r * light, m.stone.g * hit.tint.g * light, m.stone.b * hit.tint.b * light};
      }
      // Darker towards floor and ceiling, as the light of a torch would fall.
      const double shade = 0.8 + 0.25 * std::sin(kPi * (0.15 + 0.75 * v));
      canvas.Set(x, y, WallPixel(c * shade));
    }
  }
  return canvas;
}

// ---------------------------------------------------------------------------
// Additions over a wall: moss, ivy, a torch, carved runes.

void AddMoss(Canvas& canvas, std::uint32_t seed, double amount) {
  for (int y = 0; y < kWall; ++y) {
    for (int x = 0; x < kWall; ++x) {
      const double u = x / static_cast<double>(kWall), v = y / static_cast<double>(kWall);
      const double n = Fbm(u, v, seed, 5, 4);
      // More moss low on the wall and in the damp joints.
      const std::uint32_t base = canvas.Get(x, y);
      const Colour old = FromRgb(base);
      const double darkness = 1 - (old.r + old.g + old.b) / (3 * 160.0);
      const double cover = n + 0.25 * v + 0.15 * darkness - (1 - amount);
      if (cover <= 0.35) continue;
      const double t = std::min(1.0, (cover - 0.35) * 5);
      const double speck = Lattice(x, y, seed + 5, kWall);
      const Colour moss = Lerp(Colour{46, 78, 30}, Colour{92, 126, 48}, speck * 0.8 + n * 0.2);
      canvas.Set(x, y, WallPixel(Lerp(old, moss * (0.8 + 0.3 * (1 - v)), t)));
    }
  }
}

void AddIvy(Canvas& canvas, std::uint32_t seed) {
  Random random(seed);
  for (int vine = 0; vine < 5; ++vine) {
    double x = random.Range(0, kWall - 1), y = -2;
    double dx = 0;
    const int length = random.Range(60, 125);
    for (int step = 0; step < length; ++step) {
      dx = std::clamp(dx + (random.Unit() - 0.5) * 0.5, -0.9, 0.9);
      x += dx;
      y += 1;
      const int px = (static_cast<int>(std::lround(x)) % kWall + kWall) % kWall;
      canvas.Set(px, static_cast<int>(y), WallPixel({52, 40, 22}));
      canvas.Set((px + 1) % kWall, static_cast<int>(y), WallPixel({70, 54, 30}));
      if (random.Range(0, 4) == 0) {
        // A leaf: a small shaded ellipse beside the stem.
        const int side = random.Range(0, 1) ? 1 : -1;
        const int cx = px + side * 3, cy = static_cast<int>(y);
        const Colour leaf = Lerp(Colour{38, 92, 34}, Colour{86, 150, 56}, random.Unit());
        for (int ly = -3; ly <= 3; ++ly)
          for (int lx = -4; lx <= 4; ++lx) {
            const double d = (lx * lx) / 16.0 + (ly * ly) / 6.0;
            if (d > 1) continue;
            const double lit = 1.15 - 0.35 * (lx + ly + 7) / 14.0;
            canvas.Set(((cx + lx) % kWall + kWall) % kWall, cy + ly, WallPixel(leaf * lit));
          }
      }
    }
  }
}

// Warm light added around (cx, cy) with the given radius and strength.
void AddGlow(Canvas& canvas, double cx, double cy, double radius, Colour colour, double strength) {
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) {
      const double d = std::hypot(x - cx, y - cy) / radius;
      if (d >= 1) continue;
      const double k = strength * (1 - d) * (1 - d);
      const Colour old = FromRgb(canvas.Get(x, y));
      canvas.Set(x, y, WallPixel(old + Colour{old.r * colour.r, old.g * colour.g, old.b * colour.b} * k));
    }
}

void AddTorch(Canvas& canvas) {
  AddGlow(canvas, 65, 52, 70, {1.2, 0.8, 0.35}, 1.1);
  // Iron sconce and the wooden torch.
  for (int y = 66; y < 74; ++y)
    for (int x = 58; x < 73; ++x) canvas.Set(x, y, WallPixel(Colour{60, 58, 62} * (y == 66 ? 1.4 : 1.0)));
  for (int y = 50; y < 92; ++y) {
    const int half = y < 74 ? 2 : 3;
    for (int x = 65 - half; x <= 65 + half; ++x)
      canvas.Set(x, y, WallPixel(Colour{96, 62, 34} * (x < 65 ? 1.2 : 0.8)));
  }
  for (int y = 88; y < 94; ++y)
    for (int x = 60; x < 71; ++x) canvas.Set(x, y, WallPixel({54, 52, 56}));
  // The flame: layered ellipses from deep red to white-yellow.
  const struct {
    double w, h, cy;
    Colour c;
  } layers[] = {{11, 22, 40, {200, 60, 20}}, {8, 17, 42, {240, 130, 30}}, {5, 11, 45, {255, 210, 90}},
                {2.5, 6, 47, {255, 250, 210}}};
  for (const auto& layer : layers)
    for (int y = static_cast<int>(layer.cy - layer.h); y <= layer.cy + layer.h * 0.6; ++y)
      for (int x = static_cast<int>(65 - layer.w); x <= 65 + layer.w; ++x) {
        const double dy = (y - layer.cy) / (y < layer.cy ? layer.h : layer.h * 0.6);
        const double dx = (x - 65) / (layer.w * (y < layer.cy ? (1 + dy) * 0.9 + 0.1 : 1));
        if (dx * dx + dy * dy > 1) continue;
        canvas.Set(x, y, WallPixel(layer.c));
      }
}

// A carved circle of runes with a red glow in the middle of the wall.
void AddRelief(Canvas& canvas) {
  AddGlow(canvas, 65, 65, 60, {1.0, 0.35, 0.2}, 0.9);
  auto carve = [&](int x, int y, double glow) {
    const Colour old = FromRgb(canvas.Get(x, y));
    canvas.Set(x, y, WallPixel(Lerp(old * 0.45, Colour{255, 120, 60}, glow)));
    const Colour below = FromRgb(canvas.Get(x + 1, y + 1));
    canvas.Set(x + 1, y + 1, WallPixel(below * 1.25));
  };
  for (int y = 15; y < 116; ++y)
    for (int x = 15; x < 116; ++x) {
      const double r = std::hypot(x - 65 + 0.5, y - 65 + 0.5);
      const double angle = std::atan2(y - 65 + 0.5, x - 65 + 0.5);
      bool cut = (r > 44 && r < 47) || (r > 30 && r < 32);
      // Rune marks between the rings: short strokes every 30 degrees.
      const double sector = std::fmod(angle + 2 * kPi, kPi / 6);
      if (r > 34 && r < 42 && std::fabs(sector - kPi / 12) < 0.05) cut = true;
      if (r > 35 && r < 37 && std::fabs(sector - kPi / 12) < 0.2) cut = true;
      // A six-pointed star inside the inner ring.
      for (int k = 0; k < 6 && !cut; ++k) {
        const double a0 = k * kPi / 3 - kPi / 2, a1 = a0 + 2 * kPi / 3;
        const double x0 = 65 + 30 * std::cos(a0), y0 = 65 + 30 * std::sin(a0);
        const double x1 = 65 + 30 * std::cos(a1), y1 = 65 + 30 * std::sin(a1);
        const double lx = x1 - x0, ly = y1 - y0, len = std::hypot(lx, ly);
        const double t = ((x - x0) * lx + (y - y0) * ly) / (len * len);
        if (t < 0 || t > 1) continue;
        const double d = std::fabs((x - x0) * ly - (y - y0) * lx) / len;
        if (d < 1.2) cut = true;
      }
      if (cut) carve(x, y, std::max(0.0, 0.75 - r / 90));
    }
}

// ---------------------------------------------------------------------------
// Planks, doors, bars, pillars.

Canvas DrawPlanks(std::uint32_t seed, Colour wood, int planks) {
  Canvas canvas(kWall, kWall);
  Random random(seed);
  std::vector<double> tone;
  for (int i = 0; i < planks; ++i) tone.push_back(0.8 + 0.35 * random.Unit());
  const int width = kWall / planks;
  for (int y = 0; y < kWall; ++y)
    for (int x = 0; x < kWall; ++x) {
      const int plank = std::min(x / width, planks - 1);
      const int lx = x - plank * width;
      const double u = x / static_cast<double>(kWall), v = y / static_cast<double>(kWall);
      const double warp = Fbm(u * 0.5, v * 0.25, seed + static_cast<std::uint32_t>(plank), 4, 3);
      const double grain = 0.5 + 0.5 * std::sin((lx + warp * 14) * 1.1 + plank * 2.0);
      const double streak = Fbm(u, v * 0.1, seed + 50, 40, 2);
      double light = tone[plank] * (0.72 + 0.22 * grain + 0.2 * (streak - 0.5));
      if (lx == 0) light *= 0.35;  // the gap between planks
      if (lx == 1) light *= 1.2;
      if (lx == width - 1) light *= 0.7;
      canvas.Set(x, y, WallPixel(wood * light));
    }
  // Knots.
  for (int k = 0; k < planks; ++k) {
    const int cx = k * width + random.Range(6, width - 6), cy = random.Range(10, kWall - 10);
    for (int y = cy - 6; y <= cy + 6; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) {
        const double d = std::hypot((x - cx) / 4.0, (y - cy) / 6.0);
        if (d > 1) continue;
        const Colour old = FromRgb(canvas.Get(x, y));
        canvas.Set(x, y, WallPixel(old * (0.55 + 0.45 * (0.5 + 0.5 * std::cos(d * 9)))));
      }
  }
  return canvas;
}

void Rivet(Canvas& canvas, int cx, int cy, Colour metal) {
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x) {
      if (x * x + y * y > 5) continue;
      canvas.Set(cx + x, cy + y, WallPixel(metal * (1.25 - 0.2 * (x + y))));
    }
}

// Inside test of the door opening: a rectangle with a round arch on top.
bool InArch(double x, double y, double left, double right, double top) {
  const double cx = (left + right) / 2, radius = (right - left) / 2;
  if (x < left || x > right || y < top) return false;
  if (y >= top + radius) return true;
  return std::hypot(x - cx, y - (top + radius)) <= radius;
}

Canvas DrawWoodDoor(const Canvas& frame) {
  Canvas canvas = frame;
  const Canvas planks = DrawPlanks(77, {132, 86, 46}, 6);
  const double left = 24, right = 106, top = 14;
  for (int y = 0; y < kWall; ++y)
    for (int x = 0; x < kWall; ++x) {
      if (InArch(x, y, left - 4, right + 4, top - 4) && !InArch(x, y, left, right, top)) {
        canvas.Set(x, y, WallPixel(FromRgb(canvas.Get(x, y)) * 0.55));  // shadow of the recess
        continue;
      }
      if (!InArch(x, y, left, right, top)) continue;
      Colour c = FromRgb(planks.Get(x, y));
      if ((y >= 36 && y < 43) || (y >= 98 && y < 105)) {  // iron bands
        c = Colour{70, 68, 72} * (y == 36 || y == 98 ? 1.5 : 1.0);
      }
      if (x < left + 3) c = c * 0.6;
      canvas.Set(x, y, WallPixel(c));
    }
  for (int x = 30; x < 104; x += 12) {
    Rivet(canvas, x, 39, {90, 88, 92});
    Rivet(canvas, x, 101, {90, 88, 92});
  }
  // Ring handle.
  for (int y = 62; y < 86; ++y)
    for (int x = 80; x < 100; ++x) {
      const double r = std::hypot(x - 90, y - 76);
      if (r > 6.5 && r < 9) canvas.Set(x, y, WallPixel(Colour{150, 140, 110} * (1.2 - (y - 66) / 30.0)));
    }
  Rivet(canvas, 90, 66, {150, 140, 110});
  return canvas;
}

Canvas DrawIronDoor(const Canvas& frame) {
  Canvas canvas = frame;
  const int left = 20, right = 110, top = 10;
  for (int y = 0; y < kWall; ++y)
    for (int x = 0; x < kWall; ++x) {
      if (x < left - 4 || x > right + 4 || y < top - 4) continue;
      if (x < left || x > right || y < top) {
        canvas.Set(x, y, WallPixel(Colour{40, 38, 42}));  // the door's dark frame
        continue;
      }
      const double u = x / static_cast<double>(kWall), v = y / static_cast<double>(kWall);
      double light = 0.75 + 0.3 * std::sin((x - left) / static_cast<double>(right - left) * kPi) +
                     0.12 * (Fbm(u, v, 91, 12, 3) - 0.5);
      // Four raised panels.
      const int px = (x - left) % 45, py = (y - top) % 60;
      if ((px == 6 || py == 6) && px >= 6 && py >= 6 && px <= 39 && py <= 54) light += 0.3;
      if ((px == 39 || py == 54) && px >= 6 && py >= 6 && px <= 39 && py <= 54) light -= 0.35;
      // Rust streaks.
      const double rust = std::max(0.0, Fbm(u, v * 0.3, 92, 10, 3) - 0.55) * 2.5;
      canvas.Set(x, y, WallPixel(Lerp(Colour{96, 100, 110} * light, Colour{120, 64, 34} * light, rust)));
    }
  for (int x = left + 4; x <= right - 4; x += 10) {
    Rivet(canvas, x, top + 3, {120, 124, 134});
    Rivet(canvas, x, kWall - 4, {120, 124, 134});
  }
  for (int y = top + 12; y < kWall - 8; y += 12) {
    Rivet(canvas, left + 3, y, {120, 124, 134});
    Rivet(canvas, right - 3, y, {120, 124, 134});
  }
  // Keyhole plate.
  for (int y = 66; y < 84; ++y)
    for (int x = 58; x < 72; ++x) canvas.Set(x, y, WallPixel(Colour{170, 150, 90} * (1.2 - (y - 66) / 40.0)));
  for (int y = 70; y < 80; ++y)
    for (int x = 63; x < 67; ++x)
      if (y < 74 ? std::hypot(x - 64.5, y - 72) < 2.2 : true) canvas.Set(x, y, WallPixel({12, 10, 8}));
  return canvas;
}

// A portcullis: iron bars over black, which the view shows through.
Canvas DrawBars() {
  Canvas canvas(kWall, kWall, 0);
  for (int y = 0; y < kWall; ++y)
    for (int x = 0; x < kWall; ++x) {
      // Vertical bars every 16 px, 6 px thick, round shading.
      const int bx = (x + 5) % 16;
      if (bx < 6) {
        const double t = (bx + 0.5) / 6.0;
        const double light = 0.45 + 0.9 * std::sin(t * kPi) * (1.1 - t * 0.5);
        canvas.Set(x, y, WallPixel(Colour{82, 80, 88} * light));
      }
      // Cross bars.
      for (int cy : {22, 70, 112}) {
        const int by = y - cy;
        if (by >= 0 && by < 5) {
          const double t = (by + 0.5) / 5.0;
          canvas.Set(x, y, WallPixel(Colour{74, 72, 80} * (0.5 + 0.8 * std::sin(t * kPi))));
        }
      }
      // Rust.
      const Colour old = FromRgb(canvas.Get(x, y));
      if (old.r + old.g + old.b > 0) {
        const double rust = std::max(0.0, Fbm(x / 130.0, y / 130.0, 5, 10, 3) - 0.55) * 2;
        canvas.Set(x, y, WallPixel(Lerp(old, Colour{130, 70, 38} * ((old.r + old.g + old.b) / 240.0), rust)));
      }
    }
  // Rivets at the crossings.
  for (int cx = 11; cx < kWall; cx += 16)
    for (int cy : {24, 72, 114}) Rivet(canvas, cx - 8, cy, {110, 108, 116});
  return canvas;
}

Canvas DrawPillar(Colour stone, std::uint32_t seed) {
  const int width = 16;
  Canvas canvas(width, kWall);
  for (int y = 0; y < kWall; ++y)
    for (int x = 0; x < width; ++x) {
      const bool capital = y < 10 || y >= kWall - 12;
      const double t = (x + 0.5) / width;
      double light = capital ? 0.85 + 0.3 * std::sin(t * kPi) : 0.35 + 0.85 * std::sin(t * kPi) * (1.15 - 0.45 * t);
      if (y == 9 || y == kWall - 12) light *= 0.5;
      if (y == 0 || y == kWall - 11) light *= 1.3;
      const double n = Fbm(t, y / 130.0, seed, 4, 3);
      light *= 0.8 + 0.4 * n;
      // Fluting.
      if (!capital && x % 4 == 0) light *= 0.8;
      canvas.Set(x, y, WallPixel(stone * light));
    }
  return canvas;
}

// A square brick pier: two faces, the lit one towards the corridor.
Canvas DrawBrickPillar(std::uint32_t seed) {
  const int width = 16;
  Canvas canvas(width, kWall);
  for (int y = 0; y < kWall; ++y) {
    const int row = y / 10, ly = y % 10;
    for (int x = 0; x < width; ++x) {
      const int face = x < 9 ? 0 : 1;
      const int lx = (x + (row % 2) * 5) % 9;
      const double tone = 0.8 + 0.35 * Lattice(row, (x + (row % 2) * 5) / 9, seed, 0);
      double light = (face == 0 ? 1.0 : 0.62) * tone * (0.9 + 0.2 * Lattice(x, y, seed + 1, 0));
      Colour c = Colour{146, 78, 56} * light;
      if (ly == 0 || (face == 0 && lx == 0)) c = Colour{86, 78, 70} * (face == 0 ? 0.9 : 0.6);
      if (x == 9) c = c * 0.5;  // the pier's edge
      canvas.Set(x, y, WallPixel(c));
    }
  }
  return canvas;
}

// ---------------------------------------------------------------------------
// Backdrops and floor marks, in the perspective of the view: at a distance
// of h pixels above or below the middle row, the depth in cells is
// ln(117 / h) / ln(1.8) (the wall sizes 234, 130, 72, 40 shrink by 1.8 per
// cell) and the lateral place is (x - 90) / h (+-1 at the walls of the
// party's own corridor).

struct ViewPoint {
  double depth;    // cells from the edge nearest to the party
  double lateral;  // -1 .. 1 is the corridor ahead
};

ViewPoint Project(double x, double y) {
  const double h = std::max(std::fabs(y - 90.0), 0.25);
  return {std::log(117.0 / h) / std::log(1.8), (x - 90.0) / h};
}

enum class Theme { kNight, kCave, kBrick, kTemple };

Colour FloorColour(Theme theme, ViewPoint p) {
  const double wx = p.lateral + 1, wz = p.depth;  // wx: 2 units per cell
  switch (theme) {
    case Theme::kNight: {  // cobblestones, three per cell each way
      const double cx = wx * 1.5, cz = wz * 3;
      const int ix = static_cast<int>(std::floor(cx + (static_cast<int>(std::floor(cz)) % 2) * 0.5));
      const int iz = static_cast<int>(std::floor(cz));
      const double fx = cx + (iz % 2) * 0.5 - ix, fz = cz - iz;
      const double edge = std::min({fx, 1 - fx, fz, 1 - fz});
      const double tone = 0.75 + 0.4 * Lattice(ix, iz, 41, 0);
      const Colour stone = Colour{112, 108, 100} * tone;
      return edge < 0.08 ? Colour{36, 40, 30} : stone * (0.8 + 0.6 * std::min(edge, 0.3));
    }
    case Theme::kCave: {  // flagstones, two per cell
      const double cx = wx, cz = wz * 2;
      const int ix = static_cast<int>(std::floor(cx)), iz = static_cast<int>(std::floor(cz));
      const double fx = cx - ix, fz = cz - iz;
      const double edge = std::min({fx, 1 - fx, fz, 1 - fz});
      const double tone = 0.7 + 0.45 * Lattice(ix, iz, 42, 0);
      const double grain = Noise(wx * 8, wz * 16, 43, 0);
      return edge < 0.05 ? Colour{30, 28, 24} : Colour{104, 96, 84} * (tone * (0.85 + 0.3 * grain));
    }
    case Theme::kBrick: {  // bricks laid lengthwise, four rows per cell
      const double cz = wz * 4;
      const int iz = static_cast<int>(std::floor(cz));
      const double cx = wx * 1.0 + (iz % 2) * 0.5;
      const int ix = static_cast<int>(std::floor(cx));
      const double fx = cx - ix, fz = cz - iz;
      const double tone = 0.75 + 0.4 * Lattice(ix, iz, 44, 0);
      if (fz < 0.1 || fx < 0.04) return Colour{48, 40, 34};
      return Colour{128, 70, 50} * tone;
    }
    case Theme::kTemple: {  // polished chequered tiles
      const int ix = static_cast<int>(std::floor(wx)), iz = static_cast<int>(std::floor(wz * 2));
      const double fx = wx - ix, fz = wz * 2 - iz;
      const bool dark = ((ix + iz) & 1) != 0;
      const double vein = 0.5 + 0.5 * std::sin(wx * 9 + Noise(wx * 3, wz * 6, 45, 0) * 6);
      Colour c = dark ? Colour{46, 36, 58} : Colour{120, 104, 124};
      c = c * (0.85 + 0.2 * vein);
      if (std::min({fx, 1 - fx, fz, 1 - fz}) < 0.03) c = Colour{150, 120, 60};
      return c;
    }
  }
  return {};
}

Colour CeilingColour(Theme theme, ViewPoint p) {
  const double wx = p.lateral + 1, wz = p.depth;
  switch (theme) {
    case Theme::kNight:
      return {};  // the sky is drawn separately
    case Theme::kCave: {
      const double n = Noise(wx * 3, wz * 5, 51, 0) * 0.6 + Noise(wx * 9, wz * 15, 52, 0) * 0.4;
      return Colour{78, 70, 62} * (0.55 + 0.7 * n);
    }
    case Theme::kBrick: {  // a brick vault, rows across
      const double cz = wz * 4;
      const int iz = static_cast<int>(std::floor(cz));
      const double cx = wx * 1.5 + (iz % 2) * 0.5;
      const int ix = static_cast<int>(std::floor(cx));
      if (cz - iz < 0.12 || cx - ix < 0.05) return Colour{36, 30, 26};
      return Colour{104, 58, 42} * (0.7 + 0.4 * Lattice(ix, iz, 53, 0));
    }
    case Theme::kTemple: {  // coffers with gold edges
      const double cx = wx, cz = wz * 2;
      const double fx = cx - std::floor(cx), fz = cz - std::floor(cz);
      const double edge = std::min({fx, 1 - fx, fz, 1 - fz});
      if (edge < 0.04) return Colour{104, 82, 46};
      return Colour{56, 44, 70} * (0.6 + 1.2 * std::min(edge, 0.25));
    }
  }
  return {};
}

Canvas DrawBackdrop(Theme theme) {
  Canvas canvas(kView, kView);
  const Colour fog = theme == Theme::kNight ? Colour{14, 18, 40} : Colour{6, 5, 8};
  for (int y = 0; y < kView; ++y)
    for (int x = 0; x < kView; ++x) {
      Colour sum;
      for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx) {
          const double px = x + 0.25 + 0.5 * sx, py = y + 0.25 + 0.5 * sy;
          const ViewPoint p = Project(px, py);
          const bool floor = py >= 90;
          Colour c;
          if (!floor && theme == Theme::kNight) {
            // Night sky: deep blue towards the top, lighter at the horizon.
            const double t = py / 90.0;
            c = Lerp(Colour{6, 10, 34}, Colour{40, 52, 96}, t * t);
          } else {
            c = floor ? FloorColour(theme, p) : CeilingColour(theme, p);
            const double light = std::exp(-0.55 * std::max(p.depth, 0.0));
            c = Lerp(fog, c, light);
          }
          sum = sum + c * 0.25;
        }
      canvas.Set(x, y, PlainPixel(sum));
    }
  if (theme == Theme::kNight) {
    Random random(61);
    for (int i = 0; i < 70; ++i) {
      const int x = random.Range(0, kView - 1), y = random.Range(0, 80);
      const int b = random.Range(120, 255);
      canvas.Set(x, y, Rgb(b, b, std::min(255, b + 20)));
      if (b > 230) {
        canvas.Blend(x + 1, y, Rgb(b, b, b), 100);
        canvas.Blend(x - 1, y, Rgb(b, b, b), 100);
        canvas.Blend(x, y + 1, Rgb(b, b, b), 100);
        canvas.Blend(x, y - 1, Rgb(b, b, b), 100);
      }
    }
    // The moon with a soft halo.
    for (int y = 0; y < 60; ++y)
      for (int x = 110; x < 170; ++x) {
        const double d = std::hypot(x - 140, y - 26);
        if (d < 9) {
          const double shade = 1 - 0.25 * std::hypot(x - 137, y - 23) / 9;
          canvas.Set(x, y, Rgb(static_cast<int>(250 * shade), static_cast<int>(244 * shade),
                               static_cast<int>(214 * shade)));
        } else if (d < 26) {
          canvas.Blend(x, y, Rgb(120, 130, 170), static_cast<int>(70 * (1 - (d - 9) / 17)));
        }
      }
  }
  return canvas;
}

// The mark on the floor of the cell ahead: a magic circle in that cell's
// floor coordinates, anti-aliased by 4 x 4 samples. Black elsewhere, since
// the view adds it.
Canvas DrawFloorMark(Colour glow) {
  Canvas canvas(kWall, kWall, 0);
  for (int y = 96; y < kWall; ++y)
    for (int x = 0; x < kWall; ++x) {
      double intensity = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          // The mark is drawn at (25, 25) of the view one cell ahead.
          const ViewPoint p = Project(25 + x + (sx + 0.5) / 4, 25 + y + (sy + 0.5) / 4);
          if (p.depth < 1 || p.depth > 2 || std::fabs(p.lateral) > 1) continue;
          const double a = p.lateral, b = (p.depth - 1.5) * 2;
          const double r = std::hypot(a, b);
          double v = 0;
          if (r > 0.74 && r < 0.84) v = 1;
          if (r > 0.56 && r < 0.61) v = 0.8;
          // Hexagram inside the inner ring.
          for (int k = 0; k < 6; ++k) {
            const double a0 = k * kPi / 3, a1 = a0 + 2 * kPi / 3;
            const double x0 = 0.58 * std::cos(a0), y0 = 0.58 * std::sin(a0);
            const double x1 = 0.58 * std::cos(a1), y1 = 0.58 * std::sin(a1);
            const double lx = x1 - x0, ly = y1 - y0, len = std::hypot(lx, ly);
            const double t = ((a - x0) * lx + (b - y0) * ly) / (len * len);
            const double d = std::fabs((a - x0) * ly - (b - y0) * lx) / len;
            if (t >= 0 && t <= 1 && d < 0.035) v = std::max(v, 0.9);
          }
          // Rune ticks between the rings.
          const double angle = std::atan2(b, a);
          if (r > 0.62 && r < 0.72 && std::fabs(std::fmod(angle + 2 * kPi, kPi / 8) - kPi / 16) < 0.04) v = 0.7;
          // Soft glow around the outer ring and in the middle.
          v = std::max(v, 0.35 * std::exp(-std::pow((r - 0.79) / 0.12, 2)));
          v = std::max(v, 0.3 * std::exp(-std::pow(r / 0.25, 2)));
          intensity += v / 16;
        }
      canvas.Set(x, y, PlainPixel(glow * intensity));
    }
  return canvas;
}

}  // namespace

TOVE_DATA_MAKER(MakeFloorPictures, 250) {
  auto save = [&](const Canvas& canvas, const char* name) {
    canvas.Save(out, std::string("data/dungeon/") + name + ".bmp");
  };

  Masonry granite;
  granite.seed = 11;
  granite.stone = {150, 148, 140};
  granite.mortar = {70, 68, 62};
  granite.rowMin = 38;
  granite.rowMax = 46;
  granite.blockMin = 40;
  granite.blockMax = 70;
  granite.toneSpread = 0.22;
  granite.rough = 0.3;
  granite.grainCells = 10;
  const Canvas graniteWall = DrawMasonry(granite);
  save(graniteWall, "granite");
  Canvas ivy = graniteWall;
  AddMoss(ivy, 12, 0.35);
  AddIvy(ivy, 13);
  save(ivy, "granite_ivy");

  Masonry stone;
  stone.seed = 21;
  stone.stone = {124, 114, 98};
  stone.mortar = {50, 44, 36};
  stone.rowMin = 18;
  stone.rowMax = 30;
  stone.blockMin = 24;
  stone.blockMax = 50;
  stone.toneSpread = 0.35;
  stone.rough = 0.6;
  stone.joint = 1.8;
  const Canvas stoneWall = DrawMasonry(stone);
  save(stoneWall, "stone");
  Canvas moss = stoneWall;
  AddMoss(moss, 22, 0.75);
  save(moss, "stone_moss");

  Masonry brick;
  brick.seed = 31;
  brick.stone = {150, 78, 54};
  brick.mortar = {92, 84, 74};
  brick.brickBond = true;
  brick.brickRow = 13;
  brick.bricksPerRow = 4;
  brick.toneSpread = 0.4;
  brick.hueSpread = 0.15;
  brick.joint = 1.0;
  brick.rough = 0.12;
  brick.surface = 0.22;
  brick.grainCells = 8;
  const Canvas brickWall = DrawMasonry(brick);
  save(brickWall, "brick");
  Canvas torch = brickWall;
  AddTorch(torch);
  save(torch, "brick_torch");

  save(DrawPlanks(41, {126, 84, 48}, 5), "wood");

  Masonry temple;
  temple.seed = 51;
  temple.stone = {84, 76, 100};
  temple.mortar = {30, 26, 36};
  temple.rowMin = 42;
  temple.rowMax = 44;
  temple.blockMin = 60;
  temple.blockMax = 66;
  temple.toneSpread = 0.18;
  temple.rough = 0.25;
  temple.joint = 0.8;
  temple.grainCells = 4;
  const Canvas templeWall = DrawMasonry(temple);
  save(templeWall, "temple");
  Canvas relief = templeWall;
  AddRelief(relief);
  save(relief, "temple_relief");

  save(DrawWoodDoor(stoneWall), "door_wood");
  save(DrawIronDoor(brickWall), "door_iron");
  save(DrawBars(), "bars");
  save(DrawPillar({130, 124, 112}, 61), "pillar");
  save(DrawPillar({86, 74, 104}, 62), "pillar_dark");
  save(DrawBrickPillar(63), "pillar_brick");

  save(DrawBackdrop(Theme::kNight), "back_night");
  save(DrawBackdrop(Theme::kCave), "back_cave");
  save(DrawBackdrop(Theme::kBrick), "back_brick");
  save(DrawBackdrop(Theme::kTemple), "back_temple");

  save(DrawFloorMark({120, 200, 255}), "mark_blue");
  save(DrawFloorMark({255, 110, 60}), "mark_red");
}

}  // namespace tove_data
