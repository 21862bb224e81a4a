// The game's music: every score under data/music/ (NAME.txt) is compiled
// into the Standard MIDI File data/sound/NAME.mid. The songs the game and
// the floor maps ask for must all be there; a score that is missing or
// does not compile fails the run.
#include <algorithm>

#include "tools/tovedata/Generator.h"
#include "tools/tovedata/Midi.h"

namespace tove_data {

TOVE_DATA_MAKER(MakeMusic, 310) {
  // Opening and title, the town, quest success, battle and boss battle
  // (the game's own names), and the six floor themes the floor maps name.
  static const char* const kRequired[] = {
      "opening", "menu",   "success", "battle1", "battle2", "floor1",
      "floor2",  "floor3", "floor4",  "floor5",  "floor6",
  };
  const std::vector<std::string> files = out.ListSources("music");
  for (const char* song : kRequired)
    if (std::find(files.begin(), files.end(), std::string(song) + ".txt") == files.end())
      out.Fail("missing score music/%s.txt", song);
  for (const std::string& file : files) {
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".txt") != 0) continue;
    std::string text;
    if (!out.ReadSource("music/" + file, text)) continue;
    std::vector<std::uint8_t> smf;
    ScoreInfo info;
    std::string error;
    if (!CompileScore(text, smf, info, error)) {
      out.Fail("music/%s: %s", file.c_str(), error.c_str());
      continue;
    }
    out.Write("data/sound/" + file.substr(0, file.size() - 4) + ".mid", smf);
  }
}

}  // namespace tove_data
