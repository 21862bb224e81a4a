// The game's program-wide values: the one random generator with Random and
// SeedRandom, the sine lookup, and the holder of the one main object.
#pragma once

#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/Rand.h"

class CDungeonMain;

// The game's one generator, never seeded until SeedRandom (or a draw seeds
// it with the default seed). Every random draw of the game takes from it;
// the rules draw from it too once SeedRandom has run.
CRand& GameRandom();
// Seeds the generator with the millisecond tick count and installs it as
// the rules' random source.
void SeedRandom();
// The next output modulo n: 0 .. n - 1. Random(0) is 0 (no draw), where a
// division by zero would otherwise end the game.
unsigned Random(unsigned n);
// sin(a x pi / 256) x 65536 for a 512-step angle: entry (a - 128) AND 511 of
// the cosine table.
int SinTable(unsigned a);

// The holder of the one main object: set and emptied by the application's
// main routine; deletes the object at exit when it still owns one.
extern owner_ptr<CDungeonMain> g_pDungeonMain;
