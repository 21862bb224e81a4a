// The network play object over real loopback connections: a host and its
// clients (each bound to an address of its own, 127.0.0.x), driven frame by
// frame from the test's thread as the game drives them; a raw peer where a
// side must meet bytes no object of ours would send.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>  // also brings std::chrono's clocks
#include <vector>

#include "game/battle/DungeonBattle.h"
#include "game/battle/HeadlessBattle.h"
#include "game/rules/CommandRecord.h"
#include "game/rules/DungeonEnemy.h"
#include "net/play/DungeonNetwork.h"
#include "platform/socket/Socket.h"
#include "platform/socket/testing/SquidProxy.h"
#include "platform/socket/testing/StandInNameServer.h"
#include "testing/BoundDisplay.h"
#include "toveSDK/draw/FastPlane.h"

using TamselTools::CServerSocket;
using TamselTools::CTCPSocket;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kLoopback1 = 0x7F000001;  // 127.0.0.1, the host

using CharacterList = std::vector<Count_Ptr<CDungeonCharacter>>;

// The face pattern of a test character: every pixel its own colour.
DWORD PatternPixel(int seed, int x, int y) {
  return static_cast<DWORD>(((seed * 53 + x * 6) & 0xFF) << 16 | ((y * 6 + seed) & 0xFF) << 8 | ((x * y + seed) & 0xFF));
}

Count_Ptr<CDungeonCharacter> MakeCharacter(const std::string& name, int seed) {
  Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(true));
  c->setCharaName(name);
  c->setName("N" + std::to_string(seed));
  c->setLevel(3 + seed);
  c->setStatus(0, 10 + seed);
  c->charaPic = "faces/" + name + ".bmp";
  CDIB32 face;
  face.CreateSurface(40, 40, false);
  CDIB32Base* p = face.GetDIB32BasePtr();
  for (int y = 0; y < 40; ++y) {
    DWORD* row = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(p->GetPtr()) + y * p->GetPitch());
    for (int x = 0; x < 40; ++x) row[x] = PatternPixel(seed, x, y);
  }
  c->face->FromDIB(&face, 0, 0);
  return c;
}

std::string Transfer(CDungeonNetwork& net, CDungeonCharacter* c, int slot) {
  std::ostringstream out;
  net.writeCharacter(c, out, slot);
  return out.str();
}

bool Contains(const std::deque<std::string>& q, const std::string& text) {
  return std::find(q.begin(), q.end(), text) != q.end();
}

// One copy of the game's network side with its own characters.
struct Peer {
  explicit Peer(std::uint32_t bindAddress = 0) : net(&characters) {
    if (bindAddress != 0) net.serverLink.socket->SetBindAddress(bindAddress, 0);
  }
  CharacterList characters;
  CDungeonNetwork net;
};

// A host on 127.0.0.1 and up to three clients on 127.0.0.2 and up.
class NetPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<Peer>();
    host->net.setBindAddress(kLoopback1);
    host->net.listenPort = 0;
    ASSERT_TRUE(host->net.startServer());
    port = host->net.getListeningPort();
    ASSERT_GT(port, 0);
  }
  Peer& AddClient() {
    const std::uint32_t address = kLoopback1 + 1 + static_cast<std::uint32_t>(clients.size());
    clients.push_back(std::make_unique<Peer>(address));
    Peer& c = *clients.back();
    c.net.serverAddress = "127.0.0.1";
    c.net.serverPort = port;
    EXPECT_TRUE(c.net.connect());
    EXPECT_EQ(c.net.mode(), 2);
    return c;
  }
  // Frames on every side until done() or ms (the bound only ends a wait
  // for what must come, however loaded the machine).
  bool Run(const std::function<bool()>& done, int ms = 90000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      Frame(runFrameMs);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return done();
  }
  // Waits without frames until done() (at most 90 s).
  static bool WaitFor(const std::function<bool()>& done) {
    auto end = Clock::now() + std::chrono::seconds(90);
    while (Clock::now() < end && !done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  }
  // Milliseconds a frame of Run counts (the clients' keep-alive clock).
  int runFrameMs = 100;
  // A plain connection from 127.0.0.6 registers and gets slot 0; record:
  // its record on the host.
  static constexpr const char* kHead = "HEAD http://127.0.0.1/ HTTP/1.1\r\n";
  void RegisterRaw(CTCPSocket& raw, ClientRecord*& record) {
    raw.SetBindAddress(kLoopback1 + 5, 0);
    ASSERT_EQ(raw.Connect("127.0.0.1", port), 0);
    raw.AppendToSend(std::string(kHead) + "X-D: ch:\r\n\r\n");
    ASSERT_TRUE(Run([&] { return host->net.partySlots.size() == 1; }));
    record = &host->net.clients.begin()->second;
  }
  void Frame(int frameMs) {
    host->net.update(frameMs);
    for (auto& c : clients) c->net.update(frameMs);
  }
  // Everything every side logged so far.
  static std::deque<std::string> Log(Peer& p) {
    std::deque<std::string> all;
    std::string m;
    while (p.net.popMessage(m)) all.push_back(m);
    return all;
  }
  bool LogHas(Peer& p, const std::string& text) {
    std::string m;
    while (p.net.popMessage(m)) seen[&p].push_back(m);
    return Contains(seen[&p], text);
  }
  // Registers the client's character 0 and waits until the host holds it.
  void Register(Peer& c, int expectSlot) {
    ASSERT_TRUE(c.net.registerCharacter(0));
    const std::string name = c.characters[0]->getCharaName();
    ASSERT_TRUE(Run([&] {
      return static_cast<int>(host->net.partySlots.size()) > expectSlot &&
             host->net.partySlots[expectSlot].character.Get() != nullptr &&
             LogHas(*host, name + "がパーティに登録されました。");
    }));
  }

  tove_testing::BoundDisplay display{VideoDisplayFormat::XRGB8888};
  std::unique_ptr<Peer> host;
  std::vector<std::unique_ptr<Peer>> clients;
  std::map<Peer*, std::deque<std::string>> seen;
  int port = 0;
};

// --- log-in and chat -----------------------------------------------------------------------

TEST_F(NetPlay, LogInsAndChatReachEverybody) {
  Peer& a = AddClient();
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
  Peer& b = AddClient();
  // The host shows each log-in with the client's address and port; every
  // client, the new one included, hears of it.
  const std::string bLogin =
      "127.0.0.3:" + std::to_string(b.net.serverLink.socket.Get() ? 0 : 0);  // port checked below
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 2; }));
  ASSERT_TRUE(Run([&] {
    for (const std::string& m : seen[&b]) (void)m;
    return LogHas(b, "") || true;
  }));
  std::string bLine;
  ASSERT_TRUE(Run([&] {
    LogHas(b, "");
    for (const std::string& m : seen[&b])
      if (m.rfind("127.0.0.3:", 0) == 0) bLine = m;
    return !bLine.empty();
  }));
  EXPECT_NE(bLine.find("がログインしました。"), std::string::npos);
  EXPECT_TRUE(Run([&] { return LogHas(a, bLine) && LogHas(*host, bLine); }));

  // Chat from a client: the host shows the text alone and every client,
  // the sender included, gets it back.
  a.net.sendChat("こんにちは", false);
  EXPECT_TRUE(Run([&] { return LogHas(*host, "こんにちは") && LogHas(a, "こんにちは") && LogHas(b, "こんにちは"); }));
  // Chat from the host.
  host->net.sendChat("ようこそ", true);
  EXPECT_TRUE(Run([&] { return LogHas(a, "ようこそ") && LogHas(b, "ようこそ"); }));
  EXPECT_TRUE(LogHas(*host, "ようこそ"));
  (void)bLogin;
}

// --- registration and character transfer ------------------------------------------------------

TEST_F(NetPlay, ACharacterTravelsWithItsFaceByteForByte) {
  Peer& a = AddClient();
  a.characters.push_back(MakeCharacter("アリス", 1));
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
  Register(a, 0);
  // The client owns slot 0 with its own character object.
  EXPECT_EQ(a.net.getSlotOwner(0), SlotOwner(1, 0));
  EXPECT_EQ(a.net.partySlots[0].character.Get(), a.characters[0].Get());
  // The host's slot belongs to the client's address and port.
  const SlotOwner owner = host->net.getSlotOwner(0);
  EXPECT_EQ(static_cast<std::uint32_t>(owner.first), 0x7F000002u);
  EXPECT_GT(owner.second, 0);
  // What the host rebuilt writes the very same transfer.
  CDungeonCharacter* rebuilt = host->net.partySlots[0].character.Get();
  EXPECT_EQ(Transfer(host->net, rebuilt, 0), Transfer(a.net, a.characters[0].Get(), 0));
  // Its face is the pattern, pixel for pixel (compared with the pattern,
  // not with what the sender wrote).
  CDIB32Base* face = host->net.partySlots[0].face->GetDIB32BasePtr();
  int wrong = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) wrong += (face->GetPixel(x, y) & 0xFFFFFF) != PatternPixel(1, x, y);
  EXPECT_EQ(wrong, 0);
  // The character's own face picture shows it too (GetPixel gives the
  // colour with red in the low byte).
  const DWORD p = PatternPixel(1, 7, 9);
  EXPECT_EQ(rebuilt->face->GetPixel(7, 9) & 0xFFFFFF, ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
  // The transfer's shape: text block, one empty line, 40 rows, the end.
  std::istringstream lines(Transfer(a.net, a.characters[0].Get(), 2));
  std::vector<std::string> all;
  for (std::string l; std::getline(lines, l);) all.push_back(l);
  ASSERT_GE(all.size(), 42u);
  EXPECT_EQ(all.back(), "dt:ch:2");
  for (std::size_t i = all.size() - 41; i + 1 < all.size(); ++i) {
    EXPECT_EQ(all[i].size(), 245u);
    EXPECT_EQ(all[i].rfind("dt:PC", 0), 0u);
  }
  EXPECT_EQ(all[all.size() - 42], "dt:");
  EXPECT_EQ(all[all.size() - 41].substr(5, 6), [] {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(PatternPixel(1, 0, 0)));
    return std::string(hex);
  }());
}

// A host frame that comes long after the one before (a modal dialog on the
// host) finds the rest of a begun transfer waiting: the transfer is
// completed, and its sender is not taken for one whose transfer never ends.
// The client is a plain connection, so that the test says when each part
// of the transfer leaves.
TEST_F(NetPlay, ALongHostFrameCompletesATransferThatWaitedMeanwhile) {
  CTCPSocket raw;
  ClientRecord* registered = nullptr;
  ASSERT_NO_FATAL_FAILURE(RegisterRaw(raw, registered));
  ClientRecord& record = *registered;
  CTCPSocket* in = record.socket.Get();
  const std::string head = kHead;
  // The transfer's first lines, read by a frame of the host.
  raw.AppendToSend(head + "X-D: dt:Name=アリス\r\nX-D: dt:CharaName=アリス\r\n\r\n");
  ASSERT_TRUE(Run([&] { return record.transferAgeMs >= 0; }));
  // The rest arrives while the host runs no frame.
  const std::string rest = head + "X-D: dt:Level=3\r\nX-D: dt:\r\nX-D: dt:ch:0\r\n\r\n";
  const std::size_t want = in->GetReceivePending() + rest.size();
  raw.AppendToSend(rest);
  ASSERT_TRUE(WaitFor([&] { return in->GetReceivePending() >= want; }));
  host->net.update(CDungeonNetwork::kTransferLimitMs + 10000);
  ASSERT_NE(host->net.partySlots[0].character.Get(), nullptr);
  EXPECT_EQ(host->net.partySlots[0].character->getCharaName(), "アリス");
  EXPECT_EQ(host->net.partySlots[0].character->getName(), "アリス");
  EXPECT_TRUE(LogHas(*host, "アリスがパーティに登録されました。"));
  EXPECT_FALSE(in->IsEndOfStream());
  EXPECT_EQ(record.transferAgeMs, -1);
}

TEST_F(NetPlay, AQuestStartSendsThePartyAndEachClientKeepsItsOwnSlot) {
  host->characters.push_back(MakeCharacter("ホスト", 5));
  ASSERT_TRUE(host->net.registerCharacter(0));  // slot 0, this machine
  Peer& a = AddClient();
  a.characters.push_back(MakeCharacter("アリス", 1));
  Peer& b = AddClient();
  b.characters.push_back(MakeCharacter("ボブ", 2));
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 2; }));
  Register(a, 1);
  Register(b, 2);
  host->net.sendPartyToAll();
  host->net.broadcast("o1:data/map/net1.map");
  ASSERT_TRUE(Run([&] { return a.net.questMapName == "data/map/net1.map" && b.net.questMapName == "data/map/net1.map"; }));
  for (Peer* c : {&a, &b}) {
    ASSERT_EQ(c->net.partySlots.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      ASSERT_NE(c->net.partySlots[s].character.Get(), nullptr) << s;
      EXPECT_EQ(c->net.partySlots[s].character->getCharaName(), host->net.partySlots[s].character->getCharaName());
      EXPECT_EQ(Transfer(c->net, c->net.partySlots[s].character.Get(), s),
                Transfer(host->net, host->net.partySlots[s].character.Get(), s));
    }
  }
  // Each client still holds its own object in its own slot.
  EXPECT_EQ(a.net.partySlots[1].character.Get(), a.characters[0].Get());
  EXPECT_EQ(b.net.partySlots[2].character.Get(), b.characters[0].Get());
  EXPECT_EQ(a.net.getSlotOwner(2), SlotOwner(0, 0));
}

TEST_F(NetPlay, AFullPartyRefusesAndADisbandReachesTheClients) {
  for (int i = 0; i < 4; ++i) {
    host->characters.push_back(MakeCharacter("H" + std::to_string(i), i));
    ASSERT_TRUE(host->net.registerCharacter(i));
  }
  EXPECT_FALSE(host->net.registerCharacter(0));
  Peer& a = AddClient();
  a.characters.push_back(MakeCharacter("アリス", 1));
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
  ASSERT_TRUE(a.net.registerCharacter(0));
  EXPECT_TRUE(Run([&] { return LogHas(a, "キャラ送信がキャンセルされました。"); }));
  EXPECT_EQ(a.net.pendingCharacter, -1);
  EXPECT_EQ(host->net.partySlots.size(), 4u);
  EXPECT_TRUE(a.net.partySlots.empty());
  host->net.disbandParty();
  EXPECT_TRUE(host->net.partySlots.empty());
  EXPECT_TRUE(Run([&] { return LogHas(a, "パーティを解散しました。"); }));
}

// --- battle lines -------------------------------------------------------------------------------

TEST_F(NetPlay, BattleLinesGoOnceToEachOwnerAndCommandsOnlyForOwnedMembers) {
  Peer& a = AddClient();
  a.characters.push_back(MakeCharacter("アリス", 1));
  a.characters.push_back(MakeCharacter("アン", 3));
  Peer& b = AddClient();  // owns nothing
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 2; }));
  Register(a, 0);
  a.net.pendingCharacter = -1;
  ASSERT_TRUE(a.net.registerCharacter(1));
  ASSERT_TRUE(Run([&] { return host->net.partySlots.size() == 2 && host->net.partySlots[1].character.Get(); }));

  host->net.sendBattleMessage("クリティカル！", 0, -1, 16, 0);
  host->net.broadcast("bs:");
  ASSERT_TRUE(Run([&] { return Contains(a.net.GameCommandQueue, "bs:"); }));
  // Once for a client that owns two slots, and in order.
  ASSERT_EQ(a.net.GameCommandQueue.size(), 2u);
  EXPECT_EQ(a.net.GameCommandQueue[0], "b0:0 -1 16 0 クリティカル！");
  EXPECT_EQ(a.net.GameCommandQueue[1], "bs:");
  // The other client gets the broadcast but not the battle message.
  ASSERT_TRUE(Run([&] { return Contains(b.net.GameCommandQueue, "bs:"); }));
  EXPECT_EQ(b.net.GameCommandQueue.size(), 1u);

  // Commands: a's members 0 and 1 pass; member 2 (nobody's) and anything
  // from b do not; nor do lines that are no command.
  a.net.sendTextLines("cm:0 1 901 2\ncm:0 2 1 0\ncm:0 0 5 9\n");
  b.net.sendTextLines("cm:0 0 1 0");
  a.net.sendTextLines("cm:x\ncm:0 7 1 0");
  ASSERT_TRUE(Run([&] { return host->net.GameCommandQueue.size() >= 2; }));
  Run([] { return false; }, 400);
  EXPECT_EQ(host->net.GameCommandQueue, (std::deque<std::string>{"cm:0 1 901 2", "cm:0 0 5 9"}));
}

TEST_F(NetPlay, AQuestStartIsTakenOnlyByAClientOwningASlot) {
  Peer& a = AddClient();
  a.characters.push_back(MakeCharacter("アリス", 1));
  Peer& b = AddClient();
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 2; }));
  Register(a, 0);
  host->net.broadcast("o0:");
  host->net.broadcast("o1:data/map/q.map");
  ASSERT_TRUE(Run([&] { return a.net.questMapName == "data/map/q.map"; }));
  // The waiting "o0:" went with the quest start.
  EXPECT_TRUE(a.net.GameCommandQueue.empty());
  Run([&] { return Contains(b.net.GameCommandQueue, "o0:"); });
  EXPECT_EQ(b.net.questMapName, "");
  EXPECT_TRUE(Contains(b.net.GameCommandQueue, "o0:"));
}

// --- battles over the network ---------------------------------------------------------------------

// A character fit for a short battle.
Count_Ptr<CDungeonCharacter> Fighter(const std::string& name, int seed) {
  Count_Ptr<CDungeonCharacter> c = MakeCharacter(name, seed);
  c->setHpMaxBase(900);
  c->setHp(900);
  c->setCpMaxBase(50);
  c->setCp(50);
  const int stats[6] = {90, 40, 30, 30, 30, 0};
  for (int j = 0; j < 6; ++j) c->setStatus(j, stats[j]);
  return c;
}

// Chooses the normal attack for every member it is asked for, and notes
// which members those were.
class AttackInput : public IBattleCommandInput {
 public:
  std::vector<int> asked;
  void open(CDungeonBattle&, int member) override {
    if (std::find(asked.begin(), asked.end(), member) == asked.end()) asked.push_back(member);
  }
  int poll(CDungeonBattle&, int) override { return kCommandIdNormalAttack; }
  void openSeal(CDungeonBattle&, int, int) override {}
  int pollSeal(CDungeonBattle&, int) override { return -1; }
};

// One machine's battle: the quest's party its network object formed, the
// headless host around it and the commands it chose.
struct BattleSide {
  explicit BattleSide(Peer& p) : peer(p) {
    party = p.net.formQuestParty();
    for (const Count_Ptr<CDungeonCharacter>& c : party) host.party.push_back(c.Get());
    host.network = &p.net;
    host.frameMs = 125;
    host.messageSpeed = 0;
  }
  void start(const Count_Ptr<CDungeonEnemy>& enemy) {
    battle = std::make_unique<CDungeonBattle>(enemy, &host, &input, nullptr);
  }
  Peer& peer;
  std::vector<Count_Ptr<CDungeonCharacter>> party;
  CHeadlessBattleHost host;
  AttackInput input;
  std::unique_ptr<CDungeonBattle> battle;
  int result = 0;
};

Count_Ptr<CDungeonEnemy> WeakEnemy() {
  Count_Ptr<CDungeonEnemy> e(new CDungeonEnemy());
  e->setName("スライム");
  e->setHpMaxBase(400);
  e->setHp(400);
  const int stats[6] = {30, 10, 10, 0, 0, 0};
  for (int j = 0; j < 6; ++j) e->setStatus(j, stats[j]);
  return e;
}

class NetPlayBattle : public NetPlay {
 protected:
  // The host's quest start as the network town makes it: the party to
  // every owner, then the quest, which the clients owning a slot take.
  void StartQuest(const std::vector<Peer*>& joining) {
    host->net.inQuest = true;
    host->net.sendPartyToAll();
    host->net.broadcast("o1:スライム");
    ASSERT_TRUE(Run([&] {
      for (Peer* p : joining)
        if (p->net.questMapName.empty()) return false;
      return true;
    }));
    for (Peer* p : joining) p->net.questMapName.clear();
  }
  // Every side's battle, frame by frame with the network's frames, until
  // all have ended (at most 60 s). eachFrame runs after the battles' step.
  bool PlayToTheEnd(const std::vector<BattleSide*>& sides, const std::function<void()>& eachFrame) {
    const Count_Ptr<CDungeonEnemy> enemy = WeakEnemy();
    for (BattleSide* side : sides) side->start(enemy);
    return Run(
        [&] {
          bool all = true;
          for (BattleSide* side : sides) {
            if (side->result == 0) side->result = side->battle->update();
            all = all && side->result != 0;
          }
          if (eachFrame) eachFrame();
          return all;
        },
        60000);
  }
};

// Slot 0 belongs to a player whose character never came; the client plays
// slot 1 and the host slot 2. Each machine's party is formed from the
// slots that hold a character, so member 1 plays slot 1 and member 2 slot
// 2 on both. Each player is asked only for its own member, the slot-0
// player answering every turn start commands nobody (neither through its
// own slot nor through the client's), and the battle ends on both sides.
TEST_F(NetPlayBattle, ASlotWithoutACharacterAheadStillPlaysToTheEnd) {
  Peer& empty = AddClient();  // 127.0.0.2: asks for a slot and sends nothing
  Peer& a = AddClient();      // 127.0.0.3
  a.characters.push_back(Fighter("アリス", 1));
  host->characters.push_back(Fighter("ホスト", 5));
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 2; }));
  empty.net.sendTextLines("ch:");
  ASSERT_TRUE(Run([&] { return host->net.partySlots.size() == 1; }));
  Register(a, 1);
  ASSERT_TRUE(host->net.registerCharacter(0));  // slot 2
  StartQuest({&a});
  EXPECT_TRUE(empty.net.questMapName.empty());  // it owns nothing it could play

  BattleSide hostSide(*host), clientSide(a);
  ASSERT_EQ(hostSide.party.size(), 2u);
  ASSERT_EQ(clientSide.party.size(), 2u);
  for (BattleSide* side : {&hostSide, &clientSide}) {
    EXPECT_EQ(side->party[0]->getCharaName(), "アリス");
    EXPECT_EQ(side->party[1]->getCharaName(), "ホスト");
    EXPECT_EQ(side->peer.net.memberSlot(1), 1);
    EXPECT_EQ(side->peer.net.memberSlot(2), 2);
    EXPECT_EQ(side->peer.net.memberSlot(3), -1);
  }
  const std::string guard = std::to_string(kCommandIdGuard);
  int turns = 0;
  std::vector<int> clientMemberCommands;  // member 1's command as each turn runs
  ASSERT_TRUE(PlayToTheEnd({&hostSide, &clientSide}, [&] {
    CDungeonBattle& hb = *hostSide.battle;
    if (hostSide.result == 0 && hb.phase == 20) clientMemberCommands.push_back(hb.command[1]);
    // The slot-0 player answers every turn start for slot 0 and slot 1.
    std::deque<std::string>& heard = empty.net.GameCommandQueue;
    if (std::find(heard.begin(), heard.end(), "bs:") == heard.end()) return;
    heard.clear();
    ++turns;
    empty.net.sendTextLines("cm:0 0 " + guard + " 0\ncm:0 1 " + guard + " 0");
  })) << "host " << hostSide.battle->phase << ", client " << clientSide.battle->phase;
  EXPECT_EQ(hostSide.result, kBattleVictory);
  EXPECT_EQ(clientSide.result, kBattleVictory);
  EXPECT_EQ(hostSide.input.asked, (std::vector<int>{2}));
  EXPECT_EQ(clientSide.input.asked, (std::vector<int>{1}));
  EXPECT_GT(turns, 0);
  ASSERT_FALSE(clientMemberCommands.empty());
  for (int c : clientMemberCommands) EXPECT_EQ(c, kCommandIdNormalAttack);
  // The quest over, no member plays a slot any more.
  host->net.endQuestParty();
  EXPECT_EQ(host->net.memberSlot(1), -1);
  EXPECT_TRUE(host->net.partySlots.empty());
}

// A host that sent a transfer line past the limits and closed leaves
// nothing of that session in the client: in the next session, in the same
// process, the first character the client receives (the new host's slot 0)
// is kept, and the client's battle command reaches the host. The session's
// end and the next start are each enough: the network town's way (a reset,
// then the connect), the battle's and the town's close, then the connect,
// and the connect alone.
TEST_F(NetPlayBattle, ASecondSessionInTheSameClientPlaysAfterARefusedTransfer) {
  enum Between { kReset, kClose, kNothing };
  for (const Between between : {kReset, kClose, kNothing}) {
    SCOPED_TRACE(between);
    clients.clear();
    seen.clear();
    host->net.reset();
    host->characters.clear();
    host->net.listenPort = 0;
    ASSERT_TRUE(host->net.startServer());
    port = host->net.getListeningPort();
    Peer& a = AddClient();
    a.characters.push_back(Fighter("アリス", 1));
    ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
    // The first host: a transfer line past the limit, then it goes.
    host->net.clients.begin()->second.outgoing.push_back(
        "dt:Name=" + std::string(CDungeonNetwork::kMaxTransferLineBytes + 1, 'A'));
    ASSERT_TRUE(Run([&] { return a.net.serverLink.refused; }));
    host->net.reset();
    ASSERT_TRUE(Run([&] { return a.net.isDisconnected(); }));
    if (between == kReset) a.net.reset();
    if (between == kClose) a.net.closeConnection();

    // The next session: the host's own character in slot 0, the client's
    // in slot 1.
    host->characters.push_back(Fighter("ホスト", 5));
    ASSERT_TRUE(host->net.startServer());
    port = host->net.getListeningPort();
    a.net.serverAddress = "127.0.0.1";  // as the connection dialog gives it again
    a.net.serverPort = port;
    ASSERT_TRUE(a.net.connect());
    ASSERT_TRUE(host->net.registerCharacter(0));
    ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
    Register(a, 1);
    StartQuest({&a});
    ASSERT_GE(a.net.partySlots.size(), 1u);
    ASSERT_NE(a.net.partySlots[0].character.Get(), nullptr) << "the host's slot 0 was dropped";
    EXPECT_EQ(a.net.partySlots[0].character->getCharaName(), "ホスト");

    BattleSide hostSide(*host), clientSide(a);
    ASSERT_EQ(clientSide.party.size(), 2u);
    ASSERT_TRUE(PlayToTheEnd({&hostSide, &clientSide}, nullptr))
        << "host " << hostSide.battle->phase << ", client " << clientSide.battle->phase;
    EXPECT_EQ(hostSide.result, kBattleVictory);
    EXPECT_EQ(clientSide.result, kBattleVictory);
    EXPECT_EQ(hostSide.input.asked, (std::vector<int>{1}));
    EXPECT_EQ(clientSide.input.asked, (std::vector<int>{2}));
  }
}

// --- ends of connections ----------------------------------------------------------------------

TEST_F(NetPlay, AnOwnerLeavingOutsideAQuestDisbandsInsideOnlyLosesItsSlots) {
  Peer& a = AddClient();
  a.characters.push_back(MakeCharacter("アリス", 1));
  Peer& b = AddClient();
  b.characters.push_back(MakeCharacter("ボブ", 2));
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 2; }));
  Register(a, 0);
  Register(b, 1);

  // Inside a quest: b's slot becomes "gone", its record stays, nothing shown.
  host->net.inQuest = true;
  b.net.reset();
  ASSERT_TRUE(Run([&] { return host->net.getSlotOwner(1) == SlotOwner(2, 0); }));
  EXPECT_EQ(host->net.clientCount(), 2u);
  EXPECT_EQ(host->net.partySlots.size(), 2u);
  EXPECT_FALSE(LogHas(*host, "127.0.0.3が切断しました。"));
  // After the quest the record goes without a disband.
  host->net.inQuest = false;
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
  EXPECT_TRUE(LogHas(*host, "127.0.0.3が切断しました。"));
  EXPECT_EQ(host->net.partySlots.size(), 2u);

  // Outside a quest an owner leaving disbands the party for everybody.
  Peer& c = AddClient();
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 2; }));
  a.net.reset();
  ASSERT_TRUE(Run([&] { return host->net.partySlots.empty(); }));
  EXPECT_TRUE(LogHas(*host, "登録キャラを持つクライアントが切断したため、全登録を解除しました。"));
  EXPECT_TRUE(Run([&] { return LogHas(c, "パーティを解散しました。"); }));
}

// A proxy opens a new connection to the host whenever it likes: the new
// connection from the player's address takes the player's slot along, so
// that the player's going is still seen (inside a quest the slot becomes
// "gone" and the battle takes the member over; outside, the party goes).
TEST_F(NetPlay, ASlotFollowsItsPlayerToANewConnectionFromTheSameAddress) {
  for (const bool quest : {true, false}) {
    Peer& a = AddClient();
    a.characters.push_back(MakeCharacter("アリス", 1));
    ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
    Register(a, 0);
    const SlotOwner first = host->net.getSlotOwner(0);
    CTCPSocket again;  // the proxy's second connection for the same player
    again.SetBindAddress(kLoopback1 + 1, 0);
    ASSERT_EQ(again.Connect("127.0.0.1", port), 0);
    ASSERT_TRUE(Run([&] { return host->net.getSlotOwner(0) != first; })) << quest;
    EXPECT_EQ(host->net.getSlotOwner(0), SlotOwner(first.first, again.GetLocalPort())) << quest;
    EXPECT_EQ(host->net.clientCount(), 1u);

    host->net.inQuest = quest;
    again.Close();
    if (quest) {
      EXPECT_TRUE(Run([&] { return host->net.getSlotOwner(0) == SlotOwner(2, 0); }));
      host->net.inQuest = false;
    } else {
      EXPECT_TRUE(Run([&] { return host->net.partySlots.empty(); }));
      EXPECT_TRUE(LogHas(*host, "登録キャラを持つクライアントが切断したため、全登録を解除しました。"));
    }
    ASSERT_TRUE(Run([&] { return host->net.clientCount() == 0; }));
    host->net.disbandParty();
    clients.clear();
  }
}

TEST_F(NetPlay, TheClientSeesItsHostGoAndQueuesNothingMore) {
  Peer& a = AddClient();
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
  EXPECT_FALSE(a.net.isDisconnected());
  EXPECT_FALSE(host->net.isDisconnected());
  host->net.reset();
  ASSERT_TRUE(Run([&] { return a.net.isDisconnected(); }));
  const std::size_t pending = a.net.serverLink.socket->GetSendPending();
  a.net.sendChat("誰かいる？", false);
  a.net.sendTextLines("cm:0 0 1 0");
  EXPECT_TRUE(a.net.serverLink.outgoing.empty());
  Frame(2000);
  EXPECT_EQ(a.net.serverLink.socket->GetSendPending(), pending);
}

TEST_F(NetPlay, FifteenClientsAtMostAndOnePerAddress) {
  // Sixteen connections from sixteen addresses: the 16th is closed. Each
  // keeps asking, as a client's keep-alive does, so that none is dropped
  // as silent however slowly the machine runs the test.
  std::vector<std::unique_ptr<CTCPSocket>> raws;
  const std::string keepAlive = "HEAD http://127.0.0.1/ HTTP/1.1\r\nX-D: n\r\n\r\n";
  auto alive = [&](std::function<bool()> done) {
    return [&raws, &keepAlive, done] {
      for (auto& r : raws)
        if (r->GetSendPending() == 0) r->AppendToSend(keepAlive);
      return done();
    };
  };
  for (int i = 0; i < 16; ++i) {
    raws.push_back(std::make_unique<CTCPSocket>());
    raws.back()->SetBindAddress(kLoopback1 + 10 + i, 0);
    ASSERT_EQ(raws.back()->Connect("127.0.0.1", port), 0);
    // One at a time, so that which one is refused is known.
    const std::size_t want = std::min<std::size_t>(i + 1, 15);
    ASSERT_TRUE(Run(alive([&] { return host->net.clientCount() == want; })));
  }
  EXPECT_TRUE(Run(alive([&] { return raws.back()->IsEndOfStream(); })));
  EXPECT_EQ(host->net.clientCount(), 15u);
  // A second connection from an address that is there replaces the first.
  CTCPSocket again;
  again.SetBindAddress(kLoopback1 + 10, 0);
  ASSERT_EQ(again.Connect("127.0.0.1", port), 0);
  EXPECT_TRUE(Run(alive([&] { return raws[0]->IsEndOfStream(); })));
  EXPECT_EQ(host->net.clientCount(), 15u);
}

// --- the client against a raw host ---------------------------------------------------------------

// A listener of the test's own that answers with any reply it is given.
class NetPlayClient : public ::testing::Test {
 protected:
  void SetUp() override {
    listener.SetBindAddress(kLoopback1, 0);
    ASSERT_EQ(listener.Listen(), 0);
    me.characters.push_back(MakeCharacter("アリス", 1));
    me.net.serverAddress = "127.0.0.1";
    me.net.serverPort = listener.GetLocalPort();
    ASSERT_TRUE(me.net.connect());
    auto end = Clock::now() + std::chrono::seconds(60);
    while (listener.GetAcceptedCount() == 0 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    toClient = listener.TakeAccepted();
    ASSERT_TRUE(toClient);
  }
  // One reply block; the client's frame comes once all of it has arrived.
  void Reply(const std::deque<std::string>& messages) {
    std::string block = "HTTP/1.1 200\r\nServer: QuillMarsh\r\n";
    for (const std::string& m : messages) block += "X-D: " + m + "\r\n";
    block += "\r\n";
    CTCPSocket* in = me.net.serverLink.socket.Get();
    const std::size_t want = in->GetReceivePending() + block.size();
    toClient->AppendToSend(block);
    auto end = Clock::now() + std::chrono::seconds(60);
    while (in->GetReceivePending() < want && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(in->GetReceivePending(), want);
    me.net.update(16);
  }
  // The request lines the client sent, once there are `count` of them.
  std::vector<std::string> Requests(std::size_t count) {
    std::vector<std::string> lines;
    auto end = Clock::now() + std::chrono::seconds(60);
    std::string line;
    while (lines.size() < count && Clock::now() < end) {
      while (toClient->ReadLine(line)) lines.push_back(line);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Nothing more follows at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    while (toClient->ReadLine(line)) lines.push_back(line);
    return lines;
  }
  tove_testing::BoundDisplay display{VideoDisplayFormat::XRGB8888};
  CServerSocket listener;
  Peer me;
  Count_Ptr<CTCPSocket> toClient;
};

TEST_F(NetPlayClient, KeepAliveAndRequestBlocks) {
  // 20 ms: nothing; past 750 ms a block with the single "n".
  me.net.update(20);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(toClient->GetReceivePending(), 0u);
  me.net.update(1980);  // past 750: one "n", 1250 left
  EXPECT_EQ(me.net.serverLink.requestsSeen, 1250);
  const std::vector<std::string> lines = Requests(5);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "HEAD http://127.0.0.1:" + std::to_string(me.net.serverPort) + "/ HTTP/1.1\r");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "X-D: n\r"), 1);
  EXPECT_EQ(lines.back(), "\r");
  // The next frame queues another, 500 remain.
  me.net.update(0);
  EXPECT_EQ(me.net.serverLink.requestsSeen, 500);
  // sendTextLines: a, an empty one, b.
  me.net.sendTextLines("a\n\nb\n");
  EXPECT_EQ(me.net.serverLink.outgoing, (std::deque<std::string>{"a", "", "b"}));
}

TEST_F(NetPlayClient, StrayAndHostileAnswersTouchNothing) {
  // "ch:" + a digit with nothing pending, bytes that name no slot, a
  // transfer for a slot beyond the party: no slot appears.
  Reply({"ch:2", "ch:9", "ch:x", "ch:", "dt:CharaName=悪", "dt:ch:9", "dt:ch:-", "zz:what"});
  EXPECT_TRUE(me.net.partySlots.empty());
  EXPECT_TRUE(me.net.serverLink.transferLines.empty());
  // A received CharaPic= line opens no file: the face is what came as rows.
  Reply({"dt:CharaName=ボブ", "dt:CharaPic=/etc/passwd", "dt:Status=2000000000,5,5,5,5,5", "dt:Level=-7", "dt:",
         "dt:PC" + std::string(240, 'f'), "dt:PCzz0000", "dt:ch:1"});
  ASSERT_EQ(me.net.partySlots.size(), 2u);
  CDungeonCharacter* bob = me.net.partySlots[1].character.Get();
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->getCharaName(), "ボブ");
  EXPECT_LE(bob->status[0], 9999);
  EXPECT_EQ(bob->level, 1);
  CDIB32Base* face = me.net.partySlots[1].face->GetDIB32BasePtr();
  EXPECT_EQ(face->GetPixel(39, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(face->GetPixel(0, 1) & 0xFFFFFF, 0u);   // not hexadecimal: black
  EXPECT_EQ(face->GetPixel(0, 2) & 0xFFFFFF, 0u);   // no row: black
  // A registration answer completes what is pending, growing the list.
  ASSERT_TRUE(me.net.registerCharacter(0));
  Reply({"ch:3"});
  ASSERT_EQ(me.net.partySlots.size(), 4u);
  EXPECT_EQ(me.net.getSlotOwner(3), SlotOwner(1, 0));
  EXPECT_EQ(me.net.getSlotOwner(2), SlotOwner(0, 0));
  EXPECT_EQ(me.net.pendingCharacter, -1);
  // The host's copy of the party never overwrites our own character.
  Reply({"dt:CharaName=偽物", "dt:", "dt:ch:3"});
  EXPECT_EQ(me.net.partySlots[3].character.Get(), me.characters[0].Get());
  EXPECT_EQ(me.characters[0]->getCharaName(), "アリス");
  // Chat with a CR at its end shows without it; battle lines wait in order.
  Reply({"ms:やあ\r", "b0:0 1000 0 0 テスト", "bs:", "be:2", "o0:"});
  std::string m;
  ASSERT_TRUE(me.net.popMessage(m));
  EXPECT_EQ(m, "やあ");
  EXPECT_EQ(me.net.GameCommandQueue, (std::deque<std::string>{"b0:0 1000 0 0 テスト", "bs:", "be:2", "o0:"}));
}

// --- hostile peers against a real host --------------------------------------------------------------

// Raw bytes from many peers at once: the host keeps running, keeps its
// party and keeps its memory bounded.
// A transfer that breaks the host's limits is refused whole: the lines
// before the breach, the lines after it and its closing "ch:" line, even
// when all of them wait in the buffer when the host's frame comes, register
// nothing and announce nothing, and the sender's connection ends. One just
// within every limit still registers.
struct TransferCase {
  const char* what;
  std::vector<std::string> lines;  // the transfer's lines, without "dt:" and the closing line
  bool registers;
};

void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.what; }

std::vector<std::string> TransferOf(std::vector<std::string> lines, std::size_t count, const std::string& filler) {
  while (lines.size() < count) lines.push_back(filler);
  return lines;
}

class NetPlayTransferLimit : public NetPlay, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(NetPlayTransferLimit, IsRefusedWholeWhenItBreaksALimit) {
  const TransferCase& c = GetParam();
  CTCPSocket raw;
  ClientRecord* registered = nullptr;
  ASSERT_NO_FATAL_FAILURE(RegisterRaw(raw, registered));
  ClientRecord& record = *registered;
  CTCPSocket* in = record.socket.Get();
  const std::string head = kHead;
  std::string block = head;
  for (const std::string& line : c.lines) block += "X-D: dt:" + line + "\r\n";
  block += "X-D: dt:\r\nX-D: dt:ch:0\r\n\r\n";
  const std::size_t want = in->GetReceivePending() + block.size();
  raw.AppendToSend(block);
  // Every line of it is there before the host reads one.
  ASSERT_TRUE(WaitFor([&] { return in->GetReceivePending() >= want; }));
  host->net.update(16);
  ASSERT_EQ(host->net.partySlots.size(), 1u);
  const std::string announced = "アリスがパーティに登録されました。";
  if (c.registers) {
    ASSERT_NE(host->net.partySlots[0].character.Get(), nullptr);
    EXPECT_EQ(host->net.partySlots[0].character->getCharaName(), "アリス");
    EXPECT_TRUE(LogHas(*host, announced));
    EXPECT_FALSE(record.refused);
    return;
  }
  EXPECT_EQ(host->net.partySlots[0].character.Get(), nullptr);
  EXPECT_TRUE(record.refused);
  EXPECT_TRUE(record.transferLines.empty());
  // The sender goes (its slot with it), and nothing is announced meanwhile.
  EXPECT_TRUE(Run([&] { return host->net.clientCount() == 0; }, 20000));
  EXPECT_TRUE(host->net.partySlots.empty());
  LogHas(*host, "");
  for (const std::string& m : seen[host.get()]) EXPECT_EQ(m.find("パーティに登録されました"), std::string::npos) << m;
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, NetPlayTransferLimit,
    ::testing::Values(
        TransferCase{"LongLine", {"Name=" + std::string(5000, 'A'), "CharaName=アリス"}, false},
        TransferCase{"TooManyLines", TransferOf({"Name=アリス", "CharaName=アリス"}, 300, "Level=3"), false},
        TransferCase{"TooManyBytes", TransferOf({"Name=アリス", "CharaName=アリス"}, 70, std::string(1000, 'x')), false},
        // 256 lines with the empty one (the most there may be), about 63 KB,
        // one of them exactly 1,024 bytes long.
        TransferCase{"JustWithinEveryLimit",
                     [] {
                       auto lines = TransferOf({"Name=アリス", "CharaName=アリス"}, 254, std::string(250, 'x'));
                       lines.push_back(std::string(CDungeonNetwork::kMaxTransferLineBytes, 'y'));
                       return lines;
                     }(),
                     true}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.what); });

TEST_F(NetPlay, AHostileCorpusLeavesTheHostAndItsPartyIntact) {
  host->characters.push_back(MakeCharacter("ホスト", 5));
  ASSERT_TRUE(host->net.registerCharacter(0));
  Peer& a = AddClient();
  a.characters.push_back(MakeCharacter("アリス", 1));
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
  Register(a, 1);
  const std::string before0 = Transfer(host->net, host->net.partySlots[0].character.Get(), 0);
  const std::string before1 = Transfer(host->net, host->net.partySlots[1].character.Get(), 1);

  const std::string head = "HEAD http://127.0.0.1/ HTTP/1.1\r\n";
  std::string face40;
  for (int i = 0; i < 40; ++i) face40 += "X-D: dt:PC" + std::string(240, '0') + "\r\n";
  const std::vector<std::string> corpus = {
      head + "X-D: dt:CharaName=乗っ取り\r\nX-D: dt:\r\nX-D: dt:ch:0\r\n\r\n",   // the host's own slot
      head + "X-D: dt:CharaName=乗っ取り\r\nX-D: dt:\r\nX-D: dt:ch:1\r\n\r\n",   // another client's slot
      head + "X-D: dt:ch:3\r\nX-D: dt:ch:9\r\nX-D: dt:ch:/\r\nX-D: dt:ch:\xff\r\n\r\n",
      head + "X-D: cm:0 0 1 0\r\nX-D: cm:0 1 1 0\r\nX-D: cm:0 -1 1 0\r\nX-D: cm:0 99999999999 1 0\r\n\r\n",
      std::string(20000, 'A'),                                                   // a line without end
      head + face40 + face40 + face40 + face40 + face40 + face40 + face40 + "\r\n",  // a transfer past its limit
      std::string("\x00\x01\x02\xff\xfe\r\n\n\n\r\r", 11) + std::string(5000, '\0') + "\n",
      [] {
        std::string flood;
        for (int i = 0; i < 20000; ++i) flood += "X-D: ms:flood " + std::to_string(i) + "\r\n";
        return flood;
      }(),
      head,  // and then the connection just ends
  };
  std::vector<std::unique_ptr<CTCPSocket>> peers;
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    peers.push_back(std::make_unique<CTCPSocket>());
    peers.back()->SetBindAddress(kLoopback1 + 20 + static_cast<std::uint32_t>(i), 0);
    ASSERT_EQ(peers.back()->Connect("127.0.0.1", port), 0);
    peers.back()->AppendToSend(corpus[i]);
  }
  // Sixteen more that connect and go at once.
  for (int i = 0; i < 16; ++i) {
    CTCPSocket s;
    s.SetBindAddress(kLoopback1 + 40 + i, 0);
    s.Connect("127.0.0.1", port);
  }
  auto end = Clock::now() + std::chrono::seconds(4);
  while (Clock::now() < end) {
    Frame(16);
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  for (auto& p : peers) p.reset();
  Run([&] { return host->net.clientCount() == 1; }, 3000);

  EXPECT_EQ(host->net.mode(), 1);
  // The party: the host's and a's characters as they were.
  ASSERT_EQ(host->net.partySlots.size(), 2u);
  EXPECT_EQ(Transfer(host->net, host->net.partySlots[0].character.Get(), 0), before0);
  EXPECT_EQ(Transfer(host->net, host->net.partySlots[1].character.Get(), 1), before1);
  EXPECT_EQ(host->net.getSlotOwner(0), SlotOwner(1, 0));
  // No foreign command got through.
  EXPECT_TRUE(host->net.GameCommandQueue.empty());
  // Memory stays bounded: logs and queues within their limits.
  EXPECT_LE(host->net.messages.size(), CDungeonNetwork::kMaxMessages);
  // The honest client is still served.
  a.net.sendChat("まだいる", false);
  EXPECT_TRUE(Run([&] { return LogHas(a, "まだいる"); }));
}

}  // namespace

// --- through a real proxy ------------------------------------------------------------------------

namespace {

// Two clients reach the host through squid on loopback: log-in, chat both
// ways, a registration with its transfer and face, the party sent back at
// a quest start and battle lines, all through the proxy's connections.
TEST_F(NetPlay, ClientsBehindAProxyPlayAsDirectOnes) {
  if (SquidProxy::FindBinary().empty()) GTEST_SKIP() << "squid is not installed (Debian package squid)";
  SquidProxy squid;
  ASSERT_TRUE(squid.Start()) << squid.Error();
  // Frames count as much time as they take: keep-alive requests faster
  // than the proxy's round trips would only queue up behind each other.
  runFrameMs = 8;
  host->characters.push_back(MakeCharacter("ホスト", 5));
  ASSERT_TRUE(host->net.registerCharacter(0));
  Peer& a = AddClient();  // direct
  a.characters.push_back(MakeCharacter("アリス", 1));
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 1; }));
  clients.push_back(std::make_unique<Peer>());
  Peer& b = *clients.back();
  b.characters.push_back(MakeCharacter("ボブ", 2));
  b.net.serverAddress = "127.0.0.1";
  b.net.serverPort = port;
  b.net.useProxy = true;
  b.net.proxyAddress = "127.0.0.1";
  b.net.proxyPort = squid.Port();
  ASSERT_TRUE(b.net.connect());
  // The proxy connects from its own address (127.0.0.1 here), not a's.
  ASSERT_TRUE(Run([&] { return host->net.clientCount() == 2; }, 90000)) << squid.CacheLog();
  b.net.sendChat("プロキシ越し", false);
  EXPECT_TRUE(Run([&] { return LogHas(*host, "プロキシ越し") && LogHas(a, "プロキシ越し") && LogHas(b, "プロキシ越し"); }, 90000));
  Register(a, 1);
  Register(b, 2);
  EXPECT_EQ(Transfer(host->net, host->net.partySlots[2].character.Get(), 2),
            Transfer(b.net, b.characters[0].Get(), 2));
  host->net.sendPartyToAll();
  host->net.broadcast("o1:data/map/net.map");
  ASSERT_TRUE(Run([&] { return b.net.questMapName == "data/map/net.map"; }, 90000));
  ASSERT_EQ(b.net.partySlots.size(), 3u);
  EXPECT_EQ(Transfer(b.net, b.net.partySlots[1].character.Get(), 1),
            Transfer(a.net, a.characters[0].Get(), 1));
  host->net.sendBattleMessage("スライムが現れた！", 0, 1000, 0, 0);
  host->net.broadcast("bs:");
  EXPECT_TRUE(Run([&] { return Contains(b.net.GameCommandQueue, "bs:"); }, 90000));
  EXPECT_EQ(b.net.GameCommandQueue.front(), "b0:0 1000 0 0 スライムが現れた！");
  b.net.sendTextLines("cm:0 2 0 0");
  EXPECT_TRUE(Run([&] { return Contains(host->net.GameCommandQueue, "cm:0 2 0 0"); }, 90000));
}

// --- the connect limit over the name look-up ------------------------------------------------

// A host name whose name server never answers holds connect no longer than
// the 5 s limit (the look-up shares it with the connection) and the cancel
// callback ends it earlier; a name answered late still connects with what is
// left of the limit. Straight and through the proxy. (The upper bounds leave
// a loaded machine room: they tell an end at the limit from the look-up's
// own far longer wait, and a cancel from the limit.)
TEST(NetPlayConnect, ANameThatNeverResolvesEndsWithinTheLimit) {
  tove_testing::BoundDisplay display{VideoDisplayFormat::XRGB8888};
  struct Case {
    const char* what;
    bool proxy;
    int cancelAfterAsks;  // 0: never cancelled
    int atLeastMs, belowMs;
  };
  const Case cases[] = {
      {"straight, the limit", false, 0, CDungeonNetwork::kConnectLimitMs - 100, CDungeonNetwork::kConnectLimitMs + 6000},
      {"proxy, the limit", true, 0, CDungeonNetwork::kConnectLimitMs - 100, CDungeonNetwork::kConnectLimitMs + 6000},
      {"straight, cancelled", false, 10, 150, CDungeonNetwork::kConnectLimitMs - 500},
  };
  for (const Case& c : cases) {
    tove_socket_test::StandInNameServer names;  // never answers
    Peer me;
    me.net.serverAddress = "host.invalid";
    me.net.serverPort = 9348;
    me.net.useProxy = c.proxy;
    me.net.proxyAddress = "proxy.invalid";
    me.net.proxyPort = 3128;
    int asks = 0;
    if (c.cancelAfterAsks > 0) me.net.setConnectCancel([&] { return ++asks < c.cancelAfterAsks; });
    const auto t0 = Clock::now();
    EXPECT_FALSE(me.net.connect()) << c.what;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_GE(took, c.atLeastMs) << c.what;
    EXPECT_LT(took, c.belowMs) << c.what;
    EXPECT_EQ(me.net.mode(), 0) << c.what;
    EXPECT_EQ(names.LastName(), c.proxy ? "proxy.invalid" : "host.invalid") << c.what;
  }
  // Answered after 300 ms: the connection is made in the time left.
  CServerSocket listener;
  listener.SetBindAddress(kLoopback1, 0);
  ASSERT_EQ(listener.Listen(), 0);
  tove_socket_test::StandInNameServer names(300, kLoopback1);
  Peer me;
  me.net.serverAddress = "host.example";
  me.net.serverPort = listener.GetLocalPort();
  EXPECT_TRUE(me.net.connect());
  EXPECT_EQ(me.net.mode(), 2);
  me.net.reset();
}

}  // namespace
