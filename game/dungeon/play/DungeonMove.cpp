// The floor's game states: walking, the event runner, messages, event
// states, encounters and treasure.
#include "game/flow/DungeonMain.h"
#include "game/flow/StateStack.h"

namespace {

// Stands on the floor until the walking rules arrive.
class CStandingState : public CDungeonStateBase {
 public:
  int update() override { return 0; }
};

}  // namespace

CDungeonStateBase* CDungeonMain::newWalkingState() { return new CStandingState; }
void CDungeonMain::pushEnemyEncounter(const std::string&) {}
void CDungeonMain::pushNetworkQuest(const std::string&) {}
