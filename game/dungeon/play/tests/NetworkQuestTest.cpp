// The network quest: its enemy list, the encounters one after the other,
// the end after the last one or after a wipe-out, and the quest's end for
// the clients of a host.
#include <thread>  // std::chrono's clocks come with it

#include "game/dungeon/play/EncounterStates.h"
#include "game/dungeon/play/NetworkQuest.h"
#include "game/dungeon/play/tests/FieldTestKit.h"
#include "game/flow/DungeonNetwork.h"
#include "testing/WaitUntil.h"

namespace {

using tove_field_test::Field;
using tove_field_test::RunField;

TEST(NetworkQuest, TheTextIsCutAtCommas) {
  struct Case {
    std::string text;
    std::deque<std::string> names;
  };
  const Case cases[] = {
      {"スライム,ゴブリン", {"スライム", "ゴブリン"}},
      {"スライム,,ゴブリン", {"スライム", "", "ゴブリン"}},
      {"スライム,", {"スライム"}},
      {",ゴブリン", {"", "ゴブリン"}},
      {"スライム", {"スライム"}},
      {"", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(SplitQuestEnemies(k.text), k.names) << k.text;
}

// The enemy the encounter on top fights ("" when the top is no encounter).
std::string TopEnemy(CDungeonMain& game) {
  auto* e = dynamic_cast<CDungeonStateEventEnemy*>(game.getStateStack()->top());
  return e != nullptr ? e->enemyName : std::string();
}

TEST(NetworkQuest, EnemiesFollowEachOtherUntilTheListEndsOrTheBattleIsLost) {
  struct Case {
    int lastResultAfterFirst;  // the first battle's result
    std::vector<std::string> fought;
    bool successMusic;
  };
  const Case cases[] = {
      {1, {"スライム", "ゴブリン"}, true},   // won: the next one, then the end
      {2, {"スライム"}, false},             // wiped out: no more
      {4, {"スライム"}, false},             // the host ended the battle
  };
  for (const Case& k : cases) {
    RunField([&](Field& field, CDungeonMain& game) {
      (void)field;
      game.m_viewFadeCounter = -1;
      game.m_lastBattleResult = 0;
      game.pushNetworkQuest("スライム,ゴブリン");
      auto* quest = dynamic_cast<CDungeonStateEventNetwork*>(game.getStateStack()->top());
      ASSERT_NE(quest, nullptr);
      Count_Ptr<CDungeonStateBase> keep = game.getStateStack()->entries().back().state;
      std::vector<std::string> fought;
      // While the view fades in nothing starts.
      game.m_viewFadeCounter = 0;
      quest->update();
      EXPECT_EQ(TopEnemy(game), "");
      game.m_viewFadeCounter = -1;
      for (int round = 0; round < 3; ++round) {
        quest->update();
        const std::string enemy = TopEnemy(game);
        if (enemy.empty()) break;
        fought.push_back(enemy);
        // The encounter is over: the quest is on top again with its result.
        game.clearStates();
        game.pushState(keep);
        game.m_lastBattleResult = round == 0 ? k.lastResultAfterFirst : 1;
      }
      EXPECT_EQ(fought, k.fought);
      EXPECT_EQ(game.m_mapName, "街");
      // A short wait took the quest's place.
      EXPECT_NE(dynamic_cast<CDungeonStateEventWait*>(game.getStateStack()->top()), nullptr);
      EXPECT_EQ(game.getMusic()->pendingMp3(), k.successMusic ? "data/sound/success.mp3" : "");
    });
  }
}

TEST(NetworkQuest, AHostTellsItsClientsThatTheQuestEnded) {
  RunField([&](Field& field, CDungeonMain& game) {
    CDungeonNetwork& host = *game.getNetwork();
    host.setBindAddress(0x7F000001);
    host.listenPort = 0;
    ASSERT_TRUE(host.startServer());
    std::vector<Count_Ptr<CDungeonCharacter>> none;
    CDungeonNetwork client(&none);
    client.serverAddress = "127.0.0.1";
    client.serverPort = host.getListeningPort();
    ASSERT_TRUE(client.connect());
    // Frames on both sides until the loopback traffic has done its part
    // (bounded in time, not in frames: the socket threads may come late).
    auto until = [&](const std::function<bool()>& done) {
      return tove_testing::WaitUntil(
          [&] {
            if (done()) return true;
            field.frame(16);
            client.update(100);
            return false;
          },
          tove_testing::kEventLimit, std::chrono::milliseconds(3));
    };
    ASSERT_TRUE(until([&] { return host.clientCount() == 1; }));
    game.m_viewFadeCounter = -1;
    game.m_lastBattleResult = 2;
    game.pushNetworkQuest("スライム");
    ASSERT_TRUE(until([&] {
      return std::find(client.GameCommandQueue.begin(), client.GameCommandQueue.end(), "o0:") !=
             client.GameCommandQueue.end();
    }));
    // The wait pops itself after 600 ms.
    field.frames(50, 16);
    EXPECT_EQ(dynamic_cast<CDungeonStateEventWait*>(game.getStateStack()->top()), nullptr);
  });
}

}  // namespace
