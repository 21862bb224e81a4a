// Network play between four copies of the real Dungeon program on one
// machine: one hosts, three join — one directly, two through a real squid
// started here on loopback. Each copy has loopback address of its own as
// its outgoing address (127.0.0.1 to 127.0.0.4; squid sends for each
// proxied client from that client's address), so the host tells its
// players apart as it would on a network.
//
// Every copy is driven by its own scripted keys and dialogs. Frames of
// different programs are not in step: the copies meet through files, which
// the scripts touch and wait for, and which this test makes when a copy's
// message log (kept as a file through $TOVE_NET_LOG) shows what the next
// step needs. The party, chat, the transferred face and the quest's battles
// are checked from those logs and from captured frames; the face against
// the face picture file as ImageMagick reads it.
#include <algorithm>
#include <thread>  // with std::chrono's clocks (<chrono> itself does not build with CP932 literals)

#include "game/app/tests/DungeonRunKit.h"
#include "game/rules/DungeonClass.h"
#include "game/rules/DungeonCharacter.h"
#include "game/rules/RuleDefinitions.h"
#include "game/save/SaveFile.h"
#include "platform/socket/testing/SquidProxy.h"

namespace {

using namespace dungeon_run;

constexpr int kTab = 0x0F;  // the chat button

// One player: its copy, its loopback address, its character and net name.
struct Player {
  const char* tag;
  const char* address;
  const char8_t* netName;  // as typed into the dialog
  const char* chara;      // Shift-JIS: the game's own text
  const char8_t* face;    // the face picture, below data/
  bool proxied;
};

const Player kPlayers[4] = {
    {"tove-net-host", "127.0.0.1", u8"ホスト", "ハルカ", u8"face/face01.bmp", false},
    {"tove-net-direct", "127.0.0.2", u8"アキ", "アキラ", u8"face/face02.bmp", false},
    {"tove-net-proxy3", "127.0.0.3", u8"ビビ", "ビビアン", u8"face/face03.bmp", true},
    {"tove-net-proxy4", "127.0.0.4", u8"チカ", "チカコ", u8"face/face04.bmp", true},
};

class NetworkRun : public DungeonRunFixture {
 protected:
  // save0.dat of a copy, written by the game's own save code: one strong
  // BERSERK (the quest's enemies must fall) with the player's face.
  void WriteSave(const fs::path& dir, const Player& p) {
    Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(false));
    c->setName(p.chara);
    c->setCharaName(p.chara);
    c->setClass(FindClass("BERSERK"));
    c->initStatus();
    c->setLevel(30);
    c->setHpMaxBase(900);
    c->setHp(900);
    const int stats[6] = {220, 160, 90, 40, 40, 40};
    for (int i = 0; i < 6; ++i) c->setStatus(i, stats[i]);
    c->setCharaPic(std::string("data/") + reinterpret_cast<const char*>(p.face));
    SaveGame game;
    game.characters.push_back(c);
    game.party = {0};
    ASSERT_EQ(WriteSaveFile((dir / "save0.dat").string(), game), 0);
  }

  static std::string Downs(int from, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += Key(from + 4 * i, kDown);
    return s;
  }
  static std::string Step(int frame, const std::string& verb, const fs::path& file) {
    return std::to_string(frame) + ":" + verb + ":" + file.string() + " ";
  }
  // From the title into the network town, save 0 loaded: over by frame
  // 1380.
  static std::string IntoTheTown() {
    std::string s = Key(1160, kDecide) + Key(1262, kDown) + Key(1266, kDecide);
    return s + Key(1320, kDecide) + Key(1340, kDecide) + Key(1360, kDecide);  // load: slot 0, yes
  }
};

bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

TEST_F(NetworkRun, FourCopiesFormAPartyChatTransferFacesAndPlayTheQuestWithATakeover) {
  if (SquidProxy::FindBinary().empty()) GTEST_SKIP() << "squid is not installed (Debian package squid)";
  SquidProxy squid;
  squid.SetExtraConfig(
      "acl player3 src 127.0.0.3/32\n"
      "acl player4 src 127.0.0.4/32\n"
      "tcp_outgoing_address 127.0.0.3 player3\n"
      "tcp_outgoing_address 127.0.0.4 player4\n");
  ASSERT_TRUE(squid.Start()) << squid.Error();
  const int port = FindFreeLoopbackPort();
  ASSERT_GT(port, 0);

  std::vector<std::unique_ptr<ProgramCopy>> copies;
  for (const Player& p : kPlayers) copies.push_back(std::make_unique<ProgramCopy>(p.tag));
  ProgramCopy &host = *copies[0], &direct = *copies[1], &proxy3 = *copies[2], &proxy4 = *copies[3];
  // The characters need the rules' definitions (classes, commands).
  folder_.Enter();
  LoadRuleDefinitions();
  folder_.Leave();
  for (int i = 0; i < 4; ++i) WriteSave(copies[i]->Dir(), kPlayers[i]);
  if (HasFatalFailure()) return;

  // The signs between the copies and this test.
  const fs::path signs = dir_;
  auto sign = [&](const char* name) { return signs / name; };

  // The host: listen, register its own character, wait for the three
  // players' characters and the chat, look at the second player's sheet,
  // then start the first network quest and fight through it.
  std::string h = IntoTheTown() + "1420:pace:4 ";
  h += Downs(1430, 3) + Key(1450, kDecide);                       // listen (dialog 131)
  h += Downs(1480, 4) + Key(1500, kDecide) + Key(1520, kDecide);  // register: the one character
  h += Step(1560, "touch", sign("listening"));
  h += Step(1570, "wait", sign("party"));
  h += Downs(1600, 5) + Key(1630, kDecide) + Key(1650, kDown) + Key(1660, kDecide);  // party status: slot 1
  h += host.Shot(1720, "sheet") + Key(1730, kCancel) + Key(1750, kCancel);
  h += Step(1770, "wait", sign("chat"));
  h += Downs(1800, 7) + Key(1840, kDecide);                        // quest
  h += Key(1900, kDecide) + Key(2040, kDecide);                    // the first quest; its page
  h += Step(2050, "touch", sign("quest"));
  for (int f = 2100; f < 9000; f += 6) h += Key(f, kDecide);       // every command: the first
  // $NET_RUN_SHOTS names a folder: the host's frames through the quest are
  // captured and every copy's folder is kept there (to look at a failure).
  if (std::getenv("NET_RUN_SHOTS")) {
    for (int f = 2100; f < 9000; f += 150) h += host.Shot(f + 3, "h" + std::to_string(f));
  }
  h += Step(9010, "wait", sign("done")) + "9020:close";

  // A player: connect (dialog 132), then register after the player before
  // it is in the party; the battle is fought with the first command.
  auto player = [&](const char* before) {
    std::string s = IntoTheTown() + "1420:pace:4 " + Step(1425, "wait", sign("listening"));
    s += Downs(1430, 2) + Key(1450, kDecide);  // connect (dialog 132)
    // The net name after connecting: the connect command starts afresh.
    s += Downs(1460, 3) + Key(1475, kDecide);
    if (before != nullptr) s += Step(1478, "wait", sign(before));
    s += Downs(1480, 4) + Key(1500, kDecide) + Key(1520, kDecide);  // register
    return s;
  };
  std::string a = player(nullptr);
  std::string b = player("in1");
  std::string c = player("in2");
  // The second player chats once all are in.
  b += Step(1560, "wait", sign("party")) + Key(1580, kTab);
  // Everybody follows the host into the quest once it has chosen it (the
  // quest starts with the next answer of the host); the fourth player's
  // copy is closed in the middle of the first battle.
  for (std::string* s : {&a, &b, &c}) *s += Step(1600, "wait", sign("quest"));
  if (std::getenv("NET_RUN_SHOTS")) {
    for (int f = 1640; f < 9000; f += 150) a += direct.Shot(f + 3, "a" + std::to_string(f));
    for (int f = 1640; f < 2000; f += 30) c += proxy4.Shot(f + 3, "c" + std::to_string(f));
  }
  for (std::string* s : {&a, &b}) {
    for (int f = 1720; f < 9000; f += 6) *s += Key(f, kDecide);
    *s += Step(9010, "wait", sign("done")) + "9020:close";
  }
  for (int f = 1720; f < 2000; f += 6) c += Key(f, kDecide);
  c += "2000:close";

  // Texts typed into the dialogs are UTF-8, as a desktop gives them.
  const std::string startup = "click:1";
  auto netName = [](const Player& p) {
    return "set:1000=" + std::string(reinterpret_cast<const char*>(p.netName)) + " click:1";
  };
  const std::string hostDialogs = "set:1000=" + std::to_string(port) + " click:1";
  const std::string direct132 = "set:1000=127.0.0.1 set:1001=" + std::to_string(port) + " click:1";
  const std::string proxy132 = "set:1000=127.0.0.1 set:1001=" + std::to_string(port) +
                               " click:1007 set:1002=127.0.0.1 set:1003=" + std::to_string(squid.Port()) + " click:1";
  const std::string hello = reinterpret_cast<const char*>(u8"set:1000=よろしく click:1");
  const std::string dialogs[4] = {hostDialogs, direct132 + "||" + netName(kPlayers[1]),
                                  proxy132 + "||" + netName(kPlayers[2]) + "||" + hello,
                                  proxy132 + "||" + netName(kPlayers[3])};
  const std::string scripts[4] = {h, a, b, c};
  for (int i = 0; i < 4; ++i) {
    const std::string env = std::string("TOVE_OUTGOING_ADDRESS=") + kPlayers[i].address + " TOVE_NET_LOG='" +
                            (copies[i]->Dir() / "net.log").string() + "'";
    copies[i]->Start(env, startup, dialogs[i], scripts[i], 400);
  }

  // The signs this test gives, each when a copy's log shows its reason.
  struct Rule {
    const char* sign;
    std::vector<std::pair<ProgramCopy*, std::string>> needs;
    bool given = false;
  };
  const std::string chara[4] = {kPlayers[0].chara, kPlayers[1].chara, kPlayers[2].chara, kPlayers[3].chara};
  const std::string chat = std::string("ビビ") + "：" + "よろしく";
  std::vector<Rule> rules = {
      {"in1", {{&host, chara[1] + "がパーティに登録されました。"}}},
      {"in2", {{&host, chara[2] + "がパーティに登録されました。"}}},
      {"party", {{&host, chara[3] + "がパーティに登録されました。"}}},
      {"chat", {{&host, chat}, {&direct, chat}, {&proxy4, chat}}},
      {"done", {{&host, "127.0.0.4が切断しました。"}, {&direct, "パーティを解散しました。"}, {&proxy3, "パーティを解散しました。"}}},
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(420);
  for (;;) {
    bool running = false;
    for (auto& copy : copies) running = !copy->Ended() || running;
    if (!running || std::chrono::steady_clock::now() > until) break;
    for (Rule& r : rules) {
      if (r.given) continue;
      r.given = std::all_of(r.needs.begin(), r.needs.end(),
                            [](const auto& need) { return Has(need.first->File("net.log"), need.second); });
      if (r.given) std::ofstream(sign(r.sign)).put('\n');
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string report;
  for (int i = 0; i < 4; ++i) {
    report += std::string("--- ") + kPlayers[i].tag + " status " + std::to_string(copies[i]->Status()) + "\n" +
              copies[i]->File("net.log") + "\n" + copies[i]->File("run.log").substr(0, 4000) + "\n";
  }
  if (const char* keep = std::getenv("NET_RUN_SHOTS")) {
    for (auto& copy : copies) fs::copy(copy->Dir(), fs::path(keep) / copy->Dir().filename(), fs::copy_options::recursive | fs::copy_options::skip_symlinks);
  }
  for (const Rule& r : rules) EXPECT_TRUE(r.given) << r.sign << "\n" << report;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copies[i]->Status(), 0) << kPlayers[i].tag << "\n" << report;

  const std::string hostLog = host.File("net.log");
  // The host saw each player from its own address, the proxied ones too.
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(Has(hostLog, std::string(kPlayers[i].address) + ":")) << kPlayers[i].address << "\n" << hostLog;
  }
  EXPECT_TRUE(Has(hostLog, "待ち受け開始。"));
  // The fourth player left in the middle of the quest: its copy never saw
  // the party disbanded at the quest's end, and the host kept the party
  // until then (no disband for a player gone with a character), then
  // dropped the player. The quest ended for the others (the disband sign
  // above): the host had taken the member over, or the battle would wait
  // for its command to this day.
  EXPECT_FALSE(Has(proxy4.File("net.log"), "パーティを解散しました。"));
  EXPECT_FALSE(Has(hostLog, "登録キャラを持つクライアントが切断したため、全登録を解除しました。"));
  EXPECT_LT(hostLog.find("127.0.0.4が切断しました。"), std::string::npos);
  EXPECT_TRUE(Has(hostLog, chara[0] + "が登録されました。"));
  for (int i = 1; i < 4; ++i) {
    const std::string log = copies[i]->File("net.log");
    EXPECT_TRUE(Has(log, "サーバに接続しました。")) << kPlayers[i].tag;
    EXPECT_TRUE(Has(log, "サーバにキャラを登録中…。")) << kPlayers[i].tag;
  }

  // The second player's face as the host shows it on the sheet (at 17, 17)
  // is the face picture the player's copy read and sent.
  const Picture sheet = host.Capture("sheet");
  const Picture face = Data(kPlayers[1].face);
  ASSERT_EQ(face.w, 40);
  ASSERT_EQ(face.h, 40);
  Picture shown = Blank(40, 40, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) shown.set(x, y, sheet.at(17 + x, 17 + y));
  EXPECT_EQ(Differences(shown, face), 0);
}

}  // namespace
