// The battle's effect pictures: the 39 spell pictures of "data/effect/"
// that rain over the view (each added onto the screen, so they are light on
// black) and the six hit pictures added over the whole 180 x 180 view.
#include <cmath>
#include <string>
#include <vector>

#include "tools/tovedata/BattleArt.h"
#include "tools/tovedata/BattlePictures.h"

namespace tove_data::battle {

namespace {

// Draws each spell and hit picture from scratch as light added onto a black canvas, then saves it
// as a bitmap. The maker at the bottom walks the name list, and DrawEffect picks a routine by
// name, passing on a level digit where there is one; DrawHit does the same by number. Spell
// pictures then have their borders faded, while hit pictures are saved as drawn. Nothing is kept
// between pictures: the canvas is the only thing passed along, and random shapes come from
// generators seeded with constants or the level. Drawing is additive, so overlapping layers
// brighten each other instead of covering.
constexpr int kSize = kEffectPictureSize;
// Many shapes below use literal coordinates up to 47 beside those built on kMid, so changing the
// picture size would move only some of them.
constexpr double kMid = kSize / 2.0;

// A flame: a round foot and a wavering tip, in three nested layers.
void Flame(Canvas& c, double x, double y, double size, std::uint32_t outer, std::uint32_t middle,
           std::uint32_t core, double lean = 0) {
  // Builds the silhouette at scale s around the same foot (x, y), so smaller scales nest inside
  // larger ones at the base. The tip stands 1.35 s above the foot: size 20 at y = 36 peaks at y =
  // 9, and a lean of -0.1 moves that tip 2 pixels left.
  auto shape = [&](double s) {
    Mask m = M(c);
    m.Circle(x, y, s * 0.45);
    m.Polygon({{x - s * 0.45, y}, {x - s * 0.2, y - s * 0.7}, {x + lean * s, y - s * 1.35}, {x + s * 0.25, y - s * 0.6},
               {x + s * 0.45, y}});
    return m;
  };
  // The halo is capped at radius 19 so that a large flame does not throw light far past the
  // picture: size 13 gives 15.6, but size 16 would give 19.2 and is held at 19.
  Glow(c, x, y - size * 0.3, std::min(size * 1.2, 19.0), outer, 0.5, 1.5);
  // The three scales are added on top of each other, so the small core receives all three colours
  // and comes out brightest, while the rim shows the outer colour alone.
  AddMask(c, shape(size), outer, 0.9);
  AddMask(c, shape(size * 0.72), middle, 0.8);
  AddMask(c, shape(size * 0.42), core, 0.9);
}

// Levels 1 to 4 have their own cases; any other value, including 5, gets the blue-white flame.
void Fire(Canvas& c, int level) {
  const std::uint32_t red = Rgb(255, 70, 10), orange = Rgb(255, 160, 30), yellow = Rgb(255, 240, 150);
  switch (level) {
    case 1:
      Flame(c, kMid, 34, 16, red, orange, yellow, 0.1);
      break;
    case 2:
      Flame(c, kMid, 36, 20, red, orange, yellow, -0.1);
      break;
    case 3:
      Flame(c, 16, 36, 13, red, orange, yellow, -0.15);
      Flame(c, 32, 37, 15, red, orange, yellow, 0.12);
      Flame(c, 24, 39, 19, red, orange, yellow, 0);
      break;
    case 4: {  // an explosion: a fireball in a ring of tongues
      for (int k = 0; k < 10; ++k) GlowRay(c, kMid, kMid, k * 36, 0, 22, 8, red, 0.8);
      Glow(c, kMid, kMid, 22, orange, 1.0, 1.2);
      Glow(c, kMid, kMid, 12, yellow, 1.0, 1.0);
      break;
    }
    default:  // the hottest: blue-white fire
      Flame(c, kMid, 38, 20, Rgb(40, 80, 255), Rgb(120, 200, 255), Rgb(255, 255, 255), 0.05);
      Glow(c, kMid, 30, 10, Rgb(255, 255, 255), 0.7);
      break;
  }
}

// (dx, dy) is the crystal's axis and (-dy, dx) its perpendicular. Length and width are
// half-extents, so the body measures twice each: at angle -90, length 19 around y = 26 spans y = 7
// to 45.
void Crystal(Canvas& c, double x, double y, double length, double width, double angle, double strength) {
  const double a = angle * kPi / 180, dx = std::cos(a), dy = std::sin(a);
  Mask m = M(c);
  m.Polygon({{x - dx * length, y - dy * length}, {x - dy * width, y + dx * width}, {x + dx * length, y + dy * length},
             {x + dy * width, y - dx * width}});
  AddMask(c, m, Rgb(90, 170, 255), strength);
  Mask facet = M(c);
  // The facet shares the body's rear tip, reaches half the width on one side only and stops at 0.6
  // of the length on the axis. That brightens one side and makes the flat kite look cut; at angle
  // -90 it is the right side.
  facet.Polygon({{x - dx * length, y - dy * length}, {x - dy * width * 0.5, y + dx * width * 0.5}, {x + dx * length * 0.6, y + dy * length * 0.6}});
  AddMask(c, facet, Rgb(200, 240, 255), strength * 0.8);
}

void Ice(Canvas& c, int level) {
  const std::uint32_t blue = Rgb(60, 150, 255);
  switch (level) {
    case 1:
      Glow(c, kMid, kMid, 18, blue, 0.5);
      Crystal(c, kMid, kMid, 16, 5, -60, 1.0);
      break;
    case 2:  // a snowflake
      Glow(c, kMid, kMid, 22, blue, 0.5);
      // Six arms 60 degrees apart, each 20 pixels long. Two twigs of 7 pixels leave the arm 12
      // pixels out, turned 0.7 radians (about 40 degrees) to either side of it.
      for (int k = 0; k < 6; ++k) {
        const double a = k * 60 * kPi / 180, ex = kMid + std::cos(a) * 20, ey = kMid + std::sin(a) * 20;
        GlowLine(c, kMid, kMid, ex, ey, 3, Rgb(150, 210, 255), 1.0);
        for (int s = -1; s <= 1; s += 2) {
          const double b = a + s * 0.7, mx = kMid + std::cos(a) * 12, my = kMid + std::sin(a) * 12;
          GlowLine(c, mx, my, mx + std::cos(b) * 7, my + std::sin(b) * 7, 2.5, Rgb(150, 210, 255), 0.9);
        }
      }
      Glow(c, kMid, kMid, 5, Rgb(255, 255, 255), 1.0);
      break;
    case 3:
      Glow(c, kMid, 30, 22, blue, 0.5);
      Crystal(c, 16, 30, 14, 4, -75, 0.9);
      Crystal(c, 32, 30, 14, 4, -105, 0.9);
      Crystal(c, 24, 26, 19, 5, -90, 1.0);
      break;
    case 4: {  // diamond dust: glittering specks
      // The specks depend only on this constant seed and on the order of the draws: x, y, then s
      // for each speck. Adding or reordering a draw changes all the specks after it.
      Random random(404);
      Glow(c, kMid, kMid, 22, blue, 0.35);
      for (int k = 0; k < 9; ++k) {
        const double x = random.Range(8, 40), y = random.Range(8, 40), s = random.Range(3, 6);
        Mask diamond = M(c);
        diamond.Polygon({{x, y - s}, {x + s * 0.6, y}, {x, y + s}, {x - s * 0.6, y}});
        AddMask(c, diamond, Rgb(170, 220, 255), 1.0);
        GlowLine(c, x - s * 1.6, y, x + s * 1.6, y, 1.5, Rgb(255, 255, 255), 0.6);
      }
      break;
    }
    default:  // a star of great icicles
      Glow(c, kMid, kMid, 24, blue, 0.6);
      // A crystal has a tip at both ends, so four of them at 45 degree steps make a star of eight
      // points.
      for (int k = 0; k < 4; ++k) Crystal(c, kMid, kMid, 21, 5, k * 45.0, 0.9);
      Glow(c, kMid, kMid, 7, Rgb(255, 255, 255), 1.0);
      break;
  }
}

void Thunder(Canvas& c, int level) {
  // Seeding with the level gives each level its own bolt shape. Both bolts and the branch draw
  // from this one generator in turn, so an extra draw in the loop would also reshape the branch.
  Random random(300 + level);
  const std::uint32_t yellow = Rgb(255, 240, 90), halo = Rgb(120, 200, 80);
  const int bolts = level >= 3 ? 2 : 1;
  Glow(c, kMid, kMid, 24, halo, 0.2 + level * 0.06);
  for (int b = 0; b < bolts; ++b) {
    // A single bolt is centred; a pair stands at x = 14 and x = 34. Each runs from 5 pixels right
    // of x at the top to 5 pixels left of it at the bottom.
    const double x = bolts == 1 ? kMid : 14 + b * 20;
    // The comparison counts as 0 or 1, so the bolt is subdivided to depth 3 at level 1 and to
    // depth 4 from level 2 on, which makes it more jagged.
    const std::vector<PointF> path = Bolt({x + 5, 6}, {x - 5, 42}, 7, 3 + (level >= 2), random);
    // The same path is drawn twice, first wide in green and then narrow in yellow, which leaves a
    // coloured fringe around a bright core. Both calls must use the stored path, since a second
    // Bolt call would give a different line.
    GlowPath(c, path, level >= 2 ? 10 : 8, Rgb(160, 255, 120), 0.7);
    GlowPath(c, path, level >= 2 ? 6 : 5, yellow, 1.0);
  }
  if (level >= 4) {
    const std::vector<PointF> branch = Bolt({kMid, 20}, {39, 37}, 5, 3, random);
    GlowPath(c, branch, 7, Rgb(160, 255, 120), 0.6);
    GlowPath(c, branch, 4, yellow, 0.9);
    Glow(c, kMid - 4, 40, 7, Rgb(255, 255, 200), 0.9);
  }
}

void Dark(Canvas& c, int level) {
  const std::uint32_t violet = Rgb(150, 40, 220), deep = Rgb(70, 10, 120);
  // Both radii grow by 3 per level, and the violet glow stays 3 pixels inside the deep one: 23 and
  // 20 at level 3.
  Glow(c, kMid, kMid, 14 + level * 3, deep, 1.0, 1.0);
  Glow(c, kMid, kMid, 11 + level * 3, violet, 1.0, 1.2);
  if (level >= 2) {
    // Tendrils curling out of the orb.
    for (int k = 0; k < 3 + level; ++k) {
      std::vector<PointF> curl;
      for (int s = 0; s <= 12; ++s) {
        // Tendril k starts at its share of the circle and turns a further 110 degrees while its
        // radius grows from 6 to 22. Level 2 has five tendrils 72 degrees apart, level 3 six at 60
        // degrees.
        const double t = s / 12.0, a = (k * 360.0 / (3 + level) + t * 110) * kPi / 180, r = 6 + t * 16;
        curl.push_back({kMid + std::cos(a) * r, kMid + std::sin(a) * r});
      }
      GlowPath(c, curl, 3.5, violet, 0.8);
    }
  }
  if (level >= 3) {
    AddMask(c, Ring(c, kMid, kMid, 21, 18), Rgb(200, 80, 255), 0.8);
  }
  // A black heart: the centre stays dim with a hot rim.
  AddMask(c, Ring(c, kMid, kMid, 6, 4), Rgb(255, 160, 255), 0.9);
}

void LightBurst(Canvas& c, int level) {
  const std::uint32_t gold = Rgb(255, 240, 160);
  // The count is even at every level, so long and short rays still alternate where the circle
  // closes. Level 3 has 10 rays, 21 pixels long for even k and 11.55 for odd k, the first pointing
  // straight up.
  const int rays = 4 + level * 2;
  Glow(c, kMid, kMid, 10 + level * 5, gold, 0.8);
  for (int k = 0; k < rays; ++k)
    GlowRay(c, kMid, kMid, k * 360.0 / rays - 90, 0, (k % 2 ? 0.55 : 1.0) * (9 + level * 4), 3.5, gold, 0.9);
  Glow(c, kMid, kMid, 6 + level, Rgb(255, 255, 255), 1.0);
}

// Samples 61 points whose radius grows evenly from 2 to 21 over the given number of turns, then
// draws them as one glowing line. With 2.2 turns the angle sweeps 792 degrees.
void Spiral(Canvas& c, std::uint32_t colour, double turns, double width) {
  std::vector<PointF> path;
  for (int s = 0; s <= 60; ++s) {
    const double t = s / 60.0, a = t * turns * 2 * kPi, r = 2 + t * 19;
    path.push_back({kMid + std::cos(a) * r, kMid + std::sin(a) * r});
  }
  GlowPath(c, path, width, colour, 0.9);
}

// Only adds coverage to the caller's mask; painting is left to the caller. Two circles form the
// lobes and a triangle the point: with y = 20 and s = 13 the heart runs from about y = 9.6 down to
// 35.
void Heart(Mask& m, double x, double y, double s) {
  m.Circle(x - s * 0.5, y - s * 0.25, s * 0.55).Circle(x + s * 0.5, y - s * 0.25, s * 0.55);
  m.Polygon({{x - s * 1.02, y - s * 0.05}, {x + s * 1.02, y - s * 0.05}, {x, y + s * 1.15}});
}

// Draws onto whatever canvas it is given and leaves it untouched for a name that no branch knows,
// so a name added to EffectNames without a branch here would be saved as a black picture.
void DrawEffect(Canvas& c, const std::string& name) {
  // rfind with position 0 tests only the start of the name. The fourth character is then the
  // level: "fir3" gives '3' - '0' = 3.
  if (name.rfind("fir", 0) == 0) return Fire(c, name[3] - '0');
  if (name.rfind("ice", 0) == 0) return Ice(c, name[3] - '0');
  if (name.rfind("thu", 0) == 0) return Thunder(c, name[3] - '0');
  if (name.rfind("dar", 0) == 0) return Dark(c, name[3] - '0');
  if (name.rfind("lig", 0) == 0) return LightBurst(c, name[3] - '0');
  if (name == "ang") {  // an angel's halo over a pair of wings
    Glow(c, kMid, 30, 22, Rgb(255, 230, 170), 0.35);
    for (int side = -1; side <= 1; side += 2)
      for (int f = 0; f < 4; ++f) {
        Mask feather = M(c);
        // Multiplying both the offset and the angle by side mirrors the wing about kMid. Going
        // outwards each feather sits lower, is shorter and tilts more: f = 0 is 9 pixels out with
        // radius 10 at 30 degrees, f = 3 is 18 out with radius 7 at 66.
        feather.Ellipse(kMid + side * (9 + f * 3), 26 + f * 3.5, 10 - f, 3.2, side * (-30 - f * 12.0));
        AddMask(c, feather, Rgb(255, 248, 230), 0.95 - f * 0.1);
      }
    Mask halo = M(c);
    // Cutting a smaller ellipse leaves a flat ring, 3.5 pixels thick at the sides and 2 at top and
    // bottom. The temporary mask lives until the end of this statement, long enough for Cut to
    // read it, but no reference to it may be kept.
    halo.Ellipse(kMid, 12, 12, 4.5).Cut(M(c).Ellipse(kMid, 12, 8.5, 2.5));
    Glow(c, kMid, 12, 16, Rgb(255, 210, 80), 0.5);
    AddMask(c, halo, Rgb(255, 230, 120), 1.0);
  } else if (name == "bin") {  // a ring of chain links
    Glow(c, kMid, kMid, 22, Rgb(120, 60, 200), 0.4);
    for (int k = 0; k < 8; ++k) {
      const double a = k * 45, x = kMid + std::cos(a * kPi / 180) * 15, y = kMid + std::sin(a * kPi / 180) * 15;
      Mask link = M(c);
      // Turning each link by a + 90 lays its long side along the circle. Neighbouring centres are
      // about 11.5 pixels apart and a link is 12 long, so the ends just overlap and the chain
      // looks closed.
      link.Ellipse(x, y, 6, 3.5, a + 90).Cut(M(c).Ellipse(x, y, 3.5, 1.4, a + 90));
      AddMask(c, link, Rgb(220, 200, 255), 1.0);
    }
  } else if (name == "cha") {  // chakra: a hot orb with rays
    for (int k = 0; k < 8; ++k) GlowRay(c, kMid, kMid, k * 45, 8, 22, 4, Rgb(255, 150, 40), 0.8);
    Glow(c, kMid, kMid, 16, Rgb(255, 170, 50), 1.0, 1.2);
    Glow(c, kMid, kMid, 8, Rgb(255, 255, 200), 1.0);
  } else if (name == "cnf") {  // confusion: a swirl and little stars
    Spiral(c, Rgb(255, 110, 220), 2.2, 4);
    for (const PointF& p : std::vector<PointF>{{8, 10}, {40, 12}, {38, 40}}) {
      Mask star = M(c);
      star.Polygon(Star(p.x, p.y, 5, 2, 5));
      AddMask(c, star, Rgb(255, 240, 120), 1.0);
    }
  } else if (name == "evi") {  // an evil spirit: a ghostly skull
    Glow(c, kMid, 22, 22, Rgb(90, 200, 120), 0.5);
    Mask skull = M(c);
    skull.Ellipse(kMid, 20, 14, 14).Ellipse(kMid, 32, 8, 6);
    // Eye sockets and nose are collected in one mask and cut from the skull before it is added.
    // Light cannot be taken away afterwards with additive drawing, so holes must be made in the
    // mask.
    skull.Cut(M(c).Ellipse(18, 21, 4, 5).Ellipse(30, 21, 4, 5).Polygon({{kMid, 26}, {22, 30}, {26, 30}}));
    AddMask(c, skull, Rgb(170, 255, 190), 0.9);
    // The pupils of light use the same centres as the cut sockets, (18, 21) and (30, 21).
    Glow(c, 18, 21, 3, Rgb(255, 60, 200), 1.0);
    Glow(c, 30, 21, 3, Rgb(255, 60, 200), 1.0);
    GlowPath(c, {{18, 38}, {14, 44}, {20, 47}}, 4, Rgb(90, 200, 120), 0.7);
    GlowPath(c, {{30, 38}, {34, 44}, {28, 47}}, 4, Rgb(90, 200, 120), 0.7);
  } else if (name == "fai") {  // a fairy with two pairs of wings
    for (int side = -1; side <= 1; side += 2) {
      // Upper and lower wings need separate masks because a mask is added in a single colour.
      Mask wings = M(c);
      wings.Ellipse(kMid + side * 9, 18, 9, 5, side * 30.0);
      AddMask(c, wings, Rgb(120, 220, 255), 0.85);
      Mask lower = M(c);
      lower.Ellipse(kMid + side * 7, 30, 6, 4, side * -30.0);
      AddMask(c, lower, Rgb(255, 150, 220), 0.85);
    }
    Glow(c, kMid, 24, 9, Rgb(255, 255, 220), 1.0);
    GlowPath(c, {{kMid, 30}, {30, 38}, {26, 44}, {34, 47}}, 3, Rgb(255, 230, 140), 0.7);
  } else if (name == "gra") {  // grace: a holy cross in its halo
    Glow(c, kMid, kMid, 23, Rgb(255, 220, 120), 0.6);
    GlowLine(c, kMid, 4, kMid, 44, 7, Rgb(255, 245, 200), 1.0);
    GlowLine(c, 10, 18, 38, 18, 7, Rgb(255, 245, 200), 1.0);
    AddMask(c, Ring(c, kMid, 18, 11, 9), Rgb(255, 220, 100), 0.9);
  } else if (name == "lif") {  // life drained: a red heart and drops
    Mask heart = M(c);
    Heart(heart, kMid, 20, 13);
    Glow(c, kMid, 22, 22, Rgb(255, 40, 60), 0.6);
    AddMask(c, heart, Rgb(255, 70, 90), 1.0);
    Mask shine = M(c);
    shine.Ellipse(18, 15, 4, 2.5, -30);
    AddMask(c, shine, Rgb(255, 255, 255), 0.8);
    for (const PointF& p : std::vector<PointF>{{16, 42}, {kMid, 44}, {32, 41}}) {
      Mask drop = M(c);
      // A drop is a circle with a triangle on top whose tip is 6 pixels above the centre; the
      // triangle's base lies inside the circle, so no seam shows.
      drop.Circle(p.x, p.y, 2.6).Polygon({{p.x - 2.4, p.y - 0.5}, {p.x + 2.4, p.y - 0.5}, {p.x, p.y - 6}});
      AddMask(c, drop, Rgb(255, 60, 80), 1.0);
    }
  } else if (name == "mag") {  // a magic circle with a hexagram
    Glow(c, kMid, kMid, 23, Rgb(60, 100, 255), 0.4);
    AddMask(c, Ring(c, kMid, kMid, 21, 19), Rgb(140, 190, 255), 1.0);
    for (int t = 0; t < 2; ++t) {
      std::vector<PointF> tri;
      // Four points for three corners: k = 3 comes back to the angle of k = 0 and closes the
      // outline. The second triangle is turned by 60 degrees and so points down, which completes
      // the hexagram.
      for (int k = 0; k <= 3; ++k) {
        const double a = (t * 60 + k * 120 - 90) * kPi / 180;
        tri.push_back({kMid + std::cos(a) * 18, kMid + std::sin(a) * 18});
      }
      GlowPath(c, tri, 2.5, Rgb(150, 200, 255), 0.9);
    }
    Glow(c, kMid, kMid, 5, Rgb(220, 240, 255), 0.9);
  } else if (name == "met") {  // a meteor with its trail (it falls down and left)
    // Twelve overlapping glows form the trail, from (18, 30) at the rock to (44, 4) at the upper
    // right. On the way the radius shrinks from 11 to 4 and the strength from 0.6 to 0.1.
    for (int k = 0; k < 12; ++k) {
      const double t = k / 11.0;
      Glow(c, 18 + t * 26, 30 - t * 26, 11 - t * 7, Rgb(255, 110, 20), 0.5 * (1 - t) + 0.1, 1.5);
    }
    Glow(c, 17, 31, 13, Rgb(255, 170, 60), 1.0, 1.2);
    Mask rock = M(c);
    rock.Polygon({{10, 30}, {14, 23}, {22, 24}, {25, 31}, {20, 38}, {12, 37}});
    AddMask(c, rock, Rgb(120, 60, 30), 1.0);
    Glow(c, 14, 34, 5, Rgb(255, 240, 180), 0.9);
  } else if (name == "new") {  // nuclear: a white core in a shock ring
    Glow(c, kMid, kMid, 23, Rgb(255, 120, 40), 0.8, 1.0);
    Glow(c, kMid, kMid, 15, Rgb(255, 230, 120), 1.0, 1.0);
    Glow(c, kMid, kMid, 8, Rgb(255, 255, 255), 1.0);
    Mask ring = M(c);
    ring.Ellipse(kMid, kMid, 22, 9).Cut(M(c).Ellipse(kMid, kMid, 19, 7));
    AddMask(c, ring, Rgb(255, 255, 220), 0.8);
  } else if (name == "poi") {  // poison bubbles
    Glow(c, kMid, 30, 20, Rgb(60, 200, 40), 0.4);
    const PointF bubbles[] = {{20, 34}, {30, 26}, {16, 20}, {32, 40}, {26, 12}};
    // Runs parallel to bubbles: entry k of both arrays describes one bubble, so the arrays and the
    // loop's count of 5 must change together.
    const double sizes[] = {9, 7, 5, 4, 3};
    for (int k = 0; k < 5; ++k) {
      AddMask(c, Ring(c, bubbles[k].x, bubbles[k].y, sizes[k], sizes[k] - 1.8), Rgb(150, 255, 90), 1.0);
      // The highlight sits up and to the left by 0.35 of the bubble's radius: for size 9 that is
      // 3.15 pixels each way, with a glow radius of 3.6.
      Glow(c, bubbles[k].x - sizes[k] * 0.35, bubbles[k].y - sizes[k] * 0.35, sizes[k] * 0.4, Rgb(230, 255, 200), 0.9);
    }
  } else if (name == "sid") {  // purple lightning
    Random random(328);
    Glow(c, kMid, kMid, 24, Rgb(120, 40, 200), 0.45);
    // Each bolt is made in its own statement, which fixes the order in which they draw from the
    // generator.
    GlowPath(c, Bolt({36, 2}, {12, 46}, 10, 4, random), 6, Rgb(210, 120, 255), 1.0);
    GlowPath(c, Bolt({26, 18}, {44, 34}, 6, 3, random), 3, Rgb(210, 120, 255), 0.8);
  } else if (name == "slp") {  // sleep: a crescent moon and drifting Zs
    Mask moon = M(c);
    // The cutting disc is nearly as large and shifted right and up, so what remains is a crescent
    // on the lower left.
    moon.Circle(14, 16, 10).Cut(M(c).Circle(19, 12, 9));
    Glow(c, 12, 18, 14, Rgb(90, 120, 255), 0.4);
    AddMask(c, moon, Rgb(255, 240, 170), 1.0);
    GlowPath(c, {{24, 22}, {38, 22}, {24, 38}, {38, 38}}, 3.5, Rgb(150, 190, 255), 1.0);
    GlowPath(c, {{34, 6}, {42, 6}, {34, 15}, {42, 15}}, 2.5, Rgb(150, 190, 255), 0.9);
  } else if (name == "snv") {  // supernova: a star bursting in red and gold
    for (int k = 0; k < 16; ++k) GlowRay(c, kMid, kMid, k * 22.5, 0, k % 2 ? 14 : 23, 3.5, Rgb(255, 90, 40), 0.9);
    Glow(c, kMid, kMid, 15, Rgb(255, 140, 40), 1.0, 1.0);
    Glow(c, kMid, kMid, 8, Rgb(255, 255, 230), 1.0);
  } else if (name == "sou") {  // a soul: a blue wisp with a curling tail
    std::vector<PointF> tail;
    for (int s = 0; s <= 16; ++s) {
      const double t = s / 16.0;
      // The sway is multiplied by t, so the tail hangs straight below the head and swings wider
      // towards its end, at most 8 pixels to a side.
      tail.push_back({kMid + std::sin(t * 5) * 8 * t, 22 + t * 19});
    }
    GlowPath(c, tail, 8, Rgb(80, 140, 255), 1.0);
    Glow(c, kMid, 18, 15, Rgb(80, 150, 255), 1.0, 1.2);
    Glow(c, kMid, 17, 7, Rgb(220, 240, 255), 1.0);
    Glow(c, 20, 16, 2, Rgb(20, 40, 120), 0.6);
  } else if (name == "sta") {  // a golden star
    Glow(c, kMid, kMid, 23, Rgb(255, 200, 40), 0.5);
    Mask star = M(c);
    // A five-pointed star standing on two points reaches 20 above its centre but only about 16
    // below, so the centre is moved down by 1 to balance it in the picture.
    star.Polygon(Star(kMid, kMid + 1, 20, 8.5, 5));
    AddMask(c, star, Rgb(255, 220, 70), 1.0);
    Mask core = M(c);
    core.Polygon(Star(kMid, kMid + 1, 10, 4.5, 5));
    AddMask(c, core, Rgb(255, 255, 200), 0.9);
  } else if (name == "stu") {  // a stunning cloud with sparks
    Mask cloud = M(c);
    cloud.Circle(16, 24, 9).Circle(27, 20, 11).Circle(35, 27, 8).Ellipse(25, 30, 16, 7);
    Glow(c, 24, 24, 22, Rgb(200, 200, 60), 0.4);
    AddMask(c, cloud, Rgb(230, 220, 90), 0.85);
    Glow(c, 22, 20, 10, Rgb(255, 255, 200), 0.5);
    Random random(333);
    GlowPath(c, Bolt({18, 34}, {12, 46}, 4, 2, random), 2.5, Rgb(255, 255, 120), 1.0);
    GlowPath(c, Bolt({30, 35}, {34, 47}, 4, 2, random), 2.5, Rgb(255, 255, 120), 1.0);
  } else if (name == "wel") {  // a vortex of wind
    for (int k = 0; k < 6; ++k) {
      // Bands are stacked from the bottom up and widen as they rise, from radius 4 at y = 40 to
      // radius 20 at y = 8.5, which gives the funnel.
      const double y = 40 - k * 6.3, r = 4 + k * 3.2;
      Mask band = M(c);
      // The hole is shifted up by 1.2, so each band is thick along its lower edge and nearly
      // vanishes along the upper one, like a ring seen from above. For k = 0 that is 2.4 pixels
      // below and none above. sin(k) sways the bands by up to 2 pixels.
      band.Ellipse(kMid + std::sin(k) * 2, y, r, 2.8 + k * 0.3).Cut(M(c).Ellipse(kMid + std::sin(k) * 2, y - 1.2, r - 2, 1.6 + k * 0.25));
      AddMask(c, band, Rgb(120, 255, 150), 0.9);
    }
    Glow(c, kMid, 26, 22, Rgb(60, 200, 100), 0.35);
  }
}

// ---- hit pictures -------------------------------------------------------

constexpr int kView = 180;

// A tapered crescent stroke from a to b, bulging by bow.
void Stroke(Canvas& c, PointF a, PointF b, double width, double bow, std::uint32_t colour, double strength) {
  // The points a and b must differ, because the normal (nx, ny) is found by dividing by their
  // distance. A positive bow bulges along that normal, a negative one to the other side.
  const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  const double nx = -dy / length, ny = dx / length;
  std::vector<PointF> outline;
  const int steps = 24;
  for (int s = 0; s <= steps; ++s) {
    // arc is 0 at both ends and 1 in the middle, and it scales both bulge and thickness, so the
    // stroke tapers to a point at a and b. The middle is 1.3 widths thick: width 22 with bow 8 has
    // its edges at 30 and 1.4 from the straight line.
    const double t = static_cast<double>(s) / steps, arc = std::sin(t * kPi);
    outline.push_back({a.x + dx * t + nx * (bow * arc + width * arc), a.y + dy * t + ny * (bow * arc + width * arc)});
  }
  // The second edge is walked backwards so that both edges join into one closed outline; running
  // it forwards would make the polygon cross itself.
  for (int s = steps; s >= 0; --s) {
    const double t = static_cast<double>(s) / steps, arc = std::sin(t * kPi);
    outline.push_back({a.x + dx * t + nx * (bow * arc - width * 0.3 * arc), a.y + dy * t + ny * (bow * arc - width * 0.3 * arc)});
  }
  Mask m = M(c);
  m.Polygon(outline);
  AddMask(c, m, colour, strength);
  // The white-hot edge along the middle of the stroke.
  std::vector<PointF> core;
  // The core leaves out two steps at each end, because its width is constant and it would stick
  // out beyond the thin tips.
  for (int s = 2; s <= steps - 2; ++s) {
    const double t = static_cast<double>(s) / steps, arc = std::sin(t * kPi);
    core.push_back({a.x + dx * t + nx * (bow * arc + width * 0.3 * arc), a.y + dy * t + ny * (bow * arc + width * 0.3 * arc)});
  }
  GlowPath(c, core, std::max(2.0, width * 0.5), Rgb(255, 255, 255), strength * 0.8);
}

// Numbers 1 to 5 have their own cases and any other value gets the staff picture, which the maker
// requests as 6.
void DrawHit(Canvas& c, int number) {
  const double m = kView / 2.0;
  switch (number) {
    case 1:  // axe: one heavy chop with splinters
      Glow(c, m, m, 70, Rgb(200, 90, 40), 0.4);
      Stroke(c, {36, 26}, {146, 156}, 22, 8, Rgb(255, 170, 90), 1.0);
      for (int k = 0; k < 8; ++k) GlowRay(c, m, m, k * 45 + 20, 20, 46, 4, Rgb(255, 200, 120), 0.7);
      break;
    case 2:  // sword: a long clean slash
      Stroke(c, {20, 150}, {160, 30}, 9, -14, Rgb(160, 210, 255), 1.0);
      Glow(c, m, m, 40, Rgb(120, 160, 255), 0.35);
      break;
    case 3:  // dagger: quick crossing cuts
      Stroke(c, {40, 50}, {140, 120}, 6, 6, Rgb(200, 230, 255), 1.0);
      Stroke(c, {45, 130}, {135, 45}, 6, -6, Rgb(200, 230, 255), 1.0);
      Stroke(c, {70, 40}, {120, 150}, 4, 4, Rgb(200, 230, 255), 0.8);
      break;
    case 4: {  // fist: a burst of impact
      Glow(c, m, m, 60, Rgb(255, 200, 80), 0.6, 1.5);
      Mask burst = M(c);
      burst.Polygon(Star(m, m, 62, 26, 10, -80));
      AddMask(c, burst, Rgb(255, 180, 60), 0.7);
      Mask inner = M(c);
      // Ten points are 36 degrees apart, so turning this star by 18 degrees against the outer one
      // (-62 against -80) puts its points in the gaps between the outer points.
      inner.Polygon(Star(m, m, 36, 16, 10, -62));
      AddMask(c, inner, Rgb(255, 250, 200), 0.9);
      break;
    }
    case 5: {  // bow: arrows streaking in to one point
      Glow(c, m, m, 30, Rgb(255, 240, 160), 0.9);
      for (int k = 0; k < 5; ++k) {
        // The arrows come from the upper left, at 200 to 236 degrees in steps of 9. Their starting
        // heights are shifted by -10 to +10 as well, so the shafts are not spread evenly, yet all
        // end at the centre.
        const double a = (200 + k * 9) * kPi / 180;
        GlowLine(c, m + std::cos(a) * 90, m + std::sin(a) * 90 - 10 + k * 5, m, m, 3.5, Rgb(220, 255, 200), 0.9);
      }
      for (int k = 0; k < 6; ++k) GlowRay(c, m, m, k * 60 + 15, 0, 24, 3, Rgb(255, 255, 220), 0.8);
      break;
    }
    default:  // staff: rings of a blunt shock
      for (int k = 0; k < 3; ++k) {
        // The rings have outer radii 26, 48 and 70; going outwards they get thinner (6, 5, 4
        // pixels) and weaker (0.9, 0.68, 0.46), like a wave dying away.
        const double r = 26 + k * 22;
        AddMask(c, Ring(c, m, m, r, r - 6 + k), Rgb(200, 170, 255), 0.9 - k * 0.22);
      }
      Glow(c, m, m, 30, Rgb(255, 240, 255), 0.9);
      break;
  }
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Each entry both selects the drawing in DrawEffect and becomes part of the file name.
const std::vector<std::string>& EffectNames() {
  static const std::vector<std::string> names = {
      "ang",  "bin",  "cha",  "cnf",  "dar1", "dar2", "dar3", "evi",  "fai",  "fir1", "fir2", "fir3", "fir4",
      "fir5", "gra",  "ice1", "ice2", "ice3", "ice4", "ice5", "lif",  "lig1", "lig2", "lig3", "mag",  "met",
      "new",  "poi",  "sid",  "slp",  "snv",  "sou",  "sta",  "stu",  "thu1", "thu2", "thu3", "thu4", "wel"};
  return names;
}

namespace {

// The battle adds the spell pictures as they are: a light cut off by the
// picture's border would show a square edge, so the last pixels fade out.
void FeatherBorder(Canvas& c, int width) {
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      // d is the distance to the nearest border, 0 on the outermost pixels. With width 3 the
      // weights are 63, 127 and 191 of 255 for d = 0, 1 and 2; pixels further in are left alone.
      const int d = std::min(std::min(x, c.Width() - 1 - x), std::min(y, c.Height() - 1 - y));
      if (d >= width) continue;
      c.Set(x, y, Mix(0, c.Get(x, y), (d + 1) * 255 / (width + 1)));
    }
}

}  // namespace

TOVE_DATA_MAKER(MakeEffectPictures, 220) {
  for (const std::string& name : EffectNames()) {
    // The canvas must start black, since everything is added to it. SetGlowKeepsKey must be off
    // here: while it is set, additive drawing skips black pixels, and nothing would appear on an
    // empty canvas.
    Canvas canvas(kSize, kSize, 0);
    DrawEffect(canvas, name);
    // Fading has to come after the drawing, as it scales the pixels already there; light added
    // later would reach the border at full strength.
    FeatherBorder(canvas, 3);
    canvas.Save(out, "data/effect/ef-" + name + ".bmp");
  }
  for (int number = 1; number <= 6; ++number) {
    Canvas canvas(kView, kView, 0);
    DrawHit(canvas, number);
    canvas.Save(out, "data/effect/ef-hit" + std::to_string(number) + ".bmp");
  }
}

}  // namespace tove_data::battle
