/*
 * Turns a comma-separated list of enemy names into a state that starts one encounter at a time,
 * then leaves for the town and gives way to a short wait.
 */
#include "game/dungeon/play/NetworkQuest.h"

#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonNetwork.h"

std::deque<std::string> SplitQuestEnemies(const std::string& text) {
  // A comma byte is never the second byte of a Shift-JIS character, so the
  // bytes can be cut where the characters would be.
  std::deque<std::string> names;
  std::size_t start = 0;
  // With "a,,b," the cuts give "a", "" and "b"; start then equals the size, 5, so the loop ends
  // without a fourth name.
  while (start < text.size()) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      names.push_back(text.substr(start));
      break;
    }
    names.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

void CDungeonMain::pushNetworkQuest(const std::string& text) {
  pushState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEventNetwork(SplitQuestEnemies(text))));
}

int CDungeonStateEventNetwork::update() {
  CDungeonMain& game = *mainObject;
  if (game.m_viewFadeCounter >= 0) return 0;
  // Results 2 and 4 end the quest even with names left; otherwise it ends once the list is empty.
  if (game.m_lastBattleResult != 2 && game.m_lastBattleResult != 4 && !enemyNames.empty()) {
    const std::string name = enemyNames.front();
    enemyNames.pop_front();
    game.pushEnemyEncounter(name);
    return 0;
  }
  // Back to the network town.
  game.m_mapName = "街";
  finishQuest();
  // finishQuest has already replaced this state, so only the local game reference is used here.
  if (game.m_lastBattleResult == 1) game.requestBgm(300, "data/sound/success.mp3", "data/sound/success.mid", false);
  return 0;
}

void CDungeonStateEventNetwork::finishQuest() {
  CDungeonMain& game = *mainObject;
  CDungeonNetwork* net = game.getNetwork();
  // Only the host broadcasts.
  if (net != nullptr && net->mode() == CDungeonNetwork::Host) net->broadcast("o0:");
  game.requestBgm(500, "", "", true);
  game.replaceState(Count_Ptr<CDungeonStateBase>(new CDungeonStateEventWait));
}
