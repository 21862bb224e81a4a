// Walking over small fixture floors with scripted keys: walls, doors, the
// barrier, the grid's edge, turning, walking backwards, the step and door
// sounds, the automap marks, the steps to the next random encounter with
// scripted random numbers, and the automap display.
#include "game/dungeon/play/DungeonMove.h"

#include <gtest/gtest.h>

#include "game/dungeon/play/CampMenu.h"
#include "game/dungeon/play/EncounterStates.h"
#include "game/dungeon/play/EventRunner.h"
#include "game/dungeon/play/tests/FieldTestKit.h"
#include "game/flow/Globals.h"
#include "testing/ScriptedRand.h"

namespace {

using tove_field_test::Field;
using tove_field_test::RunField;
namespace kit = tove_field_test;

constexpr uint32_t Cell(int north, int east, int south, int west, int event = 0) {
  return static_cast<uint32_t>(north | east << 4 | south << 8 | west << 12 | event << 16);
}

// 3 x 3: the centre (1, 1) is open to the north and the west, has a door
// (kind 9) to the east and a wall (kind 3) to the south; the west cell is
// a barrier (event 255).
void CrossFloor(Field& f) {
  f.game.m_map.create(3, 3);
  f.game.m_map.setCell(1, 1, Cell(0, 9, 3, 0));
  f.game.m_map.setCell(0, 1, Cell(0, 0, 0, 0, 255));
}

// The walking state alone on the stack, the view fade over.
void StartWalking(Field& f, int x, int y, int direction) {
  f.game.clearStates();
  f.game.m_x = x;
  f.game.m_y = y;
  f.game.m_direction = direction;
  f.game.m_viewFadeCounter = -1;
  f.game.pushState(Count_Ptr<CDungeonStateBase>(f.game.newWalkingState()));
  f.frame();
  f.devices.takeEffects();
}

// A tap of the key, then the view fade ends as the dungeon loop ends it.
void TapAndFade(Field& f, int dik) {
  f.tap(dik);
  f.game.m_viewFadeCounter = -1;
}

TEST(DungeonMove, KeysTurnAndStepThePartyWhereTheWallsAllow) {
  struct Case {
    const char* name;
    int x, y, direction;
    int key;
    int toX, toY, toDirection;
    std::vector<int> sounds;
    const char* message;
  };
  const Case cases[] = {
      {"forward through an open side", 1, 1, 0, kit::kDikUp, 1, 0, 0, {4}, ""},
      {"through a door", 1, 1, 1, kit::kDikUp, 2, 1, 1, {5}, ""},
      {"against a wall: nothing", 1, 1, 2, kit::kDikUp, 1, 1, 2, {}, ""},
      {"back through the open north side, still facing south", 1, 1, 2, kit::kDikDown, 1, 0, 2, {4}, ""},
      {"back against the south wall", 1, 1, 0, kit::kDikDown, 1, 1, 0, {}, ""},
      {"into the barrier: the message, no move", 1, 1, 3, kit::kDikUp, 1, 1, 3, {}, "障壁に阻まれ、進めない！"},
      {"off the grid's edge: nothing", 1, 0, 0, kit::kDikUp, 1, 0, 0, {}, ""},
      {"turn left", 1, 1, 0, kit::kDikLeft, 1, 1, 3, {}, ""},
      {"turn right from west", 1, 1, 3, kit::kDikRight, 1, 1, 0, {}, ""},
      {"a start facing -1 walks north", 1, 1, -1, kit::kDikUp, 1, 0, 0, {4}, ""},
  };
  RunField([&](Field& f, CDungeonMain&) {
    CrossFloor(f);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      f.game.m_autoMap = CDungeonAutoMapping();
      StartWalking(f, c.x, c.y, c.direction);
      f.keyDown(c.key);
      f.frame();
      const bool changed = c.toX != c.x || c.toY != c.y || c.toDirection != c.direction;
      EXPECT_EQ(f.game.m_viewFadeCounter, changed ? 1 : -1);
      f.keyUp(c.key);
      f.frame();
      EXPECT_EQ(f.game.m_x, c.toX);
      EXPECT_EQ(f.game.m_y, c.toY);
      EXPECT_EQ(f.game.m_direction, c.toDirection);
      EXPECT_EQ(f.devices.takeEffects(), c.sounds);
      EXPECT_EQ(f.topText(), c.message);
      // A step marks the cell left and the cell reached.
      std::vector<BYTE> visited;
      f.game.m_autoMap.GetVisitedCells(f.game.m_map, visited);
      const bool moved = c.toX != c.x || c.toY != c.y;
      EXPECT_EQ(visited[static_cast<size_t>(c.y * 3 + c.x)], moved ? 1 : 0);
      EXPECT_EQ(visited[static_cast<size_t>(c.toY * 3 + c.toX)], moved ? 1 : 0);
    }
  });
}

TEST(DungeonMove, TheMouseTurnsAndStepsByTheZonesOverTheView) {
  struct Case {
    const char* name;
    int x, y;  // the click, in the 320 x 240 picture
    int toX, toY, toDirection;
    bool camp;  // the camp menu opens
  };
  const Case cases[] = {
      {"the upper middle steps forward", 95, 50, 1, 0, 0, false},
      {"the lower middle steps back", 95, 150, 1, 2, 0, false},
      {"the left third turns left", 30, 95, 1, 1, 3, false},
      {"the right third turns right", 150, 95, 1, 1, 1, false},
      {"a corner of the view outside every zone opens the camp menu", 20, 20, 1, 1, 0, true},
      {"the status panel right of the view opens the camp menu", 250, 120, 1, 1, 0, true},
  };
  RunField([&](Field& f, CDungeonMain& game) {
    game.m_map.create(3, 3);
    game.getInput()->setMouseMode(true);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      StartWalking(f, 1, 1, 0);
      ASSERT_TRUE(PushMouseMotion(GetHWnd(), c.x, c.y, 0));
      f.frames(3);
      ASSERT_TRUE(PushMouseButton(GetHWnd(), 0, true, c.x, c.y));
      f.frame();
      ASSERT_TRUE(PushMouseButton(GetHWnd(), 0, false, c.x, c.y));
      f.frame();
      EXPECT_EQ(game.m_x, c.toX);
      EXPECT_EQ(game.m_y, c.toY);
      EXPECT_EQ(game.m_direction, c.toDirection);
      EXPECT_EQ(dynamic_cast<CDungeonStateShowMenu2*>(f.top()) != nullptr, c.camp);
    }
  });
}

TEST(DungeonMove, DecideOpensTheCampMenuAndItsCancelGoesBackToWalking) {
  RunField([](Field& f, CDungeonMain& game) {
    game.m_map.create(3, 3);
    f.addMember("アリス", 10, 10);
    StartWalking(f, 1, 1, 0);
    f.tap(kit::kDikDecide);
    ASSERT_EQ(f.depth(), 2u);
    auto* camp = dynamic_cast<CDungeonStateShowMenu2*>(f.top());
    ASSERT_NE(camp, nullptr);
    // One window at the dungeon menus' place with the four choices.
    ASSERT_EQ(camp->windows.size(), 1u);
    const CDungeonSelect* menu = camp->windows[0];
    EXPECT_EQ(menu->x, kMenuX);
    EXPECT_EQ(menu->y, kMenuY);
    EXPECT_EQ(menu->labels[0], (std::vector<std::string>{"アイテム", "コマンド", "ステータス", "キャンセル"}));
    EXPECT_EQ(menu->values[0], (std::vector<int>{0, 1, 2, -1}));

    // Walking pauses under the menu: up moves its cursor, not the party.
    f.frames(6);
    TapAndFade(f, kit::kDikUp);
    EXPECT_EQ(game.m_y, 1);
    EXPECT_EQ(f.top(), camp);

    f.tap(kit::kDikCancel);
    for (int i = 0; i < 20 && f.depth() > 1; ++i) f.frame();
    ASSERT_EQ(f.depth(), 1u);
    EXPECT_NE(dynamic_cast<CDungeonStateMove*>(f.top()), nullptr);
    // The cancel that closed the menu opened no map, and walking goes on.
    TapAndFade(f, kit::kDikUp);
    EXPECT_EQ(game.m_y, 0);
    EXPECT_EQ(f.depth(), 1u);
  });
}

TEST(DungeonMove, AHeldKeyStepsOncePerFinishedViewFade) {
  RunField([](Field& f, CDungeonMain&) {
    f.game.m_map.create(1, 6);
    StartWalking(f, 0, 5, 0);
    f.keyDown(kit::kDikUp);
    std::vector<int> ys;
    for (int fade = 0; fade < 4; ++fade) {
      f.frames(3);  // the fade runs: no input
      ys.push_back(f.game.m_y);
      f.game.m_viewFadeCounter = -1;
    }
    EXPECT_EQ(ys, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(f.devices.takeEffects(), (std::vector<int>{4, 4, 4, 4}));
  });
}

// Steps north along a 1 x 40 corridor until an encounter begins (the
// enemy has no definition: its report is on top); the steps taken (-1 when
// none came).
int StepsToEncounter(Field& f) {
  for (int steps = 1; steps < 40; ++steps) {
    TapAndFade(f, kit::kDikUp);
    if (f.game.m_battleCount > 0) {
      EXPECT_EQ(f.topText(), "イベント：敵出現\n敵名：スライム");
      return steps;
    }
    f.frames(2);  // an event cell's runner goes
  }
  return -1;
}

TEST(DungeonMove, TheStepsToTheNextEncounterDependOnTheEscapesAndSkipEventCells) {
  struct Case {
    const char* name;
    int escapes;
    bool hidden;
    bool eventCell;
    DWORD draw;  // the generator's next word
    int steps;
  };
  const Case cases[] = {
      {"fewer than 3 escapes: 8 + Random(9)", 0, false, false, 0, 8},
      {"fewer than 3 escapes, the longest", 2, false, false, 8, 16},
      {"3 escapes: 16 + Random(17)", 3, false, false, 0, 16},
      {"3 escapes, the longest", 5, false, false, 16, 32},
      {"a step onto an event cell does not count", 0, false, true, 0, 9},
      {"a hidden party meets nobody", 0, true, false, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunField([&](Field& f, CDungeonMain&) {
      f.game.m_map.create(1, 40);
      f.game.m_map.appEnemies.push_back({"スライム", 1});
      if (c.eventCell) f.game.m_map.setCell(0, 36, Cell(0, 0, 0, 0, 5));
      f.game.m_escapeCount = c.escapes;
      f.game.m_partyHidden = c.hidden;
      f.game.m_stepsToEncounter = 0;
      GameRandom() = tove_testing::ScriptedRand({c.draw});
      StartWalking(f, 0, 39, 0);
      f.game.m_battleCount = 0;
      EXPECT_EQ(StepsToEncounter(f), c.steps);
    });
  }
}

TEST(DungeonMove, CancelOpensTheAutomapOnlyForAPartyThatKnowsTheMapCommand) {
  RunField([](Field& f, CDungeonMain&) {
    CrossFloor(f);
    f.addMember("アリス", 10, 10);
    CDungeonCharacter* mapper = f.addMember("ボブ", 10, 10);
    StartWalking(f, 1, 1, 0);
    f.tap(kit::kDikCancel);
    EXPECT_NE(dynamic_cast<CDungeonStateMove*>(f.top()), nullptr);

    mapper->setCommand(3, 300);
    f.tap(kit::kDikCancel);
    ASSERT_NE(dynamic_cast<CDungeonStateShowMap*>(f.top()), nullptr);
    // The map is drawn centred on black into the page the fade brings in:
    // 3 x 3 cells of 16 pixels at (66, 66) of the 180 x 180 view.
    CDIB32Base& page = *f.game.m_playScreen->viewPages[1 - f.game.m_shownViewPage].GetDIB32BasePtr();
    EXPECT_EQ(f.game.m_viewFadeCounter, 1);
    EXPECT_EQ(page.GetPixel(65, 65) & 0xFFFFFF, 0u);
    EXPECT_EQ(page.GetPixel(114, 114) & 0xFFFFFF, 0u);
    EXPECT_EQ(page.GetPixel(66 + 8, 66 + 8) & 0xFFFFFF, 0x808080u);       // (0, 0): not visited
    EXPECT_EQ(page.GetPixel(66 + 16 + 3, 66 + 16 + 14) & 0xFFFFFF, 0xFF20C0u);  // (1, 1): its south wall
    EXPECT_EQ(page.GetPixel(66 + 16 + 14, 66 + 16 + 2) & 0xFFFFFF, 0xFF20C0u);  // and its east door

    // While the fade runs no key ends it; afterwards decide does.
    f.tap(kit::kDikDecide);
    EXPECT_NE(dynamic_cast<CDungeonStateShowMap*>(f.top()), nullptr);
    f.game.m_viewFadeCounter = 0;
    f.tap(kit::kDikDecide);
    EXPECT_NE(dynamic_cast<CDungeonStateMove*>(f.top()), nullptr);
    EXPECT_EQ(f.game.m_viewFadeCounter, 1);
  });
}

}  // namespace
