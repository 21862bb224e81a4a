// The network quest: a list of enemies fought one after the other, then
// back to the network town.
#pragma once

#include <deque>
#include <string>

#include "game/flow/StateStack.h"

// Lives below every encounter it pushes for the whole quest; each
// encounter's result is read from the last battle result when this state is
// on top again.
class CDungeonStateEventNetwork : public CDungeonStateBase {
 public:
  explicit CDungeonStateEventNetwork(std::deque<std::string> names) : enemyNames(std::move(names)) {}
  int update() override;
  // The end of the quest: the clients hear of it, the music fades out and
  // a short wait takes this state's place.
  void finishQuest();

  std::deque<std::string> enemyNames;  // still to fight, in order
};

// Pops itself after 600 ms.
class CDungeonStateEventWait : public CDungeonStatePhaseBase {
 public:
  int enter() override {
    timeLimit = 600;
    return 0;
  }
  int updatePhase() override { return 0; }
};

// The enemy names of a network quest's text: the parts between commas
// (empty parts give empty names; a trailing comma adds none).
std::deque<std::string> SplitQuestEnemies(const std::string& text);
