/*
 * Paints 24-bit pictures in memory and turns them into BMP bytes. A Canvas owns one array of
 * 0xRRGGBB pixels; shapes, gradients, noise, copies and text all change that array in call order,
 * so later drawing covers or blends over earlier drawing. Shapes are clipped to the canvas, mostly
 * by reducing them to FillRect, Set or Blend, so callers may pass coordinates that hang over the
 * edges. Text is measured and drawn by one shared glyph walk over GDI glyph bitmaps. EncodeBmp
 * reads the array as it stands at that moment.
 */
#include "tools/tovedata/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/font/Font.h"
#include "platform/image/BmpImage.h"
#include "platform/fs/Codepage.h"

namespace tove_data {

// Moves each channel from a towards b by t/255, with t clamped to 0..255. The 127 is about half
// the divisor and rounds a rising channel to the nearest step: from 0 to 100 at t 130 is 13127 /
// 255 = 51, where plain division would give 50.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int t) {
  t = std::clamp(t, 0, 255);
  return ByChannel([&](int shift) {
    const int ca = Channel(a, shift), cb = Channel(b, shift);
    return ca + ((cb - ca) * t + 127) / 255;
  });
}

// Scales each channel by percent, so 45 turns 200 into 90. A negative percent counts as 0 and
// gives black.
std::uint32_t Shade(std::uint32_t colour, int percent) {
  return ByChannel([&](int shift) { return Channel(colour, shift) * std::max(percent, 0) / 100; });
}

// A size below 1 becomes 1, so there is always at least one pixel. The pixel count is computed
// from the members, not the parameters, so m_width and m_height must stay declared before m_pixels
// in the class.
Canvas::Canvas(int width, int height, std::uint32_t fill)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)),
      m_pixels(static_cast<std::size_t>(m_width) * m_height, fill & 0xFFFFFF) {}

// Outside the canvas the result is 0, which a caller cannot tell from a black pixel.
std::uint32_t Canvas::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return Row(y)[x];
}

void Canvas::Set(int x, int y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  // The top byte is dropped so that stored colours compare equal to the masked colours in DrawPart
  // and Replace.
  Row(y)[x] = colour & 0xFFFFFF;
}

void Canvas::Blend(int x, int y, std::uint32_t colour, int alpha) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height || alpha <= 0) return;
  std::uint32_t& pixel = Row(y)[x];
  // Full alpha stores the colour itself without a pass through Mix.
  pixel = alpha >= 255 ? (colour & 0xFFFFFF) : Mix(pixel, colour, alpha);
}

void Canvas::Fill(std::uint32_t colour) { std::fill(m_pixels.begin(), m_pixels.end(), colour & 0xFFFFFF); }

// Clips before looping, and a zero or negative width or height leaves the loops empty. Line,
// FillPolygon and the bevels rely on both.
void Canvas::FillRect(int x, int y, int w, int h, std::uint32_t colour) {
  const int x0 = std::max(x, 0), x1 = std::min(x + w, m_width);
  const int y0 = std::max(y, 0), y1 = std::min(y + h, m_height);
  for (int row = y0; row < y1; ++row)
    for (int col = x0; col < x1; ++col) Row(row)[col] = colour & 0xFFFFFF;
}

void Canvas::BlendRect(int x, int y, int w, int h, std::uint32_t colour, int alpha) {
  const int x0 = std::max(x, 0), x1 = std::min(x + w, m_width);
  const int y0 = std::max(y, 0), y1 = std::min(y + h, m_height);
  for (int row = y0; row < y1; ++row)
    for (int col = x0; col < x1; ++col) Blend(col, row, colour, alpha);
}

void Canvas::Frame(int x, int y, int w, int h, std::uint32_t colour, int thickness) {
  for (int i = 0; i < thickness; ++i) {
    FillRect(x + i, y + i, w - 2 * i, 1, colour);
    FillRect(x + i, y + h - 1 - i, w - 2 * i, 1, colour);
    FillRect(x + i, y + i, 1, h - 2 * i, colour);
    FillRect(x + w - 1 - i, y + i, 1, h - 2 * i, colour);
  }
}

void Canvas::Panel(int x, int y, int w, int h, std::uint32_t face, bool sunken, int bevel) {
  FillRect(x, y, w, h, face);
  // For a face channel of 100 the light edge becomes 167 and the dark edge 45. Sunken swaps the
  // two, as if the light fell on the other sides.
  const std::uint32_t light = Mix(face, 0xFFFFFF, 110), dark = Shade(face, 45);
  const std::uint32_t top = sunken ? dark : light, bottom = sunken ? light : dark;
  for (int i = 0; i < bevel; ++i) BevelRing(x, y, w, h, i, top, bottom);
}

// The second colour is painted last and so owns the top-right and bottom-left corners. For a
// sunken panel the parameter called light receives the darker colour.
void Canvas::BevelRing(int x, int y, int w, int h, int inset, std::uint32_t light, std::uint32_t dark) {
  const int i = inset;
  FillRect(x + i, y + i, w - 2 * i, 1, light);
  FillRect(x + i, y + i, 1, h - 2 * i, light);
  FillRect(x + i, y + h - 1 - i, w - 2 * i, 1, dark);
  FillRect(x + w - 1 - i, y + i, 1, h - 2 * i, dark);
}

// Bresenham's line in integers, with dy kept negative and both end points drawn. From (0, 0) to
// (4, 2) it visits (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
void Canvas::Line(int x0, int y0, int x1, int y1, std::uint32_t colour, int thickness) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  // An even thickness has no centre pixel, so the extra one falls to the right and below: 2 gives
  // half 0, 3 gives half 1.
  const int half = (thickness - 1) / 2;
  for (;;) {
    FillRect(x0 - half, y0 - half, thickness, thickness, colour);
    if (x0 == x1 && y0 == y1) break;
    // Taken once before both tests, because the first branch changes error and the second must
    // still judge the old value.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void Canvas::FillEllipse(int x, int y, int w, int h, std::uint32_t colour, int alpha) {
  // Also keeps the radii below from being zero divisors.
  if (w <= 0 || h <= 0) return;
  const double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
  for (int row = std::max(y, 0); row < std::min(y + h, m_height); ++row) {
    for (int col = std::max(x, 0); col < std::min(x + w, m_width); ++col) {
      // 4x4 supersampling for smooth edges.
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double px = (col + (sx + 0.5) / 4 - cx) / rx, py = (row + (sy + 0.5) / 4 - cy) / ry;
          inside += px * px + py * py <= 1.0;
        }
      // Edge pixels get alpha in proportion to the samples hit: 8 of 16 at alpha 255 blends with
      // 127.
      if (inside) Blend(col, row, colour, alpha * inside / 16);
    }
  }
}

void Canvas::FillCircle(int cx, int cy, int radius, std::uint32_t colour, int alpha) {
  // The odd diameter puts the centre in the middle of pixel (cx, cy). Radius 0 still marks that
  // one pixel, with 12 of its 16 samples inside.
  FillEllipse(cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1, colour, alpha);
}

// Scanline fill with the nonzero winding rule, so areas where the outline overlaps itself in the
// same direction stay filled. The last point joins back to the first.
void Canvas::FillPolygon(const std::vector<Point>& points, std::uint32_t colour) {
  if (points.size() < 3) return;
  int top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, m_height - 1);
  struct Crossing {
    double x;
    int winding;
  };
  std::vector<Crossing> crossings;
  for (int row = top; row <= bottom; ++row) {
    // Vertices have whole-number y, so a sample line through pixel centres never meets one. No
    // vertex is counted twice, and horizontal edges drop out before the division by b.y - a.y.
    const double y = row + 0.5;
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point a = points[i], b = points[(i + 1) % points.size()];
      if ((a.y <= y) == (b.y <= y)) continue;
      const double x = a.x + (y - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      crossings.push_back({x, b.y > a.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].winding;
      if (winding == 0) continue;
      // Picks pixels whose centres lie from the left crossing up to, but not including, the right
      // one: 2.5 to 5.5 fills 2, 3 and 4. Neighbouring spans therefore neither overlap nor leave a
      // gap.
      const int from = static_cast<int>(std::ceil(crossings[i].x - 0.5));
      const int to = static_cast<int>(std::ceil(crossings[i + 1].x - 0.5));
      FillRect(from, row, to - from, 1, colour);
    }
  }
}

void Canvas::GradientV(int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom) {
  // The weight runs from 0 on the first row to 255 on the last; a single row takes the top colour
  // and avoids dividing by zero.
  for (int i = 0; i < h; ++i) FillRect(x, y + i, w, 1, Mix(top, bottom, h > 1 ? i * 255 / (h - 1) : 0));
}

void Canvas::GradientH(int x, int y, int w, int h, std::uint32_t left, std::uint32_t right) {
  for (int i = 0; i < w; ++i) FillRect(x + i, y, 1, h, Mix(left, right, w > 1 ? i * 255 / (w - 1) : 0));
}

void Canvas::Noise(int x, int y, int w, int h, int amount, Random& random) {
  const int x0 = std::max(x, 0), x1 = std::min(x + w, m_width);
  const int y0 = std::max(y, 0), y1 = std::min(y + h, m_height);
  for (int row = y0; row < y1; ++row)
    for (int col = x0; col < x1; ++col) {
      // One offset serves all three channels, so the grain changes brightness rather than tint.
      // One number is drawn per visible pixel, so clipping also shifts what later users of the
      // same generator receive.
      const int offset = random.Range(-amount, amount);
      std::uint32_t& pixel = Row(row)[col];
      pixel = ByChannel([&](int shift) { return Channel(pixel, shift) + offset; });
    }
}

void Canvas::Draw(const Canvas& source, int x, int y, bool useKey, std::uint32_t key) {
  DrawPart(source, 0, 0, source.Width(), source.Height(), x, y, useKey, key);
}

void Canvas::DrawPart(const Canvas& source, int sx, int sy, int w, int h, int x, int y, bool useKey,
                      std::uint32_t key) {
  for (int row = 0; row < h; ++row) {
    // The source is read directly through Row, so its bounds are tested here; Set clips the
    // destination.
    if (sy + row < 0 || sy + row >= source.Height()) continue;
    for (int col = 0; col < w; ++col) {
      if (sx + col < 0 || sx + col >= source.Width()) continue;
      const std::uint32_t pixel = source.Row(sy + row)[sx + col];
      if (useKey && pixel == (key & 0xFFFFFF)) continue;
      Set(x + col, y + row, pixel);
    }
  }
}

Canvas Canvas::Crop(int x, int y, int w, int h) const {
  Canvas part(w, h);
  part.DrawPart(*this, x, y, w, h, 0, 0);
  return part;
}

// Nearest-neighbour sampling: shrinking 4 columns to 2 takes columns 0 and 2. Dividing by the new
// canvas's own size stays valid when w or h is 0, since the constructor raises it to 1.
Canvas Canvas::Scaled(int w, int h) const {
  Canvas scaled(w, h);
  for (int row = 0; row < scaled.Height(); ++row)
    for (int col = 0; col < scaled.Width(); ++col)
      scaled.Row(row)[col] = Row(row * m_height / scaled.Height())[col * m_width / scaled.Width()];
  return scaled;
}

namespace {

const char* FaceName(Face face) {
  switch (face) {
    case Face::kGothic: return "ＭＳ ゴシック";
    case Face::kMincho: return "ＭＳ 明朝";
    case Face::kPMincho: return "ＭＳ Ｐ明朝";
    case Face::kPGothic: break;
  }
  return "ＭＳ Ｐゴシック";
}

// Walks the glyphs of a text through a scratch DC holding the style's font.
template <typename Visit>
int WalkGlyphs(const std::string& sjis, const TextStyle& style, Visit visit) {
  // The single pixel just backs the DC; glyph shapes are fetched as separate bitmaps and handed to
  // visit.
  std::uint32_t scratch = 0;
  HDC dc = CreatePlaneDC(&scratch, 4, 1, 1, GDI_FORMAT_XRGB8888);
  HFONT font = CreateFontA(style.height, 0, 0, 0, style.bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0,
                           ANTIALIASED_QUALITY, 0, FaceName(style.face));
  // On failure whichever handle exists is released and the text counts as zero wide.
  if (!dc || !font) {
    if (font) DeleteObject(font);
    if (dc) DeleteDC(dc);
    return 0;
  }
  SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  int pen = 0;
  std::vector<std::uint8_t> gray;
  for (std::size_t i = 0; i < sjis.size();) {
    const unsigned char lead = static_cast<unsigned char>(sjis[i]);
    UINT code = lead;
    const std::size_t step = platform::fs::CharLength(sjis, i);
    // A two-byte character is passed with its lead byte high: 0x82, 0xA0 becomes 0x82A0.
    if (step == 2) code = (lead << 8) | static_cast<unsigned char>(sjis[i + 1]);
    i += step;
    GLYPHMETRICS glyph{};
    // The first call asks for the size alone. A blank glyph such as a space reports 0, yet still
    // reaches visit with a null bitmap and advances the pen; a failed glyph is skipped without any
    // advance.
    const DWORD size = GetGlyphOutlineA(dc, code, GGO_GRAY8_BITMAP, &glyph, 0, nullptr, &identity);
    if (size == GDI_ERROR) continue;
    gray.assign(size ? size : 1, 0);
    if (size) GetGlyphOutlineA(dc, code, GGO_GRAY8_BITMAP, &glyph, size, gray.data(), &identity);
    // Glyph rows are padded to four bytes, so a glyph 5 wide has a pitch of 8.
    const int pitch = (static_cast<int>(glyph.gmBlackBoxX) + 3) & ~3;
    // The glyph origin is measured upwards from the baseline; subtracting it from the ascent gives
    // the row below the top of the text.
    visit(pen + glyph.gmptGlyphOrigin.x, metrics.tmAscent - glyph.gmptGlyphOrigin.y, size ? gray.data() : nullptr,
          static_cast<int>(glyph.gmBlackBoxX), static_cast<int>(glyph.gmBlackBoxY), pitch);
    pen += glyph.gmCellIncX;
  }
  SelectObject(dc, static_cast<HFONT>(nullptr));
  DeleteObject(font);
  DeleteDC(dc);
  return pen;
}

}  // namespace

int Canvas::TextWidth(const std::string& sjis, const TextStyle& style) {
  return WalkGlyphs(sjis, style, [](int, int, const std::uint8_t*, int, int, int) {});
}

// Returns the pen advance, without x or the shadow offset, so it equals TextWidth for the same
// text and style.
int Canvas::Text(int x, int y, const std::string& sjis, const TextStyle& style) {
  auto paint = [&](int offset, std::uint32_t colour) {
    return WalkGlyphs(sjis, style, [&](int gx, int gy, const std::uint8_t* gray, int w, int h, int pitch) {
      if (!gray) return;
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
          const int level = gray[row * pitch + col];  // 0..64
          if (style.smooth)
            Blend(x + gx + col + offset, y + gy + row + offset, colour, level * 255 / 64);
          else if (level >= 32)
            Set(x + gx + col + offset, y + gy + row + offset, colour);
        }
    });
  };
  // The shadow goes first so that the text proper covers it. Its offset applies both across and
  // down, and 0 means no shadow.
  if (style.shadow) paint(style.shadow, style.shadowColour);
  return paint(0, style.colour);
}

void Canvas::TextCentred(int x, int y, int w, int h, const std::string& sjis, const TextStyle& style) {
  const int width = TextWidth(sjis, style);
  // Text wider than the box sticks out equally on both sides: 60 in a box of 40 starts at x - 10.
  // Vertically style.height stands for the line height, which suits positive heights, as
  // CreateFontA reads those as cell height.
  Text(x + (w - width) / 2, y + (h - style.height) / 2, sjis, style);
}

void Canvas::Replace(std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t& pixel : m_pixels)
    if (pixel == (from & 0xFFFFFF)) pixel = to & 0xFFFFFF;
}

std::vector<std::uint8_t> Canvas::EncodeBmp() const {
  return BmpEncode24(m_width, m_height, m_pixels.data());
}

}  // namespace tove_data
