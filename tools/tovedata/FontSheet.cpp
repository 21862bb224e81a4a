// "data/etc/font.bmp": the status cards' glyph sheet. The game cuts every
// glyph from fixed rectangles (digits 6 x 9, the HP/CP labels 13 x 9, the
// level label 7 x 9, the class emblems 45 x 9) and copies them opaque onto a
// black card that is then drawn keyed by black. So the sheet is black
// everywhere but the glyphs, the glyphs are drawn monochrome (no grey fringe
// that would show as a dark halo), and no glyph pixel is pure black.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/tovedata/Canvas.h"
#include "tools/tovedata/ScreensArt.h"

namespace tove_data {

namespace {

using namespace screens;

constexpr int kSheetWidth = 96;
constexpr int kSheetHeight = 80;

struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Ink bounds of a text drawn monochrome at the given height.
struct Ink {
  Canvas pixels{1, 1};
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive bounds, empty when x1 < x0
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
};

Ink Render(const std::string& sjis, int height, Face face, bool bold) {
  TextStyle style = Style(height, 0xFFFFFF, face, false);
  style.bold = bold;
  Ink ink;
  ink.pixels = Canvas(Canvas::TextWidth(sjis, style) + 8, height * 2 + 8, 0);
  ink.pixels.Text(4, 4, sjis, style);
  ink.x0 = ink.pixels.Width();
  ink.y0 = ink.pixels.Height();
  for (int y = 0; y < ink.pixels.Height(); ++y)
    for (int x = 0; x < ink.pixels.Width(); ++x)
      if (ink.pixels.Get(x, y)) {
        ink.x0 = std::min(ink.x0, x);
        ink.x1 = std::max(ink.x1, x);
        ink.y0 = std::min(ink.y0, y);
        ink.y1 = std::max(ink.y1, y);
      }
  return ink;
}

// The largest height at which every text's ink fits w x h.
int FitHeight(const std::vector<std::string>& texts, int w, int h, Face face, bool bold) {
  for (int height = 16; height > 6; --height) {
    bool fits = true;
    for (const std::string& text : texts) {
      const Ink ink = Render(text, height, face, bold);
      fits = fits && ink.x1 >= ink.x0 && ink.Width() <= w && ink.Height() <= h;
    }
    if (fits) return height;
  }
  return 7;
}

// Copies the ink into the box, centred horizontally, with its baseline row
// at the box's bottom (digits and capitals then sit on one line), coloured
// by a vertical gradient.
void Place(Canvas& sheet, const Box& box, const Ink& ink, int inkTop, std::uint32_t top, std::uint32_t bottom) {
  const int x = box.left + (box.Width() - ink.Width()) / 2;
  const int y = box.top + inkTop;
  for (int row = ink.y0; row <= ink.y1; ++row) {
    const std::uint32_t colour = Mix(top, bottom, ink.Height() > 1 ? (row - ink.y0) * 255 / (ink.Height() - 1) : 0);
    for (int col = ink.x0; col <= ink.x1; ++col) {
      const int px = x + col - ink.x0, py = y + row - ink.y0;
      if (ink.pixels.Get(col, row) && px >= box.left && px < box.right && py >= box.top && py < box.bottom)
        sheet.Set(px, py, colour);
    }
  }
}

struct Emblem {
  const char* name;
  int left, top;
  std::uint32_t colour;
};

// Class emblems: name, place on the sheet, plate colour.
constexpr Emblem kEmblems[] = {
    {"NEMESIS", 1, 21, Rgb(150, 30, 48)},   {"BERSERK", 1, 31, Rgb(176, 70, 24)},
    {"ATHENA", 1, 41, Rgb(96, 120, 168)},   {"DRAGOON", 1, 51, Rgb(24, 118, 112)},
    {"HAWKEYE", 1, 61, Rgb(58, 124, 44)},   {"XANADU", 1, 71, Rgb(110, 60, 160)},
    {"MESSIAH", 47, 21, Rgb(184, 150, 60)}, {"PHOENIX", 47, 31, Rgb(206, 104, 30)},
    {"SHADOW", 47, 41, Rgb(64, 60, 84)},    {"VAMPIRE", 47, 51, Rgb(108, 20, 64)},
    {"WARLOCK", 47, 61, Rgb(36, 56, 150)},
};

void DrawEmblem(Canvas& sheet, const Emblem& emblem, int textHeight) {
  const Box box{emblem.left, emblem.top, emblem.left + 45, emblem.top + 9};
  // Plate: light top edge, graded face, darker rim; never pure black.
  sheet.GradientV(box.left, box.top, 45, 9, Mix(emblem.colour, 0xFFFFFF, 70), Shade(emblem.colour, 70));
  sheet.Frame(box.left, box.top, 45, 9, Shade(emblem.colour, 45), 1);
  sheet.Set(box.left, box.top, Shade(emblem.colour, 60));
  sheet.Set(box.right - 1, box.top, Shade(emblem.colour, 60));
  const Ink ink = Render(emblem.name, textHeight, Face::kGothic, false);
  const Box inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  Place(sheet, inner, ink, (inner.Height() - ink.Height() + 1) / 2, Rgb(255, 255, 250), Rgb(232, 226, 208));
  // The key is pure black: lift any plate pixel that came out black.
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (sheet.Get(x, y) == 0) sheet.Set(x, y, Rgb(8, 8, 8));
}

}  // namespace

TOVE_DATA_MAKER(MakeFontSheet, 200) {
  Canvas sheet(kSheetWidth, kSheetHeight, 0);
  const std::vector<std::string> digits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "/"};
  const int digitHeight = FitHeight(digits, 6, 9, Face::kGothic, false);
  // All digits share one baseline: the block from the highest ink row to
  // the lowest over every digit is centred in the 9 rows.
  int blockTop = 1 << 30, blockBottom = -1;
  for (const std::string& d : digits) {
    const Ink ink = Render(d, digitHeight, Face::kGothic, false);
    blockTop = std::min(blockTop, ink.y0);
    blockBottom = std::max(blockBottom, ink.y1);
  }
  const int blockOffset = std::max(0, (9 - (blockBottom - blockTop + 1) + 1) / 2);
  const std::uint32_t digitTop = Rgb(255, 255, 255), digitBottom = Rgb(200, 214, 255);
  auto drawDigit = [&](const std::string& text, const Box& box) {
    const Ink ink = Render(text, digitHeight, Face::kGothic, false);
    Place(sheet, box, ink, blockOffset + ink.y0 - blockTop, digitTop, digitBottom);
  };
  for (int n = 1; n <= 5; ++n) drawDigit(std::string(1, static_cast<char>('0' + n)), {8 * n + 1, 1, 8 * n + 7, 10});
  const char lower[] = {'6', '7', '8', '9', '0'};
  for (int m = 1; m <= 5; ++m) drawDigit(std::string(1, lower[m - 1]), {8 * m + 1, 11, 8 * m + 7, 20});
  drawDigit("/", {63, 1, 69, 10});

  // Labels in gold: HP, CP (13 x 9) and the level mark (7 x 9).
  const int labelHeight = FitHeight({"HP", "CP"}, 13, 9, Face::kGothic, false);
  const Ink hp = Render("HP", labelHeight, Face::kGothic, false);
  const Ink cp = Render("CP", labelHeight, Face::kGothic, false);
  Place(sheet, {49, 1, 62, 10}, hp, (9 - hp.Height() + 1) / 2, kGoldLight, kGold);
  Place(sheet, {49, 11, 62, 20}, cp, (9 - cp.Height() + 1) / 2, kGoldLight, kGold);
  // The level mark: a capital L with a small v of three rows in its foot
  // (two letters of the face do not fit 7 pixels readably).
  const Ink ell = Render("L", labelHeight, Face::kGothic, false);
  const int labelOffset = (9 - hp.Height() + 1) / 2;
  const int ellTop = labelOffset + (hp.Height() - ell.Height());
  Place(sheet, {1, 1, 1 + ell.Width(), 10}, ell, ellTop, kGoldLight, kGold);
  const int veeY = 1 + ellTop + ell.Height() - 4;  // clear of the foot
  for (const Point p : {Point{0, 0}, Point{2, 0}, Point{0, 1}, Point{2, 1}, Point{1, 2}})
    sheet.Set(5 + p.x, veeY + p.y, Mix(kGoldLight, kGold, 80 + 80 * p.y));

  const int emblemHeight = FitHeight({"NEMESIS", "BERSERK", "DRAGOON", "HAWKEYE", "MESSIAH", "PHOENIX", "VAMPIRE",
                                      "WARLOCK", "ATHENA", "XANADU", "SHADOW"},
                                     43, 7, Face::kGothic, false);
  for (const Emblem& emblem : kEmblems) DrawEmblem(sheet, emblem, emblemHeight);
  sheet.Save(out, "data/etc/font.bmp");
}

}  // namespace tove_data
