// The generated definition files load through the game's own readers with
// no error and no warning, and what they define hangs together: the eleven
// classes of the status emblems and the class change, every learnable
// command taught by some class, the starting items, every item category and
// special.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "data/tests/DataFolder.h"
#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonClass.h"
#include "game/rules/DungeonClassReader.h"
#include "game/rules/DungeonEnemy.h"
#include "game/rules/DungeonEnemyReader.h"
#include "game/rules/DungeonItem.h"
#include "game/rules/DungeonItemReader.h"
#include "game/rules/DungeonQuestDefineReader.h"
#include "game/rules/RuleDefinitions.h"
#include "toveSDK/frame/ErrorLog.h"

namespace tove_data_test {
namespace {

// The class names of the status emblems and of the class-change table.
const char* const kClassNames[] = {"ATHENA",  "BERSERK", "DRAGOON", "HAWKEYE", "MESSIAH", "NEMESIS",
                                   "PHOENIX", "SHADOW",  "VAMPIRE", "WARLOCK", "XANADU"};
// The classes a new character can take, with the command it starts with.
const struct {
  const char* name;
  const char* firstCommand;
} kStartingClasses[] = {
    {"BERSERK", "クラッシュ"}, {"HAWKEYE", "ナビゲーション"}, {"MESSIAH", "ヒーリング"}, {"WARLOCK", "マジックミサイル"}};
// Combined commands and the four commands a member must hold to learn them.
const struct {
  int command;
  int needs[4];
} kCombined[] = {{323, {305, 315, 312, 316}}, {701, {710, 720, 711, 721}},   {930, {901, 904, 907, 910}},
                 {931, {903, 906, 909, 912}}, {932, {902, 905, 908, 911}}, {1010, {1000, 1001, 1002, 1003}}};

std::string GameText(const char* sjisName) {
  std::string bytes;
  EXPECT_TRUE(ReadGameFile(sjisName, bytes)) << ToUtf8(sjisName) << " cannot be read";
  return bytes;
}

// Runs one reader over one text as the game's loading does, but with the
// report and error outputs attached, and expects both to stay silent.
void ExpectSilentParse(CTextDefineFileConvert& reader, const std::string& fileName, const std::string& text) {
  std::ostringstream report, errors;
  reader.SetFileName(fileName);
  reader.SetOutputs(&report, &errors);
  std::istringstream in(text);
  reader.Parse(in, true, false);
  reader.SetOutputs(nullptr, nullptr);
  EXPECT_EQ(ToUtf8(errors.str()), "") << fileName << ": errors";
  EXPECT_EQ(ToUtf8(report.str()), "") << fileName << ": warnings";
}

class Definitions : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<GameFolder>(GameDataRoot());
    // The game's own start-up loading, with the error log watched.
    Err.OutString("data checks: nothing logged");
    LoadRuleDefinitions();
    EXPECT_EQ(ToUtf8(Err.GetLastMessage()), "data checks: nothing logged");
  }
  void TearDown() override { folder_.reset(); }

  std::unique_ptr<GameFolder> folder_;
};

TEST_F(Definitions, EveryFileParsesWithoutErrorOrWarning) {
  // Files of other areas that are not made yet are on known-missing.txt.
  if (!IsKnownMissing("data/define/enemy.txt")) {
    CDungeonEnemyReader reader;
    reader.SetRegistNumber(1);
    ExpectSilentParse(reader, "Enemy.txt", GameText("data/define/enemy.txt"));
  }
  {
    CDungeonClassReader reader;
    reader.SetRegistNumber(1);
    ExpectSilentParse(reader, "Class.txt", GameText("data/define/class.txt"));
  }
  {
    CDungeonItemReader reader;
    reader.SetRegistNumber(1);
    ClearItemTable();
    int files = 0;
    for (int n = 1; n <= 10; ++n) {
      const std::string name = "data/define/item" + std::to_string(n) + ".txt";
      std::string text;
      if (!ReadGameFile(name, text)) break;
      ++files;
      ExpectSilentParse(reader, name, text);
    }
    EXPECT_GE(files, 3);
  }
  for (const char* name : {"data/define/quest.txt", "data/define/netquest.txt"}) {
    if (IsKnownMissing(name)) continue;
    CDungeonQuestDefineReader reader;
    reader.SetRegistNumber(1);
    ExpectSilentParse(reader, "quest.txt", GameText(name));
  }
  LoadRuleDefinitions();  // leave the registries as the game has them
  EXPECT_TRUE(!EnemyRegistry.empty() || IsKnownMissing("data/define/enemy.txt"));
  EXPECT_TRUE(!QuestList.empty() || IsKnownMissing("data/define/quest.txt"));
  EXPECT_TRUE(!NetQuestList.empty() || IsKnownMissing("data/define/netquest.txt"));
}

// The class file's own "コマンド" lines per class, to see that none was
// dropped for a name the command table does not know.
std::map<std::string, int> CommandLinesPerClass() {
  std::map<std::string, int> lines;
  std::string current;
  std::istringstream in(GameText("data/define/class.txt"));
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.compare(0, std::string("クラス名=").size(), "クラス名=") == 0) {
      current = line.substr(std::string("クラス名=").size());
      lines[current];
    } else if (line.compare(0, std::string("コマンド=").size(), "コマンド=") == 0) {
      ++lines[current];
    }
  }
  return lines;
}

TEST_F(Definitions, ElevenClassesTeachTheWholeCommandTable) {
  std::set<std::string> names;
  for (const auto& entry : ClassRegistry) names.insert(entry.first);
  EXPECT_EQ(names, std::set<std::string>(std::begin(kClassNames), std::end(kClassNames)));

  const std::map<std::string, int> lines = CommandLinesPerClass();
  std::map<int, std::string> taughtBy;
  for (const char* name : kClassNames) {
    const Count_Ptr<CDungeonClass> c = FindClass(name);
    const auto it = lines.find(name);
    ASSERT_NE(it, lines.end()) << name;
    EXPECT_EQ(c->getLearnCount(), it->second) << name << ": a command name the table does not know";
    std::map<int, int> levelOf;
    std::set<int> levels;
    for (int i = 0; i < c->getLearnCount(); ++i) {
      const int level = c->getLearnLevel(i), id = c->getLearnCommand(i);
      // The battle teaches the first entry of a level only.
      EXPECT_TRUE(levels.insert(level).second) << name << " teaches two commands at level " << level;
      EXPECT_GE(level, 1) << name;
      levelOf[id] = level;
      taughtBy[id] = name;
    }
    for (const auto& combined : kCombined) {
      if (!levelOf.count(combined.command)) continue;
      for (int need : combined.needs) {
        EXPECT_TRUE(levelOf.count(need) && levelOf[need] < levelOf[combined.command])
            << name << " teaches " << combined.command << " before (or without) " << need;
      }
    }
    // Every class wears clothes, holds a weapon, and has a body slot.
    EXPECT_TRUE(c->canEquip(3, kItemClothes)) << name;
    EXPECT_NE(c->getEquipMask(0) & 0x7FFu, 0u) << name;
    EXPECT_NE(c->getEquipMask(2) & (7u << kItemBodyArmourFirst), 0u) << name;
    for (int slot = 0; slot < 6; ++slot) {
      EXPECT_EQ(c->getEquipMask(slot) >> kItemConsumable, 0u) << name << " slot " << slot;
    }
  }
  // Every command a member can learn is taught by some class: all rows of the
  // table but the fixed actions, the normal attack, the follow-up attacks the
  // battle makes itself (509, 609) and the weapon add-ons (1100 to 1106).
  std::vector<std::string> all;
  GetAllCommandNames(all, true);
  ASSERT_FALSE(all.empty());
  for (const std::string& full : all) {
    const int id = GetCommandId(full);
    if (id <= 0 || id > 1024 || id == 509 || id == 609) continue;
    EXPECT_TRUE(taughtBy.count(id)) << ToUtf8(full) << " (" << id << ") is taught by no class";
  }
}

// Every class finds items for each of its slots among the definitions, in
// each tier (so a class change never leaves a slot with nothing to wear).
TEST_F(Definitions, EveryClassHasItemsForEverySlotInEveryTier) {
  for (const char* name : kClassNames) {
    const Count_Ptr<CDungeonClass> c = FindClass(name);
    for (int slot = 0; slot < 6; ++slot) {
      if (c->getEquipMask(slot) == 0) continue;  // a slot the class leaves empty
      for (int file = 0; file < 3; ++file) {
        bool found = false;
        for (int n = file == 0 ? 1 : GetItemFileEnd(file - 1); n < GetItemFileEnd(file) && !found; ++n) {
          found = c->canEquip(slot, GetItemByIndex(n).getCategory()) && GetItemByIndex(n).getCategory() != kItemConsumable;
        }
        EXPECT_TRUE(found) << name << " slot " << slot << ": nothing in item" << file + 1 << ".txt";
      }
    }
  }
}

TEST_F(Definitions, StartingClassesTakeTheStartingItems) {
  const CDungeonItem weapon = FindItem("スティレット");
  const CDungeonItem clothes = FindItem("布服");
  ASSERT_GT(weapon.getRegistrationNumber(), 0);
  ASSERT_GT(clothes.getRegistrationNumber(), 0);
  for (const auto& start : kStartingClasses) {
    const Count_Ptr<CDungeonClass> c = FindClass(start.name);
    EXPECT_EQ(c->getName(), start.name);
    EXPECT_TRUE(c->canEquip(0, weapon.getCategory())) << start.name;
    EXPECT_TRUE(c->canEquip(3, clothes.getCategory())) << start.name;
    EXPECT_GT(GetCommandId(start.firstCommand), 0) << start.name;
  }
}

TEST_F(Definitions, ItemsCoverEveryCategoryAndSpecial) {
  std::set<int> categories, specials;
  int count = 0;
  for (std::size_t n = 1; n < ItemTable.size(); ++n) {
    const CDungeonItem item = GetItemByIndex(static_cast<int>(n));
    if (item.getRegistrationNumber() == 0) continue;
    ++count;
    const std::string name = ToUtf8(item.getName());
    categories.insert(item.getCategory());
    specials.insert(item.getSpecial());
    EXPECT_EQ(item.getDisplayName(), item.getName()) << name << ": floors check items by display name";
    EXPECT_GT(item.getPrice(), 0) << name;
    EXPECT_FALSE(item.getDescription().empty()) << name;
    const int s = item.getSpecial();
    if (s >= 1 && s <= 9) {
      EXPECT_TRUE(item.isWeapon()) << name << ": a weapon special on no weapon";
    }
    if (s >= kItemSpecialHpOne) {
      EXPECT_EQ(item.getCategory(), kItemConsumable) << name;
      EXPECT_GT(item.getRecoveryAmount(), 0) << name;
    }
    if (item.getCategory() == kItemConsumable) {
      EXPECT_TRUE(s == 0 || s >= kItemSpecialHpOne) << name;
    }
  }
  EXPECT_EQ(static_cast<std::size_t>(count), ItemIndexByName.size()) << "two items share a name";
  for (int c = 0; c < kItemCategoryCount; ++c) EXPECT_TRUE(categories.count(c)) << "no item of category " << c;
  for (int s = 1; s <= kItemSpecialCpAll; ++s) EXPECT_TRUE(specials.count(s)) << "no item with special " << s;
  // Three files, in tiers: each later file's items cost more on average.
  ASSERT_GT(GetItemFileEnd(2), GetItemFileEnd(1));
  ASSERT_GT(GetItemFileEnd(1), GetItemFileEnd(0));
  auto average = [](int first, int end) {
    long sum = 0;
    for (int n = first; n < end; ++n) sum += GetItemPriceByIndex(n);
    return sum / (end - first);
  };
  EXPECT_LT(average(1, GetItemFileEnd(0)), average(GetItemFileEnd(0), GetItemFileEnd(1)));
  EXPECT_LT(average(GetItemFileEnd(0), GetItemFileEnd(1)), average(GetItemFileEnd(1), GetItemFileEnd(2)));
}


// Items come from the shop or from treasure boxes: a box holds items priced
// below 7 x worth + worth / 2, its worth at most 120 % of an enemy's EXP. An
// item that is neither sold nor cheap enough for the richest enemy's box
// could never be had.
TEST_F(Definitions, EveryItemCanBeFoundOrBought) {
  if (IsKnownMissing("data/define/enemy.txt")) GTEST_SKIP() << "no enemies yet";
  int richest = 0;
  for (const auto& [name, enemy] : EnemyRegistry) richest = std::max(richest, enemy->getExp());
  const int worth = richest * 120 / 100;
  std::set<std::string> sold;
  for (const std::string& line : Split(GameText("data/define/itemshop.txt"), '\n')) sold.insert(Trim(line));
  for (std::size_t n = 1; n < ItemTable.size(); ++n) {
    const CDungeonItem item = GetItemByIndex(static_cast<int>(n));
    if (item.getRegistrationNumber() == 0 || sold.count(item.getName())) continue;
    EXPECT_LT(item.getPrice(), 7 * worth + worth / 2) << ToUtf8(item.getName()) << " is neither sold nor ever in a box";
  }
}

}  // namespace
}  // namespace tove_data_test
