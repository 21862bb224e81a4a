// The drawers that live in the other enemy art files.
#pragma once

#include "tools/tovedata/BattleArt.h"
#include "tools/tovedata/Canvas.h"

namespace tove_data::battle {

// EnemyArtDeep.cpp: floors 2 and 3.
void DrawToad(Canvas& c);
void DrawSkeleton(Canvas& c);
void DrawPlant(Canvas& c);
void DrawSalamander(Canvas& c);
void DrawWolf(Canvas& c);
void DrawGolem(Canvas& c);
// EnemyArtAbyss.cpp: floors 4 and 5, the boss, the arena.
void DrawWraith(Canvas& c);
void DrawThunderbird(Canvas& c);
void DrawDarkKnight(Canvas& c);
void DrawChimera(Canvas& c);
void DrawMirage(Canvas& c);
void DrawDragon(Canvas& c);
void DrawDragonRaging(Canvas& c);
void DrawBeast(Canvas& c);

}  // namespace tove_data::battle
