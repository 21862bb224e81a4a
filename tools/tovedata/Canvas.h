// A 24-bit drawing canvas for the generated pictures: shapes, gradients,
// noise, text in the IPA faces (through our GDI text), and BMP output.
// Colours are 0xRRGGBB. Every drawing call clips to the canvas.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tovedata/Generator.h"

namespace tove_data {

constexpr std::uint32_t Rgb(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r & 255) << 16) | (static_cast<std::uint32_t>(g & 255) << 8) |
         static_cast<std::uint32_t>(b & 255);
}
// One channel of a colour: shift 16 red, 8 green, 0 blue.
constexpr int Channel(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 255); }
// Builds a colour channel by channel: channel(shift) answers the value of
// that channel, clamped to 0..255.
template <typename F>
std::uint32_t ByChannel(F channel) {
  std::uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    result |= static_cast<std::uint32_t>(std::clamp(channel(shift), 0, 255)) << shift;
  return result;
}
// a + (b - a) * t, t in 0..255, per channel.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int t);
// Multiplies each channel by percent / 100 (clamped to 255).
std::uint32_t Shade(std::uint32_t colour, int percent);

// Blurs a width x height grid (rows top first) in place with a box of
// 2 * radius + 1 taps, across then down, passes times (two passes come close
// to a soft bell); the edges repeat their last value. T is an integer (the
// sums are truncated) or a floating type.
template <typename T>
void BoxBlur(std::vector<T>& values, int width, int height, int radius, int passes = 2) {
  std::vector<T> across(values.size());
  const int taps = 2 * radius + 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        T sum = 0;
        for (int k = -radius; k <= radius; ++k)
          sum += values[static_cast<std::size_t>(row) * width + std::clamp(col + k, 0, width - 1)];
        across[static_cast<std::size_t>(row) * width + col] = sum / taps;
      }
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        T sum = 0;
        for (int k = -radius; k <= radius; ++k)
          sum += across[static_cast<std::size_t>(std::clamp(row + k, 0, height - 1)) * width + col];
        values[static_cast<std::size_t>(row) * width + col] = sum / taps;
      }
  }
}

struct Point {
  int x, y;
};

enum class Face { kGothic, kPGothic, kMincho, kPMincho };

struct TextStyle {
  int height = 16;            // GDI cell height in pixels
  std::uint32_t colour = 0xFFFFFF;
  Face face = Face::kPGothic;
  bool bold = false;
  bool smooth = true;         // gray edges (false: monochrome, for keyed pictures)
  int shadow = 0;             // drop shadow offset in pixels (0: none)
  std::uint32_t shadowColour = 0x000000;
};

class Canvas {
public:
  Canvas(int width, int height, std::uint32_t fill = 0);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  std::uint32_t* Row(int y) { return &m_pixels[static_cast<std::size_t>(y) * m_width]; }
  const std::uint32_t* Row(int y) const { return &m_pixels[static_cast<std::size_t>(y) * m_width]; }
  std::uint32_t Get(int x, int y) const;  // 0 outside
  void Set(int x, int y, std::uint32_t colour);
  // Mixes colour over the pixel with alpha 0..255.
  void Blend(int x, int y, std::uint32_t colour, int alpha);

  void Fill(std::uint32_t colour);
  void FillRect(int x, int y, int w, int h, std::uint32_t colour);
  void BlendRect(int x, int y, int w, int h, std::uint32_t colour, int alpha);
  // Outline of thickness pixels inside the rectangle.
  void Frame(int x, int y, int w, int h, std::uint32_t colour, int thickness = 1);
  // A raised (or sunken) bevelled panel: face colour, light and dark edges.
  void Panel(int x, int y, int w, int h, std::uint32_t face, bool sunken = false, int bevel = 2);
  // One ring of a bevel, inset pixels inside the rectangle: light along the
  // top and left, dark along the bottom and right (drawn in that order).
  void BevelRing(int x, int y, int w, int h, int inset, std::uint32_t light, std::uint32_t dark);
  void Line(int x0, int y0, int x1, int y1, std::uint32_t colour, int thickness = 1);
  // Anti-aliased ellipse inside the box; alpha scales the coverage.
  void FillEllipse(int x, int y, int w, int h, std::uint32_t colour, int alpha = 255);
  void FillCircle(int cx, int cy, int radius, std::uint32_t colour, int alpha = 255);
  // Nonzero-winding fill of a closed polygon (pixel centres).
  void FillPolygon(const std::vector<Point>& points, std::uint32_t colour);
  void GradientV(int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom);
  void GradientH(int x, int y, int w, int h, std::uint32_t left, std::uint32_t right);
  // Darkens or lightens each pixel of the rectangle by up to ±amount per
  // channel (the same offset on all three channels).
  void Noise(int x, int y, int w, int h, int amount, Random& random);

  // Copies another canvas; pixels equal to key are skipped when useKey.
  void Draw(const Canvas& source, int x, int y, bool useKey = false, std::uint32_t key = 0);
  void DrawPart(const Canvas& source, int sx, int sy, int w, int h, int x, int y, bool useKey = false,
                std::uint32_t key = 0);
  Canvas Crop(int x, int y, int w, int h) const;
  // Nearest-neighbour scaling to a new size.
  Canvas Scaled(int w, int h) const;

  // Shift-JIS text with its cell's top-left at (x, y); answers its width.
  int Text(int x, int y, const std::string& sjis, const TextStyle& style);
  static int TextWidth(const std::string& sjis, const TextStyle& style);
  // Centred in the box horizontally and vertically.
  void TextCentred(int x, int y, int w, int h, const std::string& sjis, const TextStyle& style);

  // Every pixel equal to from becomes to.
  void Replace(std::uint32_t from, std::uint32_t to);

  // A 24-bit BI_RGB BMP (bottom-up rows, 4-byte aligned).
  std::vector<std::uint8_t> EncodeBmp() const;
  bool Save(Output& out, const std::string& sjisPath) const { return out.Write(sjisPath, EncodeBmp()); }

private:
  int m_width;
  int m_height;
  std::vector<std::uint32_t> m_pixels;
};

}  // namespace tove_data
