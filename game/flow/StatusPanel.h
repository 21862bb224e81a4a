// The party's status cards beside the dungeon view: one 84 x 45 card per
// slot with nickname, class emblem, level, HP and CP in the digit font of
// "data/etc/font.bmp", and the member's face beside it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

class CFastPlane;
class CDungeonCharacter;

// A class emblem's place (45 x 9) in the font picture.
struct ClassEmblem {
  const char* className;
  int left, top;
};
// The eleven emblems; a class of any other name has none.
extern const ClassEmblem kClassEmblems[11];
// The emblem of the class name (whole-name comparison), or null.
const ClassEmblem* FindClassEmblem(const std::string& className);

class CStatusPanel {
 public:
  static constexpr int kCardWidth = 84, kCardHeight = 45;

  // font: the font picture.
  explicit CStatusPanel(CFastPlane* font) : m_font(font) {}

  // Draws blanks (6 wide, no glyph), "/" and digits left to right at
  // (x, y); any other byte draws nothing and takes no room.
  void drawDigits(CFastPlane* target, int x, int y, const std::string& text) const;
  // Renders the card without the nickname: HP and CP labels and values,
  // class emblem, level.
  void renderStatusCard(CFastPlane* card, CDungeonCharacter* character) const;
  // One dungeon frame: re-renders the cards of changed characters (or
  // empty cards) with the nickname, then copies each card keyed to
  // (236, 12 + 52 i) and the face opaque to (191, 13 + 52 i).
  void draw(CFastPlane* backPlane, CFastPlane* cards, const std::vector<CDungeonCharacter*>& party) const;

  // Glyph rectangles of the font picture.
  static RECT digitRect(char digit);
  static RECT slashRect() { return {63, 1, 69, 10}; }
  static RECT hpLabelRect() { return {49, 1, 62, 10}; }
  static RECT cpLabelRect() { return {49, 11, 62, 20}; }
  static RECT levelLabelRect() { return {1, 1, 8, 10}; }

 private:
  CFastPlane* m_font;
};
