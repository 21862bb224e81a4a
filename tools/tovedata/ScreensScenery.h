// Scenery shared by the opening, the title and the town pictures: the
// marsh under the night sky with the old tower that the game is named for.
#pragma once

#include <cstdint>

#include "tools/tovedata/Canvas.h"

namespace tove_data::screens {

void Moon(Canvas& canvas, int cx, int cy, int radius);
// A ridge of hills: a filled band from a random-walk skyline down to bottom.
void Ridge(Canvas& canvas, int top, int bottom, int roughness, std::uint32_t colour, std::uint32_t seed);
// The tower silhouette standing on baseY, centred on cx; lit windows.
void Tower(Canvas& canvas, int cx, int baseY, int height, int width, std::uint32_t colour, bool lit);
// Still water from y0 to y1 with a shimmering reflection column at moonX.
void Water(Canvas& canvas, int y0, int y1, std::uint32_t top, std::uint32_t bottom, int moonX, std::uint32_t seed);
// Reeds and cattails along baseY (dark silhouettes).
void Reeds(Canvas& canvas, int x0, int x1, int baseY, int count, std::uint32_t colour, std::uint32_t seed);
// The night marsh: sky, moon, hills, tower, water, reeds.
void MarshScene(Canvas& canvas, int horizon, int moonX, int moonY, int towerX, std::uint32_t seed);

}  // namespace tove_data::screens
