// A save of a full party (four characters with eight commands and six pieces
// of equipment each), a 50-item inventory and the automap of three floors:
// the game's save (text, LZSS, scrambling, temporary file renamed over the
// slot) and its load (read, unscramble, unpack, parse into a fresh record),
// beside writing and reading the same file bytes with plain stdio in the
// same run. Counters: the file's bytes and the text's bytes.
#include "game/save/SaveFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "game/rules/CommandRecord.h"
#include "testing/TempGameFolder.h"

namespace {

SaveGame FullParty() {
  ClearItemTable();
  for (int n = 1; n <= 60; ++n) {
    CDungeonItem item;
    item.name = "アイテム" + std::to_string(n) + "@@品";
    item.registrationNumber = n;
    item.category = n % 29;
    RegisterItem(item);
  }
  SaveGame game;
  game.mapName = "data/map/quest1/b2.map";
  game.x = 12;
  game.y = 7;
  game.direction = 1;
  game.ria = 123456;
  game.questType = 1;
  game.questNumber = 3;
  const char* names[4] = {"アレックス", "ベアトリス", "シリル", "ドロテア"};
  for (int c = 0; c < 4; ++c) {
    Count_Ptr<CDungeonCharacter> chara(new CDungeonCharacter(true));
    CDungeonCharacter* p = chara.Get();
    p->setName(names[c]);
    p->setCharaName(std::string(names[c]) + "・フォン・ベンチ");
    p->setHpMaxBase(300 + c);
    p->setHp(250);
    p->setLevel(20 + c);
    p->setExp(1999);
    for (int i = 0; i < 6; ++i) {
      p->setStatus(i, 40 + i + c);
      p->setBonus(i, i);
      p->setEquip(i, GetItemByIndex(1 + c * 6 + i));
    }
    for (int i = 0; i < 8; ++i) p->setCommand(i, 1 + c * 8 + i);
    game.characters.push_back(chara);
    game.party.push_back(c);
  }
  for (int n = 0; n < 50; ++n) game.inventory.push_back(GetItemByIndex(1 + n));
  std::string block = "AutoMappingSize=3\n";
  for (int f = 1; f <= 3; ++f) {
    block += "MapName=data/map/quest1/b" + std::to_string(f) + ".map\nMapData=";
    for (int i = 0; i < 4 * 32; ++i) block += (i * f) % 3 == 0 ? "ff" : "0c";
    block += "\n";
  }
  block += "\n";
  std::istringstream in(block);
  game.autoMap.load(in);
  return game;
}

struct Fixture {
  Fixture() : game(FullParty()) {
    folder.Enter();
    text = BuildSaveText(game);
    EncodeSaveFile(text, file);
  }
  tove_testing::TempGameFolder folder{"tove-bench-save"};
  SaveGame game;
  std::string text;
  std::vector<BYTE> file;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Count(benchmark::State& state, const Fixture& f) {
  state.counters["file_bytes"] = static_cast<double>(f.file.size());
  state.counters["text_bytes"] = static_cast<double>(f.text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.file.size()));
}

void BM_SaveGame_Write(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    if (WriteSaveFile("save0.dat", f.game) != 0) state.SkipWithError("save failed");
  }
  Count(state, f);
}
BENCHMARK(BM_SaveGame_Write);

void BM_SaveGame_Load(benchmark::State& state) {
  Fixture& f = Shared();
  WriteSaveFile("save1.dat", f.game);
  for (auto _ : state) {
    SaveGame loaded;
    if (ReadSaveFile("save1.dat", loaded) != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded.characters.size());
  }
  Count(state, f);
}
BENCHMARK(BM_SaveGame_Load);

// The peer: the same file bytes written and read with fopen/fwrite/fread.
void BM_Stdio_WriteSameBytes(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::FILE* out = std::fopen("plain.dat", "wb");
    if (out == nullptr || std::fwrite(f.file.data(), 1, f.file.size(), out) != f.file.size()) state.SkipWithError("write failed");
    if (out != nullptr) std::fclose(out);
  }
  Count(state, f);
}
BENCHMARK(BM_Stdio_WriteSameBytes);

void BM_Stdio_ReadSameBytes(benchmark::State& state) {
  Fixture& f = Shared();
  std::FILE* out = std::fopen("plain.dat", "wb");
  std::fwrite(f.file.data(), 1, f.file.size(), out);
  std::fclose(out);
  std::vector<BYTE> buffer(f.file.size() + 1);
  for (auto _ : state) {
    std::FILE* in = std::fopen("plain.dat", "rb");
    if (in == nullptr) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), in));
    std::fclose(in);
  }
  Count(state, f);
}
BENCHMARK(BM_Stdio_ReadSameBytes);

}  // namespace
