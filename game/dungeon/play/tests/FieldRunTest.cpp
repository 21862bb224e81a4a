// A floor played through the dungeon loop itself: the party walks onto an
// event cell, the loop's view fade ends, the runner shows the message,
// cures the party, asks a question, moves the party across the floor, and
// a step onto the way out ends the dungeon with the town's scene word.
#include <gtest/gtest.h>

#include "game/dungeon/play/DungeonMove.h"
#include "game/dungeon/play/EventStates.h"
#include "game/dungeon/play/tests/FieldTestKit.h"
#include "game/dungeon/play/tests/ViewFixtures.h"

namespace {

using tove_field_test::Field;
using tove_field_test::RunField;
namespace kit = tove_field_test;

TEST(FieldRun, AFloorsEventsRunInTheirOrderThroughTheDungeonLoop) {
  RunField([](Field& f, CDungeonMain& game) {
    tove_view_test::Floor floor(5, 5);
    floor.event(2, 3, 1);
    floor.event(1, 0, 2);
    floor.write("data/f.map",
                "StartPos=2,4,0\n"
                "[Event01]\nType=文章\nMessage=ようこそ\\n迷宮へ\n\n"
                "Type=回復\nCure=HP\n\n"
                "Type=選択\nMessage=進む？\nSelect=はい,進む\nSelect=いいえ,戻る\n\n"
                "Type=ラベル\nLabel=戻る\n\n"
                "Type=文章\nMessage=見えない\n\n"
                "Type=ラベル\nLabel=進む\n\n"
                "Type=移動\nMapName=\nPos=0,0,-1\n\n"
                "[Event02]\nType=移動\nMapName=街\nPos=0,0,0\n\n");
    ASSERT_TRUE(game.loadMap("data/f.map"));
    ASSERT_TRUE(game.m_map.getLoadProblems().empty()) << game.m_map.getLoadProblems()[0];
    CDungeonCharacter* member = f.addMember("アリス", 5, 20);
    game.getFrameRateKeeper()->SetFPS(0);

    // The player: up once at the start, right then up at the top-left
    // corner, decide for every message and the question; each key goes up
    // again at the next frame.
    std::vector<std::string> read;
    std::vector<std::pair<int, int>> cells;
    CDungeonStateBase* lastMessage = nullptr;
    int held = 0;
    f.app.onPump = [&](int pump) {
      f.clock.Advance(50);
      CDungeonStateBase* top = game.getStateStack()->top();
      auto* message = dynamic_cast<CDungeonStateMessageWithKeyIn*>(top);
      if (message != nullptr && message != lastMessage) read.push_back(ToMultiByte(message->message.text));
      lastMessage = message;
      auto* walking = dynamic_cast<CDungeonStateMove*>(top);
      if (walking != nullptr && (cells.empty() || cells.back() != std::make_pair(game.m_x, game.m_y)))
        cells.emplace_back(game.m_x, game.m_y);
      if (held != 0) {
        f.app.key(held, false);
        held = 0;
        return pump < 3000;
      }
      int press = 0;
      if (message != nullptr || dynamic_cast<CDungeonStateEventSelect*>(top) != nullptr) {
        press = kit::kDikDecide;
      } else if (walking != nullptr && game.m_viewFadeCounter < 0) {
        if (game.m_x == 2 && game.m_y == 4) press = kit::kDikUp;
        if (game.m_x == 0 && game.m_y == 0) press = game.m_direction == 0 ? kit::kDikRight : kit::kDikUp;
      }
      if (press != 0) f.app.key(press, true);
      held = press;
      return pump < 3000;
    };
    EXPECT_EQ(game.runDungeon(), 1);
    f.app.onPump = nullptr;
    EXPECT_EQ(game.m_mapName, "街");
    EXPECT_EQ(read, (std::vector<std::string>{"ようこそ\n迷宮へ", "ＨＰが回復したよ。"}));
    EXPECT_EQ(member->getHp(), 20);
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{2, 4}, {0, 0}}));
    EXPECT_EQ(game.m_x, 1);
    EXPECT_EQ(game.m_y, 0);
    EXPECT_EQ(game.m_direction, 1);
    const std::vector<int> sounds = f.devices.takeEffects();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 4), 2);  // the two steps
  });
}

}  // namespace
