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
#include <tuple>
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

// A copy's whole run may take this long: four copies on a loaded machine
// took over 250 s for what takes 50 s alone. The runs end with their
// scripts, so the bound only stops a copy that hangs.
constexpr int kCopyLimitS = 900;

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

bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

class NetworkRun : public DungeonRunFixture {
 protected:
  // A sign this test gives the copies (a file of that name in the test's
  // folder) once each of its needs holds: the copy's message log has the
  // line.
  struct Rule {
    const char* sign;
    std::vector<std::pair<ProgramCopy*, std::string>> needs;
    bool given = false;
  };
  fs::path Sign(const char* name) const { return dir_ / name; }
  // Watches the copies (tag, copy) until all have ended, at most limitS
  // seconds, giving each rule's sign once it is met; gives each copy's
  // exit status, message log and the start of its stderr, to show with a
  // failure.
  std::string Serve(const std::vector<std::pair<const char*, ProgramCopy*>>& copies, std::vector<Rule>& rules,
                    int limitS) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limitS);
    for (;;) {
      bool running = false;
      for (const auto& copy : copies) running = !copy.second->Ended() || running;
      if (!running || std::chrono::steady_clock::now() > until) break;
      for (Rule& r : rules) {
        if (r.given) continue;
        r.given = std::all_of(r.needs.begin(), r.needs.end(),
                              [](const auto& need) { return Has(need.first->File("net.log"), need.second); });
        if (r.given) std::ofstream(Sign(r.sign)).put('\n');
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string report;
    for (const auto& [tag, copy] : copies) {
      report += std::string("--- ") + tag + " status " + std::to_string(copy->Status()) + "\n" + copy->File("net.log") +
                "\n" + copy->File("run.log").substr(0, 4000) + "\n";
    }
    // $NET_RUN_SHOTS names a folder: every copy's folder is kept there (to
    // look at a failure).
    if (const char* keep = std::getenv("NET_RUN_SHOTS")) {
      for (const auto& copy : copies) {
        fs::copy(copy.second->Dir(), fs::path(keep) / copy.second->Dir().filename(),
                 fs::copy_options::recursive | fs::copy_options::skip_symlinks);
      }
    }
    return report;
  }
  // Every copy ended with 0 and every sign was given.
  static void ExpectAllWell(const std::vector<std::pair<const char*, ProgramCopy*>>& copies,
                            const std::vector<Rule>& rules, const std::string& report) {
    for (const Rule& r : rules) EXPECT_TRUE(r.given) << r.sign << "\n" << report;
    for (const auto& [tag, copy] : copies) EXPECT_EQ(copy->Status(), 0) << tag << "\n" << report;
  }

  // A level-1 BERSERK of that name (Shift-JIS; nickname the same).
  static Count_Ptr<CDungeonCharacter> Plain(const std::string& name) {
    Count_Ptr<CDungeonCharacter> c(new CDungeonCharacter(false));
    c->setName(name);
    c->setCharaName(name);
    c->setClass(FindClass("BERSERK"));
    c->initStatus();
    return c;
  }
  // save0.dat of a copy, written by the game's own save code.
  static void WriteSave(const fs::path& dir, const std::vector<Count_Ptr<CDungeonCharacter>>& characters) {
    SaveGame game;
    game.characters = characters;
    ASSERT_EQ(WriteSaveFile((dir / "save0.dat").string(), game), 0);
  }
  // One strong BERSERK (the quest's enemies must fall) with the player's
  // face, in the party.
  static void WriteSave(const fs::path& dir, const Player& p) {
    Count_Ptr<CDungeonCharacter> c = Plain(p.chara);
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
  // The characters need the rules' definitions (classes, commands).
  void LoadRules() {
    folder_.Enter();
    LoadRuleDefinitions();
    folder_.Leave();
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
  LoadRules();
  for (int i = 0; i < 4; ++i) WriteSave(copies[i]->Dir(), kPlayers[i]);
  if (HasFatalFailure()) return;

  auto sign = [&](const char* name) { return Sign(name); };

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
  // With $NET_RUN_SHOTS the host's frames through the quest are captured.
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
    copies[i]->Start(env, startup, dialogs[i], scripts[i], kCopyLimitS);
  }

  // The signs this test gives, each when a copy's log shows its reason.
  const std::string chara[4] = {kPlayers[0].chara, kPlayers[1].chara, kPlayers[2].chara, kPlayers[3].chara};
  const std::string chat = std::string("ビビ") + "：" + "よろしく";
  std::vector<Rule> rules = {
      {"in1", {{&host, chara[1] + "がパーティに登録されました。"}}},
      {"in2", {{&host, chara[2] + "がパーティに登録されました。"}}},
      {"party", {{&host, chara[3] + "がパーティに登録されました。"}}},
      {"chat", {{&host, chat}, {&direct, chat}, {&proxy4, chat}}},
      {"done", {{&host, "127.0.0.4が切断しました。"}, {&direct, "パーティを解散しました。"}, {&proxy3, "パーティを解散しました。"}}},
  };
  std::vector<std::pair<const char*, ProgramCopy*>> watched;
  for (int i = 0; i < 4; ++i) watched.emplace_back(kPlayers[i].tag, copies[i].get());
  const std::string report = Serve(watched, rules, kCopyLimitS + 30);
  ExpectAllWell(watched, rules, report);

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

// --- the registration list through the real program ---------------------------

// The list of characters to register is a window at (248, 5) over the
// network town's picture: when it has more than one page, a header row 10
// pixels high (the page number and the two page marks, right-aligned in a
// smaller font), then one 12-pixel row per name, each centred in the
// window's width. The window's ground is its blue tint blended half and
// half with the picture under it; the names are white. The message log
// (left) and the help line (bottom left) are white text on the picture.
struct Area {
  int left, top, right, bottom;
  bool has(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
constexpr int kListX = 248, kListY = 5, kRowHeight = 12, kHeaderHeight = 10;
const Area kLogAndHelp[2] = {{0, 0, 245, 193}, {0, 190, 190, 240}};

bool IsWhite(unsigned c) { return As565(c) == As565(0xFFFFFF); }

// The tinted ground over a background colour: each channel half the
// tint's and half the picture's at the display's precision (5 bits red and
// blue, 6 green); the blend weighs the two in fifteenths and rounds each
// part down, which costs up to three steps, and never adds more than one.
bool IsTintOver(unsigned shown, unsigned background) {
  const unsigned tint = 0x3F01BE;  // RGB(63, 1, 190)
  for (const auto& [shift, drop] : {std::pair{16, 3}, {8, 2}, {0, 3}}) {
    auto steps = [&](unsigned c) { return static_cast<int>((c >> shift) & 0xFF) >> drop; };
    const int twice = steps(tint) + steps(background), got = 2 * steps(shown);
    if (got < twice - 6 || got > twice + 2) return false;
  }
  return true;
}

// Full-width characters in a Shift-JIS text of full-width characters only.
int Characters(const std::string& name) { return static_cast<int>(name.size()) / 2; }

// The first and last column holding white inside the area (last -1: none).
std::pair<int, int> WhiteColumns(const Picture& p, Area a) {
  int first = p.w, last = -1;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x)
      if (IsWhite(p.at(x, y))) first = std::min(first, x), last = std::max(last, x);
  return {first, last};
}

// A list page as presented: its names in row order, whether it has the
// header, whether its one row runs past the screen's right edge. The
// glyphs themselves are the font's; what is checked of each row is where
// its white stands: centred in the window, as wide as a 12-pixel font
// makes its characters (8 to 12 pixels each), wider than every row with
// fewer characters by at least 6 pixels a character, as wide as every
// row with as many.
void ExpectListPage(const Picture& shown, const Picture& network, const std::vector<std::string>& names, bool header,
                    bool pastTheEdge, const std::string& what) {
  ASSERT_EQ(shown.w, network.w) << what;
  ASSERT_EQ(shown.h, network.h) << what;
  const int top = kListY + (header ? kHeaderHeight : 0);
  // The window's box: what differs from the picture outside the log and
  // the help line.
  Area box{shown.w, shown.h, 0, 0};
  for (int y = 0; y < shown.h; ++y)
    for (int x = 0; x < shown.w; ++x) {
      if (kLogAndHelp[0].has(x, y) || kLogAndHelp[1].has(x, y)) continue;
      if (As565(shown.at(x, y)) == As565(network.at(x, y))) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  EXPECT_EQ(box.left, kListX) << what;
  EXPECT_EQ(box.top, kListY) << what;
  EXPECT_EQ(box.bottom, top + kRowHeight * static_cast<int>(names.size())) << what;
  // Inside it the tinted ground or white (the cursor bar pulses over the
  // first row, where the cursor stands when a page is shown); in the log
  // and the help line the picture or white.
  const Area cursorRow{box.left, top, box.right, top + kRowHeight};
  int ground = 0, text = 0;
  for (int y = 0; y < shown.h; ++y)
    for (int x = 0; x < shown.w; ++x) {
      const unsigned s = shown.at(x, y), b = network.at(x, y);
      if (box.has(x, y)) {
        ground += !IsWhite(s) && !cursorRow.has(x, y) && !IsTintOver(s, b);
      } else if (As565(s) != As565(b)) {
        text += !IsWhite(s);
      }
    }
  EXPECT_EQ(ground, 0) << what << ": pixels of the window that are neither its ground nor white text";
  EXPECT_EQ(text, 0) << what << ": pixels outside the window that are neither the picture nor white text";

  std::vector<int> widths;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int y = top + kRowHeight * static_cast<int>(i), n = Characters(names[i]);
    const auto [first, last] = WhiteColumns(shown, {box.left, y, box.right, y + kRowHeight});
    const std::string row = what + " row " + std::to_string(i);
    if (pastTheEdge) {
      // Wider than the screen leaves: from the window's left to the edge.
      EXPECT_LE(first, box.left + 3) << row;
      EXPECT_GE(last, shown.w - 4) << row;
      EXPECT_EQ(box.right, shown.w) << row;
      continue;
    }
    const int width = last - first + 1;
    widths.push_back(width);
    EXPECT_GE(width, 8 * n - 3) << row;
    EXPECT_LE(width, 12 * n) << row;
    EXPECT_LE(std::abs((first + last + 1) - (box.left + box.right)), 4) << row << ": not centred";
    EXPECT_LE(width, box.right - box.left) << row;
    for (std::size_t j = 0; j < i; ++j) {
      const int more = n - Characters(names[j]), wider = width - widths[j];
      if (more == 0) {
        EXPECT_LE(std::abs(wider), 2) << row << " against row " << j;
      } else {
        EXPECT_GE(wider * (more > 0 ? 1 : -1), 6 * std::abs(more)) << row << " against row " << j;
      }
    }
  }
  // The header: white up to the window's right edge.
  if (header) {
    EXPECT_GE(WhiteColumns(shown, {box.left, kListY, box.right, kListY + kHeaderHeight}).second, box.right - 4) << what;
  }
}

// A host with sixteen characters pages through its list of three pages:
// right to the last and round to the first, then left round to the last
// and on to the second; the first name of the second page is registered,
// and the list made again lacks it, the later names moving up a place. A
// client with one character registers it through the host, and its list
// then says that none is left. The two copies take turns through signs,
// so neither's menu changes under its keys.
TEST_F(NetworkRun, RegistrationListPagesThroughItsNamesAndSaysWhenNoneIsLeft) {
  const int port = FindFreeLoopbackPort();
  ASSERT_GT(port, 0);
  ProgramCopy host("tove-net-pages-host"), client("tove-net-pages-client");
  // Names of different lengths, so that each row's width tells whose it
  // is; no two pages alike.
  const std::vector<std::string> names = {
      "アイウエオカ", "キ",   "クケ",   "コサシ",   "スセソタ", "チツテトナ", "ニヌ",  // page 1
      "ネノハ",       "ヒフヘホマミ", "ム", "メモヤユヨ", "ラリ", "ルレロワ", "ン",  // page 2
      "カキクケ",     "タチツ"};                                                     // page 3
  const std::string clientName = "ルミ";
  LoadRules();
  std::vector<Count_Ptr<CDungeonCharacter>> roster;
  for (const std::string& n : names) roster.push_back(Plain(n));
  WriteSave(host.Dir(), roster);
  WriteSave(client.Dir(), {Plain(clientName)});
  if (HasFatalFailure()) return;

  // The host: listen, then the list and its pages; the name under the
  // cursor (the second page's first) registered; the list again.
  std::string h = IntoTheTown() + Downs(1430, 3) + Key(1450, kDecide);  // listen (dialog 131)
  h += Downs(1480, 4) + Key(1500, kDecide) + host.Shot(1512, "first");
  h += Key(1520, kRight) + host.Shot(1532, "second") + Key(1540, kRight) + host.Shot(1552, "third");
  h += Key(1560, kRight) + host.Shot(1572, "round") + Key(1580, kLeft) + host.Shot(1592, "roundback");
  h += Key(1600, kLeft) + host.Shot(1612, "back") + Key(1620, kDecide);
  h += Downs(1640, 4) + Key(1660, kDecide) + host.Shot(1672, "again");
  h += Key(1680, kRight) + host.Shot(1692, "again2") + Key(1700, kRight) + host.Shot(1712, "again3");
  h += Key(1720, kCancel) + Step(1740, "touch", Sign("hostdone")) + Step(1750, "wait", Sign("clientdone")) + "1760:close";

  // The client, once the host is through: connect, its one name
  // registered, then (the host's answer in) the list again.
  std::string c = IntoTheTown() + Step(1400, "wait", Sign("hostdone"));
  c += Downs(1410, 2) + Key(1430, kDecide);  // connect (dialog 132)
  c += Downs(1450, 4) + Key(1470, kDecide) + client.Shot(1482, "one") + Key(1490, kDecide);
  c += Step(1500, "wait", Sign("in"));
  c += Downs(1510, 4) + Key(1530, kDecide) + client.Shot(1542, "none") + Key(1550, kCancel);
  c += Step(1570, "touch", Sign("clientdone")) + "1580:close";

  const std::string p = std::to_string(port);
  for (const auto& [copy, dialogs, script] : {std::tuple{&host, "set:1000=" + p + " click:1", h},
                                        std::tuple{&client, "set:1000=127.0.0.1 set:1001=" + p + " click:1", c}}) {
    copy->Start("TOVE_NET_LOG='" + (copy->Dir() / "net.log").string() + "'", "click:1", dialogs, script, kCopyLimitS);
  }
  std::vector<Rule> rules = {{"in", {{&client, clientName + "がパーティに登録されました。"}}}};
  const std::vector<std::pair<const char*, ProgramCopy*>> watched = {{"host", &host}, {"client", &client}};
  const std::string report = Serve(watched, rules, kCopyLimitS + 30);
  ExpectAllWell(watched, rules, report);
  EXPECT_TRUE(Has(host.File("net.log"), names[7] + "が登録されました。")) << report;

  const Picture network = Data(u8"etc/network.bmp");
  auto page = [&](int from, int to) { return std::vector<std::string>(names.begin() + from, names.begin() + to); };
  struct Shown {
    ProgramCopy* copy;
    const char* capture;
    std::vector<std::string> rows;
    bool header;
    bool pastTheEdge = false;
  };
  const Shown shown[] = {
      {&host, "first", page(0, 7), true},
      {&host, "second", page(7, 14), true},
      {&host, "third", page(14, 16), true},
      {&host, "round", page(0, 7), true},
      {&host, "roundback", page(14, 16), true},
      {&host, "back", page(7, 14), true},
      {&host, "again", page(0, 7), true},
      {&host, "again2", page(8, 15), true},
      {&host, "again3", page(15, 16), true},
      {&client, "one", {clientName}, false},
      {&client, "none", {"登録可能なキャラがいません。"}, false, true},
  };
  for (const Shown& s : shown) ExpectListPage(s.copy->Capture(s.capture), network, s.rows, s.header, s.pastTheEdge, s.capture);
}
