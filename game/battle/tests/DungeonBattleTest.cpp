// The battle object: construction, the phase machine with its fades, music
// and results, the message playback, status updates, and whole battles.
#include "game/battle/tests/BattleFixture.h"

#include <sstream>

#include "game/rules/DungeonEnemyReader.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/Rand.h"

namespace {

// A screen whose enemy picture has a given size.
class SizedScreen : public CBattleLogScreen {
 public:
  // The battle takes the picture size from enemyPictureSize, so one fixed size for one battle
  // shows how the position follows from it.
  SizedScreen(int w, int h) : m_w(w), m_h(h) {}
  void enemyPictureSize(int& width, int& height) override {
    width = m_w;
    height = m_h;
  }

 private:
  int m_w, m_h;
};

// Reports mode 2. With it as host.network, applyStatusUpdate also writes the battle's ailments and
// battleHp, which it leaves alone with the offline network.
class ClientNetwork : public CBattleOffline {
 public:
  int mode() const override { return 2; }
};

// Returns the first nonzero result of update(). A battle that does not end within the frame limit
// gives 0, so the caller's comparison fails and the test does not hang.
int RunToEnd(CDungeonBattle& b, int frames = 100000) {
  for (int i = 0; i < frames; ++i)
    if (int r = b.update()) return r;
  return 0;
}

TEST_F(BattleTest, ConstructionPlacesTheEnemyAndAddsEquipmentToTheStats) {
  struct Case {
    int w, h, x, y;
  };
  // The positions fit (190 - size) / 2 rounded down: 100 gives 45, 81 gives 54, 180 gives 5. A
  // width of 200 would give -5, and 5 is expected there.
  const Case cases[] = {{0, 0, 95, 95}, {200, 100, 5, 45}, {81, 180, 54, 5}};
  addMember("アリス", 100, 50, 20);
  for (const Case& c : cases) {
    SizedScreen sized(c.w, c.h);
    // The comma expression makes the enemy when there is no template yet and then passes
    // enemyTemplate; later rounds reuse the same one.
    CDungeonBattle b(enemyTemplate.isNull() ? (makeEnemy("スライム", 10), enemyTemplate) : enemyTemplate, &host,
                     &input, &sized);
    EXPECT_EQ(b.enemyX, c.x) << c.w;
    EXPECT_EQ(b.enemyY, c.y) << c.h;
  }
  // Attack 50 + 15 gives 65, while defence 20 - 40 gives -20. The sword and the hp have to be set
  // before start(), because the expectations look at what construction worked out.
  CDungeonItem sword;
  sword.setRegistrationNumber(2);
  sword.setBonus(kStatAttack, 15);
  sword.setBonus(kStatDefence, -40);
  members[0]->setEquip(kEquipMainHand, sword);
  members[0]->hp = 500;  // above its maximum: the battle takes the maximum
  CDungeonBattle& b = start();
  EXPECT_EQ(b.battleStats[1][0], 65);
  EXPECT_EQ(b.battleStats[1][1], 0);  // negative sums become 0
  EXPECT_EQ(b.battleHp[1], 100);
}

TEST_F(BattleTest, AppearanceFadesInOverOneSecondWithTheBattleMusic) {
  struct Case {
    uint32_t flags;
    int appearance;
    int kind;
    const char* mp3;
    const char* midi;
  };
  // Appearances 3 and 8 reach the screen unchanged; 9 and -1 are drawn as kind 0. The flag in the
  // second row selects the other pair of music files.
  const Case cases[] = {
      {0, 3, 3, "data/sound/battle1.mp3", "data/sound/battle1.mid"},
      {kEnemySuperResist, 8, 8, "data/sound/battle2a.mp3", "data/sound/battle2.mid"},
      {0, 9, 0, "data/sound/battle1.mp3", "data/sound/battle1.mid"},
      {0, -1, 0, "data/sound/battle1.mp3", "data/sound/battle1.mid"},
  };
  for (const Case& c : cases) {
    // The fixture lives through the whole loop, so members, music and recorded kinds of the
    // previous case must go before the exact counts below can hold.
    members.clear();
    host.party.clear();
    host.music.clear();
    screen.appearanceKinds.clear();
    makeEnemy("スライム", 10).setFlags(c.flags);
    enemyTemplate->setAppearance(c.appearance);
    addMember("アリス", 100);
    host.frameMs = 100;
    CDungeonBattle& b = start();
    int frames = 0;
    // Phase 99 is the fade. At 100 ms a frame it takes 10 updates, and the screen records one
    // appearance kind for each.
    while (b.phase == 99) {
      b.update();
      ++frames;
    }
    EXPECT_EQ(frames, 10);  // 1000 ms
    ASSERT_EQ(host.music.size(), 1u);
    EXPECT_EQ(host.music[0].fadeMs, 500);
    EXPECT_EQ(host.music[0].mp3, c.mp3);
    EXPECT_EQ(host.music[0].midi, c.midi);
    EXPECT_EQ(screen.appearanceKinds, std::vector<int>(10, c.kind));
    EXPECT_EQ(b.phase, 100);
    EXPECT_EQ(shown(), std::vector<std::string>{"スライムが現れた！"});
    EXPECT_EQ(b.messages[0].waitMs, 1000);
  }
}

TEST_F(BattleTest, FirstStrikeAnnouncesItselfAndCostsTheEnemyItsFirstTurn) {
  CDungeonEnemy& e = makeEnemy("スライム", 1000, 30);
  e.addAction(GetCommandById(kCommandIdNormalAttack));
  addMember("アリス", 100).setCommand(0, 317);
  CDungeonBattle& b = start();
  Dice dice;
  while (b.phase == 99) b.update();
  EXPECT_EQ(shown(), (std::vector<std::string>{"スライムが現れた！", "先制攻撃！"}));
  // One guard for each of the two turns played here; guarding keeps the member from ending the
  // battle early.
  input.choices = {{kCommandIdGuard, 0}, {kCommandIdGuard, 0}};
  while (b.phase != 20) b.update();
  // Bit 0 of turnFlags marks a fighter that has had its turn. It is already set for the enemy when
  // phase 20 is reached, and no action has been chosen (-1).
  EXPECT_EQ(b.turnFlags[0] & 1, 1);
  EXPECT_EQ(b.enemyActionIndex, -1);
  while (b.phase != 0) b.update();  // through the turn end
  // The advantage is cleared at the turn end; otherwise the enemy would lose its second turn too.
  // The untouched 100 hp shows that it did not strike in the first.
  EXPECT_EQ(b.firstStrike, 0);
  EXPECT_EQ(b.battleHp[1], 100);
  while (b.phase != 20) b.update();
  EXPECT_EQ(b.enemyActionIndex, 0);  // the second turn it chooses
}

TEST_F(BattleTest, FleeingSkipsTheOtherMembersAndEndsWithAnEscape) {
  makeEnemy("スライム", 1000);
  for (const char* name : {"アリス", "ボブ", "キャロル", "デイブ"}) addMember(name, 100);
  CDungeonBattle& b = start();
  input.choices = {{kCommandIdGuard, 0}, {kCommandIdFlee, 0}};
  host.frameMs = 20;
  const int result = RunToEnd(b);
  EXPECT_EQ(result, kBattleEscaped);
  // The second member chooses to flee, so members 3 and 4 are never asked for a command.
  EXPECT_EQ(input.opened, (std::vector<int>{1, 2}));
  EXPECT_EQ(screen.lines.back().text, "パーティは戦闘を回避した！");
  // The first request is the battle music; the second has an empty name and a 300 ms fade.
  ASSERT_EQ(host.music.size(), 2u);
  EXPECT_EQ(host.music[1].fadeMs, 300);
  EXPECT_EQ(host.music[1].mp3, "");
}

// A member's command phase is the member number plus 1, so a result of 3 means member 2 chooses
// again and 2 means member 1.
TEST_F(BattleTest, StepBackSkipsMembersWhoCannotChoose) {
  for (const char* name : {"アリス", "ボブ", "キャロル"}) addMember(name, 100);
  CDungeonBattle& b = start();
  b.command[1] = b.command[2] = 0;
  EXPECT_EQ(b.stepBackPhase(3), 3);
  // Stepping back also withdraws the command of the member returned to, so that it can be chosen
  // anew.
  EXPECT_EQ(b.command[2], -1);
  // Member 2 is asleep now and is passed over, which leads to member 1 in phase 2.
  b.ailments[2][kAilSleep] = 2;
  EXPECT_EQ(b.stepBackPhase(3), 2);
  b.battleHp[1] = 0;
  EXPECT_EQ(b.stepBackPhase(3), 4);  // nobody before: member 3 again
  // Member 1 has nobody in front, so the answer is its own phase, although its hp was set to 0
  // above.
  EXPECT_EQ(b.stepBackPhase(1), 2);
}

TEST_F(BattleTest, TheSpeedButtonStepsTheMessageSpeedRoundThree) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  while (b.phase == 99) b.update();
  // Three presses over three updates go once round the speeds and end at the starting one, with
  // sound effect 0 for each press.
  host.speedButtonPresses = 3;
  const int before = host.messageSpeed;
  for (int i = 0; i < 3; ++i) b.update();
  EXPECT_EQ(host.messageSpeed, before);
  EXPECT_EQ(host.soundEffects, (std::vector<int>{0, 0, 0}));
}

TEST_F(BattleTest, EndTestPrefersTheWipeOutWhenBothSidesFall) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  b.battleHp[0] = 0;
  b.battleHp[1] = 0;
  b.clearMessages();
  // Phase 10 looks for a finished battle before it draws an actor. With both sides at 0 hp it has
  // to pick the wipe-out, phase 106, over a victory.
  b.pushPhase(10, true);
  b.update();
  EXPECT_EQ(b.phase, 106);
  EXPECT_EQ(RunToEnd(b), kBattleWipedOut);
  EXPECT_EQ(screen.lines.back().text, "パーティは戦闘不能になった…。");
}

TEST_F(BattleTest, AnEmptyPartyEndsAsAWipeOutWithoutSharingExperience) {
  makeEnemy("スライム", 100).setExp(100);
  CDungeonBattle& b = start();
  EXPECT_EQ(b.memberCount, 0);
  // With no members there is nothing to divide by, so the experience stays at 100.
  EXPECT_EQ(b.enemy->getExp(), 100);
  EXPECT_EQ(RunToEnd(b), kBattleWipedOut);
}

TEST_F(BattleTest, AnUnknownPhaseEndsTheBattleWithALoggedError) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  // No phase has the number 57. update() must give a nonzero result here, or a loop that waits for
  // the end would go on forever; the number goes into the error log.
  b.phase = 57;
  EXPECT_EQ(b.update(), kBattleNetworkEnd);
  EXPECT_EQ(Err.GetLastMessage(), "CDungeonBattle::updateで不明なフェーズ57。");
}

TEST_F(BattleTest, NextActorPhaseEndsTheTurnWhenNobodyCanBeDrawn) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  b.phase = 10;
  b.command[0] = 0;
  b.command[1] = -1;  // standing, not acted, but without a command
  // The enemy has had its turn and the member has no command, so neither can be drawn. Phase 21
  // closes the turn instead of searching again.
  b.turnFlags[0] = 1;
  b.update();
  EXPECT_EQ(b.phase, 21);
}

TEST_F(BattleTest, EffectDurationsByNumber) {
  // Adding 65536 to an effect does not change its time: 65536 + 7 lasts 750 ms like 7. Negative
  // numbers are not reduced this way, so -65536 - 6 gets the default of 250 and not the 500 of 6.
  // 11 and 340 lie just past numbers that last 1000 ms and also get the default.
  const std::pair<int, int> cases[] = {{0, 200},    {6, 500},      {203, 500},  {7, 750},   {204, 750},
                                       {8, 1000},   {10, 1000},    {300, 1000}, {339, 1000}, {200, 1500},
                                       {-1, 250},   {65536 + 7, 750}, {11, 250}, {340, 250}, {65536, 200},
                                       {-65536 - 6, 250}};
  for (const auto& [effect, ms] : cases) EXPECT_EQ(BattleEffectDuration(effect), ms) << effect;
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  // A duration of 0 asks for the effect's own time, here 1000 ms for 8; the 300 in the next entry
  // overrides it.
  b.pushMessage("x", 0, -1, 65536 + 8, 0);
  b.pushMessage("y", 0, -1, 8, 300);
  EXPECT_EQ(b.messages[0].durationMs, 1000);
  EXPECT_EQ(b.messages[1].durationMs, 300);
}

TEST_F(BattleTest, PlaybackConsumesImmediateEntriesAndHoldsEachLineForItsTime) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  host.frameMs = 10;
  b.clearMessages();
  // The second argument is the kind of entry: 5 sets the header, 2 applies a status update and 0
  // shows a line. The first two take no time, so a single draw() runs through to the phase entry
  // and returns true.
  b.pushMessage("見出し", 5, 0, 0, 0);
  b.pushMessage("", 3, 0, 0, 0);
  // Letter, member digit, value: "h160" sets member 1 to 60 hp.
  b.pushMessage("h160", 2, 0, 0, 0);
  b.pushPhase(0, false);
  EXPECT_TRUE(b.draw());
  EXPECT_EQ(b.messageHeader, "見出し");
  EXPECT_EQ(members[0]->getHp(), 60);

  struct Case {
    int speed, wait, effect, duration, calls;
  };
  // At 10 ms a frame the calls are the time / 10 plus 2: 1500 ms gives 152, 1000 gives 102 and 500
  // gives 52. A wait of -1 takes the time from the message speed.
  const Case cases[] = {
      {1, 1000, 0, 1500, 152},  // the larger of wait and effect time
      {2, -1, 0, 0, 102},       // slow: 1000 ms, effect 0 lasts 200
      {0, -1, 0, 0, 52},        // fast: 500 ms
  };
  for (const Case& c : cases) {
    host.messageSpeed = c.speed;
    b.clearMessages();
    b.pushMessage("一行", 0, c.wait, c.effect, c.duration);
    b.pushPhase(0, false);
    // Starts at 1 because the draw that returns true is not counted in the loop.
    int calls = 1;
    while (!b.draw()) ++calls;
    EXPECT_EQ(calls, c.calls) << c.wait << " " << c.speed;
  }
}

TEST_F(BattleTest, AHitEntryPlaysTheDamageSoundOnceAtItsStart) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  b.clearMessages();
  // The added 65536 marks a hit, and 50 is the effect left after it is taken off.
  b.pushMessage("アリスに5ダメージ！", 0, -1, 65536 + 50, 0);
  b.pushPhase(0, false);
  while (!b.draw()) {
  }
  EXPECT_EQ(host.soundEffects, std::vector<int>{3});
  // The mark is gone after playback. If it stayed on the entry, later frames could not tell that
  // the sound had already been played.
  EXPECT_EQ(b.messages[0].effect, 50);
}

TEST_F(BattleTest, StatusUpdatesIgnoreTextsThatNameNothingOfTheBattle) {
  addMember("アリス", 100);
  CDungeonBattle& b = start();
  struct Case {
    std::string text;
    int hp, cp;
  };
  // The rows build on each other, so an ignored text must keep the values of the row before.
  // "h2100" names member 2 of a party of one, "h/100" has no digit for the member, and "c1abc" has
  // no value. Values out of range are held: -5 gives 0, and the very long number gives the maximum
  // of 100.
  const Case cases[] = {
      {"h140", 40, 100},          {"c125", 40, 25},         {"h", 40, 25},       {"h1", 40, 25},
      {"h9100", 40, 25},          {"h2100", 40, 25},        {"h/100", 40, 25},   {"x150", 40, 25},
      {"c1abc", 40, 25},          {"h1-5", 0, 25},          {"h199999999999999999", 100, 25},
      {"s1512", 100, 25},         {"s19100", 100, 25},      {"s1", 100, 25},
  };
  for (const Case& c : cases) {
    b.applyStatusUpdate(c.text);
    EXPECT_EQ(members[0]->getHp(), c.hp) << c.text;
    EXPECT_EQ(members[0]->getCp(), c.cp) << c.text;
  }
  // Offline the battle's own counters stay; a client takes them too.
  EXPECT_EQ(b.ailments[1][5], 0);
  ClientNetwork client;
  host.network = &client;
  // Member 1, ailment 5, value 12.
  b.applyStatusUpdate("s1512");
  b.applyStatusUpdate("s1612");  // ailment 6 is no counter
  // Index 0 is the enemy, so this sets battleHp[0] to 50.
  b.applyStatusUpdate("h050");
  EXPECT_EQ(b.ailments[1][5], 12);
  EXPECT_EQ(b.battleHp[0], 50);
  // client is a local object; the host must not keep a pointer to it after the test body ends.
  host.network = &host.offline;
}

TEST_F(BattleTest, AWholeBattleWithTheSameSeedGivesTheSameLog) {
  // Resets everything a battle can read or leave behind, so the seed alone decides how the two
  // runs go.
  auto play = [this](DWORD seed) {
    members.clear();
    host.party.clear();
    host.ria = 0;
    screen = CBattleLogScreen();
    CDungeonEnemy& e = makeEnemy("オーク", 300, 45, 10, 15);
    e.setExp(120);
    e.setRia(40);
    e.addAction(GetCommandById(kCommandIdNormalAttack));
    addMember("アリス", 120, 45, 15, 20).setCommand(0, 901);
    addMember("ボブ", 140, 50, 20, 12);
    CRand generator(seed);
    // The function holds a reference to the local generator, so it has to be taken out again
    // before the lambda returns.
    SetRulesRandom([&generator](unsigned n) { return static_cast<unsigned>(generator.Get() % n); });
    CAutoCommandInput automatic;
    CDungeonBattle b(enemyTemplate, &host, &automatic, &screen);
    const int result = RunBattle(b, host, &screen, 200000);
    SetRulesRandom(nullptr);
    std::string log;
    // The time is part of the log, so a change in pacing shows up even when the texts are the
    // same.
    for (const auto& line : screen.lines) log += std::to_string(line.timeMs) + " " + line.text + "\n";
    return std::make_pair(result, log);
  };
  const auto first = play(5);
  const auto again = play(5);
  // Two runs without an outcome would also be equal, so the first must have ended.
  ASSERT_NE(first.first, 0);
  EXPECT_EQ(first, again);
  EXPECT_NE(first.second.find("オークが現れた！"), std::string::npos);
  // play() sets ria to 0 at its start, so a victory leaves exactly the enemy's 40.
  if (first.first == kBattleVictory) { EXPECT_EQ(host.ria, 40); }
}

}  // namespace

namespace {

// An enemy file a player might have broken on purpose: every number at or
// near the int limit, a custom action of an absurd rate, every element and
// the boss flag.
const char kHostileEnemy[] =
    "name=限界竜\n"
    "img1=data/battle/enemy/dragon.bmp\n"
    "hp=2147483647\n"
    "cp=2147483647\n"
    "exp=2147483647\n"
    "ria=2147483647\n"
    "str=2147483647\n"
    "grd=2147483647\n"
    "dex=2147483647\n"
    "luc=2147483647\n"
    "com1=通常攻撃\n"
    "com2=全力攻撃\n"
    "com3=破滅,99999999.9,4,紅,吸収\n"
    "com4=集中\n"
    "body=全属性耐性,ボス音楽\n"
    "\n";

}  // namespace

// Battle arithmetic on numbers from definition files and equipment: turn
// keys, the shared experience, stat bonuses and the money won are worked
// out in 64 bits and held at the int range. (Under the sanitizer build any
// signed overflow on the way aborts the test.)
TEST_F(BattleTest, ValuesAtTheIntLimitNeverOverflow) {
  struct Case {
    const char* name;
    int memberHp;
    int startRia;
  };
  // The first party starts 47 below the limit, so the prize must be held there. The second has 1
  // hp and is meant to lose, which leaves its negative amount as it was.
  const Case cases[] = {{"the party holds out", 2147483647, 2147483600}, {"the party falls", 1, -2147483600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    members.clear();
    host.party.clear();
    host.ria = c.startRia;
    screen = CBattleLogScreen();
    std::istringstream file(kHostileEnemy);
    CDungeonEnemyReader().load(file);
    enemyTemplate = FindEnemy("限界竜");
    ASSERT_FALSE(enemyTemplate.isNull());
    ASSERT_EQ(enemyTemplate->getExp(), 2147483647);

    CDungeonItem relic;
    relic.setRegistrationNumber(3);
    // Two relics on a stat at the limit add up to 3 * 2147483647 = 6442450941, far past 32 bits.
    // On a stat of -2147483647 they give exactly 2147483647.
    for (int j = 0; j < 6; ++j) relic.setBonus(j, 2147483647);
    // Raises on top of stats at the limit, regeneration, critical skills;
    // a stat far below 0 before a level-up.
    const std::vector<int> commands[2] = {{1024, 416, 308, 16}, {1022, 1023, 307, 306}};
    for (int i = 0; i < 2; ++i) {
      CDungeonCharacter& m =
          addMember(i == 0 ? "アリス" : "ボブ", c.memberHp, 2147483647, 2147483647, 2147483647, 2147483647,
                    i == 0 ? 2147483647 : -2147483647);
      m.setStatus(kStatLuck, 2147483647);
      m.setEquip(kEquipMainHand, relic);
      m.setEquip(kEquipAccessory1, relic);
      for (std::size_t k = 0; k < commands[i].size(); ++k) m.setCommand(static_cast<int>(k), commands[i][k]);
      // This leaves room for 647 more, while the share of experience is over a thousand million.
      m.setExp(2147483000);
    }
    CRand generator(11);
    SetRulesRandom([&generator](unsigned n) { return static_cast<unsigned>(generator.Get() % n); });
    CAutoCommandInput automatic;
    // (2147483647 + 1) / 2 = 1073741824; in 32 bits the + 1 alone would already overflow.
    CDungeonBattle b(enemyTemplate, &host, &automatic, &screen);
    // Two members share the experience, rounded up and held at the limit.
    EXPECT_EQ(b.enemy->getExp(), 1073741824);
    for (int m = 1; m <= 2; ++m)
      for (int j = 0; j < 5; ++j) EXPECT_EQ(b.battleStats[m][j], 2147483647) << m << " " << j;
    const int result = RunBattle(b, host, &screen, 200000);
    SetRulesRandom(nullptr);
    EXPECT_NE(result, 0);
    if (result == kBattleVictory) {
      // This value fits the first case. From -2147483600 a victory would add up to 47, so the
      // second case depends on the party losing.
      EXPECT_EQ(host.ria, 2147483647);
    } else {
      EXPECT_EQ(host.ria, c.startRia);
    }
  }
  // The enemy was registered by the reader above and would otherwise be found by later tests.
  EnemyRegistry.clear();
}
