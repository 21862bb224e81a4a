// The screens' common look: one palette (night blue panels, gold trim) and
// the drawing pieces every screen picture is built from, so that the
// cockpit, the town, the title and the sheets read as one game.
#pragma once

#include <cstdint>
#include <string>

#include "tools/tovedata/Canvas.h"

namespace tove_data::screens {

// Palette. Text areas use kInk (or darker): the game writes white text there.
constexpr std::uint32_t kInk = Rgb(8, 10, 26);           // darkest panel face
constexpr std::uint32_t kNight = Rgb(14, 18, 44);        // panel face
constexpr std::uint32_t kNavy = Rgb(26, 36, 84);         // metal body
constexpr std::uint32_t kNavyLight = Rgb(52, 70, 140);   // metal highlight
constexpr std::uint32_t kGold = Rgb(210, 168, 78);
constexpr std::uint32_t kGoldLight = Rgb(255, 234, 160);
constexpr std::uint32_t kGoldDark = Rgb(112, 80, 28);
constexpr std::uint32_t kParchment = Rgb(236, 224, 190);
constexpr std::uint32_t kPureRed = Rgb(255, 0, 0);       // the cockpit's colour key
constexpr std::uint32_t kMagentaKey = Rgb(255, 0, 255);  // the cursors' colour key

// Brushed navy metal with a soft vertical light and fine grain.
void Metal(Canvas& canvas, int x, int y, int w, int h, std::uint32_t seed);
// A gold moulding of the given thickness inside the rectangle: dark rim,
// light bevel on top and left, shaded bevel on bottom and right.
void GoldFrame(Canvas& canvas, int x, int y, int w, int h, int thickness = 3);
// A dark, slightly graded text field (face at most kNight) with a thin gold
// line around it, drawn one pixel outside the rectangle.
void TextField(Canvas& canvas, int x, int y, int w, int h);
// A rivet (small gold dome) centred at (cx, cy).
void Rivet(Canvas& canvas, int cx, int cy);
// Night sky: gradient and a sprinkle of stars.
void NightSky(Canvas& canvas, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom, int stars,
              std::uint32_t seed);

// Text filled with a vertical gradient, optionally outlined (radius in
// pixels) and with a soft glow around it. Answers the text width.
struct FancyText {
  TextStyle style;                 // face, height, bold; colour is ignored
  std::uint32_t top = kGoldLight;  // gradient of the letters
  std::uint32_t bottom = kGold;
  int outline = 0;
  std::uint32_t outlineColour = kInk;
  int glow = 0;                    // blur radius of the glow, 0 none
  std::uint32_t glowColour = kGold;
  int glowStrength = 160;          // 0..255
};
int DrawFancy(Canvas& canvas, int x, int y, const std::string& sjis, const FancyText& text);
int FancyWidth(const std::string& sjis, const FancyText& text);
// Centred horizontally in [x, x + w), top at y.
void DrawFancyCentred(Canvas& canvas, int x, int y, int w, const std::string& sjis, const FancyText& text);

// The screens' captions: gold Mincho letters with a one-pixel dark outline,
// and a soft gold glow when glow is set.
FancyText Caption(int height, int glow = 0, int glowStrength = 160);

// A plate: a gold frame of the given thickness around a face graded from top
// to bottom.
void Plate(Canvas& canvas, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom, int thickness = 2);

// A plain text style of the given face and height.
TextStyle Style(int height, std::uint32_t colour, Face face = Face::kPGothic, bool smooth = true);

// Soft shadow: darkens a blurred copy of the rectangle's outline below it.
void DropShadow(Canvas& canvas, int x, int y, int w, int h, int offset, int strength);

// Diamond ornament (a small gold lozenge) centred at (cx, cy).
void Diamond(Canvas& canvas, int cx, int cy, int radius, std::uint32_t colour);

}  // namespace tove_data::screens
