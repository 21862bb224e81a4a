// Ailments: infliction, resistance and evasion, each one's course at the
// turn end, the rescue skills, knock-outs and the enemy's words.
#include "game/battle/tests/BattleFixture.h"

namespace {

// Ailment rules are checked by calling the battle's steps directly: applyAilments and
// inflictAilment for infliction, applyTurnEffects for the turn end, applyDamage for knock-outs and
// rescues. Battler 0 is the enemy, and the members follow from 1 in the order they were added. The
// party must exist before start(), and a Dice made after start() scripts the draws of the step
// under test. The helper here turns the normal attack into an inflicting one; bit j of its mask
// selects ailment j, so 16 (1 << 4) is sleep.
CommandRecord Inflicting(int bits) {
  CommandRecord r = GetCommandById(kCommandIdNormalAttack);
  r.setEffect(0, kEffectAilment, bits);
  return r;
}

TEST_F(BattleTest, InflictionIsResistedEvadedOrTaken) {
  struct Case {
    const char* what;
    int bits;
    std::vector<int> keys;
    int luck;
    std::vector<unsigned> draws;
    std::string message;
  };
  // A luck draw evades when it is below the luck: with luck 30, a 29 evades and a 30 does not.
  // With luck 0 even a draw of 0 is no evasion, so the deadly poison is taken. Key 4 at 100
  // percent resists ailment 4.
  const Case cases[] = {
      {"poison taken", 1, {}, 0, {50}, "アリスは毒を受けた！"},
      {"sleep resisted", 16, {4}, 0, {0}, "アリスは眠りに抵抗！"},
      {"confusion evaded by luck", 32, {}, 30, {29}, "アリスは混乱を回避！"},
      {"paralysis taken", 8, {}, 30, {30}, "アリスは麻痺！"},
      {"deadly poison taken", 4, {}, 0, {0}, "アリスは致死毒を受けた！"},
  };
  for (const Case& c : cases) {
    // The party holds raw pointers to these members, so both lists are emptied together. start()
    // then replaces the battle, which ends the life of the previous round's reference.
    members.clear();
    host.party.clear();
    addMember("アリス", 100).setStatus(kStatLuck, c.luck);
    CDungeonBattle& b = start();
    for (int k : c.keys) b.abilities[1].push_back({k, 100});
    Dice dice(c.draws);
    b.applyAilments(1, Inflicting(c.bits));
    EXPECT_EQ(shown(), std::vector<std::string>{c.message}) << c.what;
  }
}

TEST_F(BattleTest, FaintingKnocksOutUnlessResistedAndSpeaksOnlyThroughTheKnockOut) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  Dice dice({0});
  // Bit 6 is fainting. It acts as a knock-out at once, so HP drops to 0 and no separate infliction
  // line is queued.
  b.applyAilments(1, Inflicting(64));
  EXPECT_EQ(b.battleHp[1], 0);
  EXPECT_EQ(shown(), std::vector<std::string>{"アリスは気絶！"});
  EXPECT_EQ(b.inflictAilment(1, 7), 2);  // outside 0 to 6: resisted
}

TEST_F(BattleTest, SuperResistantEnemyResistsEveryAilmentInEveryRoll) {
  makeEnemy("ドラゴン", 1000).setFlags(kEnemySuperResist);
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  Dice dice({}, 0);
  // Ailment 6 would knock the enemy out, so the unchanged HP below proves that this one was
  // resisted as well.
  for (int j = 0; j <= 6; ++j) EXPECT_EQ(b.inflictAilment(0, j), 2) << j;
  EXPECT_EQ(b.battleHp[0], 1000);
}

TEST_F(BattleTest, PoisonCostsItsStrengthInTenthsAtEachTurnEnd) {
  struct Case {
    const char* what;
    int hpMax;
    std::vector<int> ailments;
    int damage;
    std::string message;
  };
  // The strengths are 1, 2 and 4 tenths of the maximum HP, rounded down: 95 * 2 / 10 = 19, while 5
  // / 10 = 0 is raised to 1. Poisons do not add up; the strongest counts, so the last case costs
  // 40 and not 50.
  const Case cases[] = {
      {"strong poison of 95", 95, {kAilStrongPoison}, 19, "アリスは猛毒で19ダメージ！"},
      {"poison of 5: at least 1", 5, {kAilPoison}, 1, "アリスは毒で1ダメージ！"},
      {"poison and deadly poison: 4/10", 100, {kAilPoison, kAilDeadlyPoison}, 40, "アリスは致死毒で40ダメージ！"},
  };
  for (const Case& c : cases) {
    members.clear();
    host.party.clear();
    addMember("アリス", c.hpMax);
    CDungeonBattle& b = start();
    for (int a : c.ailments) b.ailments[1][a] = 2;
    b.applyTurnEffects();
    EXPECT_EQ(b.battleHp[1], c.hpMax - c.damage) << c.what;
    EXPECT_TRUE(saw(c.message)) << c.what;
  }
}

TEST_F(BattleTest, ParalysisLastsTwoTurnEndsSleepAndConfusionEndOnDamage) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  Dice dice({0, 0});
  // inflictAilment returns 0 when the ailment is taken. The counter then drops by one at each turn
  // end, and the recovery line appears only when it reaches 0.
  ASSERT_EQ(b.inflictAilment(1, kAilParalysis), 0);
  b.applyTurnEffects();
  EXPECT_EQ(b.ailments[1][kAilParalysis], 1);
  EXPECT_FALSE(saw("アリスの麻痺が回復！"));
  b.applyTurnEffects();
  EXPECT_EQ(b.ailments[1][kAilParalysis], 0);
  EXPECT_TRUE(saw("アリスの麻痺が回復！"));

  b.ailments[1][kAilSleep] = 2;
  b.ailments[1][kAilConfusion] = 2;
  b.messages.clear();
  // Any surviving hit ends both ailments, whatever their counters say, with the sleep line before
  // the confusion line.
  b.applyDamage(1, 5, true);
  EXPECT_EQ(shown(), (std::vector<std::string>{"アリスは眠りから目覚めた！", "アリスの混乱が回復！"}));
  // Knocked out while asleep: no waking line, only the knock-out.
  b.ailments[1][kAilSleep] = 2;
  b.messages.clear();
  b.applyDamage(1, 500, true);
  EXPECT_EQ(shown(), std::vector<std::string>{"アリスは気絶！"});
}

TEST_F(BattleTest, RescueSkillsResolutionAndRevival) {
  struct Case {
    const char* what;
    std::vector<int> skills;
    int hpBefore;
    int hpAfter;
    std::vector<std::string> lines;
  };
  // Skill 17 leaves 1 HP but needs more than 1 to start with; skill 630 restores the maximum. With
  // both, 17 is tried first, so 50 HP becomes 1 and 630 stays available.
  const Case cases[] = {
      {"resolution leaves 1", {17}, 50, 1, {"レゾリューション！", "アリスは気絶を回避！"}},
      {"resolution does not save from exactly 1", {17}, 1, 0, {"アリスは気絶！"}},
      {"revival saves from 1 with the whole HP", {630}, 1, 100, {"リヴァイヴァル！", "アリスは気絶を回避！"}},
      {"both: resolution first, revival kept", {17, 630}, 50, 1, {"レゾリューション！", "アリスは気絶を回避！"}},
  };
  for (const Case& c : cases) {
    members.clear();
    host.party.clear();
    CDungeonCharacter& alice = addMember("アリス", 100);
    for (size_t i = 0; i < c.skills.size(); ++i) alice.setCommand(static_cast<int>(i), c.skills[i]);
    CDungeonBattle& b = start();
    b.battleHp[1] = c.hpBefore;
    b.ailments[1][kAilPoison] = 2;
    b.applyDamage(1, 500, true);
    EXPECT_EQ(b.battleHp[1], c.hpAfter) << c.what;
    // The exact comparison also shows that the poison set above adds no line of its own.
    EXPECT_EQ(shown(), c.lines) << c.what;
    // Bit 1 records that revival was spent. Only the revival case ends at 100 HP, so the expected
    // flag follows from hpAfter.
    EXPECT_EQ(b.oneShotFlags[1] & 1, c.hpAfter == 100 ? 1 : 0) << c.what;
  }
  // Revival works once per battle.
  members.clear();
  host.party.clear();
  addMember("アリス", 100).setCommand(0, 630);
  CDungeonBattle& b = start();
  b.applyDamage(1, 500, true);
  EXPECT_EQ(b.battleHp[1], 100);
  b.applyDamage(1, 500, true);
  EXPECT_EQ(b.battleHp[1], 0);
}

TEST_F(BattleTest, ItemSpecialsGiveResistancesThatHalveOncePerItem) {
  CDungeonCharacter& alice = addMember("アリス", 100);
  CDungeonItem ring;
  ring.setRegistrationNumber(3);
  ring.setSpecial(10);
  alice.setEquip(kEquipAccessory1, ring);
  alice.setEquip(kEquipAccessory2, ring);
  CDungeonBattle& b = start();
  EXPECT_EQ(b.countAbility(1, 7), 2);
  Dice dice;
  // Each ring adds its own entry of key 7, and each entry halves damage of element 1: 100 to 50 to
  // 25. The default draw keeps the spread at 100 percent.
  EXPECT_EQ(b.adjustDamage(1, 100, 1, false), 25);
}

TEST_F(BattleTest, EnemyFlagWordGivesItsAbilityKeysInOrder) {
  makeEnemy("スライム", 100).setFlags(kEnemyResistPoison | kEnemyResistMind | (kEnemyNullifyElement1 << 2) |
                                      (kEnemyWeakElement1 << 4));
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  std::vector<int> keys;
  for (const BattleAbility& a : b.abilities[0]) keys.push_back(a.key);
  // The poison flag expands to keys 0 to 2 and the mind flag to 4 and 5. Element flags count up
  // from element 1: nullifying starts at key 12, so a shift of 2 gives 14; weakness starts at 17,
  // so a shift of 4 gives 21.
  EXPECT_EQ(keys, (std::vector<int>{0, 1, 2, 4, 5, 14, 21}));
}

TEST_F(BattleTest, TurnEndRegenerationAndTheEnemysWordsOnce) {
  CDungeonEnemy& e = makeEnemy("スライム", 400);
  e.setMes1("まだまだ");
  addMember("アリス", 100).setCommand(0, 416);
  CDungeonBattle& b = start();
  b.applyTurnEffects();
  EXPECT_EQ(shown(), std::vector<std::string>{"アリスのHPが0回復！"});  // at full HP, amount 0
  b.battleHp[1] = 95;
  b.battleHp[0] = 100;
  b.applyTurnEffects();
  EXPECT_EQ(b.battleHp[1], 100);
  // The first call's line is absent because applyTurnEffects starts with an empty queue. The
  // amount shown is what was really gained, 95 to 100.
  EXPECT_EQ(shown(), (std::vector<std::string>{"アリスのHPが5回復！", "スライム", "「まだまだ」"}));
  b.applyTurnEffects();
  EXPECT_FALSE(saw("「まだまだ」"));
  EXPECT_EQ(e.getMes1(), "まだまだ");  // the template keeps its words
}

TEST_F(BattleTest, EnemyKnockedOutByPoisonEndsTheTurnEndAndSaysItsLastWords) {
  CDungeonEnemy& e = makeEnemy("スライム", 100);
  e.setMes2("無念");
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  b.battleHp[0] = 5;
  b.ailments[0][kAilDeadlyPoison] = 2;
  b.ailments[1][kAilPoison] = 2;
  b.applyTurnEffects();
  // The damage is taken from the maximum HP and shown uncut, 40 although only 5 HP were left. The
  // last words come before the defeat line.
  EXPECT_EQ(shown(), (std::vector<std::string>{"スライムは致死毒で40ダメージ！", "スライム", "「無念」", "スライムを倒した！"}));
  EXPECT_EQ(b.battleHp[1], 100);  // the members' poison of this turn is skipped
}

}  // namespace
