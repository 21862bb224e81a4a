// Every name that a quest, a floor map, an enemy or the shop refers to
// resolves in the generated folder: maps, enemies, items, pictures, music.
// Floor maps are read here just far enough to find their references (the
// header keys and the events' keys); the floors' own checks test the format.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "data/tests/DataFolder.h"
#include "game/rules/DungeonEnemy.h"
#include "game/rules/DungeonItem.h"
#include "game/rules/QuestDefinition.h"
#include "game/rules/RuleDefinitions.h"

namespace tove_data_test {
namespace {

// The scene words a move event may name instead of a map.
const char kTown[] = "街";
const char kWipedOut[] = "全滅";

class References : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<GameFolder>(GameDataRoot());
    LoadRuleDefinitions();
  }
  void TearDown() override { folder_.reset(); }

  // A picture the game loads by this name. Names on known-missing.txt
  // (another area's files that are not made yet) are passed over.
  void ExpectPicture(const std::string& sjisName, const std::string& where) {
    if (IsKnownMissing(sjisName)) return;
    std::string bytes;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadGameFile(sjisName, bytes) && BmpSize(bytes, w, h))
        << where << ": picture " << ToUtf8(sjisName) << " is missing or no BMP";
  }
  void ExpectFile(const std::string& sjisName, const std::string& where) {
    if (IsKnownMissing(sjisName)) return;
    std::string bytes;
    EXPECT_TRUE(ReadGameFile(sjisName, bytes) && !bytes.empty()) << where << ": " << ToUtf8(sjisName) << " is missing";
  }
  void ExpectEnemy(const std::string& sjisName, const std::string& where) {
    if (IsKnownMissing("data/define/enemy.txt")) return;
    EXPECT_FALSE(FindEnemy(sjisName).isNull()) << where << ": no enemy \"" << ToUtf8(sjisName) << "\"";
  }
  void ExpectItemShown(const std::string& sjisName, const std::string& where) {
    bool found = false;
    for (std::size_t n = 1; n < ItemTable.size() && !found; ++n) {
      found = GetItemByIndex(static_cast<int>(n)).getDisplayName() == sjisName;
    }
    EXPECT_TRUE(found) << where << ": no item shown as \"" << ToUtf8(sjisName) << "\"";
  }

  // Checks one floor map and queues the maps its move events lead to.
  void CheckMap(const std::string& sjisName, std::deque<std::string>& queue) {
    const std::string where = ToUtf8(sjisName);
    std::string text;
    if (!ReadGameFile(sjisName, text)) {
      if (IsKnownMissing(sjisName)) return;
      ADD_FAILURE() << "map " << where << " is missing";
      return;
    }
    bool grid = false, sized = false;
    int event = 0;
    std::string kind;
    for (std::string line : Split(text, '\n')) {
      if (line == "[MapData]") {
        grid = true;
        break;
      }
      if (line.compare(0, 6, "[Event") == 0) {
        event = std::atoi(line.substr(6, 2).c_str());
        kind.clear();
        continue;
      }
      const std::size_t eq = line.find('=');
      const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
      if (event == 0) {  // header keys
        if (key == "Size") sized = true;
        if (key == "MIDI" && !value.empty()) ExpectFile(value, where + " MIDI");
        if ((key.size() == 6 && key.compare(0, 4, "Wall") == 0) || key == "BackPic" || key == "SpecialFloor") {
          if (!value.empty()) ExpectPicture(value, where + " " + key);
        }
        if (key == "AppEnemy") {
          const std::size_t comma = value.find(',');
          EXPECT_NE(comma, std::string::npos) << where << ": AppEnemy without a weight";
          if (comma != std::string::npos) {
            EXPECT_GT(std::atoi(value.substr(0, comma).c_str()), 0) << where << ": AppEnemy weight";
            ExpectEnemy(value.substr(comma + 1), where + " AppEnemy");
          }
        }
        continue;
      }
      const std::string k = Trim(key), v = Trim(value);
      if (k == "Type") {
        kind = v;
      } else if (k == "MapName" && kind == "移動") {
        if (v != kTown && v != kWipedOut) queue.push_back(v);
      } else if (k == "Item" && kind == "所持") {
        ExpectItemShown(v, where + " item check");
      } else if (k == "Enemy" && kind == "敵出現") {
        ExpectEnemy(v, where + " enemy event");
      }
    }
    EXPECT_TRUE(sized) << where << ": no Size= line";
    EXPECT_TRUE(grid) << where << ": no [MapData] line";
  }

  std::unique_ptr<GameFolder> folder_;
};

TEST_F(References, QuestsLeadToMapsWhosePicturesMusicEnemiesAndItemsExist) {
  ASSERT_TRUE(!QuestList.empty() || IsKnownMissing("data/define/quest.txt"));
  std::deque<std::string> queue;
  for (const QuestDefinition& q : QuestList) {
    EXPECT_FALSE(q.normal.empty()) << ToUtf8(q.name);
    for (const std::string* map : {&q.normal, &q.hard, &q.mirage}) {
      if (!map->empty()) queue.push_back(*map);
    }
  }
  std::set<std::string> seen;
  while (!queue.empty()) {
    const std::string map = queue.front();
    queue.pop_front();
    if (seen.insert(map).second) CheckMap(map, queue);
  }
  EXPECT_GE(seen.size(), QuestList.size());
}

TEST_F(References, NetworkQuestsNameEnemies) {
  ASSERT_TRUE(!NetQuestList.empty() || IsKnownMissing("data/define/netquest.txt"));
  for (const QuestDefinition& q : NetQuestList) {
    EXPECT_FALSE(q.normal.empty()) << ToUtf8(q.name);
    for (const std::string* list : {&q.normal, &q.hard, &q.mirage}) {
      if (list->empty()) continue;
      // The game splits at commas; a comma is never a Shift-JIS second byte.
      for (const std::string& name : Split(*list, ',')) ExpectEnemy(name, "network quest " + ToUtf8(q.name));
    }
  }
}

TEST_F(References, EnemyPicturesExist) {
  ASSERT_TRUE(!EnemyRegistry.empty() || IsKnownMissing("data/define/enemy.txt"));
  for (const auto& [name, enemy] : EnemyRegistry) {
    EXPECT_FALSE(enemy->getImage(0).empty()) << ToUtf8(name) << " has no picture";
    for (int i = 0; i < 2; ++i) {
      if (!enemy->getImage(i).empty()) ExpectPicture(enemy->getImage(i), "enemy " + ToUtf8(name));
    }
  }
}

TEST_F(References, EveryShopLineIsAnItem) {
  std::string text;
  ASSERT_TRUE(ReadGameFile("data/define/itemshop.txt", text));
  int items = 0;
  for (const std::string& raw : Split(text, '\n')) {
    const std::string line = Trim(raw);
    if (line.empty()) continue;
    ++items;
    EXPECT_GT(FindItem(line).getRegistrationNumber(), 0) << "shop line \"" << ToUtf8(line) << "\"";
  }
  // The buy list shows at most 70 items (ten pages of seven).
  EXPECT_GT(items, 0);
  EXPECT_LE(items, 70);
}

}  // namespace
}  // namespace tove_data_test
