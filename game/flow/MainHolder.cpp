// The holder of the one main object, apart from the other program-wide
// values: deleting what it holds needs the whole main object.
#include "game/flow/DungeonMain.h"
#include "game/flow/Globals.h"

owner_ptr<CDungeonMain> g_pDungeonMain;
