// Each event state against its rules: the message's first line, the moves
// (scene words, within the floor, to another floor, off that floor), the
// item check, the cure kinds, the damage with its flash and its caps, the
// save point's two steps and its report, the quest clear's record.
#include "game/dungeon/play/EventStates.h"

#include <gtest/gtest.h>

#include <fstream>

#include "game/dungeon/play/EventRunner.h"
#include "game/dungeon/play/tests/FieldTestKit.h"
#include "game/flow/Globals.h"
#include "testing/ScriptedRand.h"

namespace {

using tove_field_test::Field;
using tove_field_test::RunField;
namespace kit = tove_field_test;

// The stack owns the new state and the returned pointer is only borrowed, so it is valid no longer
// than the state stays on the stack. Events are passed on by address and must outlive the state
// that reads them.
template <class State, class... Args>
State* Push(Field& f, Args&&... args) {
  auto* state = new State(std::forward<Args>(args)...);
  f.game.pushState(Count_Ptr<CDungeonStateBase>(state));
  return state;
}

TEST(EventStates, AMessageEventTypesItsFirstLineOnly) {
  RunField([](Field& f, CDungeonMain&) {
    CFloorEventMessage event;
    // The text holds a backslash followed by an n, as two characters, and the state turns them
    // into a real line break. The second entry must not appear, so reading one message empties the
    // stack.
    event.lines = {"扉がある。\\n鍵がかかっている。", "見えない二行目"};
    Push<CDungeonStateEventMessage>(f, &event);
    f.frame();
    ASSERT_NE(f.topMessage(), nullptr);
    EXPECT_EQ(f.topMessage()->message.interval, 70);
    EXPECT_FALSE(f.topMessage()->message.lineMode);
    EXPECT_EQ(f.readMessage(), "扉がある。\n鍵がかかっている。");
    EXPECT_EQ(f.top(), nullptr);

    // Without a line there is nothing to show: the event is skipped.
    CFloorEventMessage empty;
    Push<CDungeonStateEventMessage>(f, &empty);
    f.frames(2);
    EXPECT_EQ(f.top(), nullptr);
  });
}

// The second floor the moves go to: 5 x 4, start (3, 2) facing south.
void WriteSecondFloor() {
  // Binary mode keeps the line ends as written on Windows. Each row is 40 digits, five cells of
  // eight hex digits. The stream closes when the function returns, so the file is complete before
  // a move loads it.
  std::ofstream out("floor2.map", std::ios::binary);
  out << "Size=5,4\nMapName=二階\nStartPos=3,2,2\n[MapData]\n";
  for (int y = 0; y < 4; ++y) out << "0000000000000000000000000000000000000000\n";
}

// The expected width tells which floor the party is on: 3 is the one it started on, 5 the one from
// the file. A scene word only sets the map name and leaves floor, place and facing alone. A move
// within the floor restarts the fade at 1; the others leave it at -1.
TEST(EventStates, MovesLeaveByASceneWordOrPlaceThePartyOnTheTargetFloor) {
  struct Case {
    const char* name;
    const char* mapName;
    int x, y, direction;
    int toX, toY, toDirection, toWidth;
    const char* sceneWord;
    int fade;
  };
  // Directions 0 to 3 turn the party, while -1 and 7 keep its facing. Off the target's grid the
  // place is replaced but the direction still counts: x = 5 on a floor 5 wide leads to the start
  // cell (3, 2) facing 1, not the file's 2, and (3, 1) on the 3 x 3 floor leaves the party at (1,
  // 1) turned to 2.
  const Case cases[] = {
      {"to the town", "街", 2, 2, 1, 1, 1, 0, 3, "街", -1},
      {"wiped out", "全滅", 2, 2, 1, 1, 1, 0, 3, "全滅", -1},
      {"within the floor keeps the facing and restarts the fade", "", 2, 0, -1, 2, 0, 0, 3, "", 1},
      {"within the floor facing west", "", 0, 2, 3, 0, 2, 3, 3, "", 1},
      {"to another floor facing east", "floor2.map", 4, 3, 1, 4, 3, 1, 5, "floor2.map", -1},
      {"to another floor, direction 7: the facing from before", "floor2.map", 0, 0, 7, 0, 0, 0, 5, "floor2.map", -1},
      {"to another floor off its grid: its start cell", "floor2.map", 5, 1, 1, 3, 2, 1, 5, "floor2.map", -1},
      {"within the floor off its grid: the party stays and turns", "", 3, 1, 2, 1, 1, 2, 3, "", 1},
      {"within the floor at a negative x: the party stays", "", -1, 0, -1, 1, 1, 0, 3, "", 1},
  };
  RunField([&](Field& f, CDungeonMain&) {
    WriteSecondFloor();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Each case may have changed floor, place and facing, so all are put back. The fresh auto
      // map keeps cells visited in earlier cases from passing the check at the end.
      f.game.m_map.create(3, 3);
      f.game.m_mapName = "";
      f.game.m_x = f.game.m_y = 1;
      f.game.m_direction = 0;
      f.game.m_viewFadeCounter = -1;
      f.game.m_autoMap = CDungeonAutoMapping();
      CFloorEventMove event;
      event.mapName = c.mapName;
      event.set(c.x, c.y, c.direction);
      Push<CDungeonStateEventMove>(f, false, &event);
      f.frame();
      EXPECT_EQ(f.top(), nullptr);
      EXPECT_EQ(f.game.m_mapName, c.sceneWord);
      EXPECT_EQ(f.game.m_map.getWidth(), c.toWidth);
      EXPECT_EQ(f.game.m_x, c.toX);
      EXPECT_EQ(f.game.m_y, c.toY);
      EXPECT_EQ(f.game.m_direction, c.toDirection);
      EXPECT_EQ(f.game.m_viewFadeCounter, c.fade);
      // A scene word places nobody on a cell, so there is no visit to look for.
      if (*c.sceneWord != '\0' && f.game.m_map.getWidth() == 3) continue;
      std::vector<BYTE> visited;
      f.game.m_autoMap.GetVisitedCells(f.game.m_map, visited);
      // Cells are stored row by row: (3, 2) on the floor 5 wide is entry 2 * 5 + 3 = 13.
      EXPECT_EQ(visited[static_cast<size_t>(c.toY * f.game.m_map.getWidth() + c.toX)], 1);
    }
  });
}

TEST(EventStates, AnItemCheckJumpsOnlyWhenTheItemIsCarriedAndEndsInOneFrame) {
  RunField([](Field& f, CDungeonMain&) {
    CFloorEventItemCheck event;
    event.itemName = "銀の鍵";
    event.jumpLabel = "開く";
    // The runner is not on the stack; it only receives the label. The item state reports a match
    // by writing to pendingLabel, and an empty label means no jump.
    CDungeonStateEvent runner;
    for (bool carried : {false, true}) {
      SCOPED_TRACE(carried);
      f.game.m_inventory.clear();
      CDungeonItem other;
      other.setName("銅の鍵");
      // An item of another name is carried in both passes, so a jump cannot come merely from the
      // inventory not being empty.
      f.game.m_inventory.push_back(other);
      if (carried) {
        CDungeonItem key;
        key.setName("銀の鍵@@2");  // the display name is what counts
        f.game.m_inventory.push_back(key);
      }
      // One runner serves both passes, so its label is emptied before each.
      runner.pendingLabel.clear();
      Push<CDungeonStateEventItem>(f, &event, &runner);
      f.frame();
      EXPECT_EQ(runner.pendingLabel, carried ? "開く" : "");
      f.frame();
      EXPECT_EQ(f.top(), nullptr);
    }
  });
}

// Curing fills up to the maximum and also raises a fainted member: kinds 0 and 2 take HP from 0 to
// 50. Kind 3 is none of the known kinds and changes nothing and says nothing. The member already
// full must stay as before.
TEST(EventStates, ACureRestoresHpCpOrBothOfEveryMemberAndSaysSo) {
  struct Case {
    int kind;
    const char* text;
    int hp, cp;  // of the fainted member afterwards
  };
  const Case cases[] = {{0, "ＨＰが回復したよ。", 50, 3},
                        {1, "ＣＰが回復したよ。", 0, 20},
                        {2, "ＨＰとＣＰが回復したよ。", 50, 20},
                        {3, "", 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RunField([&](Field& f, CDungeonMain&) {
      CDungeonCharacter* fainted = f.addMember("アリス", 0, 50, 3, 20);
      CDungeonCharacter* well = f.addMember("ボブ", 30, 30, 10, 10);
      CFloorEventCure event;
      event.cureKind = c.kind;
      Push<CDungeonStateEventCure>(f, &event);
      f.frame();
      EXPECT_EQ(f.topText(), c.text);
      if (*c.text != '\0') { EXPECT_EQ(f.topMessage()->message.interval, 70); }
      EXPECT_EQ(fainted->getHp(), c.hp);
      EXPECT_EQ(fainted->getCp(), c.cp);
      EXPECT_EQ(well->getHp(), 30);
      EXPECT_EQ(well->getCp(), 10);
    });
  }
}

// A blow is the value times 80 to 120 percent, at least 1 and at most the HP less 1. Value 1 at 80
// percent would round down to 0 and becomes 1; value 100 at 80 percent is 80, which a member with
// 80 HP takes as 79. Members at 1 or 0 HP take nothing.
TEST(EventStates, DamageFlashesRedThenHurtsEveryMemberButNeverFellsOne) {
  struct Case {
    const char* name;
    int value;
    std::vector<DWORD> draws;  // Random(41) per member
    std::vector<int> hpBefore, hpAfter;
    const char* text;
  };
  const Case cases[] = {
      {"value 1: 1 each, none at 1 HP or 0 HP", 1, {0, 40, 20}, {9, 1, 0}, {8, 1, 0},
       "アに1ダメージ！\nイはダメージなし！\nウはダメージなし！"},
      {"80 and 120 percent", 10, {0, 40, 0}, {50, 50, 50}, {42, 38, 42}, "アに8ダメージ！\nイに12ダメージ！\nウに8ダメージ！"},
      {"a blow of the whole HP leaves 1", 100, {0, 0, 0}, {80, 81, 30}, {1, 1, 1},
       "アに79ダメージ！\nイに80ダメージ！\nウに29ダメージ！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunField([&](Field& f, CDungeonMain&) {
      const char* names[] = {"ア", "イ", "ウ"};
      std::vector<CDungeonCharacter*> members;
      for (size_t i = 0; i < c.hpBefore.size(); ++i) members.push_back(f.addMember(names[i], c.hpBefore[i], 100));
      CFloorEventDamage event;
      event.setDamage(c.value);
      GameRandom() = tove_testing::ScriptedRand(c.draws);
      // This background is bright enough in green and blue for the flash to overflow: 200 + 63 and
      // 250 + 63 both stop at 255, as does red with 10 + 255.
      f.background = ColourOf(10, 200, 250);
      Push<CDungeonStateEventDamage>(f, &event);
      f.frame(0);  // entered: the damage sound
      EXPECT_EQ(f.devices.takeEffects(), std::vector<int>{3});
      f.frame(150);  // half time: red 255, green and blue 63
      EXPECT_EQ(f.game.getBackPlane()->GetPixel(100, 100), ColourOf(255, 255, 255));
      // On black the added colour shows by itself: at level 127 red gets 127, and green and blue
      // get 127 * 63 / 255 = 31.
      f.background = ColourOf(0, 0, 0);
      f.frame(75);  // 225 ms: level 511 - 384 = 127
      EXPECT_EQ(f.game.getBackPlane()->GetPixel(100, 100), ColourOf(127, 31, 31));
      // The HP must be untouched as long as the flash runs; the blow falls together with the
      // message when 300 ms are full.
      for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(members[i]->getHp(), c.hpBefore[i]) << i;
      f.frame(75);
      ASSERT_NE(f.topMessage(), nullptr);
      EXPECT_TRUE(f.topMessage()->message.lineMode);
      EXPECT_EQ(f.topMessage()->message.interval, 750);
      EXPECT_EQ(f.topText(), c.text);
      for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(members[i]->getHp(), c.hpAfter[i]) << i;
    });
  }
}

// A main object whose saves succeed or fail as the test says.
class SavingMain : public CDungeonMain {
 public:
  // The slot is noted before the outcome is returned, so a failed save shows which slot was tried
  // as well.
  bool saveGame(int slot) override {
    saved.push_back(slot);
    return works;
  }
  bool works = true;
  std::vector<int> saved;
};

// One selector serves both steps: it holds the two answers first and the five slots after "はい".
// The row chosen in the second step is the slot handed to saveGame, and the message follows what
// saveGame returned. After "いいえ" nothing is saved and no text appears.
TEST(EventStates, ASavePointAsksThenListsTheSlotsThenReportsTheRealOutcome) {
  struct Case {
    const char* name;
    std::vector<int> choices;  // "はい" 0 / "いいえ" 1, then the slot
    bool works;
    std::vector<int> saved;
    const char* text;
  };
  const Case cases[] = {
      {"saved", {0, 2}, true, {2}, "セーブしました。"},
      {"the save failed", {0, 4}, false, {4}, "セーブできませんでした。"},
      {"no", {1}, true, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunField<SavingMain>([&](Field& f, SavingMain& game) {
      game.works = c.works;
      auto* state = Push<CDungeonStateEventSavePoint>(f);
      f.frame();
      EXPECT_EQ(state->select.getItemCount(0), 2);
      f.choose(c.choices[0]);
      if (c.choices.size() > 1) {
        EXPECT_TRUE(state->slotListShown);
        EXPECT_EQ(state->select.getItemCount(0), 5);
        f.choose(c.choices[1]);
        f.frame();
      }
      EXPECT_EQ(game.saved, c.saved);
      EXPECT_EQ(f.topText(), c.text);
      if (*c.text != '\0') { EXPECT_EQ(f.topMessage()->message.interval, 50); }
    });
  }
}

// The quest type picks the mask and the number the bit: type 2 with number 15 sets 0x8000 in the
// third mask. Type 3 has no mask, and numbers outside 0 to 15, -1 included, set no bit. Each case
// has its own field, so no bit is carried over from the one before.
TEST(EventStates, AJumpStateEndsAtOnceAndQuestClearRecordsItsBitThenWaitsHalfASecond) {
  struct Case {
    int type, number;
    std::uint32_t masks[3];
  };
  // Bits 0 to 15 only: quests from 16 on (and network quests) record none.
  const Case cases[] = {{0, 3, {8, 0, 0}},  {2, 15, {0, 0, 0x8000}}, {3, 3, {0, 0, 0}}, {1, 16, {0, 0, 0}},
                        {0, 20, {0, 0, 0}}, {0, 40, {0, 0, 0}},      {1, -1, {0, 0, 0}}, {0, 0, {1, 0, 0}}};
  for (const Case& c : cases) {
    RunField([&](Field& f, CDungeonMain&) {
      Push<CDungeonStateEventJump>(f);
      f.frame();
      EXPECT_EQ(f.top(), nullptr);

      f.game.m_questType = c.type;
      f.game.m_questNumber = c.number;
      Push<CDungeonStateEventQuestClear>(f);
      // The bit is recorded on entry, before any time has passed.
      f.frame(0);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(f.game.m_questClearMasks[i], c.masks[i]) << i;
      // The wait ends only when more than 500 ms have gone by: at exactly 500 the state is still
      // there, and one more millisecond ends it.
      f.frame(500);
      EXPECT_NE(f.top(), nullptr);
      f.frame(1);
      f.frame(0);
      EXPECT_EQ(f.top(), nullptr);
    });
  }
}

}  // namespace
