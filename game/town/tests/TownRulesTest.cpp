// The rules under the town's screens: bonus-point rolls on a scripted
// generator, class change requirements and effects, the roster's index
// mending, the shop's catalogue file and labels, and which quest types open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/Globals.h"
#include "game/rules/DungeonClass.h"
#include "game/rules/DungeonItem.h"
#include "game/town/Town.h"
#include "testing/ScriptedRand.h"

namespace {

// Every roll draws one number below 18 and counts itself; the counter at
// the roll picks the pool: a positive multiple of 16 adds 10, of 64 another
// 10.
TEST(BonusPoints, PoolFollowsTheCounterAndEveryRollCounts) {
  struct Case {
    std::int32_t counter;
    DWORD draw;  // the generator's output; the roll takes it modulo 18
    int points;
  };
  const Case cases[] = {
      {0, 0, 5},    {0, 17, 10},  {1, 5, 6},     {15, 18 + 2, 5}, {16, 0, 15},  {16, 17, 20}, {32, 9, 18},
      {48, 3, 16},  {64, 0, 25},  {64, 17, 30},  {128, 8, 27},    {80, 6, 17},  {63, 17, 10}, {65, 0, 5},
      {-16, 17, 10},
  };
  for (const Case& c : cases) {
    GameRandom() = tove_testing::ScriptedRand({c.draw});
    std::int32_t counter = c.counter;
    EXPECT_EQ(RollBonusPoints(&counter), c.points) << "counter " << c.counter << " draw " << c.draw;
    EXPECT_EQ(counter, c.counter + 1);
  }
  // The work record's roll fills the pool and counts too: a re-roll after
  // "no" is a roll like any other.
  TownWork work;
  std::int32_t counter = 15;
  GameRandom() = tove_testing::ScriptedRand({0, 0});
  work.rollBonusPoints(&counter);
  EXPECT_EQ(work.pointsLeft, 5);
  work.rollBonusPoints(&counter);
  EXPECT_EQ(work.pointsLeft, 15);
  EXPECT_EQ(counter, 17);
}

CDungeonCharacter WithStats(std::initializer_list<int> stats) {
  CDungeonCharacter c(false);
  int i = 0;
  for (int v : stats) c.setStatus(i++, v);
  return c;
}

TEST(ClassChange, RequirementsReadTheStoredStats) {
  struct Case {
    std::initializer_list<int> stats;  // attack, defence, agility, light, dark, luck
    const char* allowed;               // one letter per row: y allowed
  };
  // Rows: ATHENA BERSERK DRAGOON HAWKEYE MESSIAH NEMESIS PHOENIX SHADOW
  // VAMPIRE WARLOCK XANADU.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 99}, "..........."},
      {{40, 0, 0, 0, 0, 0}, ".y........."},
      {{39, 79, 39, 39, 39, 0}, "..........."},
      {{40, 40, 0, 40, 40, 0}, "yy..y....y."},
      {{60, 80, 60, 80, 80, 0}, "yyyyyyyyyyy"},
      {{60, 0, 59, 0, 60, 0}, ".y.y.y...y."},
      {{0, 0, 60, 0, 60, 0}, "...y...y.y."},
  };
  for (const Case& c : cases) {
    CDungeonCharacter character = WithStats(c.stats);
    std::string got;
    for (int row = 0; row < kClassChangeRows; ++row) got += CanChangeClass(&character, row) ? 'y' : '.';
    EXPECT_EQ(got, c.allowed);
  }
  CDungeonCharacter strong = WithStats({99, 99, 99, 99, 99, 99});
  EXPECT_FALSE(CanChangeClass(&strong, -1));
  EXPECT_FALSE(CanChangeClass(&strong, 11));
  EXPECT_FALSE(CanChangeClass(nullptr, 0));

  // Skill bonuses do not count: a command that adds 10 attack leaves the
  // stored 35 below BERSERK's 40.
  CDungeonCharacter skilled = WithStats({35, 0, 0, 0, 0, 0});
  skilled.setCommand(0, 4);
  ASSERT_GE(skilled.getStatus(0, true), 40);
  EXPECT_FALSE(CanChangeClass(&skilled, 1));
}

TEST(ClassChange, HalvesStatsAndMaximaAndKeepsCommandsAndBonuses) {
  CDungeonClass berserk;
  berserk.setName("BERSERK");
  RegisterClass(berserk);
  CDungeonCharacter c = WithStats({41, 17, 9, 1, 0, 33});
  c.setLevel(12);
  c.setExp(5000);
  c.setHpMaxBase(101);
  c.setHp(3);
  c.setCpMaxBase(55);
  c.setCp(0);
  c.setCommand(2, 77);
  c.setBonus(4, 6);
  ASSERT_TRUE(WearsNothing(&c));
  ApplyClassChange(&c, "BERSERK");
  EXPECT_EQ(c.getClass()->getName(), "BERSERK");
  EXPECT_EQ(c.getLevel(), 1);
  EXPECT_EQ(c.getExp(), 0);
  const int halved[6] = {20, 8, 4, 0, 0, 16};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.getStatus(i, false), halved[i]) << i;
  EXPECT_EQ(c.getHpMaxBase(), 50);
  EXPECT_EQ(c.getHp(), c.getHpMax(true));
  EXPECT_EQ(c.getCpMaxBase(), 27);
  EXPECT_EQ(c.getCp(), c.getCpMax(true));
  EXPECT_EQ(c.getCommand(2), 77);
  EXPECT_EQ(c.getBonus(4), 6);

  CDungeonItem ring;
  ring.setName("ring");
  ring.setRegistrationNumber(3);
  c.setEquip(5, ring);
  EXPECT_FALSE(WearsNothing(&c));
}

// Deleting a character takes it out of the party and moves the indexes of
// the characters behind it down with them.
TEST(Roster, DeletionMendsThePartyIndexes) {
  struct Case {
    int count;
    std::vector<int> party;
    int deleted;
    std::vector<int> partyAfter;
  };
  const Case cases[] = {
      {4, {0, 1, 2, 3}, 1, {0, 1, 2}},
      {5, {4, 0, 2}, 0, {3, 1}},
      {5, {4, 0, 2}, 3, {3, 0, 2}},
      {3, {2}, 2, {}},
      {3, {1, 2}, 7, {1, 2}},
      {3, {1, 2}, -1, {1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<Count_Ptr<CDungeonCharacter>> characters;
    for (int i = 0; i < c.count; ++i) {
      characters.emplace_back(new CDungeonCharacter(false));
      characters.back()->setName(std::string(1, static_cast<char>('A' + i)));
    }
    std::vector<std::string> namesBefore;
    for (int m : c.party) namesBefore.push_back(characters[m]->getName());
    std::vector<int> party = c.party;
    RemoveCharacter(characters, party, c.deleted);
    EXPECT_EQ(party, c.partyAfter) << "deleted " << c.deleted;
    const bool removed = c.deleted >= 0 && c.deleted < c.count;
    EXPECT_EQ(static_cast<int>(characters.size()), removed ? c.count - 1 : c.count);
    // The members left are the same characters as before.
    std::vector<std::string> namesAfter, expected;
    for (int m : party) namesAfter.push_back(characters[m]->getName());
    for (const std::string& n : namesBefore)
      if (!removed || n != std::string(1, static_cast<char>('A' + c.deleted))) expected.push_back(n);
    EXPECT_EQ(namesAfter, expected);
  }
}

TEST(Roster, PartyTogglesAndNeverExceedsFour) {
  std::vector<int> party;
  for (int i : {3, 1, 4, 0, 2, 1, 2, 5}) ToggleMember(party, i);
  // 2 was refused at four members; 1 left and 2 then came in; 5 refused.
  EXPECT_EQ(party, (std::vector<int>{3, 4, 0, 2}));
}

class ShopItems : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearItemTable();
    Add(1, "薬草", 8);
    Add(2, "ロングソード@@店", 1200);
    Add(3, "布服", 1);
  }
  void TearDown() override { ClearItemTable(); }
  static void Add(int number, const char* name, int price) {
    CDungeonItem item;
    item.setName(name);
    item.setPrice(price);
    item.setRegistrationNumber(number);
    ASSERT_TRUE(RegisterItem(item));
  }
};

TEST_F(ShopItems, CatalogueFileKeepsKnownNamesInOrderWithRepeats) {
  // CR LF and LF ends, trailing blanks and tabs, empty lines, an unknown
  // name, a name listed twice, no line end at the last line.
  const std::string text = "薬草\r\n\r\nロングソード@@店 \t\r\n幻の剣\r\n   \n薬草\n布服";
  EXPECT_EQ(ShopCatalogueLines(text),
            (std::vector<std::string>{"薬草", "ロングソード@@店", "幻の剣", "薬草", "布服"}));
  std::vector<std::string> names;
  for (const CDungeonItem& item : ShopCatalogue(text)) names.push_back(item.getName());
  EXPECT_EQ(names, (std::vector<std::string>{"薬草", "ロングソード@@店", "薬草", "布服"}));
  EXPECT_TRUE(ShopCatalogue("").empty());
  EXPECT_TRUE(ShopCatalogue("\r\n \n幻の剣\n").empty());
}

TEST_F(ShopItems, LabelsShowTheDisplayNameTheColumnAndThePrice) {
  struct Case {
    const char* name;
    int column;
    bool sell;
    const char* label;
  };
  const Case cases[] = {
      {"ロングソード@@店", 84, false, "ロングソード|x084 1200Ria"},
      {"ロングソード@@店", 84, true, "ロングソード|x084 600Ria"},
      {"布服", 7, true, "布服|x007 0Ria"},  // 1 Ria sells for nothing
      {"薬草", 120, true, "薬草|x120 4Ria"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShopLabel(FindItem(c.name), c.column, c.sell), c.label) << c.name;
}

TEST(QuestTypes, UnlockFollowsTheLastQuestsBit) {
  struct Case {
    int count;
    std::uint32_t normal, hard;
    bool network;
    bool hardOpen, mirageOpen;
  };
  const Case cases[] = {
      {3, 0, 0, false, false, false},
      {3, 0x3, 0, false, false, false},          // quests 0 and 1 cleared, not the last
      {3, 0x4, 0, false, true, false},
      {3, 0x4, 0x4, false, true, true},
      {3, 0, 0x4, false, false, true},           // as the masks say, type by type
      {1, 0x1, 0, false, true, false},
      {16, 0x8000, 0, false, true, false},
      {20, 0x80000, 0x80000, false, true, true},  // beyond 16 quests the last one still has its bit
      {32, 0x80000000u, 0, false, true, false},
      {40, 0x80000000u, 0x80000000u, false, true, true},  // quests from 31 on share the top bit
      {40, 0x7FFFFFFFu, 0, false, false, false},
      {0, 0xFFFFFFFFu, 0xFFFFFFFFu, false, false, false},
      {3, 0, 0, true, true, true},
  };
  for (const Case& c : cases) {
    const std::uint32_t masks[3] = {c.normal, c.hard, 0};
    bool hard = !c.hardOpen, mirage = !c.mirageOpen;
    QuestTypesOpen(c.count, masks, c.network, &hard, &mirage);
    EXPECT_EQ(hard, c.hardOpen) << "count " << c.count << " normal " << c.normal;
    EXPECT_EQ(mirage, c.mirageOpen) << "count " << c.count << " hard " << c.hard;
  }
  EXPECT_EQ(QuestClearBit(0), 0);
  EXPECT_EQ(QuestClearBit(15), 15);
  EXPECT_EQ(QuestClearBit(30), 30);
  EXPECT_EQ(QuestClearBit(31), 31);
  EXPECT_EQ(QuestClearBit(200), 31);
}

// A type change takes two presses in one direction; a press against the
// end of the tabs starts over.
TEST(QuestTypes, KeysChangeTheTypeOnTheSecondPress) {
  struct Case {
    int type;
    std::vector<int> presses;
    int wanted;  // after the last press; -1 none yet
    int stepAfter;
  };
  const Case cases[] = {
      {0, {+1}, -1, 1},        {0, {+1, +1}, 1, 0},     {0, {-1}, -1, 0},       {0, {-1, -1}, -1, 0},
      {0, {-1, +1, +1}, 1, 0}, {1, {-1, -1}, 0, 0},     {1, {+1, -1}, -1, 0},   {2, {+1, +1}, -1, 0},
      {2, {-1, -1}, 1, 0},     {1, {+1, -1, -1, -1}, 0, 0},
  };
  for (const Case& c : cases) {
    int step = 0, wanted = -1;
    for (int p : c.presses) wanted = QuestTypeKeyStep(c.type, &step, p);
    EXPECT_EQ(wanted, c.wanted) << "type " << c.type << " presses " << c.presses.size();
    EXPECT_EQ(step, c.stepAfter);
  }
}

}  // namespace
