// The enemy drawers: one per picture path the roster can name.
#pragma once

#include <string>
#include <vector>

#include "tools/tovedata/Canvas.h"

namespace tove_data::battle {

struct EnemyPicture {
  const char* path;  // the game's name ("data/battle/enemy/slime.bmp")
  int width, height;  // of the drawing (the file is always the whole view)
  void (*draw)(Canvas& canvas);
  bool flying;  // hovers in the middle of the view; otherwise stands on its floor
};

// Every enemy picture is the size of the view: the battle brings the enemy
// in with opaque transitions and fades it out unkeyed, so a smaller picture
// would show its black surround as a box over the corridor.
constexpr int kEnemyPictureSize = 180;

// Every drawer, in a fixed order.
const std::vector<EnemyPicture>& EnemyPictures();
// The drawer of a path; null when there is none.
const EnemyPicture* FindEnemyPicture(const std::string& path);

}  // namespace tove_data::battle
