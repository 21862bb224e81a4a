// The network town's menu over scripted keys: which entries the mode and the
// party enable, the exit question, and a host starting a quest with a real
// client connected over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/StateStack.h"
#include "game/flow/tests/GameTestKit.h"
#include "net/play/DungeonNetwork.h"
#include "net/play/tests/NetworkTownKit.h"
#include "testing/FreshProcess.h"

namespace {

constexpr int kDown = 208, kDecide = 44;
constexpr std::uint32_t kLoopback1 = 0x7F000001;

// Keys pressed at given pumps, each let go at the next pump.
struct KeyScript {
  explicit KeyScript(tove_game_test::ScriptedApp& a) : app(a) {}
  tove_game_test::ScriptedApp& app;
  std::vector<std::pair<int, int>> presses;  // pump, key
  std::function<void()> eachPump;
  int start = 0;
  void install() {
    app.onPump = [this](int pump) {
      if (eachPump) eachPump();
      for (const auto& [at, key] : presses) {
        if (pump - start == at) app.key(key, true);
        if (pump - start == at + 1) app.key(key, false);
      }
      return pump - start < 3000;  // a stuck screen ends the test
    };
  }
  // Presses `key` every 8 pumps from `from`, count times; the next free pump.
  int repeat(int from, int key, int count) {
    for (int i = 0; i < count; ++i) presses.push_back({from + i * 8, key});
    return from + count * 8;
  }
};

using network_town_test::Chara;
using network_town_test::EnabledValues;
using network_town_test::WithGame;

TEST(NetworkTown, EntriesFollowTheModeThePartyAndTheCharacters) {
  IN_FRESH_PROCESS(WithGame([](tove_game_test::ScriptedApp&, CDungeonMain& game) {
    CDungeonSelect menu(3, &game);
    game.fillNetworkMenu(&menu);
    ASSERT_EQ(menu.values[0], (std::vector<int>{9, 3, 1, 2, 4, 5, 8, 6, 7, 99}));
    EXPECT_EQ(EnabledValues(&menu), (std::vector<int>{9, 1, 2, 4, 99}));  // offline, no characters
    EXPECT_FALSE(menu.cancellable);

    game.m_characters = {Chara("アン")};
    CDungeonNetwork& net = *game.getNetwork();
    net.setBindAddress(kLoopback1);
    net.listenPort = 0;
    ASSERT_TRUE(net.startServer());
    game.fillNetworkMenu(&menu);
    EXPECT_EQ(EnabledValues(&menu), (std::vector<int>{9, 3, 1, 4, 5, 99}));  // a host, no party yet
    ASSERT_TRUE(net.registerCharacter(0));
    game.fillNetworkMenu(&menu);
    EXPECT_EQ(EnabledValues(&menu), (std::vector<int>{9, 3, 1, 4, 5, 8, 6, 7, 99}));
    net.reset();
  }));
}

TEST(NetworkTown, ExitAsksFirstAndReturnsToTheTitle) {
  IN_FRESH_PROCESS(WithGame([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    KeyScript script{app};
    script.start = app.pumps();
    // Offline without characters the cursor visits load, connect, listen,
    // net name and exit.
    int at = script.repeat(20, kDown, 4);
    at = script.repeat(at, kDecide, 1);
    at = script.repeat(at + 10, kDecide, 1);  // "はい"
    script.install();
    game.runNetworkTown();
    EXPECT_LT(app.pumps() - script.start, 3000) << "the town did not end";
    EXPECT_TRUE(game.m_townMenus.empty());
    EXPECT_EQ(game.getNetwork()->mode(), 0);
  }));
}

TEST(NetworkTown, AHostStartingAQuestTellsItsClient) {
  IN_FRESH_PROCESS(WithGame([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    game.m_characters = {Chara("アン")};
    CDungeonNetwork& net = *game.getNetwork();
    ASSERT_TRUE(network_town_test::HostWithRegistered(game, 0));

    std::vector<Count_Ptr<CDungeonCharacter>> theirs;
    CDungeonNetwork client(&theirs);
    client.setBindAddress(kLoopback1 + 1);
    client.serverAddress = "127.0.0.1";
    client.serverPort = net.getListeningPort();
    // The client is another player: it connects from an address of its own.
    ::setenv("TOVE_OUTGOING_ADDRESS", "127.0.0.2", 1);
    const bool connected = client.connect();
    ::unsetenv("TOVE_OUTGOING_ADDRESS");
    ASSERT_TRUE(connected);
    // The menu is driven only once the host has taken the client's login:
    // a quest chosen before that has nobody to tell.
    std::deque<std::string> heard;
    auto hear = [&] {
      std::string m;
      while (client.popMessage(m)) heard.push_back(m);
    };
    for (int i = 0; i < 400 && heard.empty(); ++i) {
      net.update(16);
      client.update(16);
      hear();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(heard.empty()) << "the host never announced the client's login";

    KeyScript script{app};
    script.start = app.pumps();
    script.eachPump = [&client]() { client.update(16); };
    // A host with a party: load, status, connect, net name, register,
    // party status, disband, quest.
    int at = script.repeat(20, kDown, 7);
    script.repeat(at, kDecide, 1);
    script.install();
    EXPECT_EQ(game.runNetworkMenu(), 1);
    EXPECT_TRUE(game.m_townMenus.empty());
    for (int i = 0; i < 400 && std::find(heard.begin(), heard.end(), "サーバがクエストを選択しています。") == heard.end(); ++i) {
      game.getNetwork()->update(16);
      client.update(16);
      hear();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(std::find(heard.begin(), heard.end(), "サーバがクエストを選択しています。"), heard.end());
    net.reset();
    client.reset();
  }));
}

// While a status screen's sheet is up, the menu's help text is no longer
// put on the help line (it would be drawn over the sheet's stats): the
// screen's result -1 unsets the help index, as the town hides its help.
TEST(NetworkTown, NoMenuHelpOverTheSheetOfAStatusScreen) {
  struct Case {
    const char* what;
    int downs;  // from load: status 1; status, connect, net name, register, party status 5
  };
  for (const Case& c : {Case{"status", 1}, Case{"party status", 5}}) {
    SCOPED_TRACE(c.what);
    IN_FRESH_PROCESS(WithGame([&c](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
      game.beginPlay();  // the help line's picture lives on the play screen
      game.m_characters = {Chara("アン")};
      CDungeonNetwork& net = *game.getNetwork();
      net.setBindAddress(kLoopback1);
      net.listenPort = 0;
      ASSERT_TRUE(net.startServer());
      ASSERT_TRUE(net.registerCharacter(0));

      KeyScript script{app};
      script.start = app.pumps();
      int at = script.repeat(20, kDown, c.downs);
      at = script.repeat(at, kDecide, 2);  // the entry, then the character
      std::vector<std::string> overSheet;
      app.onPump = [&](int pump) {
        for (const auto& [when, key] : script.presses) {
          if (pump - script.start == when) app.key(key, true);
          if (pump - script.start == when + 1) app.key(key, false);
        }
        if (!game.getStateStack()->empty()) overSheet.push_back(game.m_helpLine.text());
        return pump - script.start < at + 30;
      };
      game.runNetworkMenu();
      ASSERT_GT(overSheet.size(), 10u);
      for (const std::string& text : overSheet) EXPECT_EQ(text, "");
      game.clearStates();
      net.reset();
    }));
  }
}

// A game whose floor and dungeon loop only record what the quest brought.
class QuestRecordingMain : public CDungeonMain {
 public:
  bool loadMap(const std::string& mapName) override {
    loadedMap = mapName;
    return true;
  }
  int runDungeon() override {
    ++dungeonRuns;
    questMap = m_mapName;
    for (const Count_Ptr<CDungeonCharacter>& c : m_characters) questCharacters.push_back(c->getCharaName());
    questParty = m_party;
    inQuestDuringDungeon = getNetwork()->inQuest;
    return 1;
  }
  std::string loadedMap;
  std::string questMap;
  int dungeonRuns = 0;
  std::vector<std::string> questCharacters;
  std::vector<int> questParty;
  bool inQuestDuringDungeon = false;
};

TEST(NetworkTown, AClientJoinsTheHostsQuestWithTheNetworkPartyAndComesBackEmpty) {
  IN_FRESH_PROCESS(WithGame<QuestRecordingMain>([](tove_game_test::ScriptedApp& app, QuestRecordingMain& game) {
        game.m_characters = {Chara("ベン")};

        std::vector<Count_Ptr<CDungeonCharacter>> hostCharacters = {Chara("アン")};
        CDungeonNetwork host(&hostCharacters);
        host.setBindAddress(kLoopback1);
        host.listenPort = 0;
        ASSERT_TRUE(host.startServer());
        ASSERT_TRUE(host.registerCharacter(0));  // slot 0 the host's own

        CDungeonNetwork& net = *game.getNetwork();
        int step = 0;
        const int start = app.pumps();
        app.onPump = [&](int pump) {
          host.update(16);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          if (step == 0 && pump - start > 10) {
            // The town reset the network when it opened; join now.
            net.setBindAddress(kLoopback1 + 1);
            net.serverAddress = "127.0.0.1";
            net.serverPort = host.getListeningPort();
            EXPECT_TRUE(net.connect());
            step = 1;
          } else if (step == 1 && host.clientCount() == 1 && pump - start > 40) {
            EXPECT_TRUE(net.registerCharacter(0));
            step = 2;
          } else if (step == 2 && host.partySlots.size() == 2 && host.partySlots[1].character.Get() != nullptr) {
            host.inQuest = true;
            host.sendPartyToAll();
            host.broadcast("o1:スケルトン,闘技場の魔獣");
            step = 3;
          } else if (step == 3 && game.dungeonRuns == 1) {
            app.key(1, true);  // Esc leaves the town
            step = 4;
          } else if (step == 4) {
            app.key(1, false);
            step = 5;
          }
          return pump - start < 6000;
        };
        game.runNetworkTown();
        EXPECT_EQ(step, 5) << "the quest never started";
        // The quest's text is the list of its enemies, handed to the
        // dungeon loop as it is: no floor file is read for it.
        EXPECT_EQ(game.questMap, "スケルトン,闘技場の魔獣");
        EXPECT_EQ(game.loadedMap, "");
        EXPECT_EQ(game.questCharacters, (std::vector<std::string>{"アン", "ベン"}));
        EXPECT_EQ(game.questParty, (std::vector<int>{0, 1}));
        EXPECT_TRUE(game.inQuestDuringDungeon);
        // Back from the quest the players load their data again.
        EXPECT_TRUE(game.m_characters.empty());
        EXPECT_TRUE(game.m_party.empty());
        EXPECT_TRUE(net.partySlots.empty());
        EXPECT_EQ(net.mode(), 0);  // Esc reset the network
        host.reset();
      }));
}

}  // namespace
