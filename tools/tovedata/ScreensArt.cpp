/*
 * Paints the shared panels, frames, ornaments and captions of the screen pictures straight onto
 * the caller's Canvas. Nothing is kept between calls: whatever varies comes from a seed argument,
 * and later strokes cover earlier ones, so the order inside each function matters. Fancy text
 * takes a longer path: the string is drawn once on a scratch canvas, read back as a coverage mask,
 * and that mask is then blended as glow, outline and letters in turn.
 */
#include "tools/tovedata/ScreensArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tove_data::screens {

void Metal(Canvas& canvas, int x, int y, int w, int h, std::uint32_t seed) {
  // The halves are h / 2 and h - h / 2, so an odd height leaves no gap: 45 rows split into 22 and
  // 23.
  canvas.GradientV(x, y, w, h / 2, kNavy, Mix(kNavy, kNavyLight, 70));
  canvas.GradientV(x, y + h / 2, w, h - h / 2, Mix(kNavy, kNavyLight, 70), Shade(kNavy, 70));
  Random random(seed);
  // Grain and brushing draw from the same generator, so swapping them changes the picture for a
  // given seed.
  canvas.Noise(x, y, w, h, 5, random);
  // Faint horizontal brushing.
  for (int row = y; row < y + h; row += 3) canvas.BlendRect(x, row, w, 1, kInk, 24 + random.Range(0, 16));
}

void GoldFrame(Canvas& canvas, int x, int y, int w, int h, int thickness) {
  canvas.Frame(x, y, w, h, kGoldDark, 1);
  for (int i = 1; i < thickness - 1; ++i) {
    // Rings fade from light to dark going inwards: thickness 4 gives t = 0 and 255. Thickness 3
    // has a single ring, and the fixed 128 also avoids dividing by zero.
    const int t = thickness > 3 ? (i - 1) * 255 / (thickness - 3) : 128;
    canvas.BevelRing(x, y, w, h, i, Mix(kGoldLight, kGold, t), Mix(kGold, kGoldDark, t));
  }
  // At thickness 1 this inner rim would land on the outer one, so it is skipped.
  if (thickness >= 2) canvas.Frame(x + thickness - 1, y + thickness - 1, w - 2 * (thickness - 1),
                                   h - 2 * (thickness - 1), Shade(kGoldDark, 60), 1);
}

void Plate(Canvas& canvas, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom, int thickness) {
  GoldFrame(canvas, x, y, w, h, thickness);
  canvas.GradientV(x + thickness, y + thickness, w - 2 * thickness, h - 2 * thickness, top, bottom);
}

void TextField(Canvas& canvas, int x, int y, int w, int h) {
  canvas.GradientV(x, y, w, h, kNight, kInk);
  canvas.Frame(x - 1, y - 1, w + 2, h + 2, kGoldDark, 1);
  // Must follow the frame, since it recolours the frame's top edge as a highlight.
  canvas.FillRect(x - 1, y - 1, w + 2, 1, kGold);
}

void Rivet(Canvas& canvas, int cx, int cy) {
  canvas.FillCircle(cx, cy + 1, 2, kInk, 160);
  canvas.FillCircle(cx, cy, 2, kGoldDark);
  canvas.FillCircle(cx, cy, 1, kGold);
  canvas.Set(cx - 1, cy - 1, kGoldLight);
}

void NightSky(Canvas& canvas, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom, int stars,
              std::uint32_t seed) {
  canvas.GradientV(x, y, w, h, top, bottom);
  Random random(seed);
  for (int i = 0; i < stars; ++i) {
    const int sx = x + random.Range(0, w - 1), sy = y + random.Range(0, h - 1);
    const int level = random.Range(90, 255);
    canvas.Blend(sx, sy, Rgb(255, 250, 230), level);
    // The cross arms are not held to the rectangle, so a bright star on its border reaches one
    // pixel outside.
    if (level > 235) {  // a few bright ones with a small cross
      canvas.Blend(sx - 1, sy, Rgb(200, 210, 255), 90);
      canvas.Blend(sx + 1, sy, Rgb(200, 210, 255), 90);
      canvas.Blend(sx, sy - 1, Rgb(200, 210, 255), 90);
      canvas.Blend(sx, sy + 1, Rgb(200, 210, 255), 90);
    }
  }
}

TextStyle Style(int height, std::uint32_t colour, Face face, bool smooth) {
  TextStyle style;
  style.height = height;
  style.colour = colour;
  style.face = face;
  style.smooth = smooth;
  return style;
}

FancyText Caption(int height, int glow, int glowStrength) {
  FancyText text;
  // Colour 0 is only a placeholder: MakeMask replaces it, and the letters get their colours from
  // top and bottom.
  text.style = Style(height, 0, Face::kPMincho);
  text.outline = 1;
  text.glow = glow;
  text.glowStrength = glowStrength;
  return text;
}

namespace {

// Coverage 0..255 of the text, as a grey mask with a margin.
struct Mask {
  int width = 0, height = 0, pad = 0;
  std::vector<int> alpha;
  int At(int x, int y) const {
    // Reads outside the mask count as empty, which lets the outline search look past the edges
    // without its own checks.
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : alpha[static_cast<std::size_t>(y) * width + x];
  }
};

Mask MakeMask(const std::string& sjis, const TextStyle& base, int pad) {
  TextStyle style = base;
  // White text without shadow on a black canvas makes every colour channel equal to the coverage,
  // so reading red alone is enough.
  style.colour = 0xFFFFFF;
  style.shadow = 0;
  Mask mask;
  mask.pad = pad;
  mask.width = Canvas::TextWidth(sjis, style) + 2 * pad + 2;
  // The extra third of the height leaves room below the nominal text height: height 16 with pad 5
  // gives 16 + 5 + 10 = 31 rows.
  mask.height = style.height + style.height / 3 + 2 * pad;
  Canvas scratch(mask.width, mask.height, 0);
  scratch.Text(pad, pad, sjis, style);
  mask.alpha.resize(static_cast<std::size_t>(mask.width) * mask.height);
  for (int row = 0; row < mask.height; ++row)
    for (int col = 0; col < mask.width; ++col)
      mask.alpha[static_cast<std::size_t>(row) * mask.width + col] = (scratch.Get(col, row) >> 16) & 255;
  return mask;
}

}  // namespace

int FancyWidth(const std::string& sjis, const FancyText& text) { return Canvas::TextWidth(sjis, text.style); }

int DrawFancy(Canvas& canvas, int x, int y, const std::string& sjis, const FancyText& text) {
  // Leaves room for the wider of outline and glow: outline 1 with glow 2 gives a pad of 5. The
  // mask's origin moves back by the same amount, so the letters still start at (x, y).
  const int pad = std::max(text.outline, text.glow * 2) + 1;
  const Mask mask = MakeMask(sjis, text.style, pad);
  const int ox = x - pad, oy = y - pad;
  if (text.glow > 0) {
    // Blurs a copy, because the outline and the letters below still need the sharp mask.
    std::vector<int> glow = mask.alpha;
    BoxBlur(glow, mask.width, mask.height, text.glow);
    for (int row = 0; row < mask.height; ++row)
      for (int col = 0; col < mask.width; ++col) {
        // Blurring thins the coverage, so it is doubled and capped: 100 becomes 200, and strength
        // 160 turns that into a blend of 125.
        const int a = std::min(255, glow[static_cast<std::size_t>(row) * mask.width + col] * 2);
        canvas.Blend(ox + col, oy + row, text.glowColour, a * text.glowStrength / 255);
      }
  }
  if (text.outline > 0) {
    const int r = text.outline;
    for (int row = 0; row < mask.height; ++row)
      for (int col = 0; col < mask.width; ++col) {
        // Takes the strongest coverage within a rounded disc. The limit r * r + r lets radius 1
        // include the diagonals (2 <= 2), while radius 2 drops its corners (8 > 6).
        int a = 0;
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * r + r) a = std::max(a, mask.At(col + dx, row + dy));
        canvas.Blend(ox + col, oy + row, text.outlineColour, a);
      }
  }
  const int top = pad, span = std::max(1, text.style.height);
  for (int row = 0; row < mask.height; ++row) {
    // The gradient spans the nominal height only; rows in the padding or below it clamp to the end
    // colours. At height 16, the eighth row down gives 8 * 255 / 16 = 127.
    const std::uint32_t colour = Mix(text.top, text.bottom, std::clamp((row - top) * 255 / span, 0, 255));
    for (int col = 0; col < mask.width; ++col) canvas.Blend(ox + col, oy + row, colour, mask.At(col, row));
  }
  // Takes off the padding MakeMask added, leaving the measured text width.
  return mask.width - 2 * pad - 2;
}

void DrawFancyCentred(Canvas& canvas, int x, int y, int w, const std::string& sjis, const FancyText& text) {
  // Text wider than w gives a negative shift and spills over both sides.
  DrawFancy(canvas, x + (w - FancyWidth(sjis, text)) / 2, y, sjis, text);
}

void DropShadow(Canvas& canvas, int x, int y, int w, int h, int offset, int strength) {
  for (int i = 0; i < offset; ++i) {
    // Fades outwards: offset 4 and strength 100 give 100, 75, 50, 25. With offset 0 the loop never
    // runs, so nothing is divided by zero.
    const int a = strength * (offset - i) / offset;
    canvas.BlendRect(x + offset, y + h + i, w, 1, 0, a);
    canvas.BlendRect(x + w + i, y + offset, 1, h, 0, a);
  }
}

void Diamond(Canvas& canvas, int cx, int cy, int radius, std::uint32_t colour) {
  // The larger dark lozenge goes first; what the bright one leaves uncovered becomes its lower
  // shaded edge.
  canvas.FillPolygon({{cx, cy - radius}, {cx + radius + 1, cy + 1}, {cx, cy + radius + 2}, {cx - radius - 1, cy + 1}},
                     Shade(colour, 55));
  canvas.FillPolygon({{cx, cy - radius}, {cx + radius, cy}, {cx, cy + radius}, {cx - radius, cy}}, colour);
  canvas.Set(cx, cy - radius + 1, kGoldLight);
}

}  // namespace tove_data::screens
