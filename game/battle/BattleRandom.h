// The battle's draws come from the game's one generator: the rules' random
// source, which the game installs at start-up (its Random) and tests replace
// with scripted numbers to pin the order of draws.
#pragma once

#include "game/rules/RulesRandom.h"

// 0 .. n - 1; n <= 0 gives 0 without a draw.
inline int BattleRandom(int n) { return n <= 0 ? 0 : static_cast<int>(RulesRandom(static_cast<unsigned>(n))); }
