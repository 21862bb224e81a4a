/*
 * Draws lit figures and glowing effects on a canvas. Figures are first gathered in a Mask, which
 * holds a coverage of 0 to 255 per pixel and can be joined, cut or intersected; Paint() turns the
 * distance from the mask's edge into a rounded height, lights it and blends it in by coverage.
 * Light effects go through AddPixel() instead, which adds to what is already there and obeys one
 * switch shared by the whole file. LiftFromKey() works on a drawn picture and settles which nearly
 * black pixels stay visible and which become 0.
 */
#include "tools/tovedata/BattleArt.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tove_data::battle {

namespace {

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// While this is true, AddPixel() leaves pixels of value 0 alone, so that light brightens what is
// drawn and does not spill onto the empty ground. It stays as set for all later effects until
// SetGlowKeepsKey() changes it.
bool g_glowKeepsKey = false;

// Adds colour x strength onto a pixel, saturating per channel.
void AddPixel(Canvas& canvas, int x, int y, std::uint32_t colour, double strength) {
  // Pixels off the canvas are dropped here, so callers may pass them; AddMask() relies on this
  // when its mask is larger than the canvas.
  if (x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height() || strength <= 0) return;
  std::uint32_t& pixel = canvas.Row(y)[x];
  if (g_glowKeepsKey && pixel == 0) return;
  // The 0.5 rounds the added part: a channel of 101 at strength 0.5 adds 51, not 50.
  pixel = ByChannel(
      [&](int shift) { return Channel(pixel, shift) + static_cast<int>(Channel(colour, shift) * strength + 0.5); });
}

// Distance from p to the segment a-b, and the position t (0..1) along it.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by, double& t) {
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  // A segment without length counts as its start point, which avoids a division by zero. For the
  // segment (0,0)-(10,0) and the point (14,3), t is cut from 1.4 to 1 and the distance is 5,
  // measured from the end.
  t = length2 > 0 ? Clamp01(((px - ax) * dx + (py - ay) * dy) / length2) : 0;
  const double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

}  // namespace

void SetGlowKeepsKey(bool keep) { g_glowKeepsKey = keep; }

// The box of used pixels starts inside out, with its start at the far edge and its end at 0. The
// first Put() therefore sets it whole, and a loop over an untouched mask does nothing. Sizes below
// 1 are raised to 1.
Mask::Mask(int width, int height)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)),
      m_cover(static_cast<std::size_t>(m_width) * m_height, 0), m_x0(m_width), m_y0(m_height), m_x1(0), m_y1(0) {}

// The larger coverage wins, so overlapping shapes join without a seam: 100 followed by 60 stays
// 100. Coverage of 0 or less does not widen the box, whose right and bottom ends are exclusive.
void Mask::Put(int x, int y, int cover) {
  if (cover <= 0 || x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  std::uint8_t& cell = m_cover[static_cast<std::size_t>(y) * m_width + x];
  cell = static_cast<std::uint8_t>(std::max<int>(cell, std::min(cover, 255)));
  m_x0 = std::min(m_x0, x);
  m_y0 = std::min(m_y0, y);
  m_x1 = std::max(m_x1, x + 1);
  m_y1 = std::max(m_y1, y + 1);
}

// inside(x, y) answers the signed distance (pixels, negative inside) of the
// pixel centre to the shape's edge; coverage is taken from it.
template <typename Inside>
void Mask::Shape(double left, double top, double right, double bottom, Inside inside) {
  // The bounds are widened because a pixel whose centre lies just outside the shape can still be
  // partly covered, then clipped to the mask.
  const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
  const int x1 = std::min(m_width, static_cast<int>(std::ceil(right)) + 2);
  const int y1 = std::min(m_height, static_cast<int>(std::ceil(bottom)) + 2);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double d = inside(x + 0.5, y + 0.5);
      if (d >= 0.5) continue;
      // The edge is one pixel wide: a centre exactly on it (d = 0) gets 128, one half a pixel or
      // more inside gets 255.
      Put(x, y, static_cast<int>(Clamp01(0.5 - d) * 255 + 0.5));
    }
}

// The angle is in degrees and, with y growing downwards, turns clockwise. The larger radius bounds
// the search on both axes, so the box holds the ellipse at every angle.
Mask& Mask::Ellipse(double cx, double cy, double rx, double ry, double angle) {
  if (rx <= 0 || ry <= 0) return *this;
  const double a = angle * kPi / 180, ca = std::cos(a), sa = std::sin(a);
  const double reach = std::max(rx, ry);
  Shape(cx - reach, cy - reach, cx + reach, cy + reach, [&](double px, double py) {
    const double dx = px - cx, dy = py - cy;
    const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
    const double f = std::sqrt((u * u) / (rx * rx) + (v * v) / (ry * ry));
    // At the centre the slope below would be 0, so the depth is given directly.
    if (f < 1e-9) return -std::min(rx, ry);
    const double gu = u / (rx * rx), gv = v / (ry * ry);
    const double gradient = std::sqrt(gu * gu + gv * gv) / f;
    // f is 1 on the edge, and dividing by its slope turns f - 1 into pixels. With rx 10, ry 5 and
    // a point 12 along the long axis, f is 1.2 and the slope 0.1, which gives 2 pixels outside.
    return (f - 1) / std::max(gradient, 1e-9);
  });
  return *this;
}

Mask& Mask::Limb(double x0, double y0, double r0, double x1, double y1, double r1) {
  const double left = std::min(x0 - r0, x1 - r1), right = std::max(x0 + r0, x1 + r1);
  const double top = std::min(y0 - r0, y1 - r1), bottom = std::max(y0 + r0, y1 + r1);
  Shape(left, top, right, bottom, [&](double px, double py) {
    double t;
    const double d = SegmentDistance(px, py, x0, y0, x1, y1, t);
    // The radius changes evenly along the limb: from 6 to 2, it is 4 halfway.
    return d - (r0 + (r1 - r0) * t);
  });
  return *this;
}

// The radius follows the length travelled, not the number of the point, so unevenly spaced points
// still taper evenly. For points at 0, 10 and 40 along a line with radii 8 to 4, the middle joint
// gets 7, and both limbs meeting there use it, so no step shows.
Mask& Mask::Tail(const std::vector<PointF>& points, double r0, double r1) {
  if (points.size() < 2) return *this;
  double total = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  double run = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double length = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    const double ra = r0 + (r1 - r0) * (total > 0 ? run / total : 0);
    run += length;
    const double rb = r0 + (r1 - r0) * (total > 0 ? run / total : 1);
    Limb(points[i - 1].x, points[i - 1].y, ra, points[i].x, points[i].y, rb);
  }
  return *this;
}

// Fills wherever the winding number is not 0: the points may run either way round, and the middle
// of an outline that crosses itself is filled as well. The last point is joined to the first;
// fewer than three points draw nothing.
Mask& Mask::Polygon(const std::vector<PointF>& points) {
  if (points.size() < 3) return *this;
  double top = points[0].y, bottom = points[0].y;
  for (const PointF& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  const int y0 = std::max(0, static_cast<int>(std::floor(top)));
  const int y1 = std::min(m_height, static_cast<int>(std::ceil(bottom)) + 1);
  std::vector<double> row(static_cast<std::size_t>(m_width) + 1);
  struct Crossing {
    double x;
    int winding;
  };
  std::vector<Crossing> crossings;
  constexpr int kSub = 4;  // four sample rows per pixel row, exact horizontal coverage
  for (int y = y0; y < y1; ++y) {
    std::fill(row.begin(), row.end(), 0.0);
    bool any = false;
    for (int s = 0; s < kSub; ++s) {
      const double sy = y + (s + 0.5) / kSub;
      crossings.clear();
      for (std::size_t i = 0; i < points.size(); ++i) {
        const PointF a = points[i], b = points[(i + 1) % points.size()];
        // An edge counts when exactly one of its ends is at or above the sample row. A corner
        // shared by two edges is thus not counted twice, and a level edge never reaches the
        // division below.
        if ((a.y <= sy) == (b.y <= sy)) continue;
        crossings.push_back({a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
      }
      std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
      int winding = 0;
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].winding;
        if (winding == 0) continue;
        const double from = std::max(0.0, crossings[i].x), to = std::min<double>(m_width, crossings[i + 1].x);
        if (to <= from) continue;
        any = true;
        // A span that ends at the right border would otherwise name a pixel one past the row.
        const int first = static_cast<int>(from), last = static_cast<int>(std::min<double>(to, m_width - 1e-9));
        if (first == last) {
          row[first] += (to - from) / kSub;
          continue;
        }
        // A span from 2.25 to 5.5 gives 0.75 to pixel 2, all of 3 and 4, and 0.5 to pixel 5, each
        // divided by the four sample rows.
        row[first] += (first + 1 - from) / kSub;
        for (int x = first + 1; x < last; ++x) row[x] += 1.0 / kSub;
        row[last] += (to - last) / kSub;
      }
    }
    if (!any) continue;
    for (int x = 0; x < m_width; ++x)
      if (row[x] > 0) Put(x, y, static_cast<int>(Clamp01(row[x]) * 255 + 0.5));
  }
  return *this;
}

// Going through Put() keeps the larger coverage, widens this box and drops what lies outside this
// mask.
Mask& Mask::Add(const Mask& other) {
  for (int y = other.m_y0; y < other.m_y1; ++y)
    for (int x = other.m_x0; x < other.m_x1; ++x) Put(x, y, other.At(x, y));
  return *this;
}

// Each pixel keeps the share that the other mask leaves: 200 cut by 128 becomes 200 * 127 / 255 =
// 99. The box is not shrunk, so it may enclose pixels that are now 0.
Mask& Mask::Cut(const Mask& other) {
  for (int y = m_y0; y < m_y1; ++y)
    for (int x = m_x0; x < m_x1; ++x) {
      std::uint8_t& cell = m_cover[static_cast<std::size_t>(y) * m_width + x];
      cell = static_cast<std::uint8_t>(cell * (255 - other.At(x, y)) / 255);
    }
  return *this;
}

// The smaller coverage wins; here too the box stays as it was.
Mask& Mask::Intersect(const Mask& other) {
  for (int y = m_y0; y < m_y1; ++y)
    for (int x = m_x0; x < m_x1; ++x) {
      std::uint8_t& cell = m_cover[static_cast<std::size_t>(y) * m_width + x];
      cell = static_cast<std::uint8_t>(std::min<int>(cell, other.At(x, y)));
    }
  return *this;
}

Mask Ring(const Canvas& canvas, double cx, double cy, double outer, double inner) {
  Mask ring = M(canvas);
  ring.Circle(cx, cy, outer).Cut(M(canvas).Circle(cx, cy, inner));
  return ring;
}

Material Mat(std::uint32_t colour, double round, double shine, int noise) {
  Material m;
  m.colour = colour;
  m.round = round;
  m.shine = shine;
  m.noise = noise;
  return m;
}

// Paint() reads a bottom colour of 0 as no gradient at all.
Material GradedMat(std::uint32_t colour, std::uint32_t bottom, double round, double shine, int noise) {
  Material m = Mat(colour, round, shine, noise);
  m.bottomColour = bottom;
  return m;
}

void Paint(Canvas& canvas, const Mask& mask, const Material& material) {
  if (mask.Empty()) return;
  // Chamfer distance to the outside over the mask's box (one pixel of margin
  // so the edge counts as outside).
  const int bx = mask.X0() - 1, by = mask.Y0() - 1;
  const int bw = mask.X1() - mask.X0() + 2, bh = mask.Y1() - mask.Y0() + 2;
  const double far = 1e9;
  std::vector<double> dist(static_cast<std::size_t>(bw) * bh);
  auto at = [&](int x, int y) -> double& { return dist[static_cast<std::size_t>(y) * bw + x]; };
  // Pixels less than half covered count as outside and start at 0; the others start far away and
  // are brought down by the two passes.
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) at(x, y) = mask.At(bx + x, by + y) >= 128 ? far : 0;
  const double d1 = 1.0, d2 = 1.41421356;
  // This pass carries distances from above and from the left, so it has to run in that direction:
  // each pixel builds on neighbours already done.
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      double& d = at(x, y);
      if (d == 0) continue;
      if (x > 0) d = std::min(d, at(x - 1, y) + d1);
      if (y > 0) d = std::min(d, at(x, y - 1) + d1);
      if (x > 0 && y > 0) d = std::min(d, at(x - 1, y - 1) + d2);
      if (x + 1 < bw && y > 0) d = std::min(d, at(x + 1, y - 1) + d2);
    }
  // The way back brings in the right and lower edges. Across a tall strip five pixels wide, the
  // first pass leaves 1 2 3 4 5 and this one makes it 1 2 3 2 1.
  for (int y = bh - 1; y >= 0; --y)
    for (int x = bw - 1; x >= 0; --x) {
      double& d = at(x, y);
      if (d == 0) continue;
      if (x + 1 < bw) d = std::min(d, at(x + 1, y) + d1);
      if (y + 1 < bh) d = std::min(d, at(x, y + 1) + d1);
      if (x + 1 < bw && y + 1 < bh) d = std::min(d, at(x + 1, y + 1) + d2);
      if (x > 0 && y + 1 < bh) d = std::min(d, at(x - 1, y + 1) + d2);
    }
  // The height of a rounded edge, from the distance, smoothed twice with a
  // 3 x 3 box so the chamfer's facets do not show in the light.
  const double round = std::max(material.round, 1.0);
  std::vector<double> heights(dist.size());
  for (std::size_t i = 0; i < dist.size(); ++i) {
    // The height follows a quarter circle up to the depth `round` and is level beyond it. With
    // round 5 and a distance of 2, t is 0.6 and the height 5 * 0.8 = 4.
    const double t = 1 - std::min(dist[i], round) / round;
    heights[i] = dist[i] == 0 ? 0 : round * std::sqrt(std::max(0.0, 1 - t * t));
  }
  BoxBlur(heights, bw, bh, 1, 2);
  auto height = [&](int x, int y) {
    // Asking past the box repeats its border, so the slopes below need no special case there.
    return heights[static_cast<std::size_t>(std::clamp(y, 0, bh - 1)) * bw + std::clamp(x, 0, bw - 1)];
  };
  // The light comes from the upper left and from the front, as y grows downwards.
  const double lx = -0.5, ly = -0.65, lz = 0.75;
  const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  const double Lx = lx / ll, Ly = ly / ll, Lz = lz / ll;
  // The direction halfway between the light and a viewer straight in front; the highlight is
  // strongest where the surface faces it.
  double hx = Lx, hy = Ly, hz = Lz + 1;
  const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  hx /= hl, hy /= hl, hz /= hl;
  // An outline colour of 0 asks for a dark one made from the material's own colour.
  const std::uint32_t outline = material.outlineColour
                                    ? material.outlineColour
                                    : Mix(Shade(material.colour, 22), Rgb(22, 14, 30), 110);
  // The seed comes from the material, so painting the same mask with the same material again gives
  // the same grain.
  Random random(material.seed);
  const int top = mask.Y0(), span = std::max(1, mask.Y1() - mask.Y0());
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const int cx = bx + x, cy = by + y;
      const int cover = mask.At(cx, cy);
      if (cover == 0) continue;
      // The slope is taken across both neighbours, and the normal leans away from the rise. With
      // heights 2 on the left and 4 on the right, gx is 1 and the normal leans left, towards the
      // light.
      const double gx = (height(x + 1, y) - height(x - 1, y)) / 2;
      const double gy = (height(x, y + 1) - height(x, y - 1)) / 2;
      double nx = -gx, ny = -gy, nz = 1;
      const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= nl, ny /= nl, nz /= nl;
      const double diffuse = std::max(0.0, nx * Lx + ny * Ly + nz * Lz);
      const double specular = std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), material.shininess) * material.shine;
      std::uint32_t base = material.colour;
      // The share of the bottom colour grows with the row: row 10 of a mask 20 high gets 127 of
      // 255.
      if (material.bottomColour) base = Mix(base, material.bottomColour, (cy - top) * 255 / span);
      const double light = material.ambient + material.diffuse * diffuse;
      const int grain = material.noise ? random.Range(-material.noise, material.noise) : 0;
      std::uint32_t colour = ByChannel([&](int shift) {
        // The light scales the base colour, while highlight and grain add the same amount to each
        // channel, so a highlight tends to white.
        return static_cast<int>(Channel(base, shift) * light + specular * 255 + grain + 0.5);
      });
      const double d = at(x, y) == far ? 0 : at(x, y);
      if (material.outline > 0 && d <= material.outline + 0.5)
        colour = Mix(colour, outline, static_cast<int>(Clamp01(material.outline + 0.5 - d + 0.5) * 255));
      // Coverage is applied last, so a partly covered edge pixel keeps some of the background.
      canvas.Blend(cx, cy, colour, cover);
    }
}

void PaintFlat(Canvas& canvas, const Mask& mask, std::uint32_t colour, double outline, std::uint32_t outlineColour) {
  Material m;
  m.colour = colour;
  m.round = 1;
  // Ambient 1 without diffuse light makes the light factor 1 at each pixel, whatever the slope, so
  // the colour is not shaded.
  m.ambient = 1;
  m.diffuse = 0;
  m.shine = 0;
  m.outline = outline;
  m.outlineColour = outlineColour;
  Paint(canvas, mask, m);
}

// Painted from back to front: white, iris, pupil and a small glint to the upper left. A look of 1
// shifts iris and pupil by 0.3 of the radius; the iris, 0.62 wide, then reaches 0.92 and still
// lies within the white.
void Eye(Canvas& canvas, double cx, double cy, double r, std::uint32_t iris, bool slit, double lookX, double lookY) {
  Mask white(canvas.Width(), canvas.Height());
  white.Circle(cx, cy, r);
  Material sclera = Mat(Rgb(240, 236, 220), r * 0.8, 0.2);
  sclera.outline = std::max(1.0, r * 0.18);
  Paint(canvas, white, sclera);
  const double ix = cx + lookX * r * 0.3, iy = cy + lookY * r * 0.3;
  Mask ring(canvas.Width(), canvas.Height());
  ring.Circle(ix, iy, r * 0.62);
  // A stronger look would push the iris past the eye, so it is limited to the white.
  ring.Intersect(white);
  Material irisMaterial = Mat(iris, r * 0.5, 0.1);
  irisMaterial.outline = 0;
  Paint(canvas, ring, irisMaterial);
  Mask pupil(canvas.Width(), canvas.Height());
  if (slit)
    pupil.Ellipse(ix, iy, r * 0.16, r * 0.55);
  else
    pupil.Circle(ix, iy, r * 0.3);
  PaintFlat(canvas, pupil, Rgb(18, 10, 22));
  canvas.FillCircle(static_cast<int>(ix - r * 0.28), static_cast<int>(iy - r * 0.3), std::max(1, static_cast<int>(r * 0.17)),
                    Rgb(255, 255, 255));
}

void GlowEye(Canvas& canvas, double cx, double cy, double r, std::uint32_t colour) {
  // The halo comes first, so that the core painted over it keeps a clear edge.
  Glow(canvas, cx, cy, r * 2.6, colour, 0.8, 2.0);
  Mask core(canvas.Width(), canvas.Height());
  core.Ellipse(cx, cy, r, r * 0.7);
  PaintFlat(canvas, core, Mix(colour, 0xFFFFFF, 150));
}

void Glow(Canvas& canvas, double cx, double cy, double radius, std::uint32_t colour, double strength, double power) {
  GlowEllipse(canvas, cx, cy, radius, radius, 0, colour, strength, power);
}

void GlowEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, double angle, std::uint32_t colour,
                 double strength, double power) {
  if (rx <= 0 || ry <= 0) return;
  const double a = angle * kPi / 180, ca = std::cos(a), sa = std::sin(a);
  const double reach = std::max(rx, ry);
  const int x0 = std::max(0, static_cast<int>(cx - reach) - 1), x1 = std::min(canvas.Width(), static_cast<int>(cx + reach) + 2);
  const int y0 = std::max(0, static_cast<int>(cy - reach) - 1), y1 = std::min(canvas.Height(), static_cast<int>(cy + reach) + 2);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
      const double f = std::sqrt(u * u + v * v);
      if (f >= 1) continue;
      // f is the distance in radii, 0 at the centre and 1 at the rim. With strength 0.8 and power
      // 2, a pixel halfway out gets 0.8 * 0.25 = 0.2.
      AddPixel(canvas, x, y, colour, strength * std::pow(1 - f, power));
    }
}

void GlowLine(Canvas& canvas, double x0, double y0, double x1, double y1, double width, std::uint32_t colour,
              double strength) {
  // The lower limit keeps a width of 0 from dividing by zero below.
  const double half = std::max(width / 2, 0.5);
  const int left = std::max(0, static_cast<int>(std::min(x0, x1) - half) - 1);
  const int right = std::min(canvas.Width(), static_cast<int>(std::max(x0, x1) + half) + 2);
  const int top = std::max(0, static_cast<int>(std::min(y0, y1) - half) - 1);
  const int bottom = std::min(canvas.Height(), static_cast<int>(std::max(y0, y1) + half) + 2);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      double t;
      const double d = SegmentDistance(x + 0.5, y + 0.5, x0, y0, x1, y1, t);
      if (d >= half) continue;
      const double a = 1 - d / half;
      AddPixel(canvas, x, y, colour, strength * a * a);
      // The inner part of the line is whitened on top of its colour. At a = 0.8 and strength 1,
      // the pixel gets 0.64 of the colour and 0.35 of white.
      if (a > 0.6) AddPixel(canvas, x, y, 0xFFFFFF, strength * (a - 0.6) / 0.4 * 0.7);
    }
}

// Angle 0 points right and, with y growing downwards, larger angles turn clockwise. r0 leaves a
// gap between the centre and the start of the ray.
void GlowRay(Canvas& canvas, double cx, double cy, double angle, double r0, double r1, double width,
             std::uint32_t colour, double strength) {
  const double a = angle * kPi / 180;
  GlowLine(canvas, cx + std::cos(a) * r0, cy + std::sin(a) * r0, cx + std::cos(a) * r1, cy + std::sin(a) * r1, width,
           colour, strength);
}

void GlowPath(Canvas& canvas, const std::vector<PointF>& points, double width, std::uint32_t colour, double strength) {
  // Each pixel takes the strongest segment, so the joints do not double up.
  if (points.size() < 2) return;
  const double half = std::max(width / 2, 0.5);
  double left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (const PointF& p : points) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  const int x0 = std::max(0, static_cast<int>(left - half) - 1), x1 = std::min(canvas.Width(), static_cast<int>(right + half) + 2);
  const int y0 = std::max(0, static_cast<int>(top - half) - 1), y1 = std::min(canvas.Height(), static_cast<int>(bottom + half) + 2);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Starting at the half width means that a pixel out of reach of all segments fails the same
      // test as one on the rim.
      double best = half;
      for (std::size_t i = 1; i < points.size(); ++i) {
        double t;
        best = std::min(best, SegmentDistance(x + 0.5, y + 0.5, points[i - 1].x, points[i - 1].y, points[i].x,
                                              points[i].y, t));
      }
      if (best >= half) continue;
      const double a = 1 - best / half;
      AddPixel(canvas, x, y, colour, strength * a * a);
      if (a > 0.6) AddPixel(canvas, x, y, 0xFFFFFF, strength * (a - 0.6) / 0.4 * 0.8);
    }
}

void AddMask(Canvas& canvas, const Mask& mask, std::uint32_t colour, double strength) {
  for (int y = mask.Y0(); y < mask.Y1(); ++y)
    for (int x = mask.X0(); x < mask.X1(); ++x) AddPixel(canvas, x, y, colour, strength * mask.At(x, y) / 255.0);
}

// Each level puts a shifted midpoint into every segment, so the count grows to 2^depth + 1: depth
// 3 gives 9 points. The ends stay exactly at a and b, and depth 0 gives the straight line.
std::vector<PointF> Bolt(PointF a, PointF b, double roughness, int depth, Random& random) {
  std::vector<PointF> points{a, b};
  double spread = roughness;
  for (int level = 0; level < depth; ++level) {
    std::vector<PointF> next;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const PointF p = points[i], q = points[i + 1];
      const double dx = q.x - p.x, dy = q.y - p.y, length = std::hypot(dx, dy);
      // The midpoint moves at right angles to its segment: a Unit() of 0.75 with a spread of 10
      // shifts it by 5 pixels. The lower limit on the length below covers segments whose ends
      // coincide.
      const double offset = (random.Unit() * 2 - 1) * spread;
      next.push_back(p);
      next.push_back({(p.x + q.x) / 2 - dy / std::max(length, 1e-9) * offset,
                      (p.y + q.y) / 2 + dx / std::max(length, 1e-9) * offset});
    }
    next.push_back(points.back());
    points.swap(next);
    // Shorter segments get smaller shifts, 20, then 11, then 6.05, so the fine jags do not hide
    // the overall course.
    spread *= 0.55;
  }
  return points;
}

void LiftFromKey(Canvas& canvas) {
  // RGB555 keeps five bits of each channel (RGB565 six of green): below 8
  // in every channel a colour is black on either display.
  auto roundsToKey = [](std::uint32_t p) { return ((p >> 16) & 255) < 8 && ((p >> 8) & 255) < 8 && (p & 255) < 8; };
  const int w = canvas.Width(), h = canvas.Height();
  // Neighbours are read from this copy, so a pixel already changed cannot sway the next one. The
  // canvas rows have to lie one after another in memory for it.
  std::vector<std::uint32_t> copy(canvas.Row(0), canvas.Row(0) + static_cast<std::size_t>(w) * h);
  auto get = [&](int x, int y) { return (x < 0 || y < 0 || x >= w || y >= h) ? 0u : copy[static_cast<std::size_t>(y) * w + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = get(x, y);
      if (p == 0 || !roundsToKey(p)) continue;
      // A nearly black pixel with drawn neighbours on all four sides is a dark spot within the
      // figure and gets a shade whose red, 10, survives the rounding. Elsewhere it becomes plain
      // 0. Beyond the canvas counts as 0, so border pixels are never lifted.
      const bool inside = get(x - 1, y) && get(x + 1, y) && get(x, y - 1) && get(x, y + 1);
      canvas.Set(x, y, inside ? Rgb(10, 6, 12) : 0);
    }
}

// Outer and inner corners alternate at steps of 180 / points degrees: five points give ten corners
// 36 degrees apart. The first outer corner lies at `angle`, so -90 makes the star point upwards.
std::vector<PointF> Star(double cx, double cy, double outer, double inner, int points, double angle) {
  std::vector<PointF> star;
  for (int i = 0; i < points * 2; ++i) {
    const double a = (angle + i * 180.0 / points) * kPi / 180;
    const double r = (i % 2) ? inner : outer;
    star.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return star;
}

}  // namespace tove_data::battle
