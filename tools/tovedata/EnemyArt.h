// The enemy drawers: one per picture path the roster can name.
#pragma once

#include <string>
#include <vector>

#include "tools/tovedata/Canvas.h"

namespace tovedata::battle {

struct EnemyPicture {
  const char* path;  // the game's name ("data/battle/enemy/slime.bmp")
  int width, height;
  void (*draw)(Canvas& canvas);
};

// Every drawer, in a fixed order.
const std::vector<EnemyPicture>& EnemyPictures();
// The drawer of a path; null when there is none.
const EnemyPicture* FindEnemyPicture(const std::string& path);

}  // namespace tovedata::battle
