// Floor map files come from the data folder (or an archive standing for it)
// and may be edited by hand: any bytes must load without touching memory
// outside the map, and a floor that can be written must read back to exactly
// what was written. The automap's block comes from save files: any bytes must
// read, and what it writes must read back to the same block.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include "game/dungeon/AquaDungeonMap.h"
#include "game/dungeon/DungeonAutoMapping.h"

namespace {

std::string Saved(const CAquaDungeonMap& map, bool& ok) {
  std::ostringstream out;
  ok = map.save(out);
  return std::move(out).str();
}

std::string Saved(const CDungeonAutoMapping& automap) {
  std::ostringstream out;
  automap.save(out);
  return std::move(out).str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  CAquaDungeonMap map;
  const bool clean = map.loadText(bytes, "fuzz.map");
  if (clean != map.getLoadProblems().empty()) std::abort();
  if (map.getWidth() < 1 || map.getHeight() < 1) std::abort();
  if (static_cast<int64_t>(map.getWidth()) * map.getHeight() > CAquaDungeonMap::kMaxCells) std::abort();
  if (map.getStartDirection() < -1 || map.getStartDirection() > 3) std::abort();
  int64_t weights = 0;
  for (const AppEnemy& e : map.appEnemies) weights += e.weight > 0 ? e.weight : 0;
  if (weights > INT32_MAX) std::abort();
  bool ok = false;
  const std::string first = Saved(map, ok);
  if (ok) {
    // Read back through the stream form, so both ways in are fuzzed.
    CAquaDungeonMap again;
    std::istringstream back(first);
    if (!again.load(back, "fuzz.map")) std::abort();
    bool okAgain = false;
    if (Saved(again, okAgain) != first || !okAgain) std::abort();
  }

  // The automap block, read on its own.
  CDungeonAutoMapping automap;
  std::istringstream block(bytes);
  automap.load(block);
  const std::string written = Saved(automap);
  CDungeonAutoMapping reread;
  std::istringstream writtenIn(written);
  if (!reread.load(writtenIn) || Saved(reread) != written) std::abort();
  return 0;
}
