// The town menu and the quest selection.
#include <string>

#include "game/flow/DungeonMain.h"

// Until the town's screens exist, each ends as when the player cancels it.
int CDungeonMain::runTownMenu() { return 0; }
std::string CDungeonMain::selectQuest() { return std::string(); }
