// Face portraits for new characters: 40 x 40 pictures (the size the game
// shows unscaled) in "data/face/", named face01.bmp to face08.bmp. The
// player types the path on the character sheet ("data/face/face01.bmp").
#include <cstdio>
#include <string>

#include "tools/tovedata/Canvas.h"
#include "tools/tovedata/ScreensArt.h"

namespace tove_data {

namespace {

using namespace screens;

// Selects the shapes Portray draws both behind the head and on top of it; a new style needs a case
// in its switch, and possibly a back layer.
enum class Hair { kShort, kLong, kSpiky, kHood, kHelmet, kBald };

// Filled by position in kPortraits. The six colours share one type, so swapping two of them still
// compiles and only shows in the picture.
struct Portrait {
  std::uint32_t backTop, backBottom;
  // The hair colour also paints the hood, the helmet metal, the brows and the beard, so even the
  // bald portrait needs one.
  std::uint32_t skin, hair, cloth, eyes;
  Hair style;
  bool beard;
};

// The order fixes the file names: the first entry becomes face01.bmp. Add new portraits at the
// end, or existing paths will show other faces.
constexpr Portrait kPortraits[] = {
    {Rgb(60, 80, 150), Rgb(20, 26, 60), Rgb(240, 200, 170), Rgb(120, 70, 30), Rgb(170, 40, 40), Rgb(40, 60, 120),
     Hair::kShort, false},
    {Rgb(150, 70, 110), Rgb(50, 20, 50), Rgb(250, 214, 190), Rgb(230, 200, 110), Rgb(60, 90, 170), Rgb(30, 110, 80),
     Hair::kLong, false},
    {Rgb(70, 130, 90), Rgb(20, 44, 30), Rgb(210, 160, 120), Rgb(40, 40, 50), Rgb(90, 110, 60), Rgb(90, 50, 20),
     Hair::kSpiky, false},
    {Rgb(90, 70, 140), Rgb(26, 20, 50), Rgb(235, 205, 185), Rgb(70, 50, 110), Rgb(70, 50, 110), Rgb(150, 40, 150),
     Hair::kHood, false},
    {Rgb(130, 130, 150), Rgb(36, 36, 50), Rgb(200, 150, 110), Rgb(170, 175, 190), Rgb(110, 115, 130), Rgb(40, 40, 40),
     Hair::kHelmet, true},
    {Rgb(170, 110, 50), Rgb(60, 30, 14), Rgb(250, 220, 200), Rgb(200, 60, 40), Rgb(230, 220, 200), Rgb(160, 60, 30),
     Hair::kLong, false},
    {Rgb(60, 120, 160), Rgb(14, 34, 56), Rgb(180, 130, 100), Rgb(60, 60, 64), Rgb(40, 70, 60), Rgb(30, 30, 30),
     Hair::kBald, true},
    {Rgb(120, 150, 200), Rgb(30, 40, 80), Rgb(245, 215, 195), Rgb(235, 235, 245), Rgb(90, 60, 150), Rgb(60, 120, 200),
     Hair::kShort, false},
};

// Paints from back to front on a fixed 40 x 40 grid, with the face mirrored around column 20.
// Moving a layer changes what it hides.
Canvas Portray(const Portrait& p, std::uint32_t seed) {
  Canvas c(40, 40);
  c.GradientV(0, 0, 40, 40, p.backTop, p.backBottom);
  Random random(seed);
  c.Noise(0, 0, 40, 40, 3, random);
  c.FillCircle(20, 12, 14, Mix(p.backTop, 0xFFFFFF, 60), 60);  // halo light behind the head

  // Long hair falls behind the shoulders.
  if (p.style == Hair::kLong) c.FillEllipse(7, 8, 26, 30, Shade(p.hair, 80));
  // The hood needs this back layer as well as the front one below, so that it surrounds the head
  // instead of sitting on it.
  if (p.style == Hair::kHood) c.FillEllipse(5, 3, 30, 36, Shade(p.hair, 75));
  // Shoulders and neck.
  c.FillEllipse(3, 31, 34, 20, p.cloth);
  c.FillEllipse(5, 32, 30, 6, Mix(p.cloth, 0xFFFFFF, 60), 140);
  // Drawn after the cloth so the neck shows above the collar, and before the head, which covers
  // its upper rows.
  c.FillRect(17, 26, 6, 7, Shade(p.skin, 85));
  // Head.
  c.FillEllipse(11, 9, 18, 21, p.skin);
  c.FillEllipse(12, 21, 16, 8, Shade(p.skin, 92), 120);  // jaw shade
  // Hair on top.
  switch (p.style) {
    case Hair::kShort:
      c.FillEllipse(10, 6, 20, 11, p.hair);
      c.FillRect(11, 11, 3, 6, p.hair);
      c.FillRect(26, 11, 3, 6, p.hair);
      break;
    case Hair::kLong:
      c.FillEllipse(9, 6, 22, 12, p.hair);
      c.FillRect(10, 11, 3, 14, p.hair);
      c.FillRect(27, 11, 3, 14, p.hair);
      break;
    case Hair::kSpiky:
      // The lower edge stays at row 14, just above the brows on row 15.
      c.FillPolygon({{10, 14}, {11, 4}, {15, 8}, {18, 2}, {21, 7}, {25, 2}, {27, 8}, {31, 5}, {30, 14}}, p.hair);
      break;
    case Hair::kHood:
      c.FillEllipse(8, 4, 24, 12, p.hair);
      c.FillRect(9, 10, 3, 20, p.hair);
      c.FillRect(28, 10, 3, 20, p.hair);
      break;
    case Hair::kHelmet:
      c.FillEllipse(9, 4, 22, 14, p.hair);
      // The brim ends at row 13, leaving the brows and eyes clear, and the two-pixel nose guard
      // fits between the eyes.
      c.FillRect(9, 11, 22, 3, Shade(p.hair, 70));
      c.FillRect(19, 12, 2, 8, Shade(p.hair, 80));  // nose guard
      c.Set(15, 6, Mix(p.hair, 0xFFFFFF, 180));
      break;
    case Hair::kBald:
      c.FillEllipse(14, 9, 8, 4, Mix(p.skin, 0xFFFFFF, 90), 160);  // shine
      break;
  }
  // Eyes, brows, mouth.
  for (int side = 0; side < 2; ++side) {
    // The whites cover columns 15..17 and 23..25, mirrored around column 20.
    const int ex = side ? 23 : 15;
    c.FillRect(ex, 17, 3, 3, 0xFFFFFF);
    // The two-pixel iris sits on the inner side of each eye: columns 16..17 on the left, 23..24 on
    // the right.
    c.FillRect(ex + (side ? 0 : 1), 17, 2, 3, p.eyes);
    c.Set(ex + (side ? 0 : 1), 17, Mix(p.eyes, 0xFFFFFF, 200));
    // The brows reach one pixel past the eye on the outer side: 14..17 and 23..26. Hair of exactly
    // the skin colour would hide them, so the eye colour steps in.
    c.FillRect(ex - 1 + side, 15, 4, 1, Shade(p.hair == p.skin ? p.eyes : p.hair, 70));
  }
  c.Set(20, 21, Shade(p.skin, 80));
  c.Set(20, 22, Shade(p.skin, 75));
  if (p.beard) {
    c.FillEllipse(13, 21, 14, 10, Shade(p.hair, 90));
    // The mouth comes after the beard, which would otherwise cover it.
    c.FillRect(18, 24, 5, 1, Shade(p.skin, 60));
  } else {
    c.FillRect(18, 25, 5, 1, Mix(p.skin, Rgb(160, 40, 50), 150));
    c.FillEllipse(13, 21, 4, 2, Rgb(255, 120, 120), 60);  // blush
    c.FillEllipse(24, 21, 4, 2, Rgb(255, 120, 120), 60);
  }
  // Drawn last, so the border also covers cloth that reaches the bottom edge.
  c.Frame(0, 0, 40, 40, Shade(p.backBottom, 80), 1);
  return c;
}

}  // namespace

TOVE_DATA_MAKER(MakeFaces, 200) {
  int number = 1;
  for (const Portrait& portrait : kPortraits) {
    char name[40];
    std::snprintf(name, sizeof name, "data/face/face%02d.bmp", number);
    // Adding the number to the seed gives each portrait its own background grain.
    Portray(portrait, 0xFACE0000u + number).Save(out, name);
    ++number;
  }
}

}  // namespace tove_data
