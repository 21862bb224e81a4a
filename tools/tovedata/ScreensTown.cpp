// The town pictures: the town menu and the quest selection (background,
// type tabs, difficulty badges and the scenario page).
#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/tovedata/Canvas.h"
#include "tools/tovedata/ScreensArt.h"
#include "tools/tovedata/ScreensScenery.h"

namespace tove_data {

namespace {

using namespace screens;

// Roofs and lit windows of the town at night, the tower behind them.
void TownSkyline(Canvas& c, int x, int y, int w, int h, std::uint32_t seed) {
  NightSky(c, x, y, w, h, Rgb(8, 10, 34), Rgb(60, 54, 120), w * h / 300, seed);
  Tower(c, x + w / 3, y + h - 20, h - 36, 14, Rgb(16, 16, 42), true);
  Random random(seed + 1);
  int hx = x - 6;
  while (hx < x + w) {
    const int hw = random.Range(18, 30), hh = random.Range(h / 5, h / 2);
    const int base = y + h, top = base - hh;
    const std::uint32_t wall = Mix(Rgb(20, 18, 40), Rgb(36, 30, 60), random.Range(0, 255));
    c.FillRect(hx, top, hw, hh, wall);
    c.FillPolygon({{hx - 3, top + 1}, {hx + hw / 2, top - hw / 2 - 2}, {hx + hw + 3, top + 1}}, Rgb(14, 12, 30));
    for (int wy = top + 5; wy + 5 < base; wy += 9)
      for (int wx = hx + 4; wx + 4 < hx + hw; wx += 8)
        if (random.Range(0, 2) != 0) {
          c.FillRect(wx, wy, 3, 4, Rgb(255, 200, 110));
          c.BlendRect(wx - 1, wy - 1, 5, 6, Rgb(255, 180, 90), 50);
        }
    hx += hw + random.Range(1, 5);
  }
  c.GradientV(x, y + h - 6, w, 6, Rgb(20, 18, 40), Rgb(10, 10, 24));
}

}  // namespace

// "data/mainmenu/menu.bmp": the ten entries are drawn at (38, 49) in rows of
// the 14-pixel font, the money and the character count right-aligned at
// x 148 from y 200 and 215, the help line at (159, 147) wrapping at 160;
// the sub-screens' windows open over the right half from (155, 45).
TOVE_DATA_MAKER(MakeTownMenu, 200) {
  Canvas c(320, 240);
  Metal(c, 0, 0, 320, 240, 0x70E4u);
  GoldFrame(c, 0, 0, 320, 240, 3);

  // Banner.
  c.GradientV(3, 3, 314, 38, Rgb(40, 50, 110), Rgb(16, 20, 50));
  c.FillRect(3, 40, 314, 1, kGold);
  c.FillRect(3, 41, 314, 1, kGoldDark);
  DrawFancyCentred(c, 0, 10, 320, "クイルマーシュの街", Caption(20, 2, 100));
  Diamond(c, 60, 21, 4, kGold);
  Diamond(c, 260, 21, 4, kGold);

  // Entries, money and count.
  TextField(c, 32, 46, 122, 188);
  c.FillRect(36, 195, 114, 1, Rgb(70, 54, 24));  // between the entries and the money
  for (int k = 0; k < 6; ++k) Diamond(c, 16, 60 + k * 30, 3, kGold);

  // The town itself, behind the sub-screens' windows.
  c.Frame(156, 45, 162, 96, kGoldDark, 1);
  // The character creation writes its sheet in white straight over this
  // picture at (157, 47): the sky is kept deep and the houses dim.
  Canvas town(160, 94);
  TownSkyline(town, 0, 0, 160, 94, 0x70E5u);
  town.BlendRect(0, 0, 160, 94, kInk, 70);
  c.Draw(town, 157, 46);
  // Help line field.
  TextField(c, 157, 146, 161, 46);
  // Guild plaque.
  Plate(c, 157, 197, 161, 39, Rgb(40, 50, 110), Rgb(16, 20, 50));
  DrawFancyCentred(c, 157, 203, 161, "冒険者ギルド", Caption(14));
  TextStyle small = Style(10, Rgb(150, 165, 215), Face::kPMincho);
  c.TextCentred(157, 221, 161, 12, "ADVENTURERS' GUILD", small);
  c.Save(out, "data/mainmenu/menu.bmp");
}

namespace {

// The quest board: an old map of the marsh on the left, the quest list on
// the right (names at (193, 16 + 12 i), 13 rows), the type tabs at (0, 140)
// with their zones at x 13, 51 and 84 (y 149, 15 high), the quest's name in
// large letters at (8, 167) and the difficulty badge at (0, 190).
constexpr int kTabX[] = {13, 51, 84};
constexpr int kTabW[] = {38, 33, 45};
const char* const kTabText[] = {"ノーマル", "ハード", "ミラージュ"};
constexpr int kTabsY = 140, kTabsW = 136, kTabsH = 26;
constexpr int kBadgeY = 190, kBadgeW = 188, kBadgeH = 50;

void OldMap(Canvas& c, int x, int y, int w, int h, std::uint32_t seed) {
  c.GradientV(x, y, w, h, Rgb(226, 206, 160), Rgb(190, 160, 110));
  Random random(seed);
  c.Noise(x, y, w, h, 8, random);
  const std::uint32_t ink = Rgb(96, 64, 36);
  // Darkened, worn edges.
  for (int i = 0; i < 6; ++i) {
    const int a = 120 - i * 20;
    c.BlendRect(x + i, y + i, w - 2 * i, 1, Rgb(120, 84, 44), a);
    c.BlendRect(x + i, y + h - 1 - i, w - 2 * i, 1, Rgb(120, 84, 44), a);
    c.BlendRect(x + i, y + i + 1, 1, h - 2 * i - 2, Rgb(120, 84, 44), a);
    c.BlendRect(x + w - 1 - i, y + i + 1, 1, h - 2 * i - 2, Rgb(120, 84, 44), a);
  }
  // The marsh: a lake, reed marks, the winding path, the tower, a compass.
  c.FillEllipse(x + 20, y + 58, 70, 40, Rgb(150, 170, 170), 160);
  c.FillEllipse(x + 26, y + 62, 58, 32, Rgb(130, 155, 160), 160);
  for (int k = 0; k < 18; ++k) {
    const int rx = x + 14 + random.Range(0, 90), ry = y + 52 + random.Range(0, 56);
    c.Line(rx, ry, rx + 1, ry - 4, ink);
  }
  // The path winds from the bottom-left corner to the tower.
  int px = x + 12, py = y + h - 14;
  const int tx = x + 128, ty = y + 54;
  for (int k = 0; k < 16; ++k) {
    const int nx = px + (tx - px) / (16 - k), ny = py + (ty - py) / (16 - k) + random.Range(-3, 3);
    if (k % 2 == 0) c.Line(px, py, nx, ny, ink);
    px = nx;
    py = ny;
  }
  Tower(c, tx + 8, ty + 4, 34, 10, ink, false);
  c.Line(tx - 1, ty + 6, tx + 17, ty + 6, Rgb(170, 40, 30), 2);  // the mark on the map
  const int cx = x + w - 24, cy = y + h - 28;
  c.FillPolygon({{cx, cy - 14}, {cx + 3, cy}, {cx, cy + 14}, {cx - 3, cy}}, ink);
  c.FillPolygon({{cx - 14, cy}, {cx, cy - 3}, {cx + 14, cy}, {cx, cy + 3}}, ink);
  c.Text(cx - 3, cy - 28, "N", Style(10, ink, Face::kPMincho));
  c.Text(x + 14, y + 10, "Quillmarsh", Style(14, ink, Face::kPMincho));
}

void Tabs(Canvas& c, int selected) {
  for (int t = 0; t < 3; ++t) {
    const int x = kTabX[t], w = kTabW[t];
    const bool on = t == selected;
    const int top = on ? kTabsY + 6 : kTabsY + 8;
    const std::uint32_t face = on ? Rgb(190, 150, 70) : Rgb(34, 42, 90);
    c.FillPolygon({{x, kTabsY + kTabsH}, {x + 2, top}, {x + w - 2, top}, {x + w, kTabsY + kTabsH}},
                  on ? kGoldLight : kGoldDark);
    c.FillPolygon({{x + 1, kTabsY + kTabsH}, {x + 3, top + 1}, {x + w - 3, top + 1}, {x + w - 1, kTabsY + kTabsH}},
                  face);
    c.GradientV(x + 3, top + 1, w - 6, 4, Mix(face, 0xFFFFFF, 90), face);
    TextStyle text = Style(9, on ? Rgb(30, 14, 4) : Rgb(224, 230, 255), Face::kGothic);
    c.TextCentred(x, top + 4, w, 12, kTabText[t], text);
  }
  c.FillRect(4, kTabsY + kTabsH - 1, kTabsW - 8, 1, kGold);
}

Canvas QuestBackground() {
  Canvas c(320, 240);
  Metal(c, 0, 0, 320, 240, 0x9E57u);
  GoldFrame(c, 0, 0, 320, 240, 3);
  GoldFrame(c, 5, 5, 180, 134, 2);
  OldMap(c, 7, 7, 176, 130, 0x9E58u);
  TextField(c, 190, 12, 127, 164);  // quest names
  Tabs(c, -1);
  TextField(c, 4, 168, 182, 27);    // the quest's name
  Plate(c, 190, 182, 127, 54, Rgb(40, 50, 110), Rgb(16, 20, 50));
  DrawFancyCentred(c, 190, 190, 127, "QUEST", Caption(18, 2, 100));
  c.TextCentred(190, 214, 127, 12, "クエスト選択", Style(12, Rgb(160, 175, 225)));
  return c;
}

// Badge of difficulty v (1 to 14; 15 for anything above): a plate with
// the level and a row of fourteen pips, on a copy of the background (the
// quest's name is drawn over its top rows afterwards).
Canvas Badge(const Canvas& background, int v) {
  Canvas b = background.Crop(0, kBadgeY, kBadgeW, kBadgeH);
  Plate(b, 4, 8, kBadgeW - 8, kBadgeH - 11, Rgb(34, 40, 90), Rgb(12, 14, 36));
  TextStyle label = Style(12, kGoldLight, Face::kPGothic);
  b.Text(11, 14, "難易度", label);
  char level[16];
  if (v > 14) std::snprintf(level, sizeof level, "EX");
  else std::snprintf(level, sizeof level, "Lv.%d", v);
  FancyText number = Caption(16);
  if (v > 14) {
    number.top = Rgb(255, 190, 190);
    number.bottom = Rgb(230, 60, 60);
  }
  DrawFancy(b, 56, 12, level, number);
  for (int k = 0; k < 14; ++k) {
    const int px = 12 + k * 12, py = 36;
    const bool on = k < v;
    // Green through yellow to red along the row.
    const std::uint32_t hot = k < 7 ? Mix(Rgb(90, 220, 90), Rgb(250, 220, 60), k * 255 / 6)
                                    : Mix(Rgb(250, 220, 60), Rgb(240, 60, 50), (k - 7) * 255 / 6);
    Diamond(b, px, py, 4, on ? hot : Rgb(44, 50, 90));
  }
  if (v > 14) {
    FancyText skull;
    skull.style = Style(12, 0, Face::kPGothic);
    skull.top = Rgb(255, 200, 200);
    skull.bottom = Rgb(230, 80, 80);
    DrawFancy(b, 100, 14, "限界突破", skull);
  }
  return b;
}

}  // namespace

TOVE_DATA_MAKER(MakeQuestSelection, 200) {
  const Canvas background = QuestBackground();
  background.Save(out, "data/mainmenu/quest.bmp");
  const char* const tabs[] = {"data/mainmenu/quest1a.bmp", "data/mainmenu/quest1b.bmp", "data/mainmenu/quest1c.bmp"};
  for (int t = 0; t < 3; ++t) {
    Canvas c = background;
    Tabs(c, t);
    c.Crop(0, kTabsY, kTabsW, kTabsH).Save(out, tabs[t]);
  }
  for (int v = 1; v <= 15; ++v) {
    char name[40];
    std::snprintf(name, sizeof name, "data/mainmenu/quest2%c.bmp", v <= 14 ? 'a' + (v - 1) : 'x');
    Badge(background, v).Save(out, name);
  }
  // The scenario page: the quest's name at (17, 17) in 18-pixel letters, its
  // text from (45, 52) in 12-pixel letters, both white.
  Canvas page(320, 240);
  Metal(page, 0, 0, 320, 240, 0x9E59u);
  Plate(page, 0, 0, 320, 240, kNight, kInk, 4);
  Random random(0x9E5Au);
  page.Noise(4, 4, 312, 232, 3, random);
  page.FillRect(14, 41, 292, 1, kGoldDark);
  page.FillRect(14, 42, 292, 1, Rgb(60, 46, 20));
  Diamond(page, 160, 41, 3, kGold);
  for (int k = 0; k < 11; ++k) Diamond(page, 30, 58 + k * 15, 2, Mix(kGoldDark, kNavy, 80));
  page.FillRect(38, 52, 1, 176, Rgb(40, 46, 90));
  for (const Point p : {Point{10, 10}, Point{309, 10}, Point{10, 229}, Point{309, 229}}) Diamond(page, p.x, p.y, 4, kGold);
  page.Save(out, "data/mainmenu/scenario.bmp");
}

}  // namespace tove_data
