// The main object's saves: what a save carries back, loads that fail
// changing nothing, and the checks on the floor name and the position.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/DungeonMain.h"
#include "game/flow/tests/GameTestKit.h"
#include "game/save/SaveFile.h"
#include "testing/FileSizeLimit.h"
#include "testing/FreshProcess.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// A main object whose floors are 8 x 6 grids with the start cell (1, 1)
// facing north; only "data/map/b1.map" exists.
class FloorMain : public CDungeonMain {
 public:
  // Notes each name before judging it, so a refused floor still shows up in mapsAsked, and an
  // empty list proves that the load stopped before asking for a floor. A refused name returns
  // early and leaves the map name and the cell as they were.
  bool loadMap(const std::string& name) override {
    mapsAsked.push_back(name);
    if (name != "data/map/b1.map") return false;
    m_mapName = name;
    m_map.create(8, 6);
    m_x = 1;
    // Puts the party on the start cell, as entering a floor does. A load must therefore set the
    // saved cell after this call, or the saved position would be lost.
    m_y = 1;
    m_direction = 0;
    return true;
  }
  std::vector<std::string> mapsAsked;
};

Count_Ptr<CDungeonCharacter> Chara(const std::string& name, int hp) {
  Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(true));
  c.Get()->setName(name);
  c.Get()->setHpMaxBase(hp);
  c.Get()->setHp(hp);
  return c;
}

// FillGame looks its items up by name, so this has to run before it. Clearing first leaves exactly
// one known item in the table.
void SetUpItems() {
  ClearItemTable();
  CDungeonItem item;
  item.name = "やくそう";
  item.registrationNumber = 1;
  RegisterItem(item);
}

// The play state the tests save, then compare after a load.
void FillGame(CDungeonMain& game) {
  // The cell (6, 5) facing 3 differs in every value from the start cell (1, 1) facing 0, so a load
  // that stops at the start cell is noticed.
  game.m_mapName = "data/map/b1.map";
  game.m_x = 6;
  game.m_y = 5;
  game.m_direction = 3;
  game.m_ria = 777;
  game.m_questType = 2;
  game.m_questNumber = 4;
  game.m_characters = {Chara("アン", 30), Chara("ボブ", 20), Chara("キャシー", 10)};
  // Deliberately not in ascending order: a load that sorted the party would fail the comparison
  // with {2, 0}.
  game.m_party = {2, 0};
  game.m_inventory = {FindItem("やくそう"), FindItem("やくそう")};
  // The hex digits ff00 are read as the two bytes 0xFF and 0x00, which ExpectGame looks for under
  // the same map name.
  std::istringstream map("AutoMappingSize=1\nMapName=data/map/b1.map\nMapData=ff00\n\n");
  game.m_autoMap.load(map);
}

// Leaves out the map name and the cell, which callers check themselves. A failing ASSERT returns
// only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The sizes
// are asserted before any element is indexed.
void ExpectGame(const CDungeonMain& game) {
  EXPECT_EQ(game.m_ria, 777);
  EXPECT_EQ(game.m_questType, 2);
  EXPECT_EQ(game.m_questNumber, 4);
  ASSERT_EQ(game.m_characters.size(), 3u);
  EXPECT_EQ(game.m_characters[2].Get()->getName(), "キャシー");
  EXPECT_EQ(game.m_characters[1].Get()->getHp(), 20);
  EXPECT_EQ(game.m_party, (std::vector<int>{2, 0}));
  EXPECT_EQ(game.m_inventory.size(), 2u);
  ASSERT_NE(game.m_autoMap.find("data/map/b1.map"), nullptr);
  EXPECT_EQ(*game.m_autoMap.find("data/map/b1.map"), (std::vector<std::uint8_t>{0xFF, 0x00}));
}

template <class Body>
void WithFloorMain(Body body) {
  tove_game_test::RunWithMain<FloorMain>(VideoDisplayFormat::RGB565,
                                         [&](tove_game_test::ScriptedApp&, FloorMain& game, CManualTimeSource&) {
                                           SetUpItems();
                                           body(game);
                                           // Runs even when an ASSERT in the body fails, since
                                           // that only returns from the body's own lambda.
                                           ClearItemTable();
                                         });
}

TEST(SaveGame, ALoadBringsBackThePlayAndTheSavedCell) {
  IN_FRESH_PROCESS(WithFloorMain([](FloorMain& game) {
    FillGame(game);
    ASSERT_TRUE(game.saveGame(3));
    EXPECT_TRUE(fs::exists("save3.dat"));
    // Wipes the state so that what ExpectGame finds afterwards can only come from the save, not
    // from FillGame's leftovers.
    game.m_characters.clear();
    game.m_party.clear();
    game.m_inventory.clear();
    game.m_ria = 0;
    game.m_mapName = "街";
    ASSERT_TRUE(game.loadGame(3));
    ASSERT_NO_FATAL_FAILURE(ExpectGame(game));
    EXPECT_EQ(game.mapsAsked, (std::vector<std::string>{"data/map/b1.map"}));
    EXPECT_EQ(game.m_mapName, "data/map/b1.map");
    EXPECT_EQ(game.m_x, 6);
    EXPECT_EQ(game.m_y, 5);
    EXPECT_EQ(game.m_direction, 3);

    // A save made in the town names the town: no floor loads and the
    // current name stays the town's.
    game.m_mapName = "街";
    ASSERT_TRUE(game.saveGame(0));
    game.m_mapName = "街";
    ASSERT_TRUE(game.loadGame(0));
    EXPECT_EQ(game.m_mapName, "街");
  }));
}

TEST(SaveGame, LoadsThatFailChangeNothingAndFailedSavesAreReported) {
  IN_FRESH_PROCESS(WithFloorMain([](FloorMain& game) {
    FillGame(game);
    ASSERT_TRUE(game.saveGame(1));
    // Damaged: the payload cut short.
    std::string bytes;
    {
      std::ifstream in("save1.dat", std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream("save2.dat", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // Slot 2 holds the halved file, 4 was never written, and 5 and -1 are numbers no save can
    // have.
    for (int slot : {2, 4, 5, -1}) {
      SCOPED_TRACE(slot);
      EXPECT_FALSE(game.loadGame(slot));
      ASSERT_NO_FATAL_FAILURE(ExpectGame(game));
      // FillGame sets the map name directly and not through loadMap, so the list is still empty
      // unless a failing load asked for a floor.
      EXPECT_TRUE(game.mapsAsked.empty());
    }
    EXPECT_FALSE(game.saveGame(5));
    // A value the good save does not hold: if the failed save below had touched save1.dat, the
    // last load would not bring back 777.
    game.m_ria = 5;
    {
      tove_testing::FileSizeLimit full(10);  // the disk is full
      EXPECT_FALSE(game.saveGame(1));
    }
    ASSERT_TRUE(game.loadGame(1));
    EXPECT_EQ(game.m_ria, 777);
  }));
}

TEST(SaveGame, FloorNamesOutsideTheGameFolderAndBadCellsAreRefused) {
  IN_FRESH_PROCESS(WithFloorMain([](FloorMain& game) {
    struct Case {
      std::string mapName;
      int x, y, direction;
      bool asked;
      int wantX, wantY, wantDirection;
    };
    // On the 8 x 6 floor the last cell is (7, 5), so x = 8 is the first one outside. In the rows
    // with a refused name loadMap never runs, so no start cell is set and the saved 3, 3, 1 stays.
    const Case cases[] = {
        {"data/map/b1.map", 7, 5, 2, true, 7, 5, 2},
        {"data/map/b1.map", 8, 5, 2, true, 1, 1, 0},   // off the floor: the start cell
        {"data/map/b1.map", 3, -1, 2, true, 1, 1, 0},
        {"data/map/b1.map", 3, 3, 4, true, 1, 1, 0},   // no such direction
        {"data/map/b1.map", 3, 3, -1, true, 1, 1, 0},
        {"../b1.map", 3, 3, 1, false, 3, 3, 1},
        {"/etc/passwd", 3, 3, 1, false, 3, 3, 1},
        {"Z:\\etc\\passwd", 3, 3, 1, false, 3, 3, 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.mapName + " " + std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.direction));
      // Written by hand as plain text, to hold values the game itself would not save. The
      // temporary stream closes at the end of the statement, so the file is complete before
      // loadGame reads it.
      std::ofstream("save0.dat", std::ios::binary)
          << "MapName=" << c.mapName << "\nPos=" << c.x << " " << c.y << " " << c.direction << "\nRia=1\nParty=";
      game.mapsAsked.clear();
      game.m_x = game.m_y = game.m_direction = 0;
      // A refused floor or cell does not fail the load; the rest of the save still counts.
      ASSERT_TRUE(game.loadGame(0));
      EXPECT_EQ(!game.mapsAsked.empty(), c.asked);
      EXPECT_EQ(game.m_x, c.wantX);
      EXPECT_EQ(game.m_y, c.wantY);
      EXPECT_EQ(game.m_direction, c.wantDirection);
    }
  }));
}

// Floors a save names, or the first quest's floor, that cannot be loaded:
// the real loadMap and loadGame tell each with its name and the reason
// (the game goes on in the town, as before).
TEST(SaveGame, RefusedFloorsAreToldWithTheirNameAndReason) {
  // Uses CDungeonMain itself, because FloorMain's loadMap would replace the messages under test.
  IN_FRESH_PROCESS(tove_game_test::RunWithMain<CDungeonMain>(
      VideoDisplayFormat::RGB565, [](tove_game_test::ScriptedApp&, CDungeonMain& game, CManualTimeSource&) {
        fs::create_directories("data/map");
        // Eight digits per cell: one row of two cells makes 16. The next file promises two rows
        // and gives none, hence the two missing rows in its message.
        std::ofstream("data/map/b1.map", std::ios::binary) << "MapName=B1\nSize=2,1\n[MapData]\n0000000000000000\n";
        std::ofstream("data/map/cut.map", std::ios::binary) << "MapName=B1\nSize=2,2\n[MapData]\n";
        // Opening a pipe nobody writes to would normally wait forever, so this also shows that the
        // load does not hang.
        ASSERT_EQ(mkfifo("data/map/pipe.map", 0600), 0);
        // An archive standing for a folder of floors, cut short.
        std::vector<BYTE> archive;
        const std::string floor = "MapName=G\nSize=1,1\n[MapData]\n00000000\n";
        ASSERT_EQ(tove_pack::PackArchive({{"gate.map", std::vector<BYTE>(floor.begin(), floor.end())}}, false, archive),
                  0);
        fs::create_directories("quest");
        // Dropping the last five bytes cuts into gate.map, the archive's only member.
        std::ofstream("quest.dat", std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                           static_cast<std::streamsize>(archive.size() - 5));
        struct Case {
          const char* what;
          std::string mapName;
          bool fromSave;  // through a save file, else the quest's floor loaded at once
          std::string text;  // the last text logged ("" nothing logged)
        } cases[] = {
            {"the first quest's floor missing", "data/map/gate.map", false,
             "CDungeonMain::loadMap data/map/gate.map: ファイルがない"},
            {"a cut floor archive", "quest/gate.map", false,
             "CDungeonMain::loadMap quest/gate.map: quest.datが壊れている (gate.mapが途中で切れている)"},
            {"a save naming a missing floor", "data/map/gone.map", true,
             "CDungeonMain::loadMap data/map/gone.map: ファイルがない"},
            {"a save naming a pipe", "data/map/pipe.map", true,
             "CDungeonMain::loadGame data/map/pipe.map: 開けない (not a regular file)"},
            {"a save naming a floor outside", "../b1.map", true,
             "CDungeonMain::loadGame ../b1.map: ゲームのフォルダの外を指す"},
            {"a save naming an absolute path", "/etc/passwd", true,
             "CDungeonMain::loadGame /etc/passwd: ゲームのフォルダの外を指す"},
            {"a save naming a damaged floor", "data/map/cut.map", true,
             "CAquaDungeonMap::load data/map/cut.map 3行目: グリッドの行が2行足りない（空のまま）"},
            {"a save made in the town", "街", true, ""},
            {"a save on a floor that loads", "data/map/b1.map", true, ""},
        };
        for (const Case& c : cases) {
          SCOPED_TRACE(c.what);
          // Empties the last message, so a row expecting "" cannot pass or fail on the text of the
          // row before.
          Err.OutString("");
          if (c.fromSave) {
            std::ofstream("save0.dat", std::ios::binary) << "MapName=" << c.mapName << "\nPos=0 0 1\nRia=1\nParty=";
            // Succeeds in every row, even when the floor is refused, while a direct loadMap
            // reports the failure to its caller.
            EXPECT_TRUE(game.loadGame(0));
          } else {
            EXPECT_FALSE(game.loadMap(c.mapName));
          }
          EXPECT_EQ(Err.GetLastMessage(), c.text);
        }
      }));
}

}  // namespace
