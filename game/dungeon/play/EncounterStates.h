// Battles on the floor and the treasure box after them. The encounter state
// fights one enemy by name and acts on the result: a treasure box after
// every second victory, the way back to the title after a wipe-out, one
// more escape after a flight. The treasure box offers the unlock to the
// members, pays money and perhaps an item, or springs its trap.
#pragma once

#include <string>

#include "game/battle/DungeonBattle.h"
#include "game/flow/DungeonSelect.h"
#include "game/rules/DungeonEnemy.h"
#include "game/flow/StateStack.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/frame/Holders.h"

class CDungeonStateEventEnemy : public CDungeonStateBase {
 public:
  explicit CDungeonStateEventEnemy(std::string name) : enemyName(std::move(name)) {}
  ~CDungeonStateEventEnemy() override;
  int enter() override;
  int update() override;

  std::string enemyName;
  Count_Ptr<CDungeonEnemy> enemyTemplate;  // found by enter
  Count_Ptr<CDungeonBattle> battle;        // made by the first update
};

class CDungeonStateEventTreasureBox : public CDungeonStateBase {
 public:
  // The inventory's size before a pick-up leads to the throw-away list.
  static constexpr int kInventoryLimit = 50;
  // Items of one page of the throw-away list.
  static constexpr int kItemsPerPage = 7;

  CDungeonStateEventTreasureBox() : selector(3) {}
  int enter() override;
  int update() override;
  // The box stays drawn while its messages are on top.
  int drawBelow() override;

  int value = 0;       // the box's worth
  int phase = -1;      // 0 offer, 1 choosing, 2 opened, 3/4 throw-away list, 5/6 ending
  int picture = -1;    // -1 none, 0 closed, 1 open
  int unlockRate[4] = {0, 0, 0, 0};  // percent, per party position
  int loot = 0;        // item registration number, 0 none
  int money = 0;       // Ria
  CFastPlane boxes[2];  // "data/battle/box1.bmp" closed, "data/battle/box2.bmp" open
  CDungeonSelect selector;

 private:
  void springTrap();
  void takeContents();
  void offerThrowAway();
};

// The unlock chance (percent, 2 to 98) of a box of that worth for a member
// with that trap skill divisor (1, 2, 4 or 8) and luck (below 0 counts as 0).
int UnlockRate(int value, int divisor, int luck);
