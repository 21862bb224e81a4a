// Rewards: the EXP share, money, level-ups with their stat lines, commands
// of the class, the combined commands and the seal menu.
#include "game/battle/BattleRewards.h"
#include "game/battle/tests/BattleFixture.h"

namespace {

// The share is rounded up before the eightfold: 10 EXP for four members is 2.5, so 3, and with the
// flag 3 * 8 = 24, where multiplying first would give 80 / 4 = 20.
TEST_F(BattleTest, ExperienceIsSharedRoundedUpAndEightfoldForTheStrongEnemy) {
  struct Case {
    int members;
    int exp;
    uint32_t flags;
    std::string line;
  };
  const Case cases[] = {
      {4, 10, 0, "3Exp獲得！"},
      {4, 10, kEnemySuperResist, "24Exp獲得！"},
      {3, 100, 0, "34Exp獲得！"},
      {1, 7, 0, "7Exp獲得！"},
  };
  for (const Case& c : cases) {
    members.clear();
    host.party.clear();
    makeEnemy("スライム", 100).setExp(c.exp);
    enemyTemplate->setFlags(c.flags);
    enemyTemplate->setRia(12);
    for (int i = 0; i < c.members; ++i) addMember("メンバー" + std::to_string(i), 100);
    CDungeonBattle& b = start();
    // Reset per case, so the 12 checked below comes from this battle alone. Money is not divided:
    // it stays 12 for one member as for four.
    host.ria = 0;
    b.giveRewards();
    EXPECT_EQ(shown()[0], "12Ria獲得！");
    EXPECT_EQ(shown()[1], c.line);
    EXPECT_EQ(host.ria, 12);
    EXPECT_EQ(enemyTemplate->getExp(), c.exp);  // the template is never changed
  }
}

TEST_F(BattleTest, FallenMembersGainNothingButTheMoneyIsWhole) {
  makeEnemy("スライム", 100).setExp(20);
  enemyTemplate->setRia(50);
  addMember("アリス", 100);
  addMember("ボブ", 100);
  CDungeonBattle& b = start();
  // Battler 0 is the enemy and members start at 1, so index 2 here is members[1]. The fallen still
  // count in the divisor: 20 EXP makes 10 each, and the second half goes to nobody.
  b.battleHp[2] = 0;
  b.giveRewards();
  EXPECT_EQ(members[0]->getExp(), 10);
  EXPECT_EQ(members[1]->getExp(), 0);
  EXPECT_EQ(host.ria, 50);
}

TEST_F(BattleTest, LevelUpsRepeatAndNameEveryGrownValueAndTheLearnedCommand) {
  CDungeonClass cls;
  cls.setName("TESTCLASS");
  cls.setGrowth(kStatAttack, 3);
  cls.addLearnCommand(3, 901);
  RegisterClass(cls);
  // A lone member receives all 350. Two level-ups use 300 of it, which leaves level 3 with 50 EXP.
  makeEnemy("スライム", 100).setExp(350);
  CDungeonCharacter& alice = addMember("アリス", 100);
  alice.setClass(FindClass("TESTCLASS"));
  CDungeonBattle& b = start();
  b.giveRewards();
  EXPECT_EQ(alice.getLevel(), 3);
  EXPECT_EQ(alice.getExp(), 50);
  int blocks = 0;
  for (const std::string& s : shown())
    if (s.rfind("アリスはLevel Up！(Lv", 0) == 0) ++blocks;
  EXPECT_EQ(blocks, 2);
  EXPECT_TRUE(saw("アリスはLevel Up！(Lv3)"));
  EXPECT_TRUE(saw(GetCommandName(901, false) + "を覚えた！"));
  // This list is indexed by member from 0, unlike battleHp, where the same member is battler 1.
  EXPECT_EQ(b.learnedCommands[0], std::vector<int32_t>{901});
  // Every line of a block is a grown value with its label.
  for (const std::string& s : shown()) {
    // Only stat lines carry a plus sign; the text before it is the label to check.
    if (s.find("+") == std::string::npos) continue;
    const std::string label = s.substr(0, s.find('+'));
    const std::vector<std::string> labels = {"攻撃", "防御", "敏捷", "光術", "闇術", "運", "HP", "CP"};
    EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << s;
  }
  EXPECT_TRUE(b.assignLearnedCommands());
  EXPECT_TRUE(alice.hasCommand(901));
}

// Holding three of the four is not enough: 930 fails as soon as 910 is missing. A command without
// prerequisites, such as 901, passes even with no commands held.
TEST_F(BattleTest, CombinedCommandsNeedAllFourPrerequisites) {
  struct Case {
    int command;
    std::vector<int> has;
    bool learns;
  };
  const Case cases[] = {
      {930, {901, 904, 907, 910}, true}, {930, {901, 904, 907}, false}, {323, {305, 315, 312, 316}, true},
      {701, {710, 720, 711}, false},     {1010, {1000, 1001, 1002, 1003}, true}, {901, {}, true},
  };
  for (const Case& c : cases) {
    CDungeonCharacter ch(false);
    for (size_t i = 0; i < c.has.size(); ++i) ch.setCommand(static_cast<int>(i), c.has[i]);
    EXPECT_EQ(CDungeonBattle::canLearnCommand(ch, c.command), c.learns) << c.command;
  }
}

TEST_F(BattleTest, FullCommandSlotsOpenTheSealMenuOncePerCommand) {
  addMember("アリス", 100);
  CDungeonCharacter& alice = *members[0];
  const int held[8] = {901, 902, 903, 904, 905, 906, 907, 908};
  for (int s = 0; s < 8; ++s) alice.setCommand(s, held[s]);
  CDungeonBattle& b = start();
  b.learnedCommands[0] = {909, 910};
  // False means a command could not be placed: all eight slots are taken, so the battle waits in
  // the seal phase with the first queued command, 909, pending.
  ASSERT_FALSE(b.assignLearnedCommands());
  EXPECT_EQ(b.phase, 111);
  EXPECT_EQ(b.sealMember, 1);
  EXPECT_EQ(b.pendingCommand(), 909);

  const std::vector<SealMenuItem> items = SealMenuItems(alice, 909);
  // The heading, the new command and the eight held ones make ten. Choosing the new command's own
  // entry returns -1, which gives it up.
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0].label, "取得コマンド");
  EXPECT_TRUE(items[0].heading);
  EXPECT_FALSE(items[0].enabled);
  EXPECT_EQ(items[1].value, -1);
  EXPECT_EQ(items[1].label, GetCommandById(909).displayName);
  EXPECT_EQ(items[1].help, "どれを封印しますか？\n" + GetCommandById(909).description);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(items[2 + s].value, held[s]);

  // The first seal gives the new command up, the second replaces 903.
  input.sealChoices = {-1, 903};
  int result = 0;
  // update() returns 0 while the battle goes on. The frame limit makes a phase that never ends
  // fail the test instead of hanging it.
  for (int frame = 0; frame < 20 && result == 0; ++frame) result = b.update();
  EXPECT_EQ(result, kBattleVictory);
  EXPECT_EQ(input.sealOpenedFor, 1);
  EXPECT_EQ(input.sealNewCommand, 910);
  EXPECT_EQ(host.helpLine, "コマンドは８個までしか\n習得できません。");
  // 910 takes the slot 903 had, index 2, and the other slots keep their order; 909 appears
  // nowhere.
  const int after[8] = {901, 902, 910, 904, 905, 906, 907, 908};
  for (int s = 0; s < 8; ++s) EXPECT_EQ(alice.getCommand(s), after[s]) << s;
  EXPECT_EQ(host.highlightSlot, -1);
}

TEST_F(BattleTest, ACombinedCommandIsDroppedWhenAPrerequisiteWasSealed) {
  addMember("アリス", 100);
  CDungeonCharacter& alice = *members[0];
  // All four prerequisites of 930 are held at first, so only the seal made for 911 can rule it
  // out. The prerequisites must therefore be checked when a command is placed, not just when it is
  // queued.
  const int held[8] = {901, 904, 907, 910, 902, 903, 905, 906};
  for (int s = 0; s < 8; ++s) alice.setCommand(s, held[s]);
  CDungeonBattle& b = start();
  b.learnedCommands[0] = {911, 930};
  input.sealChoices = {901};  // 911 takes 901's slot: マスタースペルＲ can no longer be placed
  // Starting from this phase lets update() begin the assignment itself, without a direct call to
  // assignLearnedCommands().
  b.phase = 110;
  int result = 0;
  for (int frame = 0; frame < 20 && result == 0; ++frame) result = b.update();
  EXPECT_EQ(result, kBattleVictory);
  EXPECT_TRUE(alice.hasCommand(911));
  EXPECT_FALSE(alice.hasCommand(930));
}

}  // namespace
