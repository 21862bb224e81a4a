// The enemy roster: "data/define/enemy.txt" from its UTF-8 source, in
// Shift-JIS with CR LF line ends as the game's other definition files.
#include "tools/tovedata/Generator.h"

namespace tove_data {

TOVE_DATA_MAKER(MakeEnemyRoster, 110) {
  std::string text;
  if (!out.ReadSource("define/enemy.txt", text)) return;
  out.WriteText("data/define/enemy.txt", text, true);
}

}  // namespace tove_data
