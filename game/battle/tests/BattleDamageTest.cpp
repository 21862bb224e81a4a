// Damage: base damage, weaknesses, resistances, nullification, guarding and
// the spread; criticals, hit counts, dual wielding, evasion, counters,
// drain, the hit effect numbers; recovery and special actions; and every
// command of the table used by a member.
#include "game/battle/tests/BattleFixture.h"

namespace {

// Damage is followed from the single formula to the whole turn: calcBaseDamage, adjustDamage and
// the critical and evasion rolls are called alone first, then attack, applyHit, castRecovery and
// specialAction, and at last executeAction and playTurn. Battler 0 is the enemy and the members
// start at 1. Tests write battleStats, abilities and command after start(), so the numbers do not
// depend on how the battle derives them. Dice hands out its results in the order of the calls, so
// adding, dropping or moving a draw in the rules shifts every script behind it.
CommandRecord Physical(int id = kCommandIdNormalAttack) { return GetCommandById(id); }

TEST_F(BattleTest, BaseDamageFollowsAttackDefenceAndKind) {
  struct Case {
    const char* what;
    int actor, target;
    int attack, defence;
    int kind;
    int id;
    int targetCommand;
    int expected;
  };
  // The all-out bonus is applied before the defence is taken off: 80 * 125 / 100 - 20 = 80. An
  // enemy attack meets half the defence, 100 - 60 / 2 = 70. Where the defence exceeds the attack,
  // 1 remains.
  const Case cases[] = {
      {"attack 50 against defence 60", 1, 0, 50, 60, 1, 0, -1, 1},
      {"the enemy halves a member's defence", 0, 1, 100, 60, 1, 0, -1, 70},
      {"all-out attack x 125 / 100", 1, 0, 80, 20, 1, kCommandIdAllOut, -1, 80},
      {"a target in all-out attack has no defence", 1, 0, 80, 20, 1, 0, kCommandIdAllOut, 80},
      {"dark magic: dark minus defence", 1, 0, 0, 20, 2, 901, -1, 70 - 20},
      {"light magic: light minus defence", 1, 0, 0, 20, 3, 901, -1, 60 - 20},
      {"recovery: half the light, no defence", 1, 0, 0, 50, 4, 901, -1, 30},
      {"any other kind: 1", 1, 0, 500, 0, 5, 901, -1, 1},
  };
  for (const Case& c : cases) {
    members.clear();
    host.party.clear();
    makeEnemy("スライム", 100);
    addMember("アリス", 100, 50, 20, 20, 60, 70);
    CDungeonBattle& b = start();
    b.battleStats[c.actor][0] = c.attack;
    b.battleStats[c.target][1] = c.defence;
    b.command[c.target] = c.targetCommand;
    CommandRecord r = GetCommandById(c.id);
    // The kind is replaced in a copy of the record, so one spell can stand for both magic kinds,
    // recovery and an unknown kind.
    r.kind = c.kind;
    EXPECT_EQ(b.calcBaseDamage(r, c.actor, c.target), c.expected) << c.what;
  }
}

TEST_F(BattleTest, DamagePercentSlotsScaleThePhysicalDamage) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  CommandRecord r = Physical();
  r.id = 5000;
  r.setEffect(0, kEffectDamagePercent, 150);
  r.setEffect(1, kEffectDamagePercent, 50);
  b.battleStats[1][0] = 110;
  b.battleStats[0][1] = 10;
  // Defence comes off first and then each percent slot multiplies in turn: 110 - 10 = 100, then
  // 150, then 75.
  EXPECT_EQ(b.calcBaseDamage(r, 1, 0), 100 * 150 / 100 * 50 / 100);
  r.setEffect(2, kEffectAmount, 7);
  int d = 10;
  // The amount slot is added to the given damage in place; the two percent slots of the same
  // record are ignored here.
  b.addExtraDamage(r, d);
  EXPECT_EQ(d, 17);
}

TEST_F(BattleTest, AdjustedDamageCountsWeaknessAndResistanceEntriesThenGuardThenSpread) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int element;
    bool guarding;
    unsigned spread;  // Random(21)
    int damage;
    int expected;
  };
  // Keys 17 and 7 are weakness and resistance to element 1, and each entry is applied by itself
  // with rounding down: 101 * 3 / 2 = 151, then 151 / 2 = 75. The guard rounds up, so 7 becomes 4.
  // The spread is 90 plus the draw in percent, and a result of 0 is raised to 1.
  const Case cases[] = {
      {"two weaknesses to element 1", {17, 17}, 1, false, 10, 100, 100 * 3 / 2 * 3 / 2},
      {"a weakness and a resistance", {17, 7}, 1, false, 10, 101, 101 * 3 / 2 / 2},
      {"entries of another element do nothing", {18, 8}, 1, false, 10, 100, 100},
      {"a guarding target halves, rounding up", {}, 0, true, 10, 7, 4},
      {"spread 90 percent", {}, 0, false, 0, 100, 90},
      {"spread 110 percent", {}, 0, false, 20, 100, 110},
      {"never below 1", {}, 0, false, 0, 1, 1},
  };
  for (const Case& c : cases) {
    members.clear();
    host.party.clear();
    addMember("アリス", 100);
    CDungeonBattle& b = start();
    for (int k : c.keys) b.abilities[0].push_back({k, 100});
    b.command[0] = c.guarding ? kCommandIdGuard : 0;
    Dice dice({c.spread});
    EXPECT_EQ(b.adjustDamage(0, c.damage, c.element, false), c.expected) << c.what;
    // The single draw is the spread: weakness and resistance entries are counted without a roll.
    EXPECT_EQ(dice.asked, std::vector<unsigned>{21}) << c.what;
  }
}

TEST_F(BattleTest, NullificationRollsEveryKeyAndGuardDoesNotHalveRecovery) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  b.abilities[0].push_back({12, 100});
  b.abilities[0].push_back({14, 50});
  {
    // Each nullifying entry is rolled whatever the element of the hit, and the spread is drawn
    // last.
    Dice dice({0, 99, 10});  // key 12 succeeds but the element is 3; key 14 fails
    EXPECT_EQ(b.adjustDamage(0, 100, 3, false), 100);
    EXPECT_EQ(dice.asked, (std::vector<unsigned>{100, 100, 21}));
  }
  {
    Dice dice({0});
    // Key 12 covers element 1. A nullified hit stays at 0 and is not lifted to the usual minimum
    // of 1.
    EXPECT_EQ(b.adjustDamage(0, 100, 1, false), 0);  // nullified
  }
  b.command[0] = kCommandIdGuard;
  // With element 0 no nullifying key matches, and the last argument marks recovery, so the guard
  // set above leaves the 100 whole.
  Dice dice({99, 99, 10});
  EXPECT_EQ(b.adjustDamage(0, 100, 0, true), 100);
}

TEST_F(BattleTest, CriticalsComeFromLuckSkillsLimiterAndPendingCount) {
  CDungeonCharacter& alice = addMember("アリス", 100);
  alice.setStatus(kStatLuck, 5);
  alice.setCommand(0, 16);  // レスリミッター
  alice.setCommand(1, 306);
  CDungeonBattle& b = start();
  {
    b.battleHp[1] = 25;  // a quarter of 100: every hit
    Dice dice({99, 99, 99});
    EXPECT_TRUE(b.isCritical(1));
    EXPECT_TRUE(b.isCritical(1));
    // One HP above the quarter the limiter no longer helps, and 99 is far beyond the ordinary
    // chance.
    b.battleHp[1] = 26;
    EXPECT_FALSE(b.isCritical(1));
  }
  {
    // HP is still 26, so the limiter stays out of it and only the chance decides: 9 is below 10,
    // 10 is not.
    Dice dice({9, 10});  // chance 5 + 5 = 10
    EXPECT_TRUE(b.isCritical(1));
    EXPECT_FALSE(b.isCritical(1));
  }
  {
    b.criticalCount[1] = 2;  // announced: no draw while one is pending
    Dice dice;
    EXPECT_TRUE(b.isCritical(1));
    EXPECT_TRUE(b.isCritical(1));
    EXPECT_TRUE(dice.asked.empty());
    // The two calls before used up the count, so the fallback draw of 10 is tested against the
    // chance of 10 and misses.
    EXPECT_FALSE(b.isCritical(1));  // the count is 0 again: luck is drawn
    EXPECT_EQ(dice.asked, std::vector<unsigned>{100});
  }
  // The enemy has no criticals, and no draw is spent on finding that out.
  Dice none;
  EXPECT_FALSE(b.isCritical(0));
  EXPECT_TRUE(none.asked.empty());
}

TEST_F(BattleTest, LuckEvasionCountsLuckOfNinetyNineAsNinetyEight) {
  CDungeonCharacter& alice = addMember("アリス", 100);
  alice.setStatus(kStatLuck, 99);
  CDungeonBattle& b = start();
  // A luck of 99 would evade on 98 too; the cap at 98 makes that draw a miss.
  Dice dice({97, 98});
  EXPECT_TRUE(b.isLuckEvade(1));
  EXPECT_FALSE(b.isLuckEvade(1));
}

TEST_F(BattleTest, HitCountsSplitTheDamageAndDualWieldingHalvesIt) {
  struct Case {
    const char* what;
    int mainSpecial;
    bool offHandWeapon;
    int attack;
    std::vector<std::string> damage;
  };
  // The base is the attack minus the defence of 10, and it is divided with the remainder dropped:
  // 100 / 3 = 33 for each hit, 100 / 2 = 50, and 41 / 2 = 20 for each of the two weapons.
  const Case cases[] = {
      {"special 9: three hits of 33", 9, false, 110, {"スライムに33ダメージ！", "スライムに33ダメージ！", "スライムに33ダメージ！"}},
      {"special 8: two hits of 50", 8, false, 110, {"スライムに50ダメージ！", "スライムに50ダメージ！"}},
      {"dual base 41: two attacks of 20", 0, true, 51, {"スライムに20ダメージ！", "スライムに20ダメージ！"}},
  };
  for (const Case& c : cases) {
    members.clear();
    host.party.clear();
    makeEnemy("スライム", 1000, 10, 10);
    CDungeonCharacter& alice = addMember("アリス", 100, c.attack);
    CDungeonItem sword;
    sword.setRegistrationNumber(1);
    sword.setCategory(1);
    sword.setSpecial(c.mainSpecial);
    alice.setEquip(kEquipMainHand, sword);
    if (c.offHandWeapon) {
      // The copy keeps the weapon category, while special 0 leaves the hit count out of the dual
      // wielding case.
      CDungeonItem dagger = sword;
      dagger.setSpecial(0);
      alice.setEquip(kEquipOffHand, dagger);
    }
    CDungeonBattle& b = start();
    b.battleStats[1][0] = c.attack;  // without the items' bonuses
    b.command[1] = 0;
    Dice neutral;  // spread 100 percent; luck 0: no criticals or evasion
    b.attack(1, Physical(), {0});
    std::vector<std::string> lines;
    for (const std::string& s : shown())
      if (s.find("ダメージ！") != std::string::npos) lines.push_back(s);
    EXPECT_EQ(lines, c.damage) << c.what;
  }
}

TEST_F(BattleTest, HitEffectNumbersByCategoryElementAndSide) {
  addMember("アリス", 100);
  addMember("ボブ", 100);
  CDungeonBattle& b = start();
  struct Case {
    int category;
    int element;
    int expected;
  };
  // Categories 0, 4 and 7 have no number of their own and give 100 plus the element, for example
  // 100 + 5 = 105.
  const Case cases[] = {{1, 0, 51}, {10, 0, 51}, {2, 0, 52}, {3, 0, 50}, {5, 0, 55},
                        {6, 0, 54}, {8, 0, 53}, {0, 2, 102}, {4, 5, 105}, {7, 0, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(b.hitEffect(1, 0, Physical(), c.element, c.category), c.expected) << c.category;
    EXPECT_EQ(b.hitEffect(1, 0, Physical(kCommandIdAllOut), c.element, c.category), c.expected);
  }
  CommandRecord spell = GetCommandById(901);
  // One animation word holds two numbers: the upper 16 bits for a member hitting the enemy, the
  // lower 16 for the enemy hitting a member.
  spell.animation = (300u << 16) | 8u;
  EXPECT_EQ(b.hitEffect(1, 0, spell, 0, 0), 300);
  EXPECT_EQ(b.hitEffect(0, 1, spell, 0, 0), 8);
  EXPECT_EQ(b.hitEffect(1, 2, spell, 0, 0), 19);  // a member hitting a member
  EXPECT_EQ(b.hitEffect(1, 2, Physical(), 0, 3), 19);
}

TEST_F(BattleTest, EvasionStancesCountersAndDeflect) {
  makeEnemy("スライム", 1000, 60);
  CDungeonCharacter& alice = addMember("アリス", 500, 50, 20);
  alice.setCommand(0, 2);  // ディフレクト
  CDungeonBattle& b = start();
  CommandRecord bite = Physical();
  {
    Dice dice({10, 24});  // spread, then the deflect roll succeeds
    b.messages.clear();
    // The 40 passed in is the damage before adjustment. The spread is drawn even though the hit is
    // then deflected, so the deflect roll must be second in the script.
    b.applyHit(0, bite, 1, 40, 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{GetCommandName(2, false) + "！", "アリスは攻撃を回避！"}));
    EXPECT_EQ(b.battleHp[1], 500);
    EXPECT_EQ(b.messages[0].effect, 21);
    EXPECT_EQ(b.messages[0].durationMs, 200);
  }
  // Without the skill the following blocks test the stance alone.
  alice.setCommand(0, 0);
  {
    // マルチカウンター: evades and strikes back with the normal attack.
    b.command[1] = 321;
    Dice dice;
    b.messages.clear();
    b.applyHit(0, bite, 1, 40, 0);
    EXPECT_TRUE(saw("アリスは攻撃を回避！"));
    EXPECT_TRUE(saw("アリスの攻撃！"));
    // The counter is a real attack, so the enemy loses HP while the evaded hit costs the member
    // nothing.
    EXPECT_LT(b.battleHp[0], 1000);
    EXPECT_EQ(b.battleHp[1], 500);
  }
  {
    // Spread attacks of the enemy (modes 6 to 8) are not evaded by a stance.
    CommandRecord spread = bite;
    // The counter stance of the block above is still set, so only the target mode can explain the
    // hit.
    spread.targetMode = 7;
    Dice dice;
    b.messages.clear();
    b.applyHit(0, spread, 1, 40, 0);
    EXPECT_LT(b.battleHp[1], 500);
  }
  {
    // A sleeping attacker is not evaded.
    b.battleHp[1] = 500;
    b.command[1] = 313;
    b.ailments[0][kAilSleep] = 2;
    Dice dice;
    b.messages.clear();
    b.applyHit(0, bite, 1, 40, 0);
    EXPECT_LT(b.battleHp[1], 500);
  }
}

TEST_F(BattleTest, DrainHealsHalfTheDamageAtLeastOneAndNamesWhatWasGained) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  CommandRecord r = Physical();
  r.setEffect(0, kEffectDrain, 0);
  b.battleHp[1] = 50;
  // Half of 1 rounds down to 0 and is raised to 1.
  b.drainHp(1, r, 1);
  EXPECT_EQ(b.battleHp[1], 51);
  EXPECT_EQ(shown(), std::vector<std::string>{"アリスは1回復！"});
  b.messages.clear();
  b.battleHp[1] = 100;
  // Half of 40 would be 20, but at full HP nothing can be gained, and the line names the gain of
  // 0.
  b.drainHp(1, r, 40);
  EXPECT_EQ(shown(), std::vector<std::string>{"アリスは0回復！"});
}

TEST_F(BattleTest, FollowUpsDrawEvenAtChanceZero) {
  CDungeonCharacter& alice = addMember("アリス", 100);
  CDungeonBattle& b = start();
  {
    Dice dice;
    b.followUps(1, Physical(), {0});
    // Both rolls are made without any follow-up skill. Skipping them at chance zero would change
    // the order of draws for everything that comes later.
    EXPECT_EQ(dice.asked, (std::vector<unsigned>{100, 100}));
    EXPECT_TRUE(b.messages.empty());
  }
  // Skills are read from the member during the battle, so one set after start() counts. The 29
  // then succeeds and brings in command 609.
  alice.setCommand(0, 602);
  Dice dice({29, 99});
  b.followUps(1, Physical(), {0});
  EXPECT_TRUE(saw(GetCommandById(609).displayName + "！"));
  EXPECT_FALSE(saw("アリスの攻撃！"));  // add-ons come without an actor line
}

TEST_F(BattleTest, RecoveryRevivalSacrificeAndCures) {
  addMember("アリス", 100);
  addMember("ボブ", 200);
  addMember("キャロル", 100);
  CDungeonBattle& b = start();
  {
    // リンカネーション raises a fallen member with its whole HP.
    b.battleHp[2] = 0;
    CommandRecord r = GetCommandById(414);
    // The amount exceeds the maximum HP on purpose: the gain is cut to 200, and the line reports
    // the cut value.
    r.setEffect(0, kEffectAmount, 1000);
    Dice dice;
    b.castRecovery(1, r, {2});
    EXPECT_EQ(b.battleHp[2], 200);
    EXPECT_TRUE(saw("ボブは200回復！"));
  }
  {
    // A cure slot on a target without ailments: no effect, no heal.
    CommandRecord cure = GetCommandById(901);
    cure.id = 5001;
    cure.kind = kCommandKindRecovery;
    // The mask 63 is 1 + 2 + 4 + 8 + 16 + 32, ailments 0 to 5, so one cast can clear several of
    // them, each with its own line.
    cure.setEffect(0, kEffectCure, 63);
    b.battleHp[3] = 50;
    b.messages.clear();
    Dice dice;
    b.castRecovery(1, cure, {3});
    EXPECT_TRUE(saw("キャロルには効果がなかった！"));
    EXPECT_EQ(b.battleHp[3], 50);
    b.ailments[3][kAilConfusion] = 2;
    b.ailments[3][kAilPoison] = 2;
    b.messages.clear();
    b.castRecovery(1, cure, {3});
    EXPECT_TRUE(saw("キャロルの毒が回復！"));
    EXPECT_TRUE(saw("キャロルの混乱が回復！"));
    EXPECT_EQ(b.ailments[3][kAilConfusion], 0);
  }
  {
    // サクリファイス: everyone else whole, its user falls past its rescues.
    members[0]->setCommand(0, 17);
    members[0]->setCommand(1, 630);
    b.battleHp[2] = 0;
    b.ailments[3][kAilSleep] = 2;
    b.messages.clear();
    Dice dice;
    // The target list names only the caster, yet the whole party is restored, including the fallen
    // member 2.
    b.castRecovery(1, GetCommandById(415), {1});
    EXPECT_EQ(b.battleHp[2], 200);
    EXPECT_EQ(b.battleHp[3], 100);
    EXPECT_EQ(b.ailments[3][kAilSleep], 0);
    EXPECT_EQ(b.battleHp[1], 0);
    EXPECT_EQ(b.battleCp[1], 0);
    EXPECT_TRUE(saw("パーティは全回復！"));
    EXPECT_TRUE(saw("アリスは気絶！"));
  }
}

// A heal chosen for a comrade who falls before the healer's turn: the
// fallen target stays in the list, the spell is cast and paid for, and it
// has no effect on him.
TEST_F(BattleTest, RecoveryOnAComradeFallenEarlierInTheTurnHasNoEffect) {
  CommandRecord bite = GetCommandById(kCommandIdNormalAttack);
  bite.targetMode = 1;  // every member
  // Agility 100 against 20 lets the enemy act first, since each draw is the same 10. Its hits are
  // 200 - 20 / 2 = 190, halved to 95 for the guarding member, who has only 30 HP.
  makeEnemy("スライム", 1000, 200, 10, 100).addAction(bite);
  addMember("アリス", 500, 50, 20, 20);
  addMember("ボブ", 30, 50, 20, 20);
  CDungeonBattle& b = start();
  Dice dice;
  // Choices are taken from the front in member order; the second number is the target.
  input.choices = {{410, 2}, {kCommandIdGuard, 0}};  // ヒーリング on ボブ, who guards
  EXPECT_EQ(playTurn(), (std::vector<std::string>{"スライムの攻撃！", "アリスに190ダメージ！", "ボブに95ダメージ！",
                                                  "ボブは気絶！", "アリスは魔法を唱えた！", "ヒーリング！",
                                                  "ボブには効果がなかった！"}));
  EXPECT_EQ(b.battleHp[2], 0);
  // The battle's HP has been written back to the character by the end of the turn.
  EXPECT_EQ(members[1]->getHp(), 0);
  EXPECT_EQ(b.battleHp[1], 310);
  EXPECT_EQ(b.battleCp[1], 100 - GetCommandById(410).cpCost);
}

TEST_F(BattleTest, SpecialActionsAnnounceCriticalsAndDoubleTheNextAction) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  CommandRecord r = GetCommandById(901);
  r.id = 5002;
  r.kind = kCommandKindSpecial;
  r.setEffect(0, kEffectCritical, 2);
  r.setEffect(1, kEffectExtraAction, 1);
  b.specialAction(1, r, {1});
  EXPECT_EQ(b.criticalCount[1], 2);
  EXPECT_TRUE(saw("アリスはクリティカルを予告！"));
  EXPECT_TRUE(saw("分身が出現！"));
  EXPECT_EQ(b.oneShotFlags[1] & 2, 2);
  // The next action runs twice, the second without CP.
  Dice dice({}, 99);
  b.messages.clear();
  b.command[1] = 0;
  // The extra action flag set by specialAction is used up here: the attack runs twice and the flag
  // is clear afterwards.
  b.executeAction(1, true);
  int attacks = 0;
  for (const std::string& s : shown())
    if (s == "アリスの攻撃！") ++attacks;
  EXPECT_EQ(attacks, 2);
  EXPECT_EQ(b.oneShotFlags[1] & 2, 0);
  b.messages.clear();
  b.specialAction(1, GetCommandById(kCommandIdFocus), {});
  EXPECT_EQ(shown(), std::vector<std::string>{"アリスは集中している！"});
}

// Every command of the table that does something in battle, used by a
// member: the header its kind shows, the CP it costs and whom its target
// mode reaches.
TEST_F(BattleTest, EveryCommandKindAndTargetModeOfTheTable) {
  int checked = 0;
  for (const auto& [id, name] : CommandTable()) {
    const CommandRecord r = GetCommandById(id);
    if (r.kind < 1 || r.kind > 6 || id == kCommandIdAllOut || id == kCommandIdFocus) continue;
    SCOPED_TRACE(name + " " + std::to_string(id));
    members.clear();
    host.party.clear();
    // The enemy can survive any single command, and its defence of 0 lets every attack show as
    // lost HP.
    makeEnemy("スライム", 100000, 10, 0);
    addMember("アリス", 500, 200, 0, 20, 200, 200).setCpMaxBase(1000);
    addMember("ボブ", 500, 50, 0);
    CDungeonBattle& b = start();
    b.battleCp[1] = 1000;
    // 300 of 500 HP leaves room in both directions, so damage and healing are both visible.
    b.battleHp[1] = b.battleHp[2] = 300;
    b.command[1] = id;
    b.command[2] = kCommandIdGuard;
    b.memberTarget[1] = 2;
    Dice dice({}, 99);  // no criticals, evasion, add-ons, follow-ups or ailments
    b.executeAction(1, true);
    const std::vector<std::string> s = shown();
    // These commands are add-ons and show no header, except those of kind 4, which still announce
    // the spell.
    const bool addOn = id == 509 || id == 609 || (id >= 1100 && id <= 1106);
    if (r.kind == kCommandKindSupport) {
      EXPECT_TRUE(s.empty());
      EXPECT_EQ(b.battleCp[1], 1000);
      continue;
    }
    const std::string header = r.kind == 1 ? "アリスの攻撃！" : r.kind == 5 ? "アリスの特殊行動！" : "アリスは魔法を唱えた！";
    EXPECT_EQ(std::find(s.begin(), s.end(), header) != s.end(), !(addOn && r.kind != 4));
    // Command 415 takes all the CP of its user instead of its listed cost, so the general check
    // would not hold for it.
    if (id != 415) {
      EXPECT_EQ(b.battleCp[1], 1000 - r.cpCost);
    }
    // Whom the target mode reaches: member 2 chosen at input, every member,
    // the user itself, or the enemy.
    std::vector<int> reached;
    if (r.targetMode == 2) reached = {2};
    else if (r.targetMode == 3) reached = {1, 2};
    else if (r.targetMode == 4) reached = {1};
    else reached = {0};
    const int before[3] = {100000, 300, 300};
    if (r.kind >= 1 && r.kind <= 3) {
      bool hit = false;
      for (int t : reached) hit = hit || b.battleHp[t] < before[t];
      EXPECT_TRUE(hit);
    } else if (r.kind == kCommandKindRecovery && id != 415) {
      bool healed = false;
      // One cure slot is enough to set this. Nobody has an ailment here, so such a spell may
      // rightly heal nothing; 414 is the exception and must raise HP.
      bool cureOnly = r.getEffectKind(0) == kEffectCure || r.getEffectKind(1) == kEffectCure ||
                      r.getEffectKind(2) == kEffectCure;
      for (int t : reached) healed = healed || b.battleHp[t] > before[t];
      EXPECT_TRUE(healed || (cureOnly && id != 414));
    }
    ++checked;
  }
  // Without a lower limit the test would pass on an empty table. Support commands leave the loop
  // earlier and are not counted.
  EXPECT_GT(checked, 60);
}

}  // namespace
