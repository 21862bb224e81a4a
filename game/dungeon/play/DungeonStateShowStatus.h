// The character sheet: one character of a list at a time, full screen, with
// names, class, level, the EXP still needed, the face, the six equipped
// items and the six stats with their equipment bonuses. From it the player
// steps through the list and changes equipment, the nickname and the face
// picture; in view-only mode (the network party) its one button shows the
// character's commands instead.
#pragma once

#include <string>
#include <vector>

#include "game/flow/StateStack.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/Holders.h"

class CDungeonCharacter;
class CDungeonSelect;

class CDungeonStateShowStatus : public CDungeonStatePhaseBase {
 public:
  enum Mode { Browsing = 0, Equipment = 1, Nickname = 2, Picture = 3, Commands = 4 };
  // 2 to the 24th ms: the sheet never runs out in practice.
  static constexpr int kTimeLimit = 16777216;
  // The inventory's size limit: with a full inventory nothing can be taken off.
  static constexpr std::size_t kInventoryLimit = 50;

  // position: the character shown first; dungeonBackground: the dungeon's
  // sheet picture (states2.bmp) instead of the town's (states1.bmp).
  CDungeonStateShowStatus(int position, bool dungeonBackground, bool viewOnly);
  ~CDungeonStateShowStatus() override;

  void addCharacter(const Count_Ptr<CDungeonCharacter>& character);

  int enter() override;
  int updatePhase() override;
  int drawBelow() override { return 0; }

  // The sheet of the current character, rendered onto the sheet picture.
  void drawSheet();
  // The stats block: six lines, label, "|x" column, value and bonus.
  static std::string statsText(const CDungeonCharacter& character, int fontSize);

  bool viewOnly;
  int mode = Browsing;
  int position;
  int hovered = 0;
  int zoneGroup = -1;
  std::vector<Count_Ptr<CDungeonCharacter>> characters;
  bool dungeonBackground;
  CFastPlane sheet;
  std::vector<CDungeonSelect*> windows;  // owned, the last on top

 private:
  void updateEquipment();
  void inputNickname();
  void inputPicturePath();
  void updateCommandList();
  void closeWindows();
  CDungeonCharacter* current() const;
};
