// Loading the largest generated floor map (header, event blocks, grid) beside
// reading the same bytes line by line with stdio and converting the grid's
// cells with strtoul, the least any reader of the format has to do; and
// writing the floor back.
#include <dirent.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "game/dungeon/AquaDungeonMap.h"

namespace {

// The bytes of the largest floor of the data folder.
const std::string& LargestFloor() {
  static const std::string bytes = [] {
    const std::string folder = std::string(TOVE_GAMEDATA_DIR) + "/data/map";
    std::string best;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".map") != 0) continue;
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (text.str().size() > best.size()) best = text.str();
      }
      ::closedir(dir);
    }
    if (best.empty()) {
      std::fprintf(stderr, "no floor map in %s\n", folder.c_str());
      std::exit(1);
    }
    return best;
  }();
  return bytes;
}

void BM_LoadFloor(benchmark::State& state) {
  const std::string& bytes = LargestFloor();
  CAquaDungeonMap map;
  for (auto _ : state) {
    std::istringstream in(bytes);
    benchmark::DoNotOptimize(map.load(in, "bench.map"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadFloor);

void BM_SaveFloor(benchmark::State& state) {
  const std::string& bytes = LargestFloor();
  CAquaDungeonMap map;
  std::istringstream in(bytes);
  map.load(in, "bench.map");
  for (auto _ : state) {
    std::ostringstream out;
    map.save(out);
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SaveFloor);

// Peer: fgets over the same bytes; after "[MapData]" each row's groups of
// eight digits go through strtoul.
void BM_StdioLinesAndStrtoul(benchmark::State& state) {
  std::string bytes = LargestFloor();
  for (auto _ : state) {
    FILE* f = ::fmemopen(bytes.data(), bytes.size(), "r");
    char line[4096];
    bool grid = false;
    unsigned long sum = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (!grid) {
        grid = std::strncmp(line, "[MapData]", 9) == 0;
        continue;
      }
      char cell[9] = {};
      for (size_t at = 0; line[at] != '\0' && line[at] != '\n'; at += 8) {
        std::memcpy(cell, line + at, 8);
        sum += std::strtoul(cell, nullptr, 16);
      }
    }
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StdioLinesAndStrtoul);

}  // namespace
