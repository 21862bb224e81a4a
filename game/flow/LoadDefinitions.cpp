// The main object's loading of the definition files at start-up.
#include "game/flow/DungeonMain.h"
#include "game/rules/RuleDefinitions.h"

// Enemies, classes, the item files, quests and network quests, in that
// order, each read whole from its folder or the archive standing for it; a
// file that cannot be read leaves its registry empty and says nothing. Run
// once, before the opening; the registries are only read afterwards.
void CDungeonMain::loadDefinitions() { LoadRuleDefinitions(); }
