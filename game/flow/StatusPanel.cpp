/*
 * Draws up to four party members' cards, re-rendering a card only when its character is flagged as
 * changed or the card has no size yet. draw walks the party, has renderStatusCard rebuild a stale
 * card from the font picture, adds the nickname, then copies card and face to the back plane. The
 * finished cards live in the caller's array between frames, so a change to a character shows only
 * once its changed flag is set.
 */
#include "game/flow/StatusPanel.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "game/rules/DungeonCharacter.h"
#include "game/rules/DungeonClass.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastPlane.h"

namespace {
constexpr int kGlyphAdvance = 6;  // every glyph and blank is 6 pixels wide
constexpr int kEmblemWidth = 45, kEmblemHeight = 9;
}  // namespace

const ClassEmblem kClassEmblems[11] = {
    {"NEMESIS", 1, 21},  {"BERSERK", 1, 31},  {"ATHENA", 1, 41},   {"DRAGOON", 1, 51},
    {"HAWKEYE", 1, 61},  {"XANADU", 1, 71},   {"MESSIAH", 47, 21}, {"PHOENIX", 47, 31},
    {"SHADOW", 47, 41},  {"VAMPIRE", 47, 51}, {"WARLOCK", 47, 61},
};

// The result points into the static table, so the caller must not free it.
const ClassEmblem* FindClassEmblem(const std::string& className) {
  for (const ClassEmblem& e : kClassEmblems) {
    if (className == e.className) return &e;
  }
  return nullptr;
}

// Expects '0' to '9'. Columns are 8 pixels apart with glyphs 6 wide: '3' gives x 25 to 31 on the
// first row, and '0' takes column 5 of the second, x 41 to 47.
RECT CStatusPanel::digitRect(char digit) {
  if (digit >= '1' && digit <= '5') {
    const int n = digit - '0';
    return {8 * n + 1, 1, 8 * n + 7, 10};
  }
  // 6, 7, 8, 9 and 0 on the second row, in that order.
  const int m = digit == '0' ? 5 : digit - '5';
  return {8 * m + 1, 11, 8 * m + 7, 20};
}

void CStatusPanel::drawDigits(CFastPlane* target, int x, int y, const std::string& text) const {
  for (char c : text) {
    if (c == ' ') {
      x += kGlyphAdvance;
    } else if (c == '/') {
      const RECT r = slashRect();
      target->Copy(m_font, x, y, &r);
      x += kGlyphAdvance;
    } else if (c >= '0' && c <= '9') {
      const RECT r = digitRect(c);
      target->Copy(m_font, x, y, &r);
      x += kGlyphAdvance;
    }
  }
}

void CStatusPanel::renderStatusCard(CFastPlane* card, CDungeonCharacter* character) const {
  // Blanks draw nothing, so the card has to start cleared or old digits would show through the
  // padding.
  card->CreateSurface(kCardWidth, kCardHeight, false);
  card->SetFillColor(0);
  card->Clear();
  const RECT hpLabel = hpLabelRect(), cpLabel = cpLabelRect(), levelLabel = levelLabelRect();
  card->Copy(m_font, 0, 23, &hpLabel);
  card->Copy(m_font, 0, 33, &cpLabel);

  char text[32];
  const int hpMax = character->getHpMax(true);
  // The shown value is capped at the maximum: 120 of 100 prints " 100/ 100". Padding to four
  // places keeps the slash in one column up to 9999.
  std::snprintf(text, sizeof text, "%4d/%4d", std::min(character->getHp(), hpMax), hpMax);
  drawDigits(card, 19, 23, text);
  const int cpMax = character->getCpMax(true);
  std::snprintf(text, sizeof text, "%4d/%4d", std::min(character->getCp(), cpMax), cpMax);
  drawDigits(card, 19, 33, text);

  const Count_Ptr<CDungeonClass> cls = character->getClass();
  if (cls) {
    // A class without an emblem leaves this part of the card blank.
    if (const ClassEmblem* e = FindClassEmblem(cls->getName())) {
      const RECT r{e->left, e->top, e->left + kEmblemWidth, e->top + kEmblemHeight};
      card->Copy(m_font, 0, 13, &r);
    }
  }
  card->Copy(m_font, 49, 13, &levelLabel);
  std::snprintf(text, sizeof text, "%3d", character->getLevel());
  drawDigits(card, 55, 13, text);
}

void CStatusPanel::draw(CFastPlane* backPlane, CFastPlane* cards, const std::vector<CDungeonCharacter*>& party) const {
  std::unique_ptr<CExtendedFont> font;  // made once per call, when a card needs it
  // cards must hold a plane for each slot reached here; a null member keeps its slot number, so
  // later members do not move up.
  for (std::size_t i = 0; i < party.size() && i < 4; ++i) {
    CDungeonCharacter* character = party[i];
    if (character == nullptr) continue;
    CFastPlane& card = cards[i];
    int w = 0, h = 0;
    card.GetSize(w, h);
    if (character->changed || w == 0 || h == 0) {
      if (!font) {
        font = std::make_unique<CExtendedFont>();
        font->SetColor(0xFFFFFF);
        font->SetFace(1);
        font->SetSize(12);
      }
      // This clears the whole card, so the nickname has to be copied after it.
      renderStatusCard(&card, character);
      font->SetText(character->getName());
      CFastPlane nickname;
      font->DrawToPlane(&nickname, 0, 0);
      int nw = 0, nh = 0;
      nickname.GetSize(nw, nh);
      if (nw > 0 && nh > 0) card.Copy(&nickname, 1, 0);
      character->changed = false;
    }
    const int slot = static_cast<int>(i);
    backPlane->CopyKeyed(&card, 236, 12 + 52 * slot);
    if (character->face) {
      int fw = 0, fh = 0;
      character->face->GetSize(fw, fh);
      if (fw > 0 && fh > 0) backPlane->Copy(character->face.get(), 191, 13 + 52 * slot);
    }
  }
}
