// The battle in network play: the host collecting its clients' commands and
// taking over members of players who have gone, a client following the
// host's lines and noticing a lost server. The network is a scripted one:
// its queue and slot owners are what the network object would hold.
#include "game/battle/tests/BattleFixture.h"

namespace {

constexpr SlotOwner kMine(1, 0);
constexpr SlotOwner kGone(2, 0);
const SlotOwner kClient(0x7F000002, 50000);
const SlotOwner kOtherClient(0x7F000003, 50001);

class ScriptedNetwork : public IBattleNetwork {
 public:
  int netMode = 1;
  std::deque<std::string> queue;
  std::vector<SlotOwner> owners;
  // The slot each member plays, member 1 first; empty: member m plays slot
  // m - 1 (a party formed from every slot).
  std::vector<int> memberSlots;
  bool disconnected = false;
  bool closed = false;
  std::vector<std::string> sent;

  int mode() const override { return netMode; }
  void sendBattleMessage(const std::string& text, int a, int b, int c, int d) override {
    sent.push_back("b0:" + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                   std::to_string(d) + " " + text);
  }
  void broadcast(const std::string& line) override { sent.push_back(line); }
  void sendTextLines(const std::string& line) override { sent.push_back(line); }
  std::deque<std::string>* commandQueue() override { return &queue; }
  SlotOwner getSlotOwner(int s) const override {
    return s >= 0 && s < static_cast<int>(owners.size()) ? owners[s] : SlotOwner(0, 0);
  }
  int slotCount() const override { return static_cast<int>(owners.size()); }
  void setSlotOwner(int s, SlotOwner owner) override {
    if (s >= 0 && s < static_cast<int>(owners.size())) owners[s] = owner;
  }
  int memberSlot(int member) const override {
    if (memberSlots.empty()) return IBattleNetwork::memberSlot(member);
    return member >= 1 && member <= static_cast<int>(memberSlots.size()) ? memberSlots[member - 1] : -1;
  }
  bool isDisconnected() override { return disconnected; }
  void closeConnection() override { closed = true; }
};

class BattleNetworkTest : public BattleTest {
 protected:
  void SetUp() override { host.network = &net; }
  void TearDown() override { host.network = &host.offline; }
  // Steps until the phase is reached (or gives up after many frames).
  bool RunToPhase(CDungeonBattle& b, int wanted, int frames = 20000) {
    for (int i = 0; i < frames; ++i) {
      if (b.phase == wanted) return true;
      if (b.update() != 0) return false;
    }
    return b.phase == wanted;
  }
  ScriptedNetwork net;
};

// Member 2 is a client's: the host waits for its line and takes only a
// command that member may choose now.
TEST_F(BattleNetworkTest, TheHostTakesOnlyCommandsTheClientsMemberMayChoose) {
  addMember("アリス", 100);
  CDungeonCharacter& bob = addMember("ボブ", 100);
  bob.setCommand(0, 901);  // ファイアストーム, 4 CP
  bob.setCommand(1, 930);  // its skill opens the page of the red spells
  net.owners = {kMine, kClient};
  struct Case {
    std::string line;
    int expected;  // command[2] after the line; -1 = refused
  };
  const Case cases[] = {
      {"cm:0 1 901 0", 901},
      {"cm:0 1 " + std::to_string(kCommandIdGuard) + " 0", kCommandIdGuard},
      {"cm:0 1 " + std::to_string(GetCommandId("ファイアテンペスト")) + " 0", GetCommandId("ファイアテンペスト")},
      {"cm:0 1 " + std::to_string(kCommandIdFlee) + " 0", -1},  // never in network play
      {"cm:0 1 902 0", -1},                                      // not learned
      {"cm:0 1 99999 0", -1},                                    // no such command
      {"cm:0 0 901 0", -1},                                      // the host's own member
      {"cm:0 4 0 0", -1},                                        // no such member
      {"cm:0 1 x 0", -1},
      {"ms:cm:0 1 0 0", -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    CDungeonBattle& b = start();
    input.choices = {{kCommandIdGuard, 0}};
    ASSERT_TRUE(RunToPhase(b, 2));
    b.update();  // member 1 chooses; phase 3 waits for member 2
    net.queue = {k.line};
    b.update();
    EXPECT_TRUE(net.queue.empty());
    EXPECT_EQ(b.command[2], k.expected);
  }
  // Without the CP for it the spell is refused.
  CDungeonBattle& b = start();
  ASSERT_TRUE(RunToPhase(b, 2));
  b.battleCp[2] = 3;
  net.queue = {"cm:0 1 901 0"};
  b.update();
  EXPECT_EQ(b.command[2], -1);
  // A line while the turn runs is not taken into it.
  CDungeonBattle& c = start();
  ASSERT_TRUE(RunToPhase(c, 100));
  net.queue = {"cm:0 1 0 0"};
  c.update();
  EXPECT_TRUE(net.queue.empty());
  EXPECT_LT(c.command[2], 0);
}

TEST_F(BattleNetworkTest, TheHostWaitsForTheClientThenRunsTheTurnAndSendsItsLines) {
  addMember("アリス", 100);
  addMember("ボブ", 100);
  net.owners = {kMine, kClient};
  CDungeonBattle& b = start();
  input.choices = {{kCommandIdGuard, 0}};
  ASSERT_TRUE(RunToPhase(b, 2));
  for (int i = 0; i < 50; ++i) b.update();
  // Still waiting: member 2's command is not there.
  EXPECT_TRUE(b.phase >= 2 && b.phase <= 5);
  EXPECT_EQ(b.command[2], -1);
  net.queue = {"cm:0 1 " + std::to_string(kCommandIdGuard) + " 0"};
  ASSERT_TRUE(RunToPhase(b, 10, 200));
  // The turn start went out before, with the ailment lines for each member.
  ASSERT_NE(std::find(net.sent.begin(), net.sent.end(), "bs:"), net.sent.end());
  EXPECT_NE(std::find(net.sent.begin(), net.sent.end(), "b0:2 0 0 0 s230"), net.sent.end());
}

TEST_F(BattleNetworkTest, TheHostTakesOverTheMembersOfAPlayerWhoHasGone) {
  addMember("アリス", 100);
  addMember("ボブ", 100);
  net.owners = {kMine, kGone};
  CDungeonBattle& b = start();
  ASSERT_TRUE(RunToPhase(b, 2));
  b.update();
  EXPECT_EQ(net.owners[1], kMine);
  EXPECT_EQ(b.phase, 13);
  EXPECT_TRUE(saw("ボブが切断されました。"));
  EXPECT_TRUE(saw("肩代わりしてください。"));
  // After the messages the host chooses for both members.
  input.choices = {{kCommandIdGuard, 0}, {kCommandIdGuard, 0}};
  input.opened.clear();
  ASSERT_TRUE(RunToPhase(b, 10));
  EXPECT_EQ(input.opened, (std::vector<int>{1, 2}));
}

// Which slots the host takes over, and whose name it shows, go by the slot
// each member plays: a player who has gone from a slot without a member
// leaves nobody to take over, and a slot of owner kind 3 is this machine's
// once its member is asked for a command.
TEST_F(BattleNetworkTest, TheHostTakesOverBySlotWhenASlotWithoutAMemberIsAhead) {
  struct Case {
    const char* what;
    std::vector<SlotOwner> owners;
    std::vector<int> memberSlots;
    std::vector<std::string> shownFirst;  // before the members choose
    std::vector<SlotOwner> ownersAfter;
  };
  const Case cases[] = {
      {"the second member's player went",
       {kOtherClient, kGone, kMine},
       {1, 2},
       {"アリスが切断されました。", "肩代わりしてください。"},
       {kOtherClient, kMine, kMine}},
      {"the slot without a member was left",
       {kGone, kMine, kMine},
       {1, 2},
       {},
       {kGone, kMine, kMine}},
      {"owner kind 3",
       {SlotOwner(3, 0), SlotOwner(3, 7)},
       {},
       {},
       {kMine, kMine}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    members.clear();
    host.party.clear();
    addMember("アリス", 100);
    addMember("ボブ", 100);
    net.owners = k.owners;
    net.memberSlots = k.memberSlots;
    CDungeonBattle& b = start();
    ASSERT_TRUE(RunToPhase(b, 2));
    input.opened.clear();
    b.update();
    std::vector<std::string> shownFirst;
    if (b.phase == 13) shownFirst = shown();
    EXPECT_EQ(shownFirst, k.shownFirst);
    // The host's player then chooses for both members: each is this
    // machine's (or taken over).
    input.choices = {{kCommandIdGuard, 0}, {kCommandIdGuard, 0}};
    ASSERT_TRUE(RunToPhase(b, 10));
    EXPECT_EQ(input.opened, (std::vector<int>{1, 2}));
    EXPECT_EQ(net.owners, k.ownersAfter);
  }
}

// Slot 0 holds no character, so the party is formed from slots 1 and 2:
// a client plays slot 1 (member 1), the host slot 2 (member 2). A line
// names the slot, never the member's place in the party: the slot-0 player
// commands nobody, the client commands member 1, the host is asked only
// for member 2, and the status lines name each member by its slot + 1.
TEST_F(BattleNetworkTest, WithASlotEmptyAheadTheHostGoesByTheSlotEachMemberPlays) {
  addMember("アリス", 100);
  addMember("ボブ", 100);
  net.owners = {kOtherClient, kClient, kMine};
  net.memberSlots = {1, 2};
  struct Case {
    std::string line;
    int expected;  // command[1] after the line
  };
  const std::string guard = std::to_string(kCommandIdGuard);
  const Case cases[] = {
      {"cm:0 1 " + guard + " 0", kCommandIdGuard},  // the client's own slot
      {"cm:0 0 " + guard + " 0", -1},               // the slot without a member
      {"cm:0 2 " + guard + " 0", -1},               // the host's member
      {"cm:0 3 " + guard + " 0", -1},               // no such slot
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    net.sent.clear();
    CDungeonBattle& b = start();
    input.choices = {{kCommandIdGuard, 0}};
    input.opened.clear();
    ASSERT_TRUE(RunToPhase(b, 2));
    net.queue = {k.line};
    for (int i = 0; i < 10; ++i) b.update();
    EXPECT_EQ(b.command[1], k.expected);
    EXPECT_EQ(b.command[2], kCommandIdGuard);
    EXPECT_EQ(input.opened, (std::vector<int>{2}));
    EXPECT_NE(std::find(net.sent.begin(), net.sent.end(), "b0:2 0 0 0 s230"), net.sent.end());
    EXPECT_NE(std::find(net.sent.begin(), net.sent.end(), "b0:2 0 0 0 s330"), net.sent.end());
    EXPECT_EQ(std::find(net.sent.begin(), net.sent.end(), "b0:2 0 0 0 s130"), net.sent.end());
  }
  // With the client's command the turn runs; its HP lines go out by slot.
  CDungeonBattle& b = start();
  input.choices = {{kCommandIdNormalAttack, 0}};
  ASSERT_TRUE(RunToPhase(b, 2));
  net.queue = {"cm:0 1 " + guard + " 0"};
  net.sent.clear();
  ASSERT_TRUE(RunToPhase(b, 20, 5000));
  b.pushHpUpdate(1);
  b.pushHpUpdate(0);
  EXPECT_EQ(net.sent.back(), "b0:2 0 0 0 h0" + std::to_string(b.battleHp[0]));
  EXPECT_EQ(net.sent[net.sent.size() - 2], "b0:2 0 0 0 h2" + std::to_string(b.battleHp[1]));
}

// A client that chose while the host still shows the takeover's messages
// has sent its only line for the turn: the host keeps it and runs the
// turn once its own choices are made.
TEST_F(BattleNetworkTest, ACommandArrivingWhileTheTakeoverIsShownIsKept) {
  addMember("アリス", 100);
  addMember("ボブ", 100);
  addMember("キャロル", 100);
  net.owners = {kMine, kGone, kClient};
  CDungeonBattle& b = start();
  ASSERT_TRUE(RunToPhase(b, 2));
  b.update();
  ASSERT_EQ(b.phase, 13);
  net.queue = {"cm:0 2 " + std::to_string(kCommandIdGuard) + " 0"};
  b.update();
  EXPECT_TRUE(net.queue.empty());
  EXPECT_EQ(b.command[3], kCommandIdGuard);
  input.choices = {{kCommandIdGuard, 0}, {kCommandIdGuard, 0}};
  EXPECT_TRUE(RunToPhase(b, 10, 2000));
}

TEST_F(BattleNetworkTest, AClientPlaysTheHostsLinesAndFollowsItsDecisions) {
  addMember("アリス", 100);
  addMember("ボブ", 100);
  net.netMode = 2;
  net.owners = {kClient, kMine};
  struct Case {
    std::deque<std::string> lines;
    std::vector<std::string> played;  // texts queued for playback
    int next;                         // phase after playback (or at once)
    bool atOnce;
  };
  const Case cases[] = {
      {{"b0:0 1000 0 0 一つ目", "b0:0 -1 16 0 クリティカル！", "b0:2 0 0 0 s150", "bs:", "b0:0 0 0 0 後"},
       {"一つ目", "クリティカル！", "s150"}, 0, false},
      {{"be:2"}, {}, 110, true},
      {{"b0:0 0 0 0 勝った", "be:0"}, {"勝った"}, 98, false},
      {{"be:1"}, {}, 96, true},
      {{"be:7", "bs:"}, {""}, 0, false},          // no decision: an empty message line
      {{"b0:x 1 2 3 消える", "bs:"}, {""}, 0, false},  // numbers unread: the text is empty
      {{"ab", "bs:"}, {}, 0, true},                 // too short to be a line
  };
  for (const Case& k : cases) {
    CDungeonBattle& b = start();
    b.phase = 200;
    net.queue = k.lines;
    b.update();
    std::vector<std::string> played;
    for (const BattleMessage& m : b.messages) played.push_back(m.text);
    EXPECT_EQ(played, k.played) << k.lines.front();
    if (k.atOnce) {
      EXPECT_EQ(b.phase, k.next) << k.lines.front();
    } else {
      EXPECT_EQ(b.phase, 13) << k.lines.front();
      ASSERT_FALSE(b.phaseQueue.empty());
      EXPECT_EQ(b.phaseQueue.back(), k.next) << k.lines.front();
    }
  }
  // "o0:" ends the battle and stays for the lobby.
  CDungeonBattle& b = start();
  b.phase = 200;
  net.queue = {"b0:0 0 0 0 前", "o0:", "bs:"};
  b.update();
  EXPECT_EQ(b.phase, 202);
  EXPECT_EQ(net.queue, (std::deque<std::string>{"o0:", "bs:"}));
  EXPECT_EQ(b.update(), kBattleNetworkEnd);
}

TEST_F(BattleNetworkTest, AClientSendsOnlyItsOwnMembersCommands) {
  addMember("アリス", 100);
  addMember("ボブ", 100);
  net.netMode = 2;
  net.owners = {kClient, kMine};  // member 1 is another player's, member 2 ours
  CDungeonBattle& b = start();
  b.phase = 0;
  input.choices = {{901, 0}};
  b.battlers[2]->setCommand(0, 901);
  ASSERT_TRUE(RunToPhase(b, 200, 200));
  EXPECT_EQ(input.opened, (std::vector<int>{2}));
  EXPECT_EQ(net.sent, (std::vector<std::string>{"cm:0 1 901 0"}));
}

// The client's party lacks slot 0 as well: its member 1 plays slot 1 and
// its command names that slot; the host's status lines are read by slot,
// and one for a slot no member plays here changes nothing.
TEST_F(BattleNetworkTest, AClientWithASlotEmptyAheadNamesItsMemberBySlot) {
  addMember("アリス", 100);
  addMember("ボブ", 100);
  net.netMode = 2;
  net.owners = {SlotOwner(0, 0), kMine, SlotOwner(0, 0)};
  net.memberSlots = {1, 2};
  CDungeonBattle& b = start();
  b.phase = 0;
  input.choices = {{kCommandIdGuard, 0}};
  ASSERT_TRUE(RunToPhase(b, 200, 200));
  EXPECT_EQ(input.opened, (std::vector<int>{1}));
  EXPECT_EQ(net.sent, (std::vector<std::string>{"cm:0 1 " + std::to_string(kCommandIdGuard) + " 0"}));
  net.queue = {"b0:2 0 0 0 h255", "b0:2 0 0 0 h377", "b0:2 0 0 0 h111", "b0:2 0 0 0 s241", "bs:"};
  ASSERT_TRUE(RunToPhase(b, 1, 2000));
  EXPECT_EQ(b.battleHp[1], 55);
  EXPECT_EQ(b.battleHp[2], 77);
  EXPECT_EQ(b.ailments[1][4], 1);
  EXPECT_EQ(b.ailments[2][4], 0);
}

TEST_F(BattleNetworkTest, AClientWhoseServerWentReturnsToTheLobby) {
  addMember("アリス", 100);
  net.netMode = 2;
  net.owners = {kMine};
  CDungeonBattle& b = start();
  b.phase = 200;
  net.disconnected = true;
  net.queue = {"b0:0 0 0 0 残り"};
  b.update();  // unread lines first
  EXPECT_FALSE(net.closed);
  ASSERT_TRUE(RunToPhase(b, 200, 2000) || b.phase == 13 || b.phase == 202);
  for (int i = 0; i < 2000 && !net.closed; ++i) b.update();
  EXPECT_TRUE(net.closed);
  EXPECT_TRUE(saw("サーバとの通信が切れました。"));
  EXPECT_TRUE(saw("ロビーに戻ります。"));
  int result = 0;
  for (int i = 0; i < 20000 && result == 0; ++i) result = b.update();
  EXPECT_EQ(result, kBattleNetworkEnd);
}

}  // namespace
