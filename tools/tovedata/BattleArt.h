// Drawing kit of the battle pictures: anti-aliased coverage masks built from
// shapes (ellipses, polygons, tapered limbs), a painter that shades a mask
// as a rounded, outlined body lit from the upper left, and additive glows
// for the effect pictures, which the battle adds onto the screen (black
// adds nothing).
//
// Enemy pictures are keyed on black: the painter never leaves a pixel of a
// body so dark that a 16-bit display would round it to the key.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/tovedata/Canvas.h"

namespace tove_data::battle {

constexpr double kPi = 3.14159265358979323846;

struct PointF {
  double x, y;
};

// Coverage 0..255 per pixel, the size of the canvas it is painted on.
class Mask {
public:
  Mask(int width, int height);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int At(int x, int y) const {
    return (x < 0 || y < 0 || x >= m_width || y >= m_height) ? 0 : m_cover[static_cast<std::size_t>(y) * m_width + x];
  }
  bool Empty() const { return m_x1 <= m_x0 || m_y1 <= m_y0; }

  // Shapes are added (coverage is the larger of old and new). Angles are in
  // degrees, clockwise on the screen.
  Mask& Ellipse(double cx, double cy, double rx, double ry, double angle = 0);
  Mask& Circle(double cx, double cy, double r) { return Ellipse(cx, cy, r, r); }
  Mask& Polygon(const std::vector<PointF>& points);
  // A limb: the hull of two circles (radius r0 at the start, r1 at the end).
  Mask& Limb(double x0, double y0, double r0, double x1, double y1, double r1);
  // A tapered limb along a polyline, radius running from r0 to r1.
  Mask& Tail(const std::vector<PointF>& points, double r0, double r1);

  // Combining with another mask of the same size.
  Mask& Add(const Mask& other);
  Mask& Cut(const Mask& other);        // removes the other's coverage
  Mask& Intersect(const Mask& other);  // keeps only what both cover

  // The bounding box of the covered pixels (x1, y1 exclusive).
  int X0() const { return m_x0; }
  int Y0() const { return m_y0; }
  int X1() const { return m_x1; }
  int Y1() const { return m_y1; }

private:
  void Put(int x, int y, int cover);
  template <typename Inside>
  void Shape(double left, double top, double right, double bottom, Inside inside);

  int m_width, m_height;
  std::vector<std::uint8_t> m_cover;
  int m_x0, m_y0, m_x1, m_y1;
};

// An empty mask the size of the canvas.
inline Mask M(const Canvas& canvas) { return Mask(canvas.Width(), canvas.Height()); }
// A ring: the disc of radius outer around (cx, cy) less the disc of radius
// inner, as a mask the size of the canvas.
Mask Ring(const Canvas& canvas, double cx, double cy, double outer, double inner);

// How a mask is painted.
struct Material {
  std::uint32_t colour = 0x808080;
  double round = 8;            // depth of the rounded edge in pixels (larger: softer, fuller)
  double ambient = 0.42;       // light in the shade
  double diffuse = 0.78;       // light facing the lamp
  double shine = 0.35;         // strength of the white highlight (0: matt)
  int shininess = 18;
  double outline = 1.3;        // outline width in pixels (0: none)
  std::uint32_t outlineColour = 0;  // 0: a dark shade of the colour
  int noise = 0;               // texture: ± per channel
  std::uint32_t seed = 1;
  std::uint32_t bottomColour = 0;   // when set: the colour shifts to this towards the bottom
};

Material Mat(std::uint32_t colour, double round = 8, double shine = 0.35, int noise = 0);
// The same, its colour shifting to bottom towards the foot of the mask.
Material GradedMat(std::uint32_t colour, std::uint32_t bottom, double round = 8, double shine = 0.35, int noise = 0);

// Paints the mask onto the canvas as a shaded body.
void Paint(Canvas& canvas, const Mask& mask, const Material& material);
// The same in one flat colour (with outline), for small details.
void PaintFlat(Canvas& canvas, const Mask& mask, std::uint32_t colour, double outline = 0,
               std::uint32_t outlineColour = 0);

// An eye: white, iris, pupil and a highlight; slit pupils when slit is set.
void Eye(Canvas& canvas, double cx, double cy, double r, std::uint32_t iris, bool slit = false,
         double lookX = 0, double lookY = 0);
// A glowing eye (undead, spirits): a bright core with a soft halo.
void GlowEye(Canvas& canvas, double cx, double cy, double r, std::uint32_t colour);

// Keyed pictures: while set, the additive drawing below leaves black (key)
// pixels alone, so light falls only on what is drawn and no faint halo
// stands out against the key.
void SetGlowKeepsKey(bool keep);

// Additive light: a radial glow whose strength falls off to the radius.
// power shapes the falloff (1 linear, 2 softer centre, 0.5 sharper).
void Glow(Canvas& canvas, double cx, double cy, double radius, std::uint32_t colour, double strength = 1.0,
          double power = 2.0);
// An elliptical glow, turned by angle degrees.
void GlowEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, double angle, std::uint32_t colour,
                 double strength = 1.0, double power = 2.0);
// A glowing line with a bright core and a soft edge (width = full width).
void GlowLine(Canvas& canvas, double x0, double y0, double x1, double y1, double width, std::uint32_t colour,
              double strength = 1.0);
// A glowing ray from (cx, cy) along angle degrees (clockwise on the
// screen), from radius r0 out to radius r1.
void GlowRay(Canvas& canvas, double cx, double cy, double angle, double r0, double r1, double width,
             std::uint32_t colour, double strength = 1.0);
// A glowing polyline (e.g. a lightning bolt).
void GlowPath(Canvas& canvas, const std::vector<PointF>& points, double width, std::uint32_t colour,
              double strength = 1.0);
// Adds a mask's coverage in a colour (scaled by strength).
void AddMask(Canvas& canvas, const Mask& mask, std::uint32_t colour, double strength = 1.0);

// A jagged lightning path from a to b (random midpoint displacement).
std::vector<PointF> Bolt(PointF a, PointF b, double roughness, int depth, Random& random);

// Keeps the key clean: pixels that would read as the black key on a 16-bit
// display but belong to the picture are lifted just above it.
void LiftFromKey(Canvas& canvas);

// Points of a star with n points around (cx, cy).
std::vector<PointF> Star(double cx, double cy, double outer, double inner, int points, double angle = -90);

}  // namespace tove_data::battle
