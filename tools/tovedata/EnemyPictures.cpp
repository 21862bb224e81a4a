// The enemies' battle pictures ("data/battle/enemy/*.bmp"): each one a
// creature drawn from shaded shapes on a black key, in a picture the size of
// the 180 x 180 view (see kEnemyPictureSize). Every picture
// the roster names must have a drawer here (the maker fails otherwise), and
// nothing is drawn that the roster does not name.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/tovedata/BattleArt.h"
#include "tools/tovedata/EnemyArt.h"

namespace tove_data {

namespace {

using battle::PointF;

// The picture paths the roster source names (img1 and img2 lines).
std::vector<std::string> RosterPictures(const std::string& source) {
  std::vector<std::string> paths;
  std::size_t at = 0;
  while (at < source.size()) {
    std::size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind("img1=", 0) == 0 || line.rfind("img2=", 0) == 0) {
      const std::string path = line.substr(5);
      bool known = false;
      for (const std::string& p : paths) known |= p == path;
      if (!known) paths.push_back(path);
    }
  }
  return paths;
}

}  // namespace

TOVE_DATA_MAKER(MakeEnemyPictures, 210) {
  std::string source;
  if (!out.ReadSource("define/enemy.txt", source)) return;
  for (const std::string& path : RosterPictures(source)) {
    const battle::EnemyPicture* picture = battle::FindEnemyPicture(path);
    if (!picture) {
      out.Fail("no drawer for the enemy picture %s", path.c_str());
      continue;
    }
    Canvas drawing(picture->width, picture->height, 0);
    battle::SetGlowKeepsKey(true);
    picture->draw(drawing);
    battle::SetGlowKeepsKey(false);
    // Centred across; standing creatures keep their feet near the view's
    // floor, flying ones hover a little above the middle.
    constexpr int kSide = battle::kEnemyPictureSize;
    const int x = (kSide - picture->width) / 2;
    const int y = picture->flying ? (kSide - picture->height) / 2 - 6 : kSide - 4 - picture->height;
    Canvas canvas(kSide, kSide, 0);
    canvas.Draw(drawing, x, std::max(0, y), true, 0);
    battle::LiftFromKey(canvas);
    canvas.Save(out, path);
  }
}

}  // namespace tove_data
