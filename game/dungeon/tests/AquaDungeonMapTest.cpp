// The floor map file against fixtures: each header key, the event blocks, the
// grid, the quirks the format keeps and the faults the reader mends (each one
// reported with its line); then every generated floor of the data folder.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/dungeon/AquaDungeonMap.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

// A 3 x 2 floor with every header key, two event blocks and a grid.
const char kFloor[] =
    "Size=3,2\n"
    "MapName=試しの間\n"
    "Difficulty=4\n"
    "StartPos=2,1,3\n"
    "MIDI=data/sound/floor1.mid\n"
    "MP3=data/sound/floor1.mp3\n"
    "Wall00=data/dungeon/stone.bmp\n"
    "Wall07=data/dungeon/door_wood.bmp\n"
    "Wall15=data/dungeon/pillar.bmp\n"
    "BackPic=data/dungeon/back_cave.bmp\n"
    "SpecialFloor=data/dungeon/mark_blue.bmp\n"
    "AppEnemy=3,ゴブリン\n"
    "AppEnemy=1,洞窟コウモリ@@2\n"
    "Treasure=29,薬草\n"
    "[Event01]\n"
    "Type=文章\n"
    "Message=上り階段だ。\n"
    "\n"
    "Type=移動\n"
    "MapName=data/map/gate.map\n"
    "Pos=6,3,2\n"
    "\n"
    "[Event02]\n"
    "Type=セーブポイント\n"
    "\n"
    "Type=ダメージ\n"
    "Damage=8\n"
    "\n"
    "[MapData]\n"
    "000010010000000100FF0011\n"
    "00000C000001010000000110\n";

struct Loaded {
  CAquaDungeonMap map;
  bool clean = false;
};

// The bytes as the game hands them over (the stream form is read by the
// save round trips below).
void Load(CAquaDungeonMap& map, const std::string& text, bool* clean = nullptr) {
  const bool result = map.loadText(text, "test.map");
  if (clean != nullptr) *clean = result;
}

std::string Save(const CAquaDungeonMap& map) {
  std::ostringstream out;
  EXPECT_TRUE(map.save(out));
  return out.str();
}

TEST(AquaDungeonMapTest, ReadsEveryHeaderKey) {
  CAquaDungeonMap map;
  bool clean = false;
  Load(map, kFloor, &clean);
  EXPECT_TRUE(clean) << (map.getLoadProblems().empty() ? "" : map.getLoadProblems()[0]);
  EXPECT_EQ(map.getWidth(), 3);
  EXPECT_EQ(map.getHeight(), 2);
  EXPECT_EQ(map.getMapName(), "試しの間");
  EXPECT_EQ(map.getDifficulty(), 4);
  EXPECT_EQ(map.getStartX(), 2);
  EXPECT_EQ(map.getStartY(), 1);
  EXPECT_EQ(map.getStartDirection(), 3);
  EXPECT_EQ(map.getBgmName(false), "data/sound/floor1.mid");
  EXPECT_EQ(map.getBgmName(true), "data/sound/floor1.mp3");
  EXPECT_EQ(map.GetWallName(0), "data/dungeon/stone.bmp");
  EXPECT_EQ(map.GetWallName(7), "data/dungeon/door_wood.bmp");
  EXPECT_EQ(map.GetWallName(15), "data/dungeon/pillar.bmp");
  EXPECT_EQ(map.GetWallName(1), "");
  EXPECT_EQ(map.GetBackPic(), "data/dungeon/back_cave.bmp");
  EXPECT_EQ(map.GetSpecialFloor(), "data/dungeon/mark_blue.bmp");
  ASSERT_EQ(map.appEnemies.size(), 2u);
  EXPECT_EQ(map.appEnemies[0].name, "ゴブリン");
  EXPECT_EQ(map.appEnemies[0].weight, 3);
  EXPECT_EQ(map.appEnemies[1].name, "洞窟コウモリ@@2");
  EXPECT_EQ(map.appEnemies[1].weight, 1);
  ASSERT_EQ(map.treasures.size(), 1u);
  EXPECT_EQ(map.treasures[0].name, "薬草");
  EXPECT_EQ(map.treasures[0].number, 29);
}

TEST(AquaDungeonMapTest, ReadsEventBlocksInFileOrder) {
  CAquaDungeonMap map;
  Load(map, kFloor);
  CFloorEventVector& first = map.getFloorEvents(1);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]->getKindName(), "文章");
  auto* move = dynamic_cast<CFloorEventMove*>(first[1].Get());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->mapName, "data/map/gate.map");
  EXPECT_EQ(move->x, 6);
  EXPECT_EQ(move->direction, 2);
  // The save point reads no line: its empty line, and the next "Type=", are
  // the map's, so the damage event follows it in the same block.
  CFloorEventVector& second = map.getFloorEvents(2);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0]->getKindName(), "セーブポイント");
  EXPECT_EQ(dynamic_cast<CFloorEventDamage*>(second[1].Get())->getDamage(), 8);
  EXPECT_TRUE(map.getFloorEvents(3).empty());
}

TEST(AquaDungeonMapTest, ReadsTheGridAndAnswersOutsideIt) {
  CAquaDungeonMap map;
  Load(map, kFloor);
  EXPECT_EQ(map.getCell(0, 0), 0x00001001u);
  EXPECT_EQ(map.getWall(0, 0, 0), 1);
  EXPECT_EQ(map.getWall(0, 0, 3), 1);
  EXPECT_EQ(map.getEventNumber(2, 0), 255);
  EXPECT_EQ(map.getWall(2, 0, 0), 1);
  EXPECT_EQ(map.getWall(2, 0, 1), 1);
  EXPECT_EQ(map.getWall(0, 1, 2), 12);
  EXPECT_EQ(map.getEventNumber(1, 1), 1);
  EXPECT_EQ(map.getEventNumber(2, 1), 0);
  // The grid test comes before the side test.
  EXPECT_EQ(map.getWall(1, 1, 4), -2);
  EXPECT_EQ(map.getWall(-1, 0, 4), -1);
  EXPECT_EQ(map.getWall(0, 2, 0), -1);
  EXPECT_EQ(map.getEventNumber(3, 0), -1);
}

TEST(AquaDungeonMapTest, WritesWhatItReadByteForByte) {
  CAquaDungeonMap map;
  Load(map, kFloor);
  EXPECT_EQ(Save(map), kFloor);
}

// The format's quirks and the reader's mends, on a 10 x 8 floor. Each case
// says what is checked after loading; `problem` is a part of the reported
// text, empty when the line is read silently.
struct EdgeCase {
  const char* name;
  const char* lines;    // header lines put after "Size=10,8"
  const char* problem;  // expected in the report, "" for none
  void (*check)(const CAquaDungeonMap&);
};

std::string FloorWith(const char* lines) {
  std::string text = "Size=10,8\n";
  text += lines;
  text += "[MapData]\n";
  for (int y = 0; y < 8; ++y) text += std::string(80, '0') + "\n";
  return text;
}

const EdgeCase kEdgeCases[] = {
    {"size 0,5 is 1 x 5", "Size=0,5\n", "",
     [](const CAquaDungeonMap& m) {
       EXPECT_EQ(m.getWidth(), 1);
       EXPECT_EQ(m.getHeight(), 5);
     }},
    {"size after MIDI empties it", "MIDI=a.mid\nSize=10,8\n", "",
     [](const CAquaDungeonMap& m) { EXPECT_EQ(m.getBgmName(false), ""); }},
    {"size of more cells than a floor can hold is refused", "Size=300,100000\n", "上限1048576セル",
     [](const CAquaDungeonMap& m) {
       EXPECT_EQ(m.getWidth(), 1);
       EXPECT_EQ(m.getHeight(), 1);
     }},
    {"start x outside the grid", "StartPos=12,3,2\n", "StartPos=12,3",
     [](const CAquaDungeonMap& m) {
       EXPECT_EQ(m.getStartX(), 0);
       EXPECT_EQ(m.getStartY(), 3);
       EXPECT_EQ(m.getStartDirection(), 2);
     }},
    {"start direction 7", "StartPos=4,4,7\n", "7",
     [](const CAquaDungeonMap& m) { EXPECT_EQ(m.getStartDirection(), 0); }},
    {"start direction -1 is kept", "StartPos=4,4,-1\n", "",
     [](const CAquaDungeonMap& m) {
       EXPECT_EQ(m.getStartX(), 4);
       EXPECT_EQ(m.getStartDirection(), -1);
     }},
    {"start with two numbers", "StartPos=4,5\n", "StartPos",
     [](const CAquaDungeonMap& m) {
       EXPECT_EQ(m.getStartX(), 4);
       EXPECT_EQ(m.getStartY(), 5);
     }},
    {"wall index 03", "Wall03=a.bmp\n", "",
     [](const CAquaDungeonMap& m) { EXPECT_EQ(m.GetWallName(3), "a.bmp"); }},
    {"wall index 3 is ignored", "Wall3=a.bmp\n", "",
     [](const CAquaDungeonMap& m) {
       for (int i = 0; i < 17; ++i) EXPECT_EQ(m.GetWallName(i), "") << i;
     }},
    {"wall index 20 is picture 0", "Wall20=a.bmp\n", "",
     [](const CAquaDungeonMap& m) { EXPECT_EQ(m.GetWallName(0), "a.bmp"); }},
    {"wall line too short", "Wall0\n", "Wall",
     [](const CAquaDungeonMap& m) { EXPECT_EQ(m.GetWallName(0), ""); }},
    {"no difficulty is 1", "", "", [](const CAquaDungeonMap& m) { EXPECT_EQ(m.getDifficulty(), 1); }},
    {"enemy weight 3", "AppEnemy=3,スライム\n", "",
     [](const CAquaDungeonMap& m) {
       ASSERT_EQ(m.appEnemies.size(), 1u);
       EXPECT_EQ(m.appEnemies[0].weight, 3);
       EXPECT_EQ(m.appEnemies[0].name, "スライム");
     }},
    {"enemy weight 0 is kept in its place", "AppEnemy=0,スライム\nAppEnemy=2,ゴブリン\n", "",
     [](const CAquaDungeonMap& m) {
       ASSERT_EQ(m.appEnemies.size(), 2u);
       EXPECT_EQ(m.appEnemies[0].name, "スライム");
       EXPECT_EQ(m.appEnemies[0].weight, 0);
       EXPECT_EQ(m.appEnemies[1].name, "ゴブリン");
     }},
    {"enemy weight -4 is kept", "AppEnemy=-4,スライム\n", "",
     [](const CAquaDungeonMap& m) {
       ASSERT_EQ(m.appEnemies.size(), 1u);
       EXPECT_EQ(m.appEnemies[0].weight, -4);
     }},
    {"enemy weight without digits is 0 and kept", "AppEnemy=x,スライム\n", "AppEnemy",
     [](const CAquaDungeonMap& m) {
       ASSERT_EQ(m.appEnemies.size(), 1u);
       EXPECT_EQ(m.appEnemies[0].weight, 0);
       EXPECT_EQ(m.appEnemies[0].name, "スライム");
     }},
    {"treasure without digits is 0 and kept", "Treasure=,薬草\nTreasure=5,毒消し\n", "Treasure",
     [](const CAquaDungeonMap& m) {
       ASSERT_EQ(m.treasures.size(), 2u);
       EXPECT_EQ(m.treasures[0].number, 0);
       EXPECT_EQ(m.treasures[0].name, "薬草");
       EXPECT_EQ(m.treasures[1].number, 5);
     }},
    {"enemy weights past the int range", "AppEnemy=2147483647,a\nAppEnemy=1,b\n", "AppEnemy",
     [](const CAquaDungeonMap& m) { EXPECT_EQ(m.appEnemies.size(), 1u); }},
    {"enemy without comma", "AppEnemy=3\n", "AppEnemy",
     [](const CAquaDungeonMap& m) { EXPECT_TRUE(m.appEnemies.empty()); }},
    {"header keys in a block are ignored until block 00",
     "[Event01]\nMapName=inside\nDifficulty=9\n[Event00]\nBackPic=after.bmp\n", "",
     [](const CAquaDungeonMap& m) {
       EXPECT_EQ(m.getMapName(), "");
       EXPECT_EQ(m.getDifficulty(), 1);
       EXPECT_EQ(m.GetBackPic(), "after.bmp");
     }},
    {"block 5 written with one digit", "[Event5]\nType=ラベル\nLabel=a\n\n", "",
     [](const CAquaDungeonMap& m) {
       EXPECT_EQ(const_cast<CAquaDungeonMap&>(m).getFloorEvents(5).size(), 1u);
     }},
    {"an unknown kind adds nothing", "[Event01]\nType=なにか\nLabel=a\n\n", "なにか",
     [](const CAquaDungeonMap& m) { EXPECT_TRUE(const_cast<CAquaDungeonMap&>(m).getFloorEvents(1).empty()); }},
    {"an event missing its empty line swallows the next Type= line",
     "[Event01]\nType=文章\nMessage=a\nType=ラベル\nLabel=x\n\n", "",
     [](const CAquaDungeonMap& m) {
       CFloorEventVector& list = const_cast<CAquaDungeonMap&>(m).getFloorEvents(1);
       ASSERT_EQ(list.size(), 1u);
       EXPECT_EQ(list[0]->getKindName(), "文章");
     }},
    {"a choice without options is refused", "[Event01]\nType=選択\nMessage=どうする？\n\n", "選択",
     [](const CAquaDungeonMap& m) { EXPECT_TRUE(const_cast<CAquaDungeonMap&>(m).getFloorEvents(1).empty()); }},
    // Labels and jumps count on the events' places in the list: a move off
    // the grid keeps its place (when it runs, the party stays).
    {"a move within the floor off the grid keeps its place",
     "[Event01]\nType=移動\nPos=10,2,1\n\nType=移動\nPos=9,7,-1\n\n", "",
     [](const CAquaDungeonMap& m) {
       CFloorEventVector& list = const_cast<CAquaDungeonMap&>(m).getFloorEvents(1);
       ASSERT_EQ(list.size(), 2u);
       EXPECT_EQ(dynamic_cast<CFloorEventMove*>(list[0].Get())->x, 10);
       EXPECT_EQ(dynamic_cast<CFloorEventMove*>(list[1].Get())->x, 9);
     }},
    {"a move to another floor is checked when it is used",
     "[Event01]\nType=移動\nMapName=data/map/b1.map\nPos=40,2,1\n\n", "",
     [](const CAquaDungeonMap& m) { EXPECT_EQ(const_cast<CAquaDungeonMap&>(m).getFloorEvents(1).size(), 1u); }},
    {"CR LF line ends", "MapName=ＣＲ\r\nBackPic=b.bmp\r\n[Event01]\r\nType=ラベル\r\nLabel=a\r\n\r\n", "CR",
     [](const CAquaDungeonMap& m) {
       EXPECT_EQ(m.getMapName(), "ＣＲ");
       EXPECT_EQ(m.GetBackPic(), "b.bmp");
       CFloorEventVector& list = const_cast<CAquaDungeonMap&>(m).getFloorEvents(1);
       ASSERT_EQ(list.size(), 1u);
       EXPECT_EQ(dynamic_cast<CFloorEventLabel*>(list[0].Get())->getLabel(), "a");
     }},
};

TEST(AquaDungeonMapTest, EdgeCasesOfTheFormat) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.name);
    CAquaDungeonMap map;
    bool clean = false;
    Load(map, FloorWith(c.lines), &clean);
    c.check(map);
    const std::vector<std::string>& problems = map.getLoadProblems();
    if (*c.problem == '\0') {
      EXPECT_TRUE(clean);
      EXPECT_TRUE(problems.empty()) << problems.front();
    } else {
      ASSERT_FALSE(clean);
      bool found = false;
      for (const std::string& p : problems) {
        found = found || p.find(c.problem) != std::string::npos;
        // Every report names the file and a line.
        EXPECT_NE(p.find("test.map "), std::string::npos) << p;
        EXPECT_NE(p.find("行目"), std::string::npos) << p;
      }
      EXPECT_TRUE(found) << c.problem << " not in " << problems.front();
      EXPECT_EQ(Err.GetLastMessage(), problems.back());
    }
  }
}

// What the floor loaded before leaves behind: BackPic, SpecialFloor and the
// music names are kept, the rest is reset.
TEST(AquaDungeonMapTest, ALoadKeepsOnlyThePicturesOfTheFloorBefore) {
  CAquaDungeonMap map;
  Load(map, kFloor);
  Load(map, "Size=2,2\nMIDI=x.mid\n[MapData]\n0000000000000000\n0000000000000000\n");
  EXPECT_EQ(map.GetBackPic(), "data/dungeon/back_cave.bmp");
  EXPECT_EQ(map.GetSpecialFloor(), "data/dungeon/mark_blue.bmp");
  EXPECT_EQ(map.getDifficulty(), 1);
  EXPECT_EQ(map.getMapName(), "");
  EXPECT_EQ(map.GetWallName(0), "");
  EXPECT_TRUE(map.appEnemies.empty());
  EXPECT_TRUE(map.treasures.empty());
  EXPECT_TRUE(map.getFloorEvents(1).empty());
  EXPECT_EQ(map.getBgmName(false), "x.mid");
  EXPECT_EQ(map.getBgmName(true), "");
}

// Grid faults: every cell the file does not give properly is open (0), never
// a leftover of the floor before, and each bad row is reported with its line.
struct GridCase {
  const char* name;
  const char* grid;  // after "[MapData]" of a 2 x 2 floor
  uint32_t cells[4];
  int problemLine;  // 0: none
};

const GridCase kGridCases[] = {
    {"whole grid", "0000000100000002\n0000000300000004\n", {1, 2, 3, 4}, 0},
    {"lower-case digits", "0000000a0000000b\n0000000c0000000d\n", {10, 11, 12, 13}, 0},
    {"short row", "00000001\n0000000300000004\n", {1, 0, 3, 4}, 3},
    {"empty row", "\n0000000300000004\n", {0, 0, 3, 4}, 3},
    {"cut inside a cell", "000000010000\n0000000300000004\n", {1, 0, 3, 4}, 3},
    // A cell is read as a number: leading blanks are skipped, the digits
    // end at the first byte that cannot continue it.
    {"not hexadecimal: the digits before it", "0000000100000002\n00000G0300000004\n", {1, 2, 0, 4}, 4},
    {"letter after the digits", "0000001G00000002\n0000000300000004\n", {1, 2, 3, 4}, 3},
    {"no digits at all", "0000000100000002\nXXXXXXXX00000004\n", {1, 2, 0, 4}, 4},
    {"leading blank", " 000000F00000002\n0000000300000004\n", {15, 2, 3, 4}, 0},
    {"leading blanks", "0000000100000002\n   0000300000004\n", {1, 2, 3, 4}, 0},
    {"missing row", "0000000100000002\n", {1, 2, 0, 0}, 3},
    {"row longer than the floor", "000000010000000200000005\n0000000300000004\n", {1, 2, 3, 4}, 0},
};

TEST(AquaDungeonMapTest, GridFaultsLeaveOpenCellsAndAreReported) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    CAquaDungeonMap map;
    Load(map, "Size=2,2\n[MapData]\nFFFFFFFFFFFFFFFF\nFFFFFFFFFFFFFFFF\n");  // the floor before
    Load(map, std::string("Size=2,2\n[MapData]\n") + c.grid);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(map.getCell(i % 2, i / 2), c.cells[i]) << i;
    if (c.problemLine == 0) {
      EXPECT_TRUE(map.getLoadProblems().empty()) << map.getLoadProblems().front();
    } else {
      ASSERT_FALSE(map.getLoadProblems().empty());
      const std::string where = " " + std::to_string(c.problemLine) + "行目";
      EXPECT_NE(map.getLoadProblems().front().find(where), std::string::npos) << map.getLoadProblems().front();
    }
  }
}

// Sides are not capped; only a grid too large to allocate is refused, and
// the rows of a refused floor are not read.
TEST(AquaDungeonMapTest, SidesAreBoundOnlyByTheCellCount) {
  CAquaDungeonMap map;
  std::string wide = "Size=300,2\n[MapData]\n";
  for (int y = 0; y < 2; ++y) wide += std::string(299 * 8, '0') + (y == 0 ? "0000000A\n" : "000000B0\n");
  Load(map, wide);
  EXPECT_EQ(map.getWidth(), 300);
  EXPECT_EQ(map.getHeight(), 2);
  EXPECT_EQ(map.getCell(299, 0), 0xAu);
  EXPECT_EQ(map.getCell(299, 1), 0xB0u);
  EXPECT_TRUE(map.getLoadProblems().empty()) << map.getLoadProblems().front();

  // Exactly the limit is a floor; one cell more, or sides past the int
  // range, are not.
  map.create(1048576, 1);
  EXPECT_EQ(map.getWidth(), 1048576);
  for (const char* size : {"Size=1048577,1\n", "Size=2000,2000\n", "Size=99999999999,99999999999\n"}) {
    SCOPED_TRACE(size);
    Load(map, std::string(size) + "MapName=大\n[MapData]\n0000000A\n");
    EXPECT_EQ(map.getWidth(), 1);
    EXPECT_EQ(map.getHeight(), 1);
    EXPECT_EQ(map.getCell(0, 0), 0u);
    EXPECT_EQ(map.getMapName(), "大");
    ASSERT_EQ(map.getLoadProblems().size(), 1u);
    EXPECT_NE(map.getLoadProblems()[0].find("上限1048576セル"), std::string::npos) << map.getLoadProblems()[0];
  }
}

TEST(AquaDungeonMapTest, MissingMapDataLineLeavesTheGridOpenAndIsReported) {
  CAquaDungeonMap map;
  Load(map, "Size=2,1\nMapName=x\n0000000100000002\n");
  EXPECT_EQ(map.getCell(0, 0), 0u);
  EXPECT_EQ(map.getCell(1, 0), 0u);
  ASSERT_EQ(map.getLoadProblems().size(), 1u);
  EXPECT_NE(map.getLoadProblems()[0].find("[MapData]"), std::string::npos);
}

// Line numbers stay right past events that read their own lines.
TEST(AquaDungeonMapTest, ReportsTheLineAfterEventsThatReadTheirOwn) {
  CAquaDungeonMap map;
  Load(map,
       "Size=1,1\n"                    // 1
       "[Event01]\n"                   // 2
       "Type=文章\n"                   // 3
       "Message=a\n"                   // 4
       "Message=b\n"                   // 5
       "\n"                            // 6
       "Type=ダメージ\n"               // 7
       "Damage=x\n"                    // 8
       "\n"                            // 9
       "[Event00]\n"                   // 10
       "AppEnemy=0a\n"                 // 11
       "[MapData]\n"                   // 12
       "00000000\n");                  // 13
  ASSERT_EQ(map.getLoadProblems().size(), 2u);
  EXPECT_NE(map.getLoadProblems()[0].find(" 7行目"), std::string::npos) << map.getLoadProblems()[0];
  EXPECT_NE(map.getLoadProblems()[1].find(" 11行目"), std::string::npos) << map.getLoadProblems()[1];
}

TEST(AquaDungeonMapTest, SetStartPosAndCreateKeepTheirRules) {
  CAquaDungeonMap map;
  map.create(10, 8);
  map.setStartPos(4, 4, -1);  // -1 is kept when set directly (a move's "keep the facing")
  EXPECT_EQ(map.getStartDirection(), -1);
  map.setStartPos(4, 9, 4);
  EXPECT_EQ(map.getStartY(), 0);
  EXPECT_EQ(map.getStartDirection(), 0);
  map.setCell(3, 3, 0x12345678);
  map.create(2, 2);
  EXPECT_EQ(map.getCell(1, 1), 0u);
  EXPECT_EQ(map.GetWallName(-3), map.GetWallName(0));
}

TEST(AquaDungeonMapTest, SaveRefusesWhatTheFormatCannotHold) {
  CAquaDungeonMap map;
  map.getFloorEvents(100).addEvent(CreateFloorEvent("ラベル"));
  std::ostringstream out;
  EXPECT_FALSE(map.save(out));
  EXPECT_TRUE(out.str().empty());

  CAquaDungeonMap named;
  named.SetWallName(2, "a\nb");
  EXPECT_FALSE(named.save(out));
  EXPECT_TRUE(out.str().empty());
}

#ifdef TOVE_GAMEDATA_DIR
// A move event always writes both its lines; the generator leaves out the
// empty "MapName=" of a move within the floor and the unused "Pos=0,0,0" of a
// move to a scene word. Those two lines are taken out of what we wrote.
std::string WithoutMoveDefaults(const std::string& written) {
  std::istringstream in(written);
  std::string out, line, previous;
  while (std::getline(in, line)) {
    const bool defaultName = line == "MapName=" && previous == "Type=移動";
    const bool defaultPos = line == "Pos=0,0,0" && (previous == "MapName=街" || previous == "MapName=全滅");
    if (!defaultName && !defaultPos) out += line + "\n";
    previous = line;
  }
  return out;
}

// Every floor the data generator makes loads without a problem, every move
// lands inside its target floor, and the floor is written back byte for byte
// (but for the move events' default lines), and what we write reads back to
// the same floor.
TEST(AquaDungeonMapTest, EveryGeneratedFloorLoadsCleanAndWritesBackTheSameBytes) {
  const std::string folder = std::string(TOVE_GAMEDATA_DIR) + "/data/map";
  DIR* dir = ::opendir(folder.c_str());
  ASSERT_NE(dir, nullptr) << folder;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0) names.push_back(name);
  }
  ::closedir(dir);
  ASSERT_GE(names.size(), 18u);

  auto readFile = [&](const std::string& name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string bytes = readFile(name);
    CAquaDungeonMap map;
    std::istringstream in(bytes);
    EXPECT_TRUE(map.load(in, name)) << map.getLoadProblems().front();
    const std::string written = Save(map);
    EXPECT_EQ(WithoutMoveDefaults(written), bytes);
    CAquaDungeonMap again;
    std::istringstream writtenIn(written);
    EXPECT_TRUE(again.load(writtenIn, name));
    EXPECT_EQ(Save(again), written);

    for (const auto& [number, events] : map.eventLists) {
      for (const Count_Ptr<CFloorEventBase>& event : events) {
        auto* move = dynamic_cast<CFloorEventMove*>(event.Get());
        if (move == nullptr || move->isSceneWord() || move->mapName.empty()) continue;
        ASSERT_EQ(move->mapName.compare(0, 9, "data/map/"), 0) << move->mapName;
        CAquaDungeonMap target;
        std::istringstream targetIn(readFile(move->mapName.substr(9)));
        target.load(targetIn, move->mapName);
        EXPECT_TRUE(move->isInside(target.getWidth(), target.getHeight()))
            << "block " << number << " to " << move->mapName;
      }
    }
  }
}
#endif

}  // namespace
