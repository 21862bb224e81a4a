/*
 * Checks the status panel by sampling pixels: a made-up font gives glyphs distinct colours, the
 * panel copies them onto a plane, and ReadDigits turns the colours found there back into text. The
 * tests go from bare digit strings to one character's whole card, then to two members drawn from
 * cards kept between calls. Each test declares its display first, so it is destroyed after the
 * planes declared below it.
 */
#include "game/flow/StatusPanel.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/BoundDisplay.h"
#include "game/rules/DungeonCharacter.h"
#include "game/rules/DungeonClass.h"
#include "toveSDK/draw/FastPlane.h"

namespace {

// A font picture whose every glyph rectangle is one colour of its own, so
// a copied glyph is known by its colour.
class GlyphFont {
 public:
  GlyphFont() {
    picture.CreateSurface(100, 90, false);
    picture.SetFillColor(0);
    picture.Clear();
    int k = 1;
    auto fill = [&](const RECT& r) {
      // Blue alone tells glyphs apart while k is below 32, and it never drops under 7, so no glyph
      // is the black that ReadDigits takes for a blank. The digit 0, with k = 1, gets 40, 24, 247.
      picture.SetFillColor(RGB((k * 40) & 0xF8, (k * 24) & 0xFC, 255 - ((k * 8) & 0xF8)));
      picture.Clear(&r);
      ++k;
    };
    for (char d = '0'; d <= '9'; ++d) fill(CStatusPanel::digitRect(d));
    fill(CStatusPanel::slashRect());
    fill(CStatusPanel::hpLabelRect());
    fill(CStatusPanel::cpLabelRect());
    fill(CStatusPanel::levelLabelRect());
    for (const ClassEmblem& e : kClassEmblems) fill({e.left, e.top, e.left + 45, e.top + 9});
  }
  // Read back from the font's surface, so both sides of a comparison are colours as GetPixel
  // returns them.
  COLORREF colourOf(const RECT& r) { return picture.GetPixel(r.left, r.top); }
  CFastPlane picture;
};

// What each 6-pixel column of a drawn digit text shows: the character
// whose glyph is there, or ' ' for untouched black.
std::string ReadDigits(CFastPlane& target, GlyphFont& font, int x, int y, int columns) {
  std::string out;
  for (int c = 0; c < columns; ++c) {
    // Samples inside the glyph, clear of its edges: column 2 of a text at x = 19 is read at 19 +
    // 12 + 2 = 33.
    const COLORREF p = target.GetPixel(x + 6 * c + 2, y + 4);
    char found = (p & 0xFFFFFF) == 0 ? ' ' : '?';
    for (char d = '0'; d <= '9'; ++d) {
      if (p == font.colourOf(CStatusPanel::digitRect(d))) found = d;
    }
    if (p == font.colourOf(CStatusPanel::slashRect())) found = '/';
    out += found;
  }
  return out;
}

TEST(StatusPanel, DigitGlyphsComeFromTheirRectangles) {
  tove_testing::BoundDisplay display;
  // The rectangles themselves: 1..5 on the top row, 6..9 and 0 below.
  EXPECT_EQ(CStatusPanel::digitRect('1').left, 9);
  // Glyphs are 6 wide and start 8 apart, so 5 starts at 9 + 4 * 8 = 41 and ends at 47; 0 is fifth
  // in its row and starts at 41 too.
  EXPECT_EQ(CStatusPanel::digitRect('5').right, 47);
  EXPECT_EQ(CStatusPanel::digitRect('6').left, 9);
  EXPECT_EQ(CStatusPanel::digitRect('6').top, 11);
  EXPECT_EQ(CStatusPanel::digitRect('0').left, 41);
  GlyphFont font;
  CStatusPanel panel(&font.picture);
  CFastPlane target;
  target.CreateSurface(80, 12, false);
  target.SetFillColor(0);
  target.Clear();
  panel.drawDigits(&target, 0, 0, "1234/5678");
  EXPECT_EQ(ReadDigits(target, font, 0, 0, 9), "1234/5678");
  target.Clear();
  // Blanks take a glyph's width but draw nothing; other bytes take nothing.
  panel.drawDigits(&target, 0, 0, "   7/  30");
  EXPECT_EQ(ReadDigits(target, font, 0, 0, 9), "   7/  30");
  target.Clear();
  panel.drawDigits(&target, 0, 0, "9x0-1");
  // The x and the - do not advance the position, so 9, 0 and 1 stand side by side and the fourth
  // column stays black.
  EXPECT_EQ(ReadDigits(target, font, 0, 0, 4), "901 ");
}

TEST(StatusPanel, CardShowsValuesCappedAtTheirMaximaEmblemAndLevel) {
  tove_testing::BoundDisplay display;
  GlyphFont font;
  CStatusPanel panel(&font.picture);
  struct Case {
    int hp, hpMax, cp, cpMax, level;
    const char* className;
    const char* hpText;
    const char* cpText;
    const char* levelText;
    bool emblem;
  };
  const Case cases[] = {
      {1234, 5678, 7, 30, 12, "NEMESIS", "1234/5678", "   7/  30", " 12", true},
      {50, 40, 0, 0, 1, "WARLOCK", "  40/  40", "   0/   0", "  1", true},  // HP above its maximum
      {3, 9, 2, 4, 100, "VILLAGER", "   3/   9", "   2/   4", "100", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    // Made without a face plane, so the card has to render without one.
    CDungeonCharacter character(false);
    // The maxima go first: they start at 0 and setHp clamps to the maximum in force, so the
    // reverse order would store 0.
    character.setHpMaxBase(c.hpMax);
    character.setCpMaxBase(c.cpMax);
    character.setHp(c.hp);
    character.setCp(c.cp);
    // With 50 of 40 the setHp above stored only 40. Raising the maximum lets 50 in, and
    // setHpMaxBase leaves the current value alone on the way back to 40, so the capped text must
    // come from the panel.
    if (c.hp > c.hpMax) {
      // The maximum lowered below the current value afterwards.
      character.setHpMaxBase(c.hp);
      character.setHp(c.hp);
      character.setHpMaxBase(c.hpMax);
    }
    character.setLevel(c.level);
    Count_Ptr<CDungeonClass> cls(new CDungeonClass);
    cls->setName(c.className);
    character.setClass(cls);
    CFastPlane card;
    panel.renderStatusCard(&card, &character);
    int w = 0, h = 0;
    card.GetSize(w, h);
    EXPECT_EQ(w, 84);
    EXPECT_EQ(h, 45);
    EXPECT_EQ(ReadDigits(card, font, 19, 23, 9), c.hpText);
    EXPECT_EQ(ReadDigits(card, font, 19, 33, 9), c.cpText);
    EXPECT_EQ(ReadDigits(card, font, 55, 13, 3), c.levelText);
    EXPECT_EQ(card.GetPixel(2, 25), font.colourOf(CStatusPanel::hpLabelRect()));
    EXPECT_EQ(card.GetPixel(2, 35), font.colourOf(CStatusPanel::cpLabelRect()));
    EXPECT_EQ(card.GetPixel(50, 15), font.colourOf(CStatusPanel::levelLabelRect()));
    const ClassEmblem* e = FindClassEmblem(c.className);
    EXPECT_EQ(e != nullptr, c.emblem);
    if (e != nullptr) {
      EXPECT_EQ(card.GetPixel(44, 21), font.colourOf({e->left, e->top, e->left + 45, e->top + 9}));
    } else {
      EXPECT_EQ(card.GetPixel(20, 15) & 0xFFFFFF, 0u);
    }
  }
}

TEST(StatusPanel, CardsAreRenderedOnlyWhenTheCharacterChanged) {
  tove_testing::BoundDisplay display;
  GlyphFont font;
  CStatusPanel panel(&font.picture);
  CDungeonCharacter a(true), b(true);
  a.setName("アリス");
  b.setName("ボブ");
  a.setHpMaxBase(10);
  a.setHp(10);
  CFastPlane cards[4];
  CFastPlane* back = display.Draw().GetSecondary();
  back->SetFillColor(0);
  back->Clear();
  panel.draw(back, cards, {&a, &b});
  EXPECT_FALSE(a.changed);
  EXPECT_FALSE(b.changed);
  // Cards start at x = 236, y = 12 and follow 52 pixels apart; within each, the HP text is at 19,
  // 23.
  EXPECT_EQ(ReadDigits(*back, font, 236 + 19, 12 + 23, 9), "  10/  10");
  EXPECT_EQ(ReadDigits(*back, font, 236 + 19, 12 + 52 + 23, 9), "   0/   0");
  // A change not flagged stays unseen; flagged, the card is redrawn.
  a.setHp(7);
  // setHp raised the flag itself, so it is lowered by hand to stage an unflagged change.
  a.changed = false;
  panel.draw(back, cards, {&a, &b});
  EXPECT_EQ(ReadDigits(*back, font, 236 + 19, 12 + 23, 9), "  10/  10");
  a.changed = true;
  // Column 2 goes from 1 to a blank here; over the old pixels the text would read 17 instead of 7.
  back->Clear();  // the cards are keyed: blanks show what lies below
  panel.draw(back, cards, {&a, &b});
  EXPECT_EQ(ReadDigits(*back, font, 236 + 19, 12 + 23, 9), "   7/  10");
}

}  // namespace
