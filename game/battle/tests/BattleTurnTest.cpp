// Turn order, the enemy's action cycle and decay, random targets, the turn
// start and end, and the cases in which a battler does not act.
#include "game/battle/tests/BattleFixture.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

TEST_F(BattleTest, InitiativeDrawsPerStandingBattlerAndTiesGoToTheHigherIndex) {
  struct Case {
    const char* what;
    int agility[3];  // enemy, member 1, member 2
    std::vector<unsigned> draws;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"equal agility and draws: higher index first", {100, 100, 100}, {25, 25, 25}, {2, 1, 0}},
      {"agility 0 acts last whatever its draw", {0, 10, 10}, {50, 0, 0}, {2, 1, 0}},
      {"keys from 75 to 125 percent", {100, 110, 90}, {0, 50, 0}, {1, 0, 2}},  // 75, 137, 67
  };
  for (const Case& c : cases) {
    members.clear();
    host.party.clear();
    makeEnemy("スライム", 100, 10, 10, c.agility[0]);
    addMember("アリス", 50, 10, 10, c.agility[1]);
    addMember("ボブ", 50, 10, 10, c.agility[2]);
    CDungeonBattle& b = start();
    Dice dice(c.draws);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) order.push_back(b.getNextBattler());
    EXPECT_EQ(order, c.order) << c.what;
    // One Random(51) per standing battler, in index order, for the one list.
    EXPECT_EQ(dice.asked, (std::vector<unsigned>{51, 51, 51})) << c.what;
  }
}

TEST_F(BattleTest, InitiativeSkipsTheFallenAndStopsOnAnEmptyList) {
  addMember("アリス", 50);
  addMember("ボブ", 50);
  CDungeonBattle& b = start();
  Dice dice;
  b.battleHp[1] = 0;
  EXPECT_EQ(b.getNextBattler(), 2);  // agility 20 against the enemy's 10
  // The enemy falls while the list is in use and the last member with it:
  // the rebuilt list is empty, the error is logged and nobody is returned.
  b.battleHp[0] = 0;
  b.battleHp[2] = 0;
  EXPECT_EQ(b.getNextBattler(), -1);
  EXPECT_EQ(Err.GetLastMessage(), "getNextBattler で全員が気絶中。");
}

TEST_F(BattleTest, EnemyCyclesItsActionsAndSkipsTheCycleWhenItCannotChoose) {
  CDungeonEnemy& e = makeEnemy("スライム", 100);
  for (int i = 0; i < 3; ++i) e.addAction(GetCommandById(kCommandIdNormalAttack));
  addMember("アリス", 50);
  CDungeonBattle& b = start();
  std::vector<int> picks;
  for (int turn = 0; turn < 5; ++turn) picks.push_back(b.inputCommand(0));
  EXPECT_EQ(picks, (std::vector<int>{0, 1, 2, 0, 1}));
  b.ailments[0][kAilSleep] = 2;
  EXPECT_EQ(b.inputCommand(0), 0);
  EXPECT_EQ(b.turnFlags[0] & 1, 1);  // flagged: it will not act
  b.ailments[0][kAilSleep] = 0;
  b.ailments[0][kAilConfusion] = 2;
  EXPECT_EQ(b.inputCommand(0), 0);  // its first action, the cycle held
  b.ailments[0][kAilConfusion] = 0;
  EXPECT_EQ(b.inputCommand(0), 2);
}

TEST_F(BattleTest, EnemyAboveThirtyPercentLosesFivePercentAtEachOfItsTurns) {
  makeEnemy("スライム", 100);
  addMember("アリス", 50);
  CDungeonBattle& b = start();
  Dice dice;
  const std::vector<int> expected = {95, 90, 85, 80, 76, 72, 68, 64, 60, 57, 54, 51, 48, 45,
                                     42, 39, 37, 35, 33, 31, 29, 29, 29};
  std::vector<int> seen;
  for (size_t turn = 0; turn < expected.size(); ++turn) {
    b.command[0] = 0;
    b.command[1] = kCommandIdGuard;  // the member guards: damage 1 at most
    b.battleHp[1] = 50;
    b.ailments[0][kAilParalysis] = 1;  // the enemy does not hit, the decay still runs
    b.executeAction(0, true);
    seen.push_back(b.battleHp[0]);
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(BattleTest, EnemySingleAttacksGoToTheStrongerOrTheGuardingMember) {
  makeEnemy("スライム", 100);
  addMember("アリス", 50);
  addMember("ボブ", 50);
  addMember("キャロル", 50);
  CDungeonBattle& b = start();
  {
    // Two standing: the pair is always swapped, the one with more HP wins,
    // the lower index on a tie.
    Dice dice;
    b.battleHp[3] = 0;
    EXPECT_EQ(b.pickRandomTarget(0), 1);
    b.battleHp[2] = 60;
    EXPECT_EQ(b.pickRandomTarget(0), 2);
    EXPECT_EQ(dice.asked, (std::vector<unsigned>{1, 1}));
  }
  {
    Dice dice;
    b.battleHp[3] = 50;
    b.turnFlags[3] |= 4;  // ブロッキング
    EXPECT_EQ(b.pickRandomTarget(0), 3);
    EXPECT_TRUE(dice.asked.empty());
    b.turnFlags[3] = 0;
  }
  {
    // Three: positions 1 and 2 swap with Random(1) and Random(2).
    Dice dice({0, 0});  // [1,2,3] -> [2,1,3] -> [3,1,2]
    b.battleHp[1] = 10;
    b.battleHp[2] = 20;
    b.battleHp[3] = 30;
    EXPECT_EQ(b.pickRandomTarget(0), 3);
    EXPECT_EQ(dice.asked, (std::vector<unsigned>{1, 2}));
  }
  {
    // A member's random target is the enemy, unless it cannot be targeted.
    Dice dice;
    EXPECT_EQ(b.pickRandomTarget(1), 0);
    b.turnFlags[0] |= 2;
    EXPECT_EQ(b.pickRandomTarget(1), -1);
    // Confused: everyone standing and targetable, itself included.
    b.ailments[1][kAilConfusion] = 2;
    Dice confused({2});  // candidates [2, 3, 1]
    EXPECT_EQ(b.pickRandomTarget(1), 1);
  }
}

// Whom each target mode of an enemy action reaches: every standing member
// (1), the enemy itself (2 to 4: its own side is only itself), mode - 4
// random single hits (5 to 8; the stronger member, here the lower index on
// equal HP) or one random hit (any other). The enemy's self-targeted
// recovery of the command table heals the enemy and nobody else.
TEST_F(BattleTest, EnemyTargetModesMakeTheirTargetLists) {
  struct Case {
    int command;
    int mode;  // -1: the command's own
    std::vector<std::string> hits;  // damage and recovery lines, in order
  };
  const std::string a = "アリスに10ダメージ！", self = "スライムに20ダメージ！";  // the members guard
  const Case cases[] = {
      {kCommandIdNormalAttack, 1, {a, "ボブに10ダメージ！"}},
      {kCommandIdNormalAttack, 2, {self}},
      {kCommandIdNormalAttack, 3, {self}},
      {kCommandIdNormalAttack, 4, {self}},
      {kCommandIdNormalAttack, 5, {a}},
      {kCommandIdNormalAttack, 6, {a, a}},
      {kCommandIdNormalAttack, 7, {a, a, a}},
      {kCommandIdNormalAttack, 8, {a, a, a, a}},
      {kCommandIdNormalAttack, 0, {a}},
      // Light 0 gives the base 1, plus the command's 80.
      {410, -1, {"スライムは81回復！"}},  // ヒーリング, one of its side
      {412, -1, {"スライムは81回復！"}},  // ヒーリングオーラ, all of its side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " mode " + std::to_string(c.mode));
    members.clear();
    host.party.clear();
    CDungeonEnemy& e = makeEnemy("スライム", 1000, 30);
    e.setHp(500);
    CommandRecord action = GetCommandById(c.command);
    if (c.mode >= 0) action.targetMode = c.mode;
    e.addAction(action);
    addMember("アリス", 500);
    addMember("ボブ", 500);
    CDungeonBattle& b = start();
    Dice dice;
    b.command[0] = 0;
    b.command[1] = b.command[2] = kCommandIdGuard;
    b.executeAction(0, true);
    std::vector<std::string> hits;
    for (const std::string& s : shown())
      if (s.find("ダメージ！") != std::string::npos || s.find("回復！") != std::string::npos) hits.push_back(s);
    EXPECT_EQ(hits, c.hits);
    if (c.mode < 0 || (c.mode >= 2 && c.mode <= 4)) {
      EXPECT_EQ(b.battleHp[1], 500);
      EXPECT_EQ(b.battleHp[2], 500);
    }
    if (c.mode < 0) {
      EXPECT_EQ(b.battleHp[0], 551);  // 581, less its 5 percent
    }
  }
}

TEST_F(BattleTest, GuardEvadeAndAilmentsKeepABattlerFromActing) {
  struct Case {
    const char* what;
    int command;
    int ailment;  // -1 none
    int cp;
    std::string message;
  };
  const Case cases[] = {
      {"paralysed", 0, kAilParalysis, 100, "アリスは麻痺している！"},
      {"asleep", 0, kAilSleep, 100, "アリスは眠っている！"},
      {"guarding", kCommandIdGuard, -1, 100, "アリスは防御している！"},
      {"evading", kCommandIdEvade, -1, 100, "アリスは回避に専念！"},
  };
  for (const Case& c : cases) {
    members.clear();
    host.party.clear();
    addMember("アリス", 50);
    CDungeonBattle& b = start();
    Dice dice;
    if (c.ailment >= 0) b.ailments[1][c.ailment] = 2;
    b.battleCp[1] = c.cp;
    b.command[1] = c.command;
    b.executeAction(1, true);
    EXPECT_EQ(shown(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(b.battleHp[0], 1000) << c.what;
    EXPECT_EQ(b.battleCp[1], c.cp) << c.what;
    EXPECT_EQ(b.turnFlags[1] & 1, 1) << c.what;
  }
}

// The CP is paid when the action comes. A battler short of it, member or
// enemy, keeps its CP and acts all the same, unreported: the same texts and
// the same harm as with the cost in hand.
TEST_F(BattleTest, AnActionCostsItsCpAndOneShortOfItActsKeepingItsCp) {
  constexpr int kFireStorm = 901;  // dark magic, 4 CP
  ASSERT_EQ(GetCommandById(kFireStorm).cpCost, 4);
  struct Outcome {
    std::vector<std::string> shown;
    int targetHp;
    int cpAfter;
  };
  auto act = [&](int actor, int cp) {
    members.clear();
    host.party.clear();
    makeEnemy("スライム", 1000).addAction(GetCommandById(kFireStorm));
    addMember("アリス", 500);
    CDungeonBattle& b = start();
    Dice dice;
    b.command[0] = 0;
    b.command[1] = kFireStorm;
    b.battleCp[actor] = cp;
    b.executeAction(actor, true);
    return Outcome{shown(), b.battleHp[actor == 0 ? 1 : 0], b.battleCp[actor]};
  };
  struct Case {
    const char* what;
    int actor;
    int cp;
    int cpAfter;
  };
  const Case cases[] = {
      {"a member with just the cost", 1, 4, 0},
      {"a member one short", 1, 3, 3},
      {"a member without any", 1, 0, 0},
      {"the enemy one short", 0, 3, 3},
      {"the enemy without any", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Outcome paid = act(c.actor, 4);
    ASSERT_FALSE(paid.shown.empty()) << c.what;
    EXPECT_EQ(paid.cpAfter, 0) << c.what;
    EXPECT_LT(paid.targetHp, c.actor == 0 ? 500 : 1000) << c.what;
    const Outcome o = act(c.actor, c.cp);
    EXPECT_EQ(o.shown, paid.shown) << c.what;
    EXPECT_EQ(o.targetHp, paid.targetHp) << c.what;
    EXPECT_EQ(o.cpAfter, c.cpAfter) << c.what;
  }
}

TEST_F(BattleTest, TurnStartRaisesAndResistancesLastOneTurnAndLeaveAnItemsOwn) {
  addMember("アリス", 50, 50, 20);
  CDungeonCharacter& bob = addMember("ボブ", 50, 60, 30);
  CDungeonItem ring;
  ring.setRegistrationNumber(5);
  ring.setSpecial(15);  // every ailment resisted: keys 0 to 6
  bob.setEquip(kEquipAccessory1, ring);
  CDungeonBattle& b = start();
  const size_t bobsOwn = b.abilities[2].size();
  ASSERT_EQ(bobsOwn, 7u);
  b.command[0] = 0;
  b.command[1] = 1024;  // ホーリーブレス
  b.command[2] = 433;   // ライフセービング
  ASSERT_TRUE(b.beginTurn());
  EXPECT_EQ(b.battleStats[1][0], 130);
  EXPECT_EQ(b.battleStats[2][1], 110);
  EXPECT_EQ(b.countAbility(1, 3), 1);
  EXPECT_EQ(b.countAbility(2, 3), 2);
  EXPECT_TRUE(saw("パーティ全体の攻撃力と防御力がアップ！"));
  EXPECT_TRUE(saw("パーティ全体にステータス耐性がついた！"));
  b.battleHp[1] = 0;  // knocked out before the turn end: still loses the raise
  ASSERT_TRUE(b.endTurn());
  EXPECT_EQ(b.battleStats[1][0], 50);
  EXPECT_EQ(b.battleStats[2][1], 30);
  EXPECT_EQ(b.countAbility(1, 3), 0);
  // The ring's resistances stay: the turn end took only its own entries.
  ASSERT_EQ(b.abilities[2].size(), bobsOwn);
  for (const BattleAbility& a : b.abilities[2]) EXPECT_FALSE(a.turnOnly);
}

TEST_F(BattleTest, FlyingMemberCannotBeTargetedAndStrikesAtTheTurnEnd) {
  makeEnemy("スライム", 1000, 40);
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  Dice dice;
  b.command[0] = 0;
  b.command[1] = 204;  // ドラゴンチャージ
  const int cpBefore = b.battleCp[1];
  ASSERT_TRUE(b.beginTurn());
  EXPECT_TRUE(saw("アリスは飛翔した！"));
  EXPECT_EQ(b.battleCp[1], cpBefore);  // paid when it strikes
  b.executeAction(0, true);
  EXPECT_TRUE(saw("スライムは目標を見失った！"));
  EXPECT_EQ(b.battleHp[1], 100);
  ASSERT_TRUE(b.endTurn());
  EXPECT_EQ(b.command[1], -1);
  EXPECT_EQ(b.battleCp[1], cpBefore - GetCommandById(204).cpCost);
  EXPECT_LT(b.battleHp[0], 1000);
}

TEST_F(BattleTest, AFleeingEnemyEndsTheBattleAsAnEscape) {
  CDungeonEnemy& e = makeEnemy("スライム", 100);
  CommandRecord flee = GetCommandById(kCommandIdFlee);
  e.addAction(flee);
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  b.command[0] = kCommandIdFlee;  // the action's value as the phase sees it
  b.executeAction(0, true);
  EXPECT_EQ(b.phase, 103);
}

TEST_F(BattleTest, ConfusedMemberMayHealTheEnemy) {
  makeEnemy("スライム", 1000);
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  b.battleHp[0] = 500;
  b.ailments[1][kAilConfusion] = 2;
  b.memberTarget[1] = 1;
  int heal = 0;
  for (const auto& [id, name] : CommandTable()) {
    const CommandRecord r = GetCommandById(id);
    if (r.kind == kCommandKindRecovery && r.targetMode == 2 && r.id != 414 && r.cpCost <= 100) {
      heal = id;
      break;
    }
  }
  ASSERT_NE(heal, 0);
  Dice dice({0});  // candidates [0 (the enemy), 1 (itself)]
  b.command[1] = heal;
  b.executeAction(1, true);
  EXPECT_GT(b.battleHp[0], 500);
}

// The stances and the guard role are taken at the turn start, before any
// action: the user announces it, pays its CP and sits out the action stage.
// The enemy's single attack is then evaded (マルチスウェー), evaded and
// answered with the normal attack (マルチカウンター), or drawn to the guard
// although a comrade has more HP (ブロッキング). The next turn starts
// without them: the user acts, and the enemy's attack lands on the member
// with more HP.
TEST_F(BattleTest, TurnStartStancesAndTheGuardRoleLastTheirTurnOnly) {
  struct Case {
    int command;
    int aliceHp, bobHp;
    std::vector<std::string> turn1;
    int cp;                    // アリス's CP after the turn start
    int aliceHp1, enemyHp1;    // after the first turn
    std::string turn2Hit;      // the enemy's hit in the second turn
  };
  const Case cases[] = {
      {313, 200, 100,
       {"アリスはマルチスウェーを準備！", "ボブは防御している！", "スライムの攻撃！", "アリスは攻撃を回避！"},
       96, 200, 950, "アリスに30ダメージ！"},
      {321, 200, 100,
       {"アリスはマルチカウンターを準備！", "ボブは防御している！", "スライムの攻撃！", "アリスは攻撃を回避！",
        "アリスの攻撃！", "スライムに40ダメージ！"},
       92, 200, 912, "アリスに30ダメージ！"},
      {203, 100, 200,
       {"アリスはブロッキング！", "ボブは防御している！", "スライムの攻撃！", "アリスに30ダメージ！"},
       96, 70, 950, "ボブに15ダメージ！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    members.clear();
    host.party.clear();
    screen.lines.clear();
    makeEnemy("スライム", 1000, 40, 10, 10).addAction(GetCommandById(kCommandIdNormalAttack));
    addMember("アリス", c.aliceHp, 50, 20, 20);
    addMember("ボブ", c.bobHp, 50, 20, 20);
    CDungeonBattle& b = start();
    Dice dice;
    input.choices = {{c.command, 0}, {kCommandIdGuard, 0}};
    EXPECT_EQ(playTurn(), c.turn1);
    EXPECT_EQ(b.battleCp[1], c.cp);
    EXPECT_EQ(members[0]->getCp(), c.cp);  // the status update reached her
    EXPECT_EQ(b.battleHp[1], c.aliceHp1);
    EXPECT_EQ(b.battleHp[0], c.enemyHp1);
    // Second turn: she attacks, ボブ guards.
    input.choices = {{kCommandIdNormalAttack, 0}, {kCommandIdGuard, 0}};
    const std::vector<std::string> turn2 = playTurn();
    EXPECT_NE(std::find(turn2.begin(), turn2.end(), "アリスの攻撃！"), turn2.end());
    EXPECT_NE(std::find(turn2.begin(), turn2.end(), c.turn2Hit), turn2.end());
    EXPECT_EQ(std::find(turn2.begin(), turn2.end(), "アリスは攻撃を回避！"), turn2.end());
    EXPECT_EQ(b.battleCp[1], c.cp);  // nothing paid again
  }
}

// A member confused by the enemy after choosing a command for the whole
// party (mode 3) or for itself (mode 4): the whole party comes with
// Random(2) != 0, else the enemy alone; the command for itself stays on
// itself without a draw. The enemy is faster and confuses アリス with
// コンフュージョン before her turn.
TEST_F(BattleTest, ConfusedMemberTurnsAPartyCommandOnTheEnemyByACoinAndKeepsOneForItself) {
  struct Case {
    const char* what;
    int command;
    unsigned coin;  // Random(2)
    std::vector<std::string> action;  // her action's lines
    int aliceHp, bobHp, enemyHp;
    size_t coins;  // Random(2) draws in the turn
  };
  const Case cases[] = {
      {"ヒーリングオーラ on the party", 412, 1,
       {"アリスは魔法を唱えた！", "ヒーリングオーラ！", "アリスは41回復！", "ボブは50回復！"}, 300, 200, 950, 1},
      {"ヒーリングオーラ on the enemy", 412, 0, {"アリスは魔法を唱えた！", "ヒーリングオーラ！", "スライムは50回復！"},
       259, 150, 1000, 1},
      {"サクリファイス on herself", 415, 0,
       {"アリスは魔法を唱えた！", "サクリファイス！", "パーティは全回復！", "アリスは気絶！"}, 0, 200, 950, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    members.clear();
    host.party.clear();
    screen.lines.clear();
    makeEnemy("スライム", 1000, 40, 10, 100).addAction(GetCommandById(802));  // コンフュージョン
    addMember("アリス", 300, 50, 20, 20);
    addMember("ボブ", 200, 50, 20, 20).setHp(150);
    CDungeonBattle& b = start();
    std::vector<unsigned> asked;
    SetRulesRandom([&](unsigned n) {
      asked.push_back(n);
      return n == 2 ? c.coin : std::min(10u, n - 1);
    });
    input.choices = {{c.command, 0}, {kCommandIdGuard, 0}};
    const std::vector<std::string> turn = playTurn();
    SetRulesRandom(nullptr);
    // The enemy's spell: 1 (its dark 0 against half her defence) plus 40.
    const std::vector<std::string> confusion = {"スライムは魔法を唱えた！", "コンフュージョン！", " ",
                                                "アリスに41ダメージ！", "アリスは混乱した！", "ボブは防御している！"};
    std::vector<std::string> expected = confusion;
    expected.insert(expected.end(), c.action.begin(), c.action.end());
    EXPECT_EQ(turn, expected);
    EXPECT_EQ(b.battleHp[1], c.aliceHp);
    EXPECT_EQ(b.battleHp[2], c.bobHp);
    EXPECT_EQ(b.battleHp[0], c.enemyHp);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 2u), static_cast<long>(c.coins));
    // A confused member's random pick would draw among three (the enemy,
    // ボブ, herself); neither command makes one.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 3u), 0);
  }
}

}  // namespace
