// The event runner: carries out the floor events of the cell the party has
// just entered, one event a frame, each through the state that performs it;
// label, jump, item-check and choice events steer the order through a
// pending jump label. Beside it two small feedback states other screens use
// too: a sound with a coloured flash over the whole picture, and a timed
// list of report lines in the message window.
#pragma once

#include <string>
#include <vector>

#include "game/dungeon/FloorEvent.h"
#include "game/flow/StateStack.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/FastPlane.h"

class CDungeonStateEvent : public CDungeonStateBase {
 public:
  int enter() override;
  int update() override;

  CFloorEventVector events;  // the cell's list, sharing the map's event objects
  int nextIndex = 0;
  std::string pendingLabel;  // continue at the label event of this name
};

class CDungeonStateFlushAndSE : public CDungeonStateBase {
 public:
  explicit CDungeonStateFlushAndSE(int durationMs) : duration(durationMs) {}
  int enter() override;
  int update() override;

  int elapsed = 0;       // ms
  int duration;          // ms
  int soundEffect = 3;   // negative: silent
  int red = 255, green = 255, blue = 255;  // strength of the flash, 0..255
};

class CDungeonStateMessageForDamage : public CDungeonStateBase {
 public:
  // Entry times: 0 or more shows the text and waits that long (ms).
  static constexpr int kClear = -1;   // removes the lines shown (text unused)
  static constexpr int kHeader = -2;  // the text becomes the header

  CDungeonStateMessageForDamage() { clear(); }
  void addLine(const std::string& text, int time);
  void clear();
  int update() override;

  std::vector<std::string> lines;
  std::vector<int> times;
  int current = -1;
  int elapsed = 0;  // ms
  std::vector<std::string> shownLines;
  std::string header;
  CExtendedFont font;
  CFastPlane textPlane;

 private:
  void render();
};

// A COLORREF of the three channels.
constexpr COLORREF ColourOf(int red, int green, int blue) {
  return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
// The flash's level after `elapsed` of `duration` ms: rises from 0 to 255
// at half time and falls back.
int FlashLevel(int elapsed, int duration);
