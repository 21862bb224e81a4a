// The message window of the dungeon screens: CDungeonStateMessage types a
// text out, a character or a line at a time and page by page, and reports
// when all of it is out; CDungeonStateMessageWithKeyIn drives one, shows a
// pulsing wait mark once the text is complete and pops itself at the decide
// button. Every text the floor shows goes through them.
#pragma once

#include <string>

#include "game/flow/StateStack.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/Holders.h"

// The message window (shared with the help line and the battle screen):
// text 12 pixels high from (8, 193), 175 wide, at most 42 high.
constexpr int kMessageLeft = 8, kMessageTop = 193, kMessageWidth = 175, kMessageHeightLimit = 42;
constexpr int kMessageTextSize = 12;
// The time limit of the message states: never reached in play.
constexpr int kMessageTimeLimit = 1 << 25;

class CDungeonStateMessage : public CDungeonStatePhaseBase {
 public:
  CDungeonStateMessage() = default;
  // Takes a Shift-JIS text; the two characters backslash and n (as floor
  // maps and definition files write a line break) become a line break.
  void setText(const std::string& text);
  int enter() override;
  // 1 once the whole text is out and one more interval has passed.
  int updatePhase() override;

  bool lineMode = false;  // false: a character per interval; true: a line, then an interval's wait
  bool pausing = false;   // line mode: the last character out was a line break
  int x = kMessageLeft, y = kMessageTop;
  int pageStart = 0;      // characters
  int shown = 0;          // characters out so far
  int interval = 100;     // ms
  int pauseElapsed = 0;   // ms
  std::u16string text;    // one unit a Shift-JIS character
  CExtendedFont font;
  CFastPlane textPlane;   // the current page as rendered
};

class CDungeonStateMessageWithKeyIn : public CDungeonStatePhaseBase {
 public:
  int enter() override;
  int updatePhase() override;

  CDungeonStateMessage message;
  CFastPlane markPlane;  // the wait mark "▽"
};

// A key-in message with the text, typing interval (ms) and mode, ready to
// be pushed or to replace the caller.
Count_Ptr<CDungeonStateBase> NewKeyInMessage(const std::string& text, int interval, bool lineMode);
// The font of the message window: no background, face 1, size 12, weight
// 300, white.
void SetMessageFont(CExtendedFont& font);
