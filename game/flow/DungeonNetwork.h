// The network play object lives with the network code; the game reaches it
// through this name.
#pragma once

#include "net/play/DungeonNetwork.h"
