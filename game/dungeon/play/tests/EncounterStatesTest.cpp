// Encounters and the treasure box: the weighted pick, an unknown enemy,
// whole battles won and lost (the wipe-out's push order), and every phase
// of the box: the every-second and every-fourth battle rules, the unlock
// rates, giving up, opening, the trap's damage lines, the throw-away list
// with a full inventory, and the box picture against the data file.
#include "game/dungeon/play/EncounterStates.h"

#include <gtest/gtest.h>

#include <fstream>

#include "game/dungeon/play/DungeonMove.h"
#include "game/dungeon/play/EventRunner.h"
#include "game/dungeon/play/EventStates.h"
#include "game/dungeon/play/tests/FieldTestKit.h"
#include "game/dungeon/play/tests/ViewFixtures.h"
#include "game/flow/Globals.h"
#include "game/rules/DungeonItem.h"
#include "testing/ScriptedRand.h"

namespace {

using tove_field_test::Field;
using tove_field_test::RunField;
namespace kit = tove_field_test;

// A roll is matched against running sums of the weights, with weights of 0 or below adding
// nothing. With weights 1 and 3 the roll of 0 takes the first enemy and 1 to 3 take the second.
// With -5, 0, 2 and 3, rolls 0 and 1 belong to the third entry and 2 to 4 to the fourth, so the
// negative weight does not shrink the total. A hidden party, an empty list or a list without a
// positive weight gives no encounter.
TEST(Encounters, TheRandomPickFollowsTheWeightsInListOrder) {
  struct Case {
    std::vector<AppEnemy> list;
    bool hidden;
    DWORD roll;
    const char* enemy;  // "" none
  };
  const Case cases[] = {
      {{{"スライム", 5}}, false, 4, "スライム"},
      {{{"スライム", 1}, {"コウモリ", 3}}, false, 0, "スライム"},
      {{{"スライム", 1}, {"コウモリ", 3}}, false, 1, "コウモリ"},
      {{{"スライム", 1}, {"コウモリ", 3}}, false, 3, "コウモリ"},
      {{{"スライム", 2}, {"コウモリ", 3}, {"ゴブリン", 1}}, false, 5, "ゴブリン"},
      {{{"スライム", 1}}, true, 0, ""},
      {{}, false, 0, ""},
      // Weights of 0 or below stay in the floor's table but are never drawn.
      {{{"スライム", -5}, {"亡霊", 0}, {"ゴブリン", 2}, {"コウモリ", 3}}, false, 0, "ゴブリン"},
      {{{"スライム", -5}, {"亡霊", 0}, {"ゴブリン", 2}, {"コウモリ", 3}}, false, 2, "コウモリ"},
      {{{"スライム", -5}, {"亡霊", 0}, {"ゴブリン", 2}, {"コウモリ", 3}}, false, 4, "コウモリ"},
      {{{"亡霊", 0}}, false, 0, ""},
  };
  RunField([&](Field& f, CDungeonMain&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.roll);
      f.game.clearStates();
      f.game.m_map.appEnemies = c.list;
      f.game.m_partyHidden = c.hidden;
      auto* walking = new CDungeonStateMove;
      f.game.pushState(Count_Ptr<CDungeonStateBase>(walking));
      // The walking state gets its frame before the roll is scripted, so the scripted number is
      // left for startRandomBattle.
      f.frame();
      GameRandom() = tove_testing::ScriptedRand({c.roll});
      walking->startRandomBattle();
      auto* encounter = dynamic_cast<CDungeonStateEventEnemy*>(f.top());
      // When no encounter was pushed the cast gives null and the name compares as empty, which is
      // what the rows with "" expect.
      EXPECT_EQ(encounter != nullptr ? encounter->enemyName : std::string(), c.enemy);
    }
  });
}

// The encounter still counts as a battle (6 becomes 7) and wipes the result left by the battle
// before (3 becomes 0), although nobody is fought. The report shows the full name, including the
// part from "@@" on, and reading it leaves an empty stack.
TEST(Encounters, AnEnemyWithoutADefinitionIsReportedAndNotFought) {
  RunField([](Field& f, CDungeonMain&) {
    f.game.m_battleCount = 6;
    f.game.m_lastBattleResult = 3;
    f.game.pushEnemyEncounter("幻の竜@@9");
    f.frame();
    EXPECT_EQ(f.game.m_battleCount, 7);
    EXPECT_EQ(f.game.m_lastBattleResult, 0);
    ASSERT_NE(f.topMessage(), nullptr);
    EXPECT_EQ(f.topMessage()->message.interval, 100);
    EXPECT_EQ(f.readMessage(), "イベント：敵出現\n敵名：幻の竜@@9");
    EXPECT_EQ(f.top(), nullptr);
  });
}

// Only the first stat differs between foes. HP and the first stat decide how a fight goes: 1 HP
// falls to the first hit, while 30000 HP with 900 outlasts and fells a weak party.
void RegisterFoe(const std::string& name, int hp, int attack, int exp) {
  CDungeonEnemy e;
  e.setName(name);
  e.setHpMaxBase(hp);
  e.setHp(hp);
  const int stats[6] = {attack, 10, 10, 0, 0, 0};
  for (int j = 0; j < 6; ++j) e.setStatus(j, stats[j]);
  e.setExp(exp);
  RegisterEnemy(e);
}

CDungeonCharacter* Fighter(Field& f, const std::string& name, int hp, int attack) {
  CDungeonCharacter* c = f.addMember(name, hp, hp, 100, 100);
  const int stats[6] = {attack, 20, 20, 30, 30, 0};
  for (int j = 0; j < 6; ++j) c->setStatus(j, stats[j]);
  return c;
}

// Frames until the encounter state is gone, the player pressing decide
// every other frame (the command window's first command, its first
// target); false when it never went.
bool FightOut(Field& f, CDungeonStateBase* encounter) {
  // The bound is 20000 frames of 16 ms, 320 seconds of game time, so a battle that hangs fails the
  // test instead of blocking it.
  for (int i = 0; i < 20000; ++i) {
    // The key is released on odd frames so that each press is a new one and not a key held down.
    if (i % 2 == 0) {
      f.keyDown(kit::kDikDecide);
    } else {
      f.keyUp(kit::kDikDecide);
    }
    f.frame(16);
    const auto& entries = f.game.getStateStack()->entries();
    bool present = false;
    // The whole stack is searched because other states may lie above the encounter. Only addresses
    // are compared: once popped, the encounter may be destroyed, so the pointer must not be
    // followed here.
    for (const GameStateEntry& e : entries) present = present || e.state.get() == encounter;
    if (!present) {
      // The key is let go, in a frame that takes no time, so that the last press does not answer
      // whatever state comes next, such as the box's menu.
      f.keyUp(kit::kDikDecide);
      f.frame(0);
      return true;
    }
  }
  return false;
}

// One foe with 1 HP against an attack of 200 makes the win certain. The battle count goes from 1
// to 2, an even number, which is what brings the box.
TEST(Encounters, AWonBattleOffersTheBoxAfterEverySecondBattleAndEndsTheEscapeRun) {
  RunField([](Field& f, CDungeonMain&) {
    RegisterFoe("スライム", 1, 1, 100);
    Fighter(f, "アリス", 500, 200);
    f.game.m_escapeCount = 2;
    f.game.m_battleCount = 1;  // this battle is the second
    // A counter of 0 means the view's fade is still running and -1 that none is; the encounter
    // holds its battle back until then.
    f.game.m_viewFadeCounter = 0;
    f.game.pushEnemyEncounter("スライム");
    f.frames(3);
    auto* encounter = dynamic_cast<CDungeonStateEventEnemy*>(f.top());
    ASSERT_NE(encounter, nullptr);
    EXPECT_FALSE(encounter->battle);  // no battle while the view fades
    f.game.m_viewFadeCounter = -1;
    ASSERT_TRUE(FightOut(f, encounter));
    EXPECT_EQ(f.game.m_lastBattleResult, 1);
    EXPECT_EQ(f.game.m_battleCount, 2);
    // A win ends the run of escapes, so the 2 set above falls to 0.
    EXPECT_EQ(f.game.m_escapeCount, 0);
    auto* box = dynamic_cast<CDungeonStateEventTreasureBox*>(f.top());
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->value, 80);  // EXP 100 x 80..120 percent
    EXPECT_LE(box->value, 120);
  });
}

// The move is pushed first and the message over it. As only the top state runs, the party leaves
// the floor after the text has been read, not before.
TEST(Encounters, AWipeOutShowsItsMessageAboveTheMoveToTheTitle) {
  RunField([](Field& f, CDungeonMain&) {
    RegisterFoe("竜", 30000, 900, 1);
    Fighter(f, "アリス", 1, 1);
    f.game.m_viewFadeCounter = -1;
    f.game.pushEnemyEncounter("竜");
    f.frame();
    ASSERT_TRUE(FightOut(f, f.top()));
    EXPECT_EQ(f.game.m_lastBattleResult, 2);
    const auto& entries = f.game.getStateStack()->entries();
    // Entry 0 is the bottom of the stack and the last entry its top, so the move must be found at
    // 0 with the message above it.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(dynamic_cast<CDungeonStateEventMove*>(entries[0].state.get()), nullptr);
    ASSERT_NE(f.topMessage(), nullptr);
    EXPECT_TRUE(f.topMessage()->message.lineMode);
    EXPECT_EQ(f.topMessage()->message.interval, 500);
    f.frames(5);
    EXPECT_EQ(f.game.m_mapName, "");  // not before the message is read
    EXPECT_EQ(f.readMessage(), "パーティは全滅した…。");
    EXPECT_EQ(f.game.m_mapName, "全滅");
  });
}

// Every member flees at once.
class FleeingInput : public IBattleCommandInput {
 public:
  void open(CDungeonBattle&, int) override {}
  int poll(CDungeonBattle&, int) override { return kCommandIdFlee; }
  void openSeal(CDungeonBattle&, int, int) override {}
  int pollSeal(CDungeonBattle&, int) override { return -1; }
};

// The count reaches 2 here as well, where a win would have offered a box, so the empty stack at
// the end is due to the escape alone. The results seen in these tests are 1 for a win, 2 for a
// wipe-out and 3 for an escape.
TEST(Encounters, AnEscapeCountsAndOffersNoBox) {
  RunField([](Field& f, CDungeonMain& game) {
    RegisterFoe("スライム", 1000, 1, 100);
    Fighter(f, "アリス", 500, 1);
    game.m_escapeCount = 2;
    game.m_battleCount = 1;
    game.m_viewFadeCounter = -1;
    game.pushEnemyEncounter("スライム");
    f.frame(0);
    auto* encounter = dynamic_cast<CDungeonStateEventEnemy*>(f.top());
    ASSERT_NE(encounter, nullptr);
    // The battle is handed the address of this object, so it has to live until the fight is over.
    FleeingInput flee;
    // This battle is put in place before FightOut runs, so its commands come from the fleeing
    // input and not from the keys FightOut presses.
    encounter->battle = Count_Ptr<CDungeonBattle>(new CDungeonBattle(encounter->enemyTemplate, &game, &flee, nullptr));
    ASSERT_TRUE(FightOut(f, encounter));
    EXPECT_EQ(game.m_lastBattleResult, 3);
    EXPECT_EQ(game.m_escapeCount, 3);
    EXPECT_EQ(f.top(), nullptr);
  });
}

// The rows agree with 100 - value / divisor / 5 + luck / 2, held between 2 and 98, with negative
// luck counting as 0. Worth 100 with divisor 8 gives 12, then 2, so 98; worth 1000 with luck 390
// gives 100 - 200 + 195 = 95, and without luck it would be -100 and is raised to 2.
TEST(TreasureBox, UnlockRatesFollowWorthSkillsAndLuck) {
  struct Case {
    int value, divisor, luck, rate;
  };
  const Case cases[] = {{100, 1, 0, 80},  {100, 8, 0, 98},   {100, 2, 0, 90},   {100, 4, 0, 95},
                        {100, 1, 20, 90}, {100, 1, -30, 80}, {1000, 1, 0, 2},   {1000, 1, 390, 95},
                        {5, 1, 0, 98},    {0, 1, 0, 98}};
  for (const Case& c : cases) EXPECT_EQ(UnlockRate(c.value, c.divisor, c.luck), c.rate) << c.value << " " << c.divisor;
}

// A box of that worth after battle `battles`, on top of the stack.
CDungeonStateEventTreasureBox* PushBox(Field& f, int value, int battles) {
  f.game.m_battleCount = battles;
  f.game.m_viewFadeCounter = -1;
  auto* box = new CDungeonStateEventTreasureBox;
  box->value = value;
  f.game.pushState(Count_Ptr<CDungeonStateBase>(box));
  // After an odd number of battles the state is gone once this frame has run, so the returned
  // pointer is good only when the box stayed on the stack.
  f.frame();
  return box;
}

TEST(TreasureBox, OnlyEverySecondBattleOffersABoxToTheMembersStillStanding) {
  RunField([](Field& f, CDungeonMain&) {
    f.addMember("アリス", 10, 10);
    f.addMember("ボブ", 0, 10);  // fainted: not offered
    // Command 304 in the first slot gives this member a rate of 98 where the first member has 80,
    // the same as divisor 8 in the rate table.
    f.addMember("カイ", 10, 10)->setCommand(0, 304);
    PushBox(f, 100, 3);
    EXPECT_EQ(f.top(), nullptr);

    auto* box = PushBox(f, 100, 2);
    ASSERT_EQ(f.top(), box);
    EXPECT_EQ(box->money, 100);
    // Battle 2 is even but no multiple of four, so the box holds money and no item.
    EXPECT_EQ(box->loot, 0);
    EXPECT_EQ(box->unlockRate[0], 80);
    EXPECT_EQ(box->unlockRate[2], 98);
    EXPECT_EQ(box->selector.labels[0], (std::vector<std::string>{"アリス", "カイ", "宝箱を開けない"}));
    EXPECT_EQ(box->selector.helps[0][1], "カイが宝箱を開けます。\n（開錠率98％）");
    // The values are places in the party, not rows of the menu: the fainted member leaves a gap at
    // 1, and -1 stands for giving up. The unlock rates are indexed by party place too.
    EXPECT_EQ(box->selector.values[0], (std::vector<int>{0, 2, -1}));
  });
}

TEST(TreasureBox, GivingUpGivesNothingAndOpeningPaysTheMoney) {
  RunField([](Field& f, CDungeonMain&) {
    f.addMember("アリス", 10, 10);
    PushBox(f, 100, 2);
    // With one member standing, row 0 is that member and row 1 gives up.
    f.choose(1);
    EXPECT_EQ(f.topMessage()->message.interval, 100);
    EXPECT_EQ(f.readMessage(), "宝箱をあきらめました。");
    EXPECT_EQ(f.game.m_ria, 0);
    EXPECT_EQ(f.top(), nullptr);

    auto* box = PushBox(f, 100, 2);
    // A roll opens the box when it is below the rate: 79 is the highest that succeeds at 80, and
    // the trap test uses 80 as the lowest that fails.
    GameRandom() = tove_testing::ScriptedRand({79});  // below the rate of 80
    f.choose(0);
    EXPECT_EQ(box->picture, 1);
    EXPECT_EQ(f.topMessage()->message.interval, 400);
    EXPECT_EQ(f.readMessage(), "開錠に成功！\n100Riaを得た！");
    EXPECT_EQ(f.game.m_ria, 100);
    f.frames(3);
    EXPECT_EQ(f.top(), nullptr);
  });
}

TEST(TreasureBox, TheTrapHurtsTheStandingMembersWithAReportAndAFlash) {
  RunField([](Field& f, CDungeonMain&) {
    CDungeonCharacter* a = f.addMember("アリス", 50, 50);
    f.addMember("ボブ", 0, 50);
    CDungeonCharacter* c = f.addMember("カイ", 9, 50);
    PushBox(f, 100, 2);
    // Random(100) 80 misses the rate of 80; the trap's worth is 100 / 10;
    // Random(41) 40 and 0 give 12 and 8 (9 HP: a blow of 8 leaves 1).
    GameRandom() = tove_testing::ScriptedRand({80, 40, 0});
    f.choose(0);
    const auto& entries = f.game.getStateStack()->entries();
    // The report lies below and the flash above it, so the flash plays out before the first line
    // is shown.
    ASSERT_EQ(entries.size(), 2u);
    auto* report = dynamic_cast<CDungeonStateMessageForDamage*>(entries[0].state.get());
    ASSERT_NE(report, nullptr);
    EXPECT_NE(dynamic_cast<CDungeonStateFlushAndSE*>(entries[1].state.get()), nullptr);
    const int t = f.game.getMessageTime();
    // The first two lines appear one after the other. The empty entry with time -1 then clears
    // them, and the entry with -2 puts both back as the heading over the damage lines. Negative
    // times are marks, not durations.
    EXPECT_EQ(report->lines, (std::vector<std::string>{"開錠に失敗！", "罠が発動した！", "", "開錠に失敗！\n罠が発動した！",
                                                       "アリスに12ダメージ！", "カイに8ダメージ！"}));
    EXPECT_EQ(report->times, (std::vector<int>{t, t, -1, -2, t, t}));
    // The HP are already lowered while flash and report still wait on the stack: 50 - 12 = 38 and
    // 9 - 8 = 1. The fainted member gets neither a line nor a draw.
    EXPECT_EQ(a->getHp(), 38);
    EXPECT_EQ(c->getHp(), 1);
  });
}

// Two item files' worth of items: prices 10, 74, 75 and 500 in the first.
void RegisterItems() {
  // Emptying the table first makes the item numbers below hold whatever was registered before.
  ClearItemTable();
  const int prices[] = {10, 74, 75, 500};
  for (int i = 0; i < 4; ++i) {
    CDungeonItem item;
    // The part from "@@" on does not belong to the shown name, so the messages read "品2" without
    // it.
    item.setName("品" + std::to_string(i + 1) + "@@x");
    item.setPrice(prices[i]);
    item.setRegistrationNumber(i + 1);
    RegisterItem(item);
  }
  // The end is one past the last item: items 1 to 4 end at 5.
  SetItemFileEnd(0, 5);
}

TEST(TreasureBox, EveryFourthBattleAddsAnItemCheaperThanSevenAndAHalfBoxes) {
  RunField([](Field& f, CDungeonMain&) {
    RegisterItems();
    f.addMember("アリス", 10, 10);
    // Worth 10: below 75 are items 1 and 2; the draw takes the second.
    GameRandom() = tove_testing::ScriptedRand({1});
    // The item is drawn when the box is entered, before anyone tries the lock. That is why the
    // draw is scripted before PushBox and the unlock roll separately after it.
    auto* box = PushBox(f, 10, 4);
    EXPECT_EQ(box->loot, 2);
    GameRandom() = tove_testing::ScriptedRand({0});
    f.choose(0);
    EXPECT_EQ(f.readMessage(), "開錠に成功！\n10Riaを得た！\n品2を得た！");
    ASSERT_EQ(f.game.m_inventory.size(), 1u);
    EXPECT_EQ(f.game.m_inventory[0].getRegistrationNumber(), 2);
  });
}

// A pass with -1 cancels the list and loses the find; a pass with 3 throws away the item in slot 3
// and keeps the find. The inventory holds 50 items after both.
TEST(TreasureBox, WithFiftyItemsTheFindLeadsToTheThrowAwayListWhoseCancelDropsIt) {
  for (int throwAway : {-1, 3}) {
    SCOPED_TRACE(throwAway);
    RunField([&](Field& f, CDungeonMain&) {
      RegisterItems();
      f.addMember("アリス", 10, 10);
      for (int i = 0; i < 50; ++i) f.game.m_inventory.push_back(GetItemByIndex(i % 2 == 0 ? 1 : 4));
      GameRandom() = tove_testing::ScriptedRand({0});
      auto* box = PushBox(f, 10, 8);
      ASSERT_EQ(box->loot, 1);
      // Slot 3 gets an item found nowhere else in the inventory, so the message and the final
      // check can tell exactly which slot was given up.
      f.game.m_inventory[3] = GetItemByIndex(3);
      GameRandom() = tove_testing::ScriptedRand({0});
      f.choose(0);
      EXPECT_EQ(f.readMessage(), "開錠に成功！\n10Riaを得た！\n品1を得た！");
      f.frame();
      EXPECT_EQ(box->phase, 4);
      // Slots run from 0 to 49, so 50 stands for the find itself: cancelling means throwing that
      // away.
      EXPECT_EQ(box->selector.cancelValue, 50);
      // The count fits 51 entries, the carried items and the find, at seven a page: pages 0 to 6
      // take entries 0 to 48, and page 7 has 49 and 50 left.
      EXPECT_EQ(box->selector.getItemCount(7), 2 + 1);  // items 49 and 50, and the page header
      EXPECT_EQ(box->selector.helps[0][3], "どのアイテムを捨てますか？");
      f.frames(6);
      if (throwAway < 0) {
        f.tap(kit::kDikCancel);
      } else {
        f.choose(throwAway);
      }
      f.frames(2);
      EXPECT_EQ(f.readMessage(), throwAway < 0 ? "品1を捨てました。" : "品3を捨てました。");
      ASSERT_EQ(f.game.m_inventory.size(), 50u);
      // The find takes over the freed slot instead of going to the end, so slot 3 holds item 1
      // after the choice and still item 3 after the cancel.
      EXPECT_EQ(f.game.m_inventory[3].getRegistrationNumber(), throwAway < 0 ? 3 : 1);
      f.frames(3);
      EXPECT_EQ(f.top(), nullptr);
    });
  }
}

// The box pictures' pattern: channels from the pixel's position.
int Channel(int x, int y, int seed, int channel) {
  // Red follows x, green follows y and blue both, so a shifted, mirrored or swapped picture does
  // not match; the seed tells the two boxes apart. At (10, 90) with seed 99 the channels are 169,
  // 222 and 231, each cut to its low eight bits.
  return channel == 0 ? (x * 7 + seed) & 255 : channel == 1 ? (y * 11) & 255 : (x * y + seed) & 255;
}
void WriteBox(const std::string& path, int seed) {
  tove_view_test::WriteBmp(path, 180, 180, [&](int x, int y) {
    return static_cast<tove_view_test::Colour>(Channel(x, y, seed, 0) << 16 | Channel(x, y, seed, 1) << 8 | Channel(x, y, seed, 2));
  });
}

TEST(TreasureBox, TheBoxIsDrawnAtTheViewsCornerAndStaysBelowItsMessage) {
  RunField([](Field& f, CDungeonMain&) {
    WriteBox("data/battle/box1.bmp", 0);
    WriteBox("data/battle/box2.bmp", 99);
    f.addMember("アリス", 10, 10);
    PushBox(f, 100, 2);
    // The lower half of the view: the menu at (8, 8) covers the top.
    const auto expectBox = [&](int seed) {
      // Wrong pixels are counted and checked once, so a misplaced picture gives one failure and
      // not up to 16200.
      int wrong = 0;
      for (int y = 90; y < 180; ++y)
        for (int x = 0; x < 180; ++x)
          if (f.game.getBackPlane()->GetPixel(5 + x, 5 + y) !=
              ColourOf(Channel(x, y, seed, 0), Channel(x, y, seed, 1), Channel(x, y, seed, 2)))
            ++wrong;
      EXPECT_EQ(wrong, 0) << seed;
      // The picture's 180 columns and rows start at 5 and end at 184, so (4, 4) lies just outside
      // its corner and column 185 just past its right edge. Both must stay black.
      EXPECT_EQ(f.game.getBackPlane()->GetPixel(4, 4), 0u);
      EXPECT_EQ(f.game.getBackPlane()->GetPixel(185, 150), 0u);
    };
    f.frame();
    expectBox(0);
    GameRandom() = tove_testing::ScriptedRand({0});
    f.choose(0);
    ASSERT_NE(f.topMessage(), nullptr);
    f.frame();
    expectBox(99);  // open, drawn below the message
  });
}

}  // namespace
