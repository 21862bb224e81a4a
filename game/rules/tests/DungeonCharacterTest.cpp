// Party characters: HP/CP/EXP arithmetic, growth targets, level-up with a
// scripted random source, the first command of a new character, and the
// character text block that save files and network play carry.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonCharacter.h"
#include "game/rules/RulesRandom.h"
#include "game/rules/tests/StarterItems.h"

namespace {

// Hands out scripted draws and records the bound of every draw asked for.
class ScriptedRandom {
 public:
  // Installs a lambda that holds this object's address as the rules' random source, so the object
  // has to stay where it is while draws are made. Build it after the set-up calls, or their draws
  // would use up the script.
  explicit ScriptedRandom(std::vector<unsigned> values) : values_(std::move(values)) {
    SetRulesRandom([this](unsigned n) {
      bounds.push_back(n);
      // The scripted value goes back as written, not reduced to the bound n, so a script must
      // itself stay below the bounds it expects. Once the script is used up, further draws give 0.
      return next_ < values_.size() ? values_[next_++] : 0u;
    });
  }
  // The installed lambda points at this object, so it has to be replaced before the object goes
  // away, also when a test ends early on a failed ASSERT.
  ~ScriptedRandom() { SetRulesRandom(nullptr); }
  std::vector<unsigned> bounds;

 private:
  std::vector<unsigned> values_;
  size_t next_ = 0;
};

// Builds a class without registering it. The growth list is indexed unchecked, so it needs at
// least six entries.
Count_Ptr<CDungeonClass> MakeClass(const std::string& name, std::vector<int> growth) {
  Count_Ptr<CDungeonClass> cls(new CDungeonClass());
  cls.Get()->name = name;
  for (int i = 0; i < 6; ++i) cls.Get()->setGrowth(i, growth[static_cast<size_t>(i)]);
  return cls;
}

TEST(DungeonCharacter, ConstructedClear) {
  CDungeonCharacter c(false);
  EXPECT_TRUE(c.changed);
  EXPECT_EQ(c.getLevel(), 1);
  EXPECT_EQ(c.getHp(), 0);
  EXPECT_EQ(c.getName(), "");
  EXPECT_EQ(c.getCharaName(), "");
  // The class pointer is set from the start, to a nameless class, so growth can be read before
  // setClass. The face stays null because the constructor got false; with true it is set.
  ASSERT_NE(c.characterClass.Get(), nullptr);
  EXPECT_EQ(c.characterClass.Get()->getName(), "");
  EXPECT_EQ(c.face.Get(), nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.getCommand(i), 0);
}

TEST(DungeonCharacter, NamesBecomeABlankWhenEmpty) {
  CDungeonCharacter c(false);
  c.setName("");
  c.setCharaName("");
  EXPECT_EQ(c.getName(), " ");
  EXPECT_EQ(c.getCharaName(), " ");
  c.clear();
  EXPECT_EQ(c.getName(), "");
  EXPECT_EQ(c.getCharaName(), "");
}

TEST(DungeonCharacter, HpAndCpClampToTheirMaxima) {
  CDungeonCharacter c(false);
  c.setHpMaxBase(100);
  // Command 3 adds 100 and command 13 adds 300 to the maximum, so a base of 100 gives 500. The
  // current HP is clamped to that raised maximum, not to the base.
  c.setCommand(0, 3);
  c.setCommand(1, 13);
  EXPECT_EQ(c.getHpMax(false), 100);
  EXPECT_EQ(c.getHpMax(true), 500);
  EXPECT_EQ(c.setHp(600), 500);
  EXPECT_EQ(c.getHp(), 500);
  c.setHp(20);
  // The result shows the sum below zero while the stored value stops at 0: 20 - 50 returns -30 and
  // leaves 0 HP. At the upper end the clamped value is returned, as the next addHp shows with 500.
  EXPECT_EQ(c.addHp(-50), -30);
  EXPECT_EQ(c.getHp(), 0);
  EXPECT_EQ(c.addHp(1000), 500);
  c.setHpMaxBase(-5);
  EXPECT_EQ(c.getHpMaxBase(), 0);
  EXPECT_EQ(c.getHp(), 500) << "lowering the base does not re-clamp the current value";

  c.setCpMaxBase(10);
  // Puts 400 to 403 into slots 2 to 5, beside the HP skills in slots 0 and 1. Together they add
  // 100, so a CP base of 10 gives 110.
  for (int id : {400, 401, 402, 403}) c.setCommand(id - 398, id);
  EXPECT_EQ(c.getCpMax(true), 110);
  // Returns the new maximum with skills, 15 + 100, and not the base of 15.
  EXPECT_EQ(c.addCpMaxBase(5), 115);
  EXPECT_EQ(c.addCp(-1), -1);
  EXPECT_EQ(c.getCp(), 0);
}

TEST(DungeonCharacter, ExpLevelStatsAndIndexes) {
  CDungeonCharacter c(false);
  c.setLevel(0);
  EXPECT_EQ(c.getLevel(), 1);
  c.setLevel(-3);
  EXPECT_EQ(c.getLevel(), 1);
  c.setLevel(7);
  EXPECT_EQ(c.getNextLevelExp(), 700);
  c.setExp(-4);
  EXPECT_EQ(c.getExp(), 0);
  EXPECT_EQ(c.addExp(30), 30);
  // Unlike addHp and addCp, addExp returns the clamped value: 30 - 50 gives 0, not -20.
  EXPECT_EQ(c.addExp(-50), 0);

  // A stat may be negative but a bonus may not. Since -1 is also the answer for a bad index, a
  // caller can't tell the two apart by the value alone.
  c.setStatus(1, -2);
  EXPECT_EQ(c.getStatus(1, false), -2);
  c.setStatus(6, 9);
  EXPECT_EQ(c.getStatus(6, false), -1);
  c.setBonus(0, -3);
  EXPECT_EQ(c.getBonus(0), 0);
  EXPECT_EQ(c.getBonus(-1), -1);
  EXPECT_EQ(c.getClassGrowth(6), -1);
  EXPECT_EQ(c.getGrowthBase(-1), -1);
  // Growth targets and commands answer 0 for a bad index, where stats, bonuses and growth answer
  // -1. A bad equipment slot gives an item with registration number 0.
  EXPECT_EQ(c.getGrowthTarget(8), 0);
  EXPECT_EQ(c.getCommand(8), 0);
  c.setCommand(8, 5);  // ignored
  EXPECT_EQ(c.getEquip(6).registrationNumber, 0);
  EXPECT_TRUE(c.hasCommand(0)) << "an empty slot holds id 0";
}

TEST(DungeonCharacter, SkillBonusesAddUp) {
  CDungeonCharacter c(false);
  for (int i = 0; i < 6; ++i) c.setStatus(i, 10);
  // From a base of 10, commands 4, 9 and 14 together add 60 to stat 0, 5 adds 10 to stat 1, and
  // 309 with 311 adds 40 to stat 2. Commands 100 and 103 add 25 to both stat 3 and stat 4; nothing
  // here raises stat 5.
  const int commands[8] = {4, 9, 14, 5, 309, 311, 100, 103};
  for (int i = 0; i < 8; ++i) c.setCommand(i, commands[i]);
  EXPECT_EQ(c.getStatus(0, true), 70);
  EXPECT_EQ(c.getStatus(1, true), 20);
  EXPECT_EQ(c.getStatus(2, true), 50);
  EXPECT_EQ(c.getStatus(3, true), 35);
  EXPECT_EQ(c.getStatus(4, true), 35);
  EXPECT_EQ(c.getStatus(5, true), 10);
  EXPECT_EQ(c.getStatus(0, false), 10);
}

// Targets of (class growth, bonus points, level); the factors are doubles and
// the products are taken in the order the rules give, then truncated.
TEST(DungeonCharacter, GrowthTargets) {
  // Targets 0 to 5 belong to the six stats, 6 to HPMAX and 7 to CPMAX. The third and fourth cases
  // differ only in level: from 1 to 7 the first stat's target goes from 15 to 41, while luck,
  // target 5, goes only from 35 to 36.
  struct Case {
    std::vector<int> growth;
    std::vector<int> bonus;
    int level;
    int targets[8];
  };
  const Case cases[] = {
      {{10, 10, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0}, 1, {13, 13, 13, 13, 13, 35, 54, 13}},
      {{1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, 1, {10, 10, 10, 10, 10, 26, 40, 10}},  // 25 x 0.4 is 10
      {{12, 10, 8, 4, 2, 6}, {3, 1, 0, 2, 0, 4}, 1, {15, 14, 12, 12, 10, 35, 59, 11}},
      {{12, 10, 8, 4, 2, 6}, {3, 1, 0, 2, 0, 4}, 7, {41, 37, 33, 31, 27, 36, 156, 29}},
      {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 99, {95, 95, 95, 95, 95, 33, 382, 95}},
      {{5, 5, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 2, {16, 16, 13, 13, 13, 25, 65, 13}},
  };
  for (const Case& k : cases) {
    CDungeonCharacter c(false);
    c.setClass(MakeClass("X", k.growth));
    for (int i = 0; i < 6; ++i) c.setBonus(i, k.bonus[static_cast<size_t>(i)]);
    c.setLevel(k.level);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(c.getGrowthTarget(t), k.targets[t]) << "level " << k.level << " target " << t;
  }
}

// initStatus takes the stats and both maxima from the growth targets, so the class must be set
// before it. It empties the command slots, as slot 3 shows by going from 55 to 0, then puts the
// class's first command in slot 0 and fills HP and CP. The class name is matched with its case:
// "berserk" gets -1.
TEST(DungeonCharacter, InitStatusAndFirstCommand) {
  struct Case {
    const char* className;
    int firstCommand;
  };
  const Case cases[] = {{"BERSERK", 1}, {"HAWKEYE", 300}, {"MESSIAH", 410}, {"WARLOCK", 900},
                        {"berserk", -1}, {"", -1}};
  for (const Case& k : cases) {
    CDungeonCharacter c(false);
    c.setCommand(3, 55);
    c.setClass(MakeClass(k.className, {10, 10, 10, 10, 10, 10}));
    c.initStatus();
    EXPECT_EQ(c.getCommand(0), k.firstCommand) << k.className;
    EXPECT_EQ(c.getCommand(3), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.getStatus(i, false), 13);
    EXPECT_EQ(c.getStatus(5, false), 35);
    EXPECT_EQ(c.getHpMaxBase(), 54);
    EXPECT_EQ(c.getHp(), 54);
    EXPECT_EQ(c.getCpMaxBase(), 13);
    EXPECT_EQ(c.getCp(), 13);
  }
}

class LevelUpTest : public ::testing::Test {
 protected:
  LevelUpTest() : c(false) {
    c.setClass(MakeClass("X", {10, 10, 10, 10, 10, 10}));
    c.initStatus();  // level 1: 13 x5, luck 35, HP 54, CP 13
    // Cleared so that a test can see levelUp set the flag itself.
    c.changed = false;
  }
  CDungeonCharacter c;
};

TEST_F(LevelUpTest, DrawsInOrderAndGrowsTowardTargets) {
  // Level 2 targets: 19 for the five stats, 35 luck, HPMAX 76, CPMAX 19.
  ScriptedRandom random({0, 1, 2, 3, 0, 4, 3});
  // A stat below its target grows by the draw plus one, so draws 0, 1, 2, 3, 0 take 13 to 14, 15,
  // 16, 17 and 14. Luck already stands at its target of 35 and asks for no draw. The next draw,
  // with bound 5, therefore goes to HPMAX, where 4 gives 12 more, and the last to CPMAX, where 3
  // gives 4 more.
  c.levelUp();
  EXPECT_EQ(c.getLevel(), 2);
  EXPECT_TRUE(c.changed);
  EXPECT_EQ(random.bounds, (std::vector<unsigned>{4, 4, 4, 4, 4, 5, 4}));
  const int stats[6] = {14, 15, 16, 17, 14, 35};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.getStatus(i, false), stats[i]) << i;
  EXPECT_EQ(c.getHpMaxBase(), 66);
  EXPECT_EQ(c.getHp(), 66);
  EXPECT_EQ(c.getCpMaxBase(), 17);
  EXPECT_EQ(c.getCp(), 17);
}

TEST_F(LevelUpTest, LuckDrawsButGrowsByOne) {
  // Only luck is left below its target: 100 is above the 19 of the other stats, and 1000 is above
  // both maxima's targets. The draw of 3 is taken but does not count, so luck rises by 1 and not
  // by 4. Dropping that draw would shift the later draws of a level-up.
  c.setStatus(5, 0);
  for (int i = 0; i < 5; ++i) c.setStatus(i, 100);
  c.setHpMaxBase(1000);
  c.setCpMaxBase(1000);
  ScriptedRandom random({3});
  c.levelUp();
  EXPECT_EQ(random.bounds, (std::vector<unsigned>{4}));
  EXPECT_EQ(c.getStatus(5, false), 1);
  EXPECT_EQ(c.getHpMaxBase(), 1000) << "a stat grew, so no extra HPMAX";
}

TEST_F(LevelUpTest, NothingBelowTargetGivesOneHp) {
  for (int i = 0; i < 6; ++i) c.setStatus(i, 100);
  c.setHpMaxBase(1000);
  // The current HP is set apart from the maximum to show that it rises by the same amount, 500 to
  // 501, and is not refilled.
  c.setHp(500);
  c.setCpMaxBase(1000);
  ScriptedRandom random({});
  c.levelUp();
  EXPECT_TRUE(random.bounds.empty());
  EXPECT_EQ(c.getHpMaxBase(), 1001);
  EXPECT_EQ(c.getHp(), 501);
  EXPECT_EQ(c.getCpMaxBase(), 1000);
}

TEST_F(LevelUpTest, OnlyCpBelowTarget) {
  for (int i = 0; i < 6; ++i) c.setStatus(i, 100);
  c.setHpMaxBase(1000);
  // CPMAX is still 13 from initStatus, below the level 2 target of 19. A draw of 2 adds 3 to the
  // maximum and to the current value, 5 to 8. Growth in CPMAX alone is enough to withhold the
  // extra HPMAX point.
  c.setCp(5);
  ScriptedRandom random({2});
  c.levelUp();
  EXPECT_EQ(random.bounds, (std::vector<unsigned>{4}));
  EXPECT_EQ(c.getCpMaxBase(), 16);
  EXPECT_EQ(c.getCp(), 8);
  EXPECT_EQ(c.getHpMaxBase(), 1000);
}

TEST_F(LevelUpTest, ExtremeValuesStayInRange) {
  c.setLevel(INT_MAX);
  c.setBonus(0, INT_MAX);
  // A draw of 3 means a gain of 4, which would overflow from here; the stat has to stop at
  // INT_MAX. The level, the experience and the HP maximum are held to the same limit.
  c.setStatus(0, INT_MAX - 1);
  c.setHpMaxBase(INT_MAX);
  c.setExp(INT_MAX);
  EXPECT_EQ(c.getNextLevelExp(), INT_MAX);
  EXPECT_EQ(c.addExp(5), INT_MAX);
  ScriptedRandom random({3, 3, 3, 3, 3, 3, 3, 3});
  c.levelUp();
  EXPECT_EQ(c.getLevel(), INT_MAX);
  EXPECT_EQ(c.getStatus(0, false), INT_MAX);
  EXPECT_EQ(c.getHpMax(true), INT_MAX);
}

// --- the character text block -------------------------------------------------

class CharacterBlockTest : public ::testing::Test {
 protected:
  // Items and classes live in program-wide tables, so they are emptied before the known entries go
  // in. The registry keeps its own copy of the class, so the local pointer may go at the end of
  // SetUp.
  void SetUp() override {
    ClearItemTable();
    ClassRegistry.clear();
    RegisterStarterItems();
    Count_Ptr<CDungeonClass> berserk = MakeClass("BERSERK", {12, 10, 8, 4, 2, 6});
    RegisterClass(*berserk.Get());
  }
  void TearDown() override {
    ClearItemTable();
    ClassRegistry.clear();
  }

  // The stream is local, so whatever follows the block's empty line is lost. Tests that read on
  // after a block keep a stream of their own.
  static void Read(CDungeonCharacter& c, const std::string& text) {
    std::istringstream in(text);
    c.read(in);
  }
};

// In the HP and CP lines the current value comes first, then the base maximum. HP 150 above a base
// of 54 is valid only because command 3 adds 100, which is why the Com lines stand before HP. The
// number lists end in a blank, and the empty line closes the block.
const char kFullBlock[] =
    "Com0=クラッシュ\n"
    "Com2=追加ＨＰ＋１００\n"
    "Name=ミナ\n"
    "CharaName=ソラ・ヴァレル\n"
    "HP=150 54\n"
    "CP=13 13\n"
    "Exp=42\n"
    "Level=3\n"
    "CharaPic=\n"
    "Equip0=スティレット\n"
    "Equip3=布服@@初期\n"
    "Status=13 -2 13 13 13 35 \n"
    "Bonus=3 1 0 2 0 4 \n"
    "Class=BERSERK\n"
    "\n";

TEST_F(CharacterBlockTest, WritesTheBlockByteForByte) {
  CDungeonCharacter c(false);
  // The slots not set here hold 0, and they are left out of the block just as the -1 in slot 5 is.
  c.setCommand(0, 1);
  c.setCommand(2, 3);
  c.setCommand(5, -1);  // empty slots are not written
  c.setName("ミナ");
  c.setCharaName("ソラ・ヴァレル");
  c.setHpMaxBase(54);
  // Command 3 and the base must be in place by now, for a maximum of 154; without the command, 150
  // would be cut to 54.
  c.setHp(150);
  c.setCpMaxBase(13);
  c.setCp(13);
  c.setExp(42);
  c.setLevel(3);
  c.setEquip(0, FindItem("スティレット"));
  c.setEquip(3, FindItem("布服@@初期"));
  const int status[6] = {13, -2, 13, 13, 13, 35};
  const int bonus[6] = {3, 1, 0, 2, 0, 4};
  for (int i = 0; i < 6; ++i) {
    c.setStatus(i, status[i]);
    c.setBonus(i, bonus[i]);
  }
  c.setClass(FindClass("BERSERK"));
  std::ostringstream out;
  out << std::hex;  // the writer puts the base back to decimal
  c.write(out);
  EXPECT_EQ(out.str(), kFullBlock);
}

TEST_F(CharacterBlockTest, ReadsBackWhatItWrote) {
  CDungeonCharacter a(false);
  Read(a, kFullBlock);
  EXPECT_EQ(a.getCommand(0), 1);
  EXPECT_EQ(a.getCommand(2), 3);
  EXPECT_EQ(a.getHp(), 150) << "skill bonus of command 3 is in place before HP=";
  EXPECT_EQ(a.getHpMax(true), 154);
  EXPECT_EQ(a.getEquip(3).name, "布服@@初期");
  EXPECT_EQ(a.getEquip(3).registrationNumber, 2);
  EXPECT_EQ(a.getClass().Get(), FindClass("BERSERK").Get()) << "shares the registered class";
  EXPECT_TRUE(a.changed);

  std::ostringstream out;
  a.write(out);
  EXPECT_EQ(out.str(), kFullBlock);

  // Reads the written text into a fresh character, so that the second round trip can't lean on
  // anything left in the first one.
  CDungeonCharacter b(false);
  std::istringstream in(out.str());
  b.read(in);
  std::ostringstream again;
  b.write(again);
  EXPECT_EQ(again.str(), kFullBlock);
}

TEST_F(CharacterBlockTest, ReadStopsAtTheEmptyLineAndConsumesIt) {
  // Two blocks stand back to back in one stream. If the first read left the empty line behind, the
  // second would stop at once and find neither name nor level.
  std::istringstream in(std::string(kFullBlock) + "Name=次\nLevel=9\n\n");
  CDungeonCharacter a(false);
  a.read(in);
  EXPECT_EQ(a.getName(), "ミナ");
  CDungeonCharacter b(false);
  b.read(in);
  EXPECT_EQ(b.getName(), "次");
  EXPECT_EQ(b.getLevel(), 9);
}

TEST_F(CharacterBlockTest, LineEndings) {
  // CR LF reads like LF; a line of a lone CR ends the block.
  CDungeonCharacter a(false);
  Read(a, "Name=ミナ \r\nLevel=4\r\n\r\nLevel=8\n");
  EXPECT_EQ(a.getName(), "ミナ ") << "trailing blanks stay";
  EXPECT_EQ(a.getLevel(), 4);
  // Lone CRs do not end lines: the whole text is one "Name=" line.
  CDungeonCharacter b(false);
  // With no LF in the text, both CRs at the end are dropped while the one inside stays part of the
  // name.
  Read(b, "Name=ミナ\rLevel=4\r\r");
  EXPECT_EQ(b.getName(), "ミナ\rLevel=4");
  EXPECT_EQ(b.getLevel(), 1);
}

// Each case: a block (the fixture's class and items are registered) and what
// it must leave in a character that held other values before.
TEST_F(CharacterBlockTest, EdgeCases) {
  // The check is a plain function pointer, so the lambdas in the table can't capture anything;
  // what they need has to come from the character or from constants.
  struct Case {
    const char* what;
    const char* block;
    void (*check)(const CDungeonCharacter&);
  };
  const Case cases[] = {
      {"HP clamps to the max with the skills read so far", "Com0=追加ＨＰ＋１００\nCom1=追加ＨＰ＋３００\nHP=600 100\n",
       [](const CDungeonCharacter& c) {
         EXPECT_EQ(c.getHpMax(true), 500);
         EXPECT_EQ(c.getHp(), 500);
       }},
      {"HP before the commands clamps to the base", "HP=600 100\nCom0=追加ＨＰ＋１００\n",
       [](const CDungeonCharacter& c) { EXPECT_EQ(c.getHp(), 100); }},
      {"bonus and status numbers", "Bonus=3 1 0 2 0 4 \nStatus=5 -2 7\n",
       [](const CDungeonCharacter& c) {
         // Numbers missing at the end of a list give 0 and not the old value: the loop below set
         // all six stats to 9, and the last three come out as 0.
         const int bonus[6] = {3, 1, 0, 2, 0, 4};
         const int status[6] = {5, -2, 7, 0, 0, 0};
         for (int i = 0; i < 6; ++i) {
           EXPECT_EQ(c.getBonus(i), bonus[i]);
           EXPECT_EQ(c.getStatus(i, false), status[i]);
         }
       }},
      {"equip slot 7 and command slot 9 change nothing", "Equip7=スティレット\nCom9=クラッシュ\n",
       [](const CDungeonCharacter& c) {
         for (int j = 0; j < 6; ++j) EXPECT_EQ(c.getEquip(j).registrationNumber, 0);
         for (int i = 0; i < 8; ++i) EXPECT_EQ(c.getCommand(i), 0);
       }},
      {"unknown names", "Equip0=伝説の剣\nCom0=秘奥義\nClass=NOBODY\n",
       [](const CDungeonCharacter& c) {
         // An unknown item gives the empty item and an unknown command gives -1, which differs
         // from the 0 of a slot that no line names. An unknown class gives an empty class object
         // and not a null pointer.
         EXPECT_EQ(c.getEquip(0).registrationNumber, 0);
         EXPECT_EQ(c.getCommand(0), -1);
         ASSERT_NE(c.getClass().Get(), nullptr);
         EXPECT_EQ(c.getClass().Get()->getName(), "");
         EXPECT_EQ(c.getClass().Get()->getGrowth(0), 0);
       }},
      {"display name of a suffixed item is not found", "Equip3=布服\n",
       [](const CDungeonCharacter& c) { EXPECT_EQ(c.getEquip(3).registrationNumber, 0); }},
      {"lines too short for their value column", "Equip\nEquip0\nCom\nCom1\nName\n",
       [](const CDungeonCharacter& c) {
         // These lines set nothing, yet the old item is gone because reading empties the slots
         // first. The name has no such reset and stays.
         EXPECT_EQ(c.getEquip(0).registrationNumber, 0);
         EXPECT_EQ(c.getCommand(1), 0);
         EXPECT_EQ(c.getName(), "old");
       }},
      {"slot bytes that are not digits", "Com/=クラッシュ\nComx=クラッシュ\nEquip:=スティレット\nEquip\x83=スティレット\n",
       [](const CDungeonCharacter& c) {
         // '/' and ':' are the neighbours of '0' and '9' in ASCII, so they catch a digit test that
         // is off by one. The byte 0x83 is negative where char is signed, and would make a bad
         // index if it were used unchecked.
         for (int i = 0; i < 8; ++i) EXPECT_EQ(c.getCommand(i), 0);
         for (int j = 0; j < 6; ++j) EXPECT_EQ(c.getEquip(j).registrationNumber, 0);
       }},
      {"malformed and huge numbers", "HP=abc 12\nCP=5 x\nExp=99999999999\nLevel=-99999999999\nStatus=1 2 z 4\n",
       [](const CDungeonCharacter& c) {
         // A bad first number spoils the rest of its line: the 12 after "abc" is not used. In
         // "CP=5 x" the maximum becomes 0, and the 5 is then clamped to it. Huge numbers stop at
         // the int limits, after which the level is raised to 1. The status list ends at "z", so
         // the 4 is not taken.
         EXPECT_EQ(c.getHpMaxBase(), 0);
         EXPECT_EQ(c.getHp(), 0);
         EXPECT_EQ(c.getCpMaxBase(), 0);
         EXPECT_EQ(c.getCp(), 0);
         EXPECT_EQ(c.getExp(), INT_MAX);
         EXPECT_EQ(c.getLevel(), 1);
         EXPECT_EQ(c.getStatus(0, false), 1);
         EXPECT_EQ(c.getStatus(1, false), 2);
         EXPECT_EQ(c.getStatus(2, false), 0);
         EXPECT_EQ(c.getStatus(3, false), 0);
       }},
      {"empty names become a blank", "Name=\nCharaName=\n",
       [](const CDungeonCharacter& c) {
         EXPECT_EQ(c.getName(), " ");
         EXPECT_EQ(c.getCharaName(), " ");
       }},
      {"unknown keys are ignored; prefixes decide", "Foo=1\nNameX=2\nLevel=5x\n",
       [](const CDungeonCharacter& c) {
         // The "=" belongs to the key, so "NameX=" is not "Name=". A number ends at the first
         // character that doesn't fit, so "5x" is 5.
         EXPECT_EQ(c.getName(), "old");
         EXPECT_EQ(c.getLevel(), 5);
       }},
      {"what the block does not set stays", "",
       [](const CDungeonCharacter& c) {
         // Even an empty block resets stats, equipment and commands and marks the character as
         // changed, while name, level and the HP base keep their old values.
         EXPECT_EQ(c.getName(), "old");
         EXPECT_EQ(c.getLevel(), 6);
         EXPECT_EQ(c.getHpMaxBase(), 40);
         for (int i = 0; i < 6; ++i) EXPECT_EQ(c.getStatus(i, false), 0);
         EXPECT_EQ(c.getEquip(0).registrationNumber, 0);
         EXPECT_EQ(c.getCommand(0), 0);
         EXPECT_TRUE(c.changed);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CDungeonCharacter c(false);
    // The old values differ from those of a new character, so a case can tell a field that was
    // reset from one that was left alone.
    c.setName("old");
    c.setLevel(6);
    c.setHpMaxBase(40);
    c.setCommand(0, 7);
    for (int i = 0; i < 6; ++i) c.setStatus(i, 9);
    c.setEquip(0, FindItem("スティレット"));
    c.changed = false;
    Read(c, k.block);
    k.check(c);
  }
}

TEST_F(CharacterBlockTest, UnknownClassWritesAnEmptyClassLine) {
  CDungeonCharacter c(false);
  Read(c, "Class=NOBODY\n");
  std::ostringstream out;
  c.write(out);
  const std::string text = out.str();
  // The class line is the last of the block, so the pattern also covers the empty line that ends
  // it.
  EXPECT_NE(text.find("\nClass=\n\n"), std::string::npos);
}

TEST_F(CharacterBlockTest, IntegerBaseIsDecimalWhateverTheStreamSaid) {
  std::istringstream in("Level=10\n");
  in >> std::hex;
  CDungeonCharacter c(false);
  c.read(in);
  EXPECT_EQ(c.getLevel(), 10);
}

TEST(FacePlacement, CentresOrShrinksToForty) {
  struct Case {
    int w, h;
    FacePlacement expected;
  };
  // A picture within 40 x 40 keeps its size and is centred: 20 x 30 starts at (40 - 20) / 2 = 10
  // and (40 - 30) / 2 = 5. A width over 40 sets the scale: 100 x 50 becomes 40 x 20, and 60 x 120
  // becomes 40 x 80, starting at -20. Otherwise a height over 40 does: 30 x 60 becomes 20 x 40.
  // Sizes are truncated, so a side of 1 scaled by 40/41 becomes 0.
  const Case cases[] = {
      {20, 30, {10, 5, 20, 30}},  {40, 40, {0, 0, 40, 40}},   {80, 80, {0, 0, 40, 40}},
      {100, 50, {0, 10, 40, 20}}, {30, 60, {10, 0, 20, 40}},  {60, 120, {0, -20, 40, 80}},
      {41, 1, {0, 20, 40, 0}},    {1, 41, {20, 0, 0, 40}},
  };
  for (const Case& k : cases) {
    const FacePlacement p = PlaceFacePicture(k.w, k.h);
    EXPECT_EQ(p.x, k.expected.x) << k.w << "x" << k.h;
    EXPECT_EQ(p.y, k.expected.y) << k.w << "x" << k.h;
    EXPECT_EQ(p.width, k.expected.width) << k.w << "x" << k.h;
    EXPECT_EQ(p.height, k.expected.height) << k.w << "x" << k.h;
  }
}

TEST(DungeonCharacter, CopiesShareClassAndFace) {
  CDungeonCharacter a(true);
  a.setClass(MakeClass("X", {1, 2, 3, 4, 5, 6}));
  CDungeonCharacter b(a);
  EXPECT_EQ(b.characterClass.Get(), a.characterClass.Get());
  EXPECT_EQ(b.face.Get(), a.face.Get());
  ASSERT_NE(a.face.Get(), nullptr);
  // Starts without a face, so the shared pointer seen after the assignment can only have come from
  // a.
  CDungeonCharacter c(false);
  c = a;
  EXPECT_EQ(c.face.Get(), a.face.Get());
}

}  // namespace
