// The screens before play: the maker's logo and the three opening pictures,
// the title with its four highlights, and the option screen.
#include <algorithm>
#include <string>

#include "tools/tovedata/Canvas.h"
#include "tools/tovedata/ScreensArt.h"
#include "tools/tovedata/ScreensScenery.h"

namespace tove_data {

namespace {

using namespace screens;

// The title's choices and their click zones (left, top, width, height); the
// highlight pictures are drawn at (120, 100) and cover every zone.
struct TitleChoice {
  const char* text;
  int x, y, w, h;
};
constexpr TitleChoice kTitleChoices[] = {
    {"GAME START", 141, 115, 150, 20},
    {"NETWORK PLAY", 150, 139, 147, 20},
    {"OPTION", 164, 164, 70, 20},
    {"EXIT", 177, 190, 46, 20},
};
constexpr int kHighlightX = 120, kHighlightY = 100, kHighlightW = 184, kHighlightH = 112;

FancyText ChoiceText(bool lit) {
  FancyText text = Caption(16);
  text.style.bold = true;
  text.outlineColour = Rgb(10, 10, 30);
  if (lit) {
    text.top = Rgb(255, 255, 240);
    text.bottom = kGoldLight;
    text.glow = 3;
    text.glowColour = Rgb(255, 200, 90);
    text.glowStrength = 220;
  } else {
    text.top = Rgb(200, 204, 226);
    text.bottom = Rgb(140, 146, 182);
  }
  return text;
}

// The largest height (at most 18) at which every choice fits its zone.
int ChoiceHeight() {
  int height = 18;
  for (const TitleChoice& choice : kTitleChoices) {
    FancyText text = ChoiceText(false);
    for (text.style.height = height; text.style.height > 10; --text.style.height)
      if (FancyWidth(choice.text, text) <= choice.w - 6) break;
    height = std::min(height, text.style.height);
  }
  return height;
}

void DrawChoice(Canvas& canvas, const TitleChoice& choice, int dx, int dy, bool lit, int height) {
  FancyText text = ChoiceText(lit);
  text.style.height = height;
  const int y = dy + choice.y + (choice.h - height) / 2;
  DrawFancyCentred(canvas, dx + choice.x, y, choice.w, choice.text, text);
  if (lit) {
    const int width = FancyWidth(choice.text, text);
    const int left = dx + choice.x + (choice.w - width) / 2, cy = dy + choice.y + choice.h / 2;
    Diamond(canvas, left - 9, cy, 4, kGoldLight);
    Diamond(canvas, left + width + 8, cy, 4, kGoldLight);
  }
}

// A line of the opening's story: pale letters in a dark halo that keeps
// them readable over the scenery.
FancyText StoryLine(std::uint32_t top, std::uint32_t bottom, std::uint32_t halo) {
  FancyText line;
  line.style = Style(14, 0, Face::kPMincho);
  line.top = top;
  line.bottom = bottom;
  line.glow = 1;
  line.glowColour = halo;
  line.glowStrength = 255;
  return line;
}

Canvas TitlePicture() {
  Canvas c(320, 240);
  MarshScene(c, 168, 44, 38, 64, 0x717E1u);
  // Logo: the name in katakana, the Latin name under it.
  FancyText logo;
  logo.style = Style(34, 0, Face::kPMincho);
  logo.style.bold = true;
  logo.top = Rgb(255, 246, 200);
  logo.bottom = Rgb(200, 140, 50);
  logo.outline = 2;
  logo.outlineColour = Rgb(30, 16, 8);
  logo.glow = 4;
  logo.glowColour = Rgb(120, 140, 255);
  logo.glowStrength = 150;
  DrawFancyCentred(c, 92, 26, 226, "クイルマーシュ", logo);
  FancyText latin = Caption(13);
  latin.top = Rgb(210, 220, 255);
  latin.bottom = Rgb(150, 160, 220);
  DrawFancyCentred(c, 90, 70, 226, "Q U I L L M A R S H", latin);
  c.FillRect(120, 87, 166, 1, kGoldDark);
  Diamond(c, 203, 87, 3, kGold);

  // The choices on a translucent plate.
  c.BlendRect(134, 109, 170, 106, kInk, 150);
  c.Frame(133, 108, 172, 108, kGoldDark, 1);
  c.BlendRect(135, 110, 168, 1, kGold, 120);
  const int height = ChoiceHeight();
  for (const TitleChoice& choice : kTitleChoices) DrawChoice(c, choice, 0, 0, false, height);
  return c;
}

}  // namespace

// "data/opening/title.bmp" and its highlights "title1a" to "title1d" (the
// title's area at (120, 100) with choice 0 to 3 lit).
TOVE_DATA_MAKER(MakeTitle, 200) {
  const Canvas title = TitlePicture();
  title.Save(out, "data/opening/title.bmp");
  const char* const names[] = {"data/opening/title1a.bmp", "data/opening/title1b.bmp", "data/opening/title1c.bmp",
                               "data/opening/title1d.bmp"};
  const int height = ChoiceHeight();
  for (int i = 0; i < 4; ++i) {
    Canvas lit = title.Crop(kHighlightX, kHighlightY, kHighlightW, kHighlightH);
    DrawChoice(lit, kTitleChoices[i], -kHighlightX, -kHighlightY, true, height);
    lit.Save(out, names[i]);
  }
}

// The opening: the maker's logo on white (shown centred, fading from and to
// white), then a tall night picture scrolled from its bottom to its top,
// the party on the hill blended in half-way, and the tower's gate.
TOVE_DATA_MAKER(MakeOpening, 200) {
  {
    Canvas logo(192, 96, 0xFFFFFF);
    const int cx = 40, cy = 48;
    logo.FillCircle(cx, cy, 27, kNavy);
    logo.FillCircle(cx, cy, 24, 0xFFFFFF);
    logo.FillCircle(cx, cy, 21, kNavy);
    // A quill across the seal.
    logo.FillPolygon({{cx - 8, cy + 9}, {cx - 6, cy - 2}, {cx + 2, cy - 12}, {cx + 15, cy - 17}, {cx + 10, cy - 5},
                      {cx + 1, cy + 5}},
                     kGold);
    logo.Line(cx - 8, cy + 9, cx + 12, cy - 14, kGoldDark);
    logo.Line(cx - 15, cy + 16, cx - 8, cy + 9, kGoldLight, 2);
    FancyText name;
    name.style = Style(24, 0, Face::kPMincho);
    name.style.bold = true;
    name.top = kNavyLight;
    name.bottom = kNavy;
    DrawFancy(logo, 76, 22, "TOVE", name);
    name.style.height = 18;
    DrawFancy(logo, 76, 48, "WORKS", name);
    logo.FillRect(76, 72, 100, 2, kGold);
    logo.Save(out, "data/opening/オープニング0.bmp");
  }
  {
    // 320 x 400: sky and moon at the top, the tower in the middle, the
    // marsh at the bottom (the scroll starts there).
    Canvas tall(320, 400);
    NightSky(tall, 0, 0, 320, 300, Rgb(4, 4, 20), Rgb(60, 52, 112), 420, 0x0EE01u);
    Moon(tall, 256, 56, 18);
    Ridge(tall, 262, 300, 12, Rgb(34, 36, 78), 0x0EE02u);
    Tower(tall, 150, 304, 150, 34, Rgb(14, 14, 36), true);
    Ridge(tall, 286, 300, 6, Rgb(22, 24, 54), 0x0EE03u);
    Water(tall, 300, 400, Rgb(36, 38, 88), Rgb(8, 10, 26), 256, 0x0EE04u);
    Reeds(tall, 0, 320, 400, 70, Rgb(6, 8, 16), 0x0EE05u);
    const FancyText line = StoryLine(Rgb(230, 234, 255), Rgb(170, 180, 230), Rgb(4, 4, 20));
    DrawFancy(tall, 20, 92, "霧の沼地に、古き塔あり。", line);
    DrawFancy(tall, 34, 116, "その地下に、果てなき迷宮あり。", line);
    tall.Save(out, "data/opening/opening0.bmp");
  }
  {
    // The party on the hill at dusk, the tower far away.
    Canvas party(320, 240);
    party.GradientV(0, 0, 320, 150, Rgb(40, 30, 90), Rgb(230, 120, 70));
    Random random(0x0EE11u);
    for (int i = 0; i < 60; ++i) party.Blend(random.Range(0, 319), random.Range(0, 70), 0xFFFFFF, random.Range(80, 200));
    party.FillCircle(250, 150, 26, Rgb(255, 200, 120), 200);
    Ridge(party, 122, 240, 10, Rgb(90, 50, 80), 0x0EE12u);
    Tower(party, 250, 140, 70, 16, Rgb(60, 30, 60), false);
    Ridge(party, 150, 240, 8, Rgb(40, 22, 44), 0x0EE13u);
    party.FillEllipse(-40, 170, 300, 120, Rgb(16, 10, 22));
    // Four figures: sword, staff, bow, shield.
    const int feet = 178;
    for (int k = 0; k < 4; ++k) {
      const int x = 40 + k * 30, h = 34 - (k % 2) * 3;
      const std::uint32_t ink = Rgb(10, 6, 14);
      party.FillEllipse(x - 4, feet - h - 8, 9, 9, ink);          // head
      party.FillPolygon({{x - 6, feet - h}, {x + 6, feet - h}, {x + 8, feet}, {x - 8, feet}}, ink);  // cloak
      if (k == 0) party.Line(x + 7, feet - h + 4, x + 16, feet - h - 16, ink, 2);
      if (k == 1) party.Line(x - 8, feet, x - 10, feet - h - 14, ink, 2);
      if (k == 1) party.FillCircle(x - 10, feet - h - 15, 3, Rgb(150, 220, 255));
      if (k == 2) party.FillEllipse(x + 5, feet - h - 6, 6, 24, ink);
      if (k == 3) party.FillEllipse(x - 12, feet - h + 4, 10, 14, ink);
    }
    party.GradientV(0, 200, 320, 40, Rgb(16, 10, 22), Rgb(6, 4, 10));
    DrawFancyCentred(party, 0, 208, 320, "そして、冒険者たちが集う――",
                     StoryLine(Rgb(255, 240, 210), Rgb(230, 190, 140), Rgb(6, 4, 10)));
    party.Save(out, "data/opening/opening1.bmp");
  }
  {
    // The tower's gate: stone, a lit arch, two torches.
    Canvas gate(320, 240);
    gate.GradientV(0, 0, 320, 240, Rgb(30, 32, 60), Rgb(12, 12, 26));
    Random random(0x0EE21u);
    for (int row = 0; row < 240; row += 16)
      for (int col = -((row / 16) % 2) * 16; col < 320; col += 32) {
        const std::uint32_t stone = Mix(Rgb(48, 50, 84), Rgb(30, 32, 60), random.Range(0, 255));
        gate.Panel(col + 1, row + 1, 30, 14, stone, false, 1);
      }
    gate.Noise(0, 0, 320, 240, 6, random);
    const int cx = 160, springY = 100;
    // The arch: a half circle on two straight jambs, a dark rim around the
    // lit opening.
    auto arch = [&](int radius, int top, auto colourOf) {
      for (int y = springY - radius; y < 240; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
          const int dx = x - cx, dy = y - springY;
          if (y >= springY || dx * dx + dy * dy <= radius * radius) gate.Set(x, y, colourOf(y - top));
        }
    };
    arch(66, 34, [](int) { return Rgb(14, 12, 24); });
    arch(56, 44, [](int t) { return Mix(Rgb(255, 244, 210), Rgb(210, 120, 50), std::clamp(t * 255 / 196, 0, 255)); });
    for (int r = 90; r > 56; r -= 6) gate.FillCircle(cx, 150, r, Rgb(255, 190, 100), 14);
    // Steps.
    for (int s = 0; s < 4; ++s) gate.FillRect(cx - 70 - s * 10, 210 + s * 8, 140 + s * 20, 8, Shade(Rgb(60, 56, 80), 100 - s * 12));
    for (int side = -1; side <= 1; side += 2) {
      const int tx = cx + side * 100;
      gate.FillRect(tx - 2, 110, 4, 20, Rgb(60, 40, 20));
      for (int r = 26; r > 4; r -= 4) gate.FillCircle(tx, 104, r, Rgb(255, 150, 60), 18);
      gate.FillEllipse(tx - 5, 94, 10, 16, Rgb(255, 180, 70));
      gate.FillEllipse(tx - 3, 99, 6, 9, Rgb(255, 245, 200));
    }
    gate.Save(out, "data/opening/opening2.bmp");
  }
}

// "data/opening/option.bmp": the rows are drawn keyed (black) at
// (24, 76 + 38 row) and the exit at (280, 217), white for the current row and
// grey for the others, so every row lies on a dark band; each band has its
// heading above it.
TOVE_DATA_MAKER(MakeOptionScreen, 200) {
  Canvas c(320, 240);
  Metal(c, 0, 0, 320, 240, 0x0F7104u);
  GoldFrame(c, 0, 0, 320, 240, 3);
  FancyText title;
  title.style = Style(26, 0, Face::kPMincho);
  title.style.bold = true;
  title.outline = 2;
  title.glow = 3;
  title.glowColour = Rgb(120, 140, 255);
  title.glowStrength = 120;
  DrawFancyCentred(c, 0, 12, 320, "OPTION", title);
  c.FillRect(90, 46, 140, 1, kGoldDark);
  Diamond(c, 160, 46, 3, kGold);
  const char* const headings[] = {"ゲーム速度", "画面表示", "サウンド", "入力"};
  TextStyle heading = Style(12, kGoldLight, Face::kPGothic);
  heading.shadow = 1;
  for (int row = 0; row < 4; ++row) {
    const int y = 76 + 38 * row;
    TextField(c, 16, y - 3, 298, 21);
    Diamond(c, 22, y - 12, 3, kGold);
    c.Text(30, y - 19, headings[row], heading);
  }
  TextField(c, 270, 214, 44, 20);
  c.Save(out, "data/opening/option.bmp");
}

}  // namespace tove_data
