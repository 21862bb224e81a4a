// The battle's command window over a real battle, driven by key events: the
// pages each member gets, the grey commands the cursor rests on, the target
// window and its cancel, the step back to an earlier member, and the seal
// menu after a level-up.
#include "game/battle/play/BattleCommandWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/battle/DungeonBattle.h"
#include "game/battle/HeadlessBattle.h"
#include "game/flow/DungeonHost.h"
#include "game/flow/DungeonInput.h"
#include "game/rules/CommandRecord.h"
#include "platform/input/testing/EventInjection.h"
#include "testing/FreshProcess.h"
#include "testing/InputApp.h"
#include "toveSDK/draw/FastDraw.h"

namespace {

constexpr int kDown = 208, kLeft = 203, kRight = 205, kDecide = 44, kCancel = 45;

// The main object as the menus see it: a display, the game input, a frame
// time of 16 ms and the help line.
class WindowHost : public IDungeonHost {
 public:
  explicit WindowHost(CInputApp& app) : m_app(app) {
    draw.SetDisplay(false, 320, 240, 0);
    input = std::make_unique<CDungeonInput>(this);
    app.Focus(true);
  }
  ~WindowHost() override { input.reset(); }
  int getDisplayMode() const override { return 0; }
  int getFrameMs() const override { return 16; }
  CFastPlane* getBackPlane() override { return draw.GetSecondary(); }
  CDungeonInput* getInput() override { return input.get(); }
  void playSoundEffect(int) override {}
  void setHelpLine(const char* text) override { help = text != nullptr ? text : ""; }

  CFastDraw draw;
  std::unique_ptr<CDungeonInput> input;
  std::string help;

 private:
  CInputApp& m_app;

 public:
  // One game frame: input, the battle's step, then the windows.
  void frame(CDungeonBattle* battle) {
    m_app.Frame();
    input->poll();
    if (battle != nullptr) battle->update();
    CDungeonSelect::updateAll(this);
  }
};

// A party, an enemy and a battle whose members choose through the window.
struct World {
  explicit World(CInputApp& app, std::vector<std::vector<int>> slots, int cp = 40) : host(app), window(&host) {
    enemy->setName("オーク");
    enemy->setHpMaxBase(100);
    enemy->setHp(100);
    for (size_t i = 0; i < slots.size(); ++i) {
      auto c = std::make_unique<CDungeonCharacter>(false);
      c->setName("隊員" + std::to_string(i + 1));
      c->setHpMaxBase(100);
      c->setHp(100);
      c->setCpMaxBase(40);
      c->setCp(cp);
      for (size_t s = 0; s < slots[i].size(); ++s) c->setCommand(static_cast<int>(s), slots[i][s]);
      members.push_back(std::move(c));
    }
    for (auto& c : members) battleHost.party.push_back(c.get());
    battleHost.frameMs = 16;
  }
  void begin() {
    battle = std::make_unique<CDungeonBattle>(enemy, &battleHost, &window);
    // The turn's input: the enemy has chosen, member 1 is asked.
    battle->phase = 2;
    battle->phaseTimer = 0;
    battle->inputRestart = 1;
    battle->command[0] = 0;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) host.frame(battle.get());
  }
  void tap(int dik) {
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), dik, true));
    frames(1);
    ASSERT_TRUE(PushKeyEvent(GetHWnd(), dik, false));
    frames(1);
  }
  // The labels of a page without its header item.
  std::vector<std::string> page(int p) const {
    const auto& labels = window.menu.labels[p];
    return std::vector<std::string>(labels.begin() + 1, labels.end());
  }

  WindowHost host;
  CHeadlessBattleHost battleHost;
  CBattleCommandWindow window;
  Count_Ptr<CDungeonEnemy> enemy{new CDungeonEnemy()};
  std::vector<std::unique_ptr<CDungeonCharacter>> members;
  std::unique_ptr<CDungeonBattle> battle;
};

const std::vector<std::string> kBasics = {"通常攻撃", "全力攻撃", "防御行動", "回避行動", "逃げる"};

TEST(BattleCommandWindow, PagesHoldTheBasicsTheLearnedCommandsAndOnePagePerCombinedSkill) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    struct Case {
      std::vector<int> slots;
      std::vector<std::vector<std::string>> pages;  // from page 1 on
    };
    const Case cases[] = {
        {{}, {}},
        // A passive skill (4) is no command; the combined page takes page 1.
        {{930, 4}, {{"ファイアストーム", "ファイアテンペスト", "ファイアクライシス", "エクスプロージョン"}}},
        {{901, 410, 931, 701},
         {{"ファイアストーム", "ヒーリング"},
          {"サンダーストーム", "サンダーテンペスト", "サンダークライシス", "ライトニングボルト"},
          {"火遁", "水遁", "神炎", "氷竜"}}},
    };
    for (const Case& c : cases) {
      World w(app, {c.slots});
      w.begin();
      w.frames(1);
      const CDungeonSelect& menu = w.window.menu;
      ASSERT_EQ(menu.state, CDungeonSelect::Choosing);
      EXPECT_TRUE(menu.alwaysHeader);
      EXPECT_EQ(w.page(0), kBasics);
      EXPECT_NE(menu.labels[0][0].find("(1/" + std::to_string(c.pages.size() + 1) + ")"), std::string::npos);
      for (size_t p = 0; p < c.pages.size(); ++p) EXPECT_EQ(w.page(static_cast<int>(p + 1)), c.pages[p]) << p + 1;
      EXPECT_TRUE(menu.labels[c.pages.size() + 1].empty());
      EXPECT_EQ(menu.x, 183 - CommandMenuWidth);
      EXPECT_EQ(menu.y, 10);
      EXPECT_GE(menu.minWidth, 1);
      EXPECT_EQ(w.battleHost.highlightSlot, 0);
    }
  }));
}

TEST(BattleCommandWindow, CommandsOutOfReachAreGreyButShowTheirHelp) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    struct Case {
      int cp;
      bool strongEnemy;
      int partySize;
      std::vector<int> greyOnPage1;  // by item, 1 grey
      bool fleeGrey;
    };
    const Case cases[] = {
        {40, false, 1, {0, 0, 1}, false},  // サクリファイス needs a comrade
        {40, false, 2, {0, 0, 0}, false},
        {3, false, 2, {1, 0, 0}, false},   // ヒーリング costs 4, キュアマインド 2, サクリファイス 1
        {40, true, 1, {0, 0, 1}, true},    // 超耐性: no fleeing
    };
    for (const Case& c : cases) {
      std::vector<std::vector<int>> slots(static_cast<size_t>(c.partySize), std::vector<int>{410, 421, 415});
      World w(app, slots, c.cp);
      if (c.strongEnemy) w.enemy->setFlags(1);
      w.begin();
      w.frames(1);
      const CDungeonSelect& menu = w.window.menu;
      for (size_t i = 0; i < c.greyOnPage1.size(); ++i)
        EXPECT_EQ(menu.flags[1][i + 1], c.greyOnPage1[i] ? 3 : 0) << "cp " << c.cp << " item " << i;
      EXPECT_EQ(menu.flags[0][5], c.fleeGrey ? 3 : 0);
    }
    // The cursor rests on a grey command, shows its help and cannot decide it.
    World w(app, {{410}}, 3);
    w.begin();
    w.frames(6);
    w.tap(kRight);
    w.frames(2);
    ASSERT_EQ(w.window.menu.page, 1);
    EXPECT_EQ(w.window.menu.cursor, 1);
    EXPECT_EQ(w.host.help, GetCommand("ヒーリング").description);
    w.tap(kDecide);
    EXPECT_EQ(w.window.menu.state, CDungeonSelect::Choosing);
    EXPECT_EQ(w.battle->command[1], -1);
    EXPECT_EQ(w.battle->phase, 2);
  }));
}

TEST(BattleCommandWindow, TargetWindowListsStandingMembersAndItsCancelKeepsPageAndCursor) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    World w(app, {{901, 410, 414}, {}, {}});
    w.members[1]->setHp(0);  // member 2 has fallen
    w.begin();
    w.battle->battleHp[2] = 0;
    w.battle->turnFlags[2] = 1;  // as the turn's start marks the fallen
    w.frames(6);
    w.tap(kRight);
    w.frames(2);
    w.tap(kDown);  // ヒーリング
    ASSERT_EQ(w.window.menu.cursor, 2);
    w.tap(kDecide);
    w.frames(1);
    ASSERT_NE(w.window.subWindow.get(), nullptr);
    CDungeonSelect* targets = w.window.subWindow.get();
    EXPECT_EQ(targets->labels[0], (std::vector<std::string>{"隊員1", "隊員3"}));
    EXPECT_EQ(targets->values[0], (std::vector<int>{1, 3}));
    int tw = 0, th = 0;
    targets->getPageSize(0, tw, th);
    EXPECT_EQ(targets->x, w.window.menuLeft - tw - 2);
    EXPECT_EQ(targets->y, 10);

    w.frames(6);
    w.tap(kCancel);
    w.frames(2);
    EXPECT_EQ(w.window.subWindow.get(), nullptr);
    EXPECT_EQ(w.window.menu.state, CDungeonSelect::Choosing);
    EXPECT_EQ(w.window.menu.page, 1);
    EXPECT_EQ(w.window.menu.cursor, 2);
    EXPECT_EQ(w.battle->phase, 2);

    // Now the full revival: the fallen member is offered too; member 3.
    w.tap(kDown);
    w.tap(kDecide);
    w.frames(1);
    ASSERT_NE(w.window.subWindow.get(), nullptr);
    EXPECT_EQ(w.window.subWindow->values[0], (std::vector<int>{1, 2, 3}));
    w.frames(6);
    w.tap(kDown);
    w.tap(kDown);
    w.tap(kDecide);
    w.frames(3);
    EXPECT_EQ(w.battle->command[1], 414);
    EXPECT_EQ(w.battle->memberTarget[1], 3);
    // Member 2 cannot choose: member 3's window is open.
    EXPECT_EQ(w.battle->phase, 4);
    EXPECT_EQ(w.battleHost.highlightSlot, 2);
  }));
}

TEST(BattleCommandWindow, CancelStepsBackToTheLastMemberWhoCanChoose) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    struct Case {
      int asleep;       // member asleep, 0 none
      int fallen;       // member fallen, 0 none
      int backToPhase;  // after member 3 cancels
    };
    const Case cases[] = {{0, 0, 3}, {2, 0, 2}, {0, 2, 2}, {1, 2, 4}};
    for (const Case& c : cases) {
      World w(app, {{}, {}, {}});
      w.begin();
      if (c.asleep > 0) w.battle->ailments[c.asleep][kAilSleep] = 3;
      if (c.fallen > 0) w.battle->battleHp[c.fallen] = 0;
      w.battle->command[1] = 0;
      w.battle->command[2] = 0;
      w.battle->phase = 4;  // member 3 chooses
      w.frames(6);
      w.tap(kCancel);
      w.frames(1);
      EXPECT_EQ(w.battle->phase, c.backToPhase) << c.asleep << "/" << c.fallen;
      if (c.backToPhase < 4) { EXPECT_EQ(w.battle->command[c.backToPhase - 1], -1); }
    }
    // Member 1 has nobody before it: its cancel opens its own window again.
    World w(app, {{}});
    w.begin();
    w.frames(6);
    w.tap(kCancel);
    w.frames(1);
    EXPECT_EQ(w.battle->phase, 2);
    EXPECT_EQ(w.window.menu.state, CDungeonSelect::Choosing);
  }));
}

TEST(BattleCommandWindow, TheSealMenuOffersTheNewCommandFirstAndSealsTheChosenOne) {
  IN_FRESH_PROCESS(RunInInputApp([](CInputApp& app) {
    for (int downs : {0, 2}) {
      World w(app, {{901, 902, 903, 904, 905, 906, 907, 410}});
      w.begin();
      w.battle->phase = 111;
      w.battle->sealMember = 1;
      w.battle->pendingCommand() = 411;
      w.frames(1);
      const CDungeonSelect& menu = w.window.menu;
      // The heading, the new command, the eight of the slots (after the
      // page header when a command window has shown one before).
      ASSERT_GE(menu.labels[0].size(), 10u);
      const size_t h = menu.labels[0].size() - 10;
      EXPECT_EQ(menu.labels[0][h], "取得コマンド");
      EXPECT_EQ(menu.flags[0][h], 2);
      EXPECT_EQ(menu.labels[0][h + 1], "ヒーリングプラス");
      EXPECT_EQ(menu.values[0][h + 1], -1);
      EXPECT_EQ(menu.helps[0][h + 1], "どれを封印しますか？\n" + GetCommand("ヒーリングプラス").description);
      EXPECT_EQ(menu.values[0][h + 2], 901);
      EXPECT_FALSE(menu.cancellable);
      EXPECT_FALSE(menu.showHelp);
      EXPECT_EQ(w.battleHost.helpLine, "コマンドは８個までしか\n習得できません。");
      w.frames(6);
      for (int i = 0; i < downs; ++i) w.tap(kDown);
      w.tap(kDecide);
      w.frames(1);
      EXPECT_EQ(w.members[0]->getCommand(0), 901);
      EXPECT_EQ(w.members[0]->getCommand(1), downs == 2 ? 411 : 902);
    }
  }));
}

}  // namespace
