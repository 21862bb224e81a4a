// The play screens: the dungeon cockpit, the two character sheets and the
// network town. Every place the game draws at is a fixed position of the
// 320 x 240 picture; the fields below are laid out around those places and
// kept dark where the game writes white text.
#include <string>

#include "tools/tovedata/Canvas.h"
#include "tools/tovedata/ScreensArt.h"

namespace tove_data {

namespace {

using namespace screens;

// A small gold arrow head pointing left (dir -1) or right (dir +1).
void ArrowHead(Canvas& canvas, int cx, int cy, int dir, int size) {
  canvas.FillPolygon({{cx - dir * size / 2, cy - size}, {cx + dir * size / 2 + dir, cy}, {cx - dir * size / 2, cy + size + 1}},
                     kGoldDark);
  canvas.FillPolygon({{cx - dir * size / 2, cy - size + 1}, {cx + dir * size / 2, cy}, {cx - dir * size / 2, cy + size}},
                     kGold);
}

}  // namespace

// "data/battle/Cockpit.bmp": drawn opaque at (0, 0) every dungeon frame with
// pure red as its key. The view (180 x 180 at (5, 5)) is drawn over the red
// hole; the message window and help line are (8, 193) 175 x 42; the status
// cards (84 x 45) sit at (236, 12 + 52 i) with the 40 x 40 faces at
// (191, 13 + 52 i) and the highlight over (234, 9 + 52 i)-(314, 57 + 52 i);
// the map-name caption copies its background from (192, 214) to the corner.
TOVE_DATA_MAKER(MakeCockpit, 200) {
  Canvas c(320, 240);
  Metal(c, 0, 0, 320, 240, 0xC0C4B1u);

  // View frame and the keyed hole.
  GoldFrame(c, 1, 1, 188, 188, 4);
  c.FillRect(5, 5, 180, 180, kPureRed);

  // Message window.
  GoldFrame(c, 2, 189, 186, 50, 3);
  c.FillRect(5, 192, 180, 44, kInk);
  TextField(c, 7, 193, 177, 42);

  // Party slots: face frame and card field.
  for (int slot = 0; slot < 4; ++slot) {
    const int y = 8 + 52 * slot;
    GoldFrame(c, 187, y, 133, 51, 2);
    c.FillRect(189, y + 2, 129, 47, Shade(kNavy, 80));
    // Face well: 40 x 40 at (191, 13 + 52 i).
    c.Frame(190, y + 4, 42, 42, kGoldDark, 1);
    c.GradientV(191, y + 5, 40, 40, Rgb(30, 36, 70), Rgb(12, 14, 32));
    c.FillEllipse(199, y + 11, 24, 24, Rgb(44, 52, 96), 120);   // faint head
    c.FillEllipse(195, y + 32, 32, 13, Rgb(44, 52, 96), 120);   // and shoulders
    c.FillRect(191, y + 45, 40, 1, kGoldDark);
    // Card field: the card is drawn keyed by black at (236, 12 + 52 i).
    c.GradientV(234, y + 2, 84, 47, kNight, kInk);
    c.FillRect(233, y + 2, 1, 47, kGoldDark);
    c.FillRect(234, y + 13, 84, 1, Rgb(34, 40, 78));  // under the name line
  }

  // Map-name caption plate (192, 214) to the corner.
  c.FillRect(188, 214, 132, 26, kGoldDark);
  c.GradientV(190, 216, 130, 24, kNight, kInk);
  c.FillRect(190, 215, 130, 1, kGold);
  c.FillRect(189, 216, 1, 24, kGold);

  for (const Point p : {Point{2, 2}, Point{187, 2}, Point{2, 187}, Point{187, 187}}) Rivet(c, p.x, p.y);
  c.Save(out, "data/battle/Cockpit.bmp");
}

namespace {

struct SheetScheme {
  std::uint32_t body, bodyLight, accent;
  std::uint32_t seed;
};

// The character sheet: face (40 x 40) at (17, 17), names at (67, 22), class,
// level and next EXP at (46, 68), the equipment column 159..287 from y 68,
// the stats at (44, 125), the three buttons (16 high each) at (246, 180);
// the left and right fifths (x < 64, x >= 256, above y 180) step through
// the characters.
Canvas CharacterSheet(const SheetScheme& scheme, const std::string& caption) {
  Canvas c(320, 240);
  c.GradientV(0, 0, 320, 240, scheme.bodyLight, scheme.body);
  Random random(scheme.seed);
  c.Noise(0, 0, 320, 240, 6, random);
  // Faint diagonal engraving over the body.
  for (int k = -240; k < 320; k += 12) c.Line(k, 0, k + 240, 240, Mix(scheme.body, scheme.accent, 40));
  GoldFrame(c, 0, 0, 320, 240, 3);

  Plate(c, 14, 14, 46, 46, Rgb(30, 36, 70), Rgb(12, 14, 32), 3);  // face well, inner 17..56
  TextField(c, 64, 16, 240, 42);    // full name and nickname
  TextField(c, 42, 63, 114, 57);    // class, level, next
  TextField(c, 42, 124, 114, 100);  // stats
  TextField(c, 158, 63, 130, 108);  // equipment
  c.FillRect(162, 81, 122, 1, Rgb(70, 54, 24));  // under the column heading
  TextField(c, 242, 176, 72, 56);   // buttons

  // Step marks in the outer fifths.
  ArrowHead(c, 8, 100, -1, 6);
  ArrowHead(c, 311, 100, 1, 6);

  // Crest in the free corner.
  Diamond(c, 200, 192, 10, scheme.accent);
  Diamond(c, 200, 192, 5, kGoldLight);
  DrawFancyCentred(c, 158, 208, 82, caption, Caption(14));
  return c;
}

}  // namespace

// "data/etc/states1.bmp" (town) and "data/etc/states2.bmp" (dungeon).
TOVE_DATA_MAKER(MakeCharacterSheets, 200) {
  CharacterSheet({Rgb(18, 24, 60), Rgb(40, 54, 112), Rgb(90, 120, 210), 0x57A7E1u}, "STATUS")
      .Save(out, "data/etc/states1.bmp");
  CharacterSheet({Rgb(22, 26, 24), Rgb(56, 62, 58), Rgb(120, 150, 110), 0x57A7E2u}, "STATUS")
      .Save(out, "data/etc/states2.bmp");
}

// "data/etc/network.bmp": the message log runs from (3, 3) down to y 193 in
// lines up to 240 wide; the network menu opens at (248, 5); the help line is
// the dungeon's, (8, 193) 175 x 42.
TOVE_DATA_MAKER(MakeNetworkTown, 200) {
  Canvas c(320, 240);
  Metal(c, 0, 0, 320, 240, 0x4E7A0Bu);
  TextField(c, 3, 3, 240, 188);
  // A faint terminal grid in the log.
  for (int y = 14; y < 190; y += 13) c.BlendRect(4, y, 238, 1, kNavyLight, 40);
  GoldFrame(c, 1, 1, 244, 192, 2);
  TextField(c, 7, 193, 177, 43);

  // The right column: a globe of linked nodes behind the menu, and the
  // caption in the corner.
  const int cx = 283, cy = 164;
  c.FillCircle(cx, cy, 26, Rgb(30, 44, 100), 200);
  c.FillCircle(cx, cy, 26, kNavyLight, 60);
  const Point nodes[] = {{cx - 20, cy - 14}, {cx + 6, cy - 24}, {cx + 22, cy - 4}, {cx + 10, cy + 20},
                         {cx - 16, cy + 14}, {cx - 2, cy - 2}};
  for (const Point& a : nodes)
    for (const Point& b : nodes)
      if (a.x < b.x) c.Line(a.x, a.y, b.x, b.y, Mix(kGoldDark, kNavy, 90));
  for (const Point& n : nodes) {
    c.FillCircle(n.x, n.y, 3, kGoldDark);
    c.FillCircle(n.x, n.y, 2, kGoldLight);
  }
  Plate(c, 188, 194, 131, 45, kNight, kInk);
  DrawFancyCentred(c, 190, 198, 127, "NETWORK", Caption(16, 2, 90));
  TextStyle small = Style(12, Rgb(150, 170, 220));
  c.TextCentred(190, 218, 127, 14, "ネットワークの街", small);
  c.Save(out, "data/etc/network.bmp");
}

}  // namespace tove_data
