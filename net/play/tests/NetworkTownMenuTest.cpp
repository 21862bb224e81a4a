// The network town driven through its menu on the generated data, with a
// real peer over loopback: listening through dialog 131 with a client
// joining, connecting through dialog 132, chat typed on Tab, the host going
// away, the registration list's pages, and the message log's pictures.
// Shown frames are checked against the network background as ImageMagick
// reads it: where the log has no text the background shows unchanged, and
// each line's text is found and measured in its own rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/DungeonInput.h"
#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/flow/tests/GameTestKit.h"
#include "game/rules/QuestDefinition.h"
#include "net/play/DungeonNetwork.h"
#include "net/play/tests/NetworkTownKit.h"
#include "net/socket/ServerSocket.h"
#include "net/play/NetworkDialogs.h"
#include "platform/input/testing/EventInjection.h"
#include "platform/socket/Socket.h"
#include "platform/socket/testing/StandInNameServer.h"
#include "testing/FreshProcess.h"
#include "testing/ImageMagick.h"
#include "testing/TempGameFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEsc = 1, kTab = 15, kDecide = 44, kDown = 0xD0, kLeft = 0xCB, kRight = 0xCD;
constexpr std::uint32_t kLoopback1 = 0x7F000001;

// The log's area on the background: lines from (3, 3), at most 240 wide,
// above the help line at y 193.
constexpr int kLogLeft = 3, kLogTop = 3, kLogRight = 243, kLogBottom = 193;

struct Frame {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;  // 0x00RRGGBB
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// The display is RGB565: a shown colour keeps the top 5, 6 and 5 bits.
std::uint32_t As565(std::uint32_t c) { return c & 0xF8FCF8u; }

const Frame& Background() {
  static Frame f = [] {
    tove_testing::TempGameFolder dumps("tove-net-dump");
    Frame b;
    b.px = imagemagick::Dump((fs::path(TOVE_GAMEDATA_DIR) / "data/etc/network.bmp").string(), false, dumps);
    b.w = 320;
    b.h = 240;
    return b;
  }();
  return f;
}

// Text found in the log area: the pixels that differ from the background.
bool Ink(const Frame& f, int x, int y) { return As565(f.at(x, y)) != As565(Background().at(x, y)); }

// One line of text as it shows: its ink rows and how far right its ink goes.
struct ShownLine {
  int top, bottom;  // ink rows [top, bottom)
  int right;        // one past the rightmost ink pixel
  int white;        // pure white pixels (the font's colour)
};

// The log's lines: runs of rows with ink, from the top, in the log's area
// widened by a few pixels to the right (ink there would break the 240-pixel
// wrap).
std::vector<ShownLine> LogLines(const Frame& f) {
  std::vector<ShownLine> lines;
  bool in = false;
  for (int y = kLogTop; y < kLogBottom + 12 && y < f.h; ++y) {
    int right = 0, white = 0;
    for (int x = 0; x < kLogRight + 4; ++x) {
      if (!Ink(f, x, y)) continue;
      right = x + 1;
      white += As565(f.at(x, y)) == As565(0xFFFFFF);
    }
    // A log may reach past y 193 for a frame; the help line's text lies
    // lower, below a blank row.
    if (y >= kLogBottom && right == 0) break;
    if (right > 0) {
      if (!in) lines.push_back({y, y + 1, right, white});
      lines.back().bottom = y + 1;
      lines.back().right = std::max(lines.back().right, right);
      if (in) lines.back().white += white;
      in = true;
    } else {
      in = false;
    }
  }
  return lines;
}

// Pixels that differ from the background in a rectangle.
int Differences(const Frame& f, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += Ink(f, x, y);
  return n;
}

int FreePort() {
  SOCKET probe = tove_winsock::socket();
  tove_winsock::bind(probe, kLoopback1, 0);
  const int port = tove_winsock::localport(probe);
  tove_winsock::closesocket(probe);
  return port;
}

using network_town_test::Chara;
using network_town_test::EnabledValues;

bool Contains(const std::deque<std::string>& q, const std::string& text) {
  return std::find(q.begin(), q.end(), text) != q.end();
}

// The menu's run, pump by pump: steps in order, each waiting for its
// condition and at least 8 pumps after the one before (windows take
// decisions from their fifth input frame on); a key pressed by a step goes
// up at the next pump. The peers' own frames run at every pump, with a
// little real time for the sockets.
struct TownRun {
  explicit TownRun(tove_game_test::ScriptedApp& a) : app(a) {}
  tove_game_test::ScriptedApp& app;
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  std::vector<Step> steps;
  std::size_t next = 0;
  int lastAct = 0;
  int releaseKey = 0;
  int start = 0;
  std::function<void()> eachPump;
  std::map<std::string, Frame> frames;

  void key(int dik) {
    steps.push_back({nullptr, [this, dik] {
                       app.key(dik, true);
                       releaseKey = dik;
                     }});
  }
  void keys(int dik, int count) {
    for (int i = 0; i < count; ++i) key(dik);
  }
  void when(std::function<bool()> ready, std::function<void()> act = nullptr) { steps.push_back({ready, act}); }
  // Keeps the frame shown before this step's pump under a name.
  void capture(const std::string& name) {
    steps.push_back({nullptr, [this, name] {
                       Frame f;
                       if (tove_game_test::ReadPresented(&f.px, &f.w, &f.h)) frames[name] = f;
                     }});
  }
  bool done() const { return next >= steps.size(); }
  // The lines of the log in the picture shown last.
  static std::vector<ShownLine> ShownLog() {
    Frame f;
    if (!tove_game_test::ReadPresented(&f.px, &f.w, &f.h)) return {};
    return LogLines(f);
  }
  void install() {
    start = app.pumps();
    lastAct = start + 12;  // the menu opens first
    app.onPump = [this](int pump) {
      if (releaseKey != 0) {
        app.key(releaseKey, false);
        releaseKey = 0;
      }
      if (eachPump) eachPump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (next < steps.size() && pump - lastAct >= 8 && (!steps[next].ready || steps[next].ready())) {
        if (steps[next].act) steps[next].act();
        ++next;
        lastAct = pump;
      }
      return pump - start < 5000;  // a stuck screen ends the test
    };
  }
};

// A pump step that runs a peer's network for one frame and keeps the
// messages it shows.
std::function<void()> RunPeer(CDungeonNetwork& peer, std::deque<std::string>& heard) {
  return [&peer, &heard] {
    peer.update(16);
    std::string m;
    while (peer.popMessage(m)) heard.push_back(m);
  };
}

// A main object on the generated data with the window and input made.
template <class Body>
void InNetworkTown(Body body) {
  network_town_test::WithGame(body, TOVE_GAMEDATA_DIR);
}

}  // namespace

namespace {

// --- the message log ------------------------------------------------------------------------

// Full-width squares: a line of n of them is n glyph widths of ink, so the
// reach of a shown line tells which message it is.
std::string Squares(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "■";
  return s;
}

// A text row of the log as the rules place it: ink rows and squares.
struct Row {
  int top, bottom, squares;
  bool operator==(const Row& o) const { return top == o.top && bottom == o.bottom && squares == o.squares; }
};

// The 12-pixel font: a picture row every 12 pixels, the square's ink in
// rows 2 to 9 of it, 11 pixels a square across, so 21 squares to a
// 240-pixel row.
constexpr int kRowHeight = 12, kInkTop = 2, kInkBottom = 10, kSquare = 11, kSquaresPerRow = 240 / kSquare;

// The log the rules make: one message taken a frame, its picture put below
// the others, and the oldest picture dropped in each frame that ends with
// the log reaching past y 193. states[t] is the log after frame t.
std::vector<std::vector<Row>> ModelLog(const std::vector<int>& squares, int framesAfter) {
  std::deque<int> pictures;  // squares per message
  auto height = [](int n) { return ((n + kSquaresPerRow - 1) / kSquaresPerRow) * kRowHeight; };
  std::vector<std::vector<Row>> states;
  std::size_t next = 0;
  for (std::size_t frame = 0; frame < squares.size() + framesAfter; ++frame) {
    if (next < squares.size()) pictures.push_back(squares[next++]);
    int bottom = kLogTop;
    for (int n : pictures) bottom += height(n);
    if (bottom > kLogBottom) pictures.pop_front();
    std::vector<Row> rows;
    int y = kLogTop;
    for (int n : pictures) {
      for (int left = n; left > 0; left -= kSquaresPerRow, y += kRowHeight)
        rows.push_back({y + kInkTop, y + kInkBottom, std::min(left, kSquaresPerRow)});
    }
    states.push_back(rows);
  }
  return states;
}

TEST(NetworkTownLog, LinesComeOneAFrameAndTheOldestGoesPastY193) {
  IN_FRESH_PROCESS(InNetworkTown([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    CDungeonNetwork& net = *game.getNetwork();
    TownRun run(app);
    std::vector<Frame> shown;
    bool recording = false;
    run.eachPump = [&] {
      Frame f;
      if (recording && tove_game_test::ReadPresented(&f.px, &f.w, &f.h)) shown.push_back(f);
    };
    // Sixteen messages at once, the first fifteen fill the log; every third
    // ends in CR LF, which is cut. Then one of 30 squares that wraps into
    // two rows of a full log.
    std::vector<int> squares;
    run.when(nullptr, [&] {
      for (int k = 1; k <= 16; ++k) {
        net.messages.push_back(Squares(k) + (k % 3 == 0 ? "\r\n" : ""));
        squares.push_back(k);
      }
      recording = true;
    });
    run.when([&] { return net.messages.empty(); });
    run.when(nullptr, [&] {
      net.messages.push_back(Squares(30));
      squares.push_back(30);
    });
    run.when(nullptr, [&] { recording = false; });
    run.key(kEsc);
    run.install();
    EXPECT_EQ(game.runNetworkMenu(), 0);
    ASSERT_TRUE(run.done());
    ASSERT_GT(shown.size(), 30u);

    // Before the first line the log's area is the background as it is.
    EXPECT_EQ(Differences(shown.front(), RECT{0, 0, 246, kLogBottom}), 0);
    // What each frame shows, as rows of squares; the same picture shown
    // over several frames counts once.
    int whiteOfOne = 0;
    std::vector<std::vector<Row>> seen;
    for (const Frame& f : shown) {
      std::vector<Row> rows;
      for (const ShownLine& l : LogLines(f)) {
        const int n = (l.right - kLogLeft + 1) / kSquare;
        rows.push_back({l.top, l.bottom, n});
        if (whiteOfOne == 0 && n == 1) whiteOfOne = l.white;
        // White ink in proportion: whole squares of the font's colour.
        EXPECT_EQ(l.white, n * whiteOfOne) << "row at " << l.top;
        EXPECT_LE(l.right, kLogRight) << "row at " << l.top;
      }
      if (seen.empty() || !(seen.back() == rows)) seen.push_back(rows);
    }
    EXPECT_GT(whiteOfOne, 0);
    std::vector<std::vector<Row>> expected;
    expected.push_back({});
    for (const std::vector<Row>& state : ModelLog(squares, 3))
      if (!(expected.back() == state)) expected.push_back(state);
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(seen[i].size(), expected[i].size()) << "picture " << i;
      for (std::size_t r = 0; r < expected[i].size(); ++r) {
        EXPECT_EQ(seen[i][r].top, expected[i][r].top) << "picture " << i << " row " << r;
        EXPECT_EQ(seen[i][r].bottom, expected[i][r].bottom) << "picture " << i << " row " << r;
        EXPECT_EQ(seen[i][r].squares, expected[i][r].squares) << "picture " << i << " row " << r;
      }
    }
    // The wrapped message reached past y 193 for one frame and then ended
    // the log above it.
    ASSERT_GE(expected.size(), 3u);
    EXPECT_GT(expected[expected.size() - 2].back().bottom + kRowHeight - kInkBottom, kLogBottom);
    EXPECT_LE(expected.back().back().bottom + kRowHeight - kInkBottom, kLogBottom);
  }));
}

}  // namespace

namespace {

// --- listen, connect, chat, the host going away ----------------------------------------------

// The lowest ink row of the log (kLogTop when it is empty).
int LogEnd(const Frame& f) {
  const std::vector<ShownLine> lines = LogLines(f);
  return lines.empty() ? kLogTop : lines.back().bottom;
}

TEST(NetworkTownMenu, ListeningThroughDialog131AClientJoinsAndChatTypedOnTabReachesIt) {
  IN_FRESH_PROCESS(InNetworkTown([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    CDungeonNetwork& net = *game.getNetwork();
    net.setBindAddress(kLoopback1);
    const int port = FreePort();
    ASSERT_GT(port, 0);
    // The port typed into dialog 131, then the chat line into the text
    // dialog that Tab opens.
    setenv("TOVE_DIALOG_SCRIPT", ("set:1000=" + std::to_string(port) + " click:1").c_str(), 1);
    setenv("TOVE_DIALOG_CHILD_SCRIPT", "set:1000=hello\\sclient click:1||click:2", 1);

    std::vector<Count_Ptr<CDungeonCharacter>> theirs;
    CDungeonNetwork client(&theirs);
    std::deque<std::string> heard;
    TownRun run(app);
    run.eachPump = RunPeer(client, heard);
    std::vector<int> offline, listening;
    // Offline without characters: load, connect, listen.
    run.when(nullptr, [&] { offline = EnabledValues(game.topMenu()); });
    run.capture("offline");
    run.keys(kDown, 2);
    run.key(kDecide);
    run.when([&] { return net.mode() == 1; }, [&] {
      client.serverAddress = "127.0.0.1";
      client.serverPort = port;
      EXPECT_TRUE(client.connect());
    });
    run.when([&] { return net.clientCount() == 1; });
    run.capture("joined");
    run.when(nullptr, [&] { listening = EnabledValues(game.topMenu()); });
    run.key(kTab);
    run.when([&] { return Contains(heard, "：hello client"); });
    run.capture("chatted");
    // "接続する" on a host drops its clients before dialog 132 opens, even
    // when the dialog is then cancelled.
    run.key(kDown);
    run.key(kDecide);
    run.when([&] { return net.mode() == 0; });
    run.when([&] { return client.isDisconnected(); });
    run.key(kEsc);
    run.install();
    EXPECT_EQ(game.runNetworkMenu(), 0);
    ASSERT_TRUE(run.done()) << "stopped at step " << run.next;

    EXPECT_EQ(offline, (std::vector<int>{9, 1, 2, 4, 99}));
    EXPECT_EQ(listening, (std::vector<int>{9, 1, 4, 99}));  // a host may still connect elsewhere
    // The menu at (248, 5) shows its entries white and the ones that cannot
    // be chosen grey (0x808080), both over the background.
    ASSERT_EQ(run.frames.count("offline"), 1u);
    {
      const Frame& shown = run.frames["offline"];
      const Frame& back = Background();
      int white = 0, grey = 0;
      for (int y = 5; y < shown.h; ++y)
        for (int x = 248; x < shown.w; ++x) {
          const std::uint32_t c = As565(shown.at(x, y));
          if (c == As565(back.at(x, y))) continue;
          white += c == As565(0xFFFFFF);
          grey += c == As565(0x808080);
        }
      EXPECT_GT(white, 50);
      EXPECT_GT(grey, 50) << "entries that cannot be chosen are not shown grey";
    }
    EXPECT_EQ(net.listenPort, port);
    EXPECT_EQ(net.mode(), 0);  // Esc reset the network
    // The log: "待ち受け開始。" and the client's arrival, then the chat line
    // below them.
    ASSERT_EQ(run.frames.count("joined"), 1u);
    ASSERT_EQ(run.frames.count("chatted"), 1u);
    const int joined = LogEnd(run.frames["joined"]), chatted = LogEnd(run.frames["chatted"]);
    EXPECT_GT(joined, kLogTop + 8);
    EXPECT_GE(chatted, joined + 10) << "the chat line is not in the log";
    client.reset();
  }));
}

TEST(NetworkTownMenu, ConnectingThroughDialog132AndTheHostGoingAway) {
  IN_FRESH_PROCESS(InNetworkTown([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    std::vector<Count_Ptr<CDungeonCharacter>> hostCharacters;
    CDungeonNetwork host(&hostCharacters);
    host.setBindAddress(kLoopback1);
    host.listenPort = 0;
    ASSERT_TRUE(host.startServer());
    setenv("TOVE_DIALOG_SCRIPT", ("set:1000=127.0.0.1 set:1001=" + std::to_string(host.getListeningPort()) + " click:1").c_str(), 1);
    setenv("TOVE_DIALOG_CHILD_SCRIPT", "set:1000=from\\sthe\\sclient click:1", 1);

    CDungeonNetwork& net = *game.getNetwork();
    std::deque<std::string> hostHeard;
    bool hostUp = true;
    TownRun run(app);
    const std::function<void()> runHost = RunPeer(host, hostHeard);
    run.eachPump = [&] {
      if (hostUp) runHost();
    };
    std::vector<int> connected, dropped;
    std::vector<ShownLine> beforeDrop, afterDrop;
    run.key(kDown);  // connect
    run.key(kDecide);
    run.when([&] { return net.mode() == 2 && host.clientCount() == 1; },
             [&] { connected = EnabledValues(game.topMenu()); });
    // Chat both ways: the client's line typed on Tab reaches the host, which
    // sends it to everybody; the host's own line follows.
    run.key(kTab);
    run.when([&] { return Contains(hostHeard, "：from the client"); }, [&] { host.sendChat("host here", true); });
    // The log: "サーバに接続しました。", the host's greeting, the line typed
    // and the host's line.
    run.when([&] { return TownRun::ShownLog().size() == 4; }, [&] {
      beforeDrop = TownRun::ShownLog();
      host.reset();
      hostUp = false;
    });
    run.when([&] { return net.mode() == 0; });
    run.when(nullptr, [&] {
      afterDrop = TownRun::ShownLog();
      dropped = EnabledValues(game.topMenu());
    });
    run.key(kEsc);
    run.install();
    EXPECT_EQ(game.runNetworkMenu(), 0);
    ASSERT_TRUE(run.done()) << "stopped at step " << run.next;

    EXPECT_EQ(connected, (std::vector<int>{9, 2, 4, 99}));  // a client may still listen
    EXPECT_EQ(dropped, (std::vector<int>{9, 1, 2, 4, 99}));
    // The notice "サーバから切断されました。" (13 full-width characters) below
    // the four lines, one 12-pixel row lower.
    ASSERT_EQ(beforeDrop.size(), 4u);
    ASSERT_EQ(afterDrop.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(afterDrop[i].top, beforeDrop[i].top);
      EXPECT_EQ(afterDrop[i].right, beforeDrop[i].right);
    }
    EXPECT_GE(afterDrop[4].top, beforeDrop[3].bottom);
    EXPECT_LE(afterDrop[4].bottom, kLogTop + 5 * 12);
    EXPECT_GT(afterDrop[4].right, kLogLeft + 12 * 9);
    EXPECT_LE(afterDrop[4].right, kLogLeft + 12 * 13);
  }));
}

// A connect refused and a listen on a port already taken: each is told in
// the log, and the town stays offline with both offered again.
TEST(NetworkTownMenu, AFailedConnectOrListenIsLoggedAndLeavesTheTownOffline) {
  IN_FRESH_PROCESS(InNetworkTown([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    TamselTools::CServerSocket taken;
    taken.SetBindAddress(kLoopback1, 0);
    ASSERT_EQ(taken.Listen(), 0);
    const int closed = FreePort();
    CDungeonNetwork& net = *game.getNetwork();
    net.setBindAddress(kLoopback1);
    setenv("TOVE_DIALOG_SCRIPT", ("set:1000=127.0.0.1 set:1001=" + std::to_string(closed) + " click:1").c_str(), 1);
    setenv("TOVE_DIALOG_CHILD_SCRIPT", ("set:1000=" + std::to_string(taken.GetLocalPort()) + " click:1").c_str(), 1);

    TownRun run(app);
    std::vector<std::vector<ShownLine>> logs;
    std::vector<std::vector<int>> menus;
    std::vector<int> modes;
    auto note = [&] {
      logs.push_back(TownRun::ShownLog());
      menus.push_back(EnabledValues(game.topMenu()));
      modes.push_back(net.mode());
    };
    run.key(kDown);  // connect
    run.key(kDecide);
    run.when(nullptr, note);
    run.key(kDown);  // the menu made anew: load, then connect, listen
    run.key(kDown);
    run.key(kDecide);
    run.when(nullptr, note);
    run.key(kEsc);
    run.install();
    EXPECT_EQ(game.runNetworkMenu(), 0);
    ASSERT_TRUE(run.done()) << "stopped at step " << run.next;

    ASSERT_EQ(logs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(modes[i], 0) << i;
      EXPECT_EQ(menus[i], (std::vector<int>{9, 1, 2, 4, 99})) << i;
      EXPECT_EQ(logs[i].size(), i + 1) << i;  // "接続に失敗しました。", then "待ち受けに失敗しました。"
    }
    // The second notice is the longer by two full-width characters.
    ASSERT_EQ(logs[1].size(), 2u);
    EXPECT_EQ(logs[1][0].right, logs[0][0].right);
    EXPECT_GT(logs[1][1].right, logs[1][0].right + 12);
    EXPECT_LT(logs[1][1].right, logs[1][0].right + 2 * 12 + 4);
  }));
}

// --- the registration list ------------------------------------------------------------------

TEST(NetworkTownMenu, TheRegistrationListHoldsSevenAPageOverTenPages) {
  IN_FRESH_PROCESS(InNetworkTown([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    for (int i = 0; i < 75; ++i) game.m_characters.push_back(Chara("C" + std::to_string(i)));
    CDungeonNetwork& net = *game.getNetwork();
    ASSERT_TRUE(network_town_test::HostWithRegistered(game, 3));  // already in the party: not offered
    std::vector<int> offered;
    for (int i = 0; i < 75 && offered.size() < 70; ++i)
      if (i != 3) offered.push_back(i);

    TownRun run(app);
    std::vector<std::vector<int>> pages;
    int pageShown = -1, chosen = -1;
    // A host with characters and a party: load, status, connect, net name,
    // register.
    run.keys(kDown, 4);
    run.key(kDecide);
    run.when(nullptr, [&] {
      CDungeonSelect* list = game.topMenu();
      ASSERT_NE(list, nullptr);
      for (int p = 0; p < CDungeonSelect::kPages; ++p) pages.push_back(list->values[p]);
    });
    run.keys(kRight, 3);
    run.key(kLeft);
    run.key(kDown);
    run.when(nullptr, [&] {
      CDungeonSelect* list = game.topMenu();
      pageShown = list->page;
      if (list->cursor >= 0) chosen = list->values[list->page][static_cast<std::size_t>(list->cursor)];
    });
    run.key(kDecide);
    Count_Ptr<CDungeonCharacter> registered;
    run.when([&] { return net.partySlots.size() == 2; }, [&] { registered = net.partySlots[1].character; });
    run.key(kEsc);
    run.install();
    EXPECT_EQ(game.runNetworkMenu(), 0);
    ASSERT_TRUE(run.done()) << "stopped at step " << run.next;

    ASSERT_EQ(pages.size(), 10u);
    // Each page: its header, then seven characters.
    for (int p = 0; p < 10; ++p) {
      ASSERT_EQ(pages[p].size(), 8u) << "page " << p;
      EXPECT_EQ(std::vector<int>(pages[p].begin() + 1, pages[p].end()),
                std::vector<int>(offered.begin() + p * 7, offered.begin() + p * 7 + 7))
          << "page " << p;
    }
    EXPECT_EQ(pageShown, 2);
    EXPECT_EQ(chosen, offered[2 * 7 + 1]);
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(registered.Get(), game.m_characters[static_cast<std::size_t>(chosen)].Get());
  }));
}

TEST(NetworkTownMenu, WithNobodyToRegisterTheListSaysSo) {
  IN_FRESH_PROCESS(InNetworkTown([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    game.m_characters = {Chara("アン")};
    CDungeonNetwork& net = *game.getNetwork();
    ASSERT_TRUE(network_town_test::HostWithRegistered(game, 0));
    TownRun run(app);
    std::vector<std::string> labels;
    std::vector<int> values;
    run.keys(kDown, 4);
    run.key(kDecide);
    run.when(nullptr, [&] {
      labels = game.topMenu()->labels[0];
      values = game.topMenu()->values[0];
    });
    run.key(kDecide);  // -1: nothing registered, back to the menu
    run.when(nullptr, [&] { values.push_back(static_cast<int>(game.m_townMenus.size())); });
    run.key(kEsc);
    run.install();
    EXPECT_EQ(game.runNetworkMenu(), 0);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(labels, (std::vector<std::string>{"登録可能なキャラがいません。"}));
    EXPECT_EQ(values, (std::vector<int>{-1, 1}));
    EXPECT_EQ(net.partySlots.size(), 0u);  // Esc reset the network
  }));
}

// --- the host cancelling the quest choice, the party disbanded ----------------------------------

// A host made through the menu (dialog 131) with its character and a
// client's registered: choosing the quest and cancelling the quest
// selection tells the client so and brings the menu back with the party
// kept; "パーティ解散" then empties the party on both sides and says so in
// the host's log, and the party's entries go grey.
TEST(NetworkTownMenu, TheHostCancelsTheQuestChoiceThenDisbandsTheParty) {
  IN_FRESH_PROCESS(InNetworkTown([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    constexpr int kCancel = 45;  // X
    game.m_characters = {Chara("アン")};
    QuestDefinition quest;
    quest.name = "ネット1";
    quest.normal = "スライム";
    NetQuestList = {quest};
    const std::string logFile = (fs::current_path() / "town.log").string();
    setenv("TOVE_NET_LOG", logFile.c_str(), 1);
    CDungeonNetwork& net = *game.getNetwork();
    net.setBindAddress(kLoopback1);
    const int port = FreePort();
    ASSERT_GT(port, 0);
    setenv("TOVE_DIALOG_SCRIPT", ("set:1000=" + std::to_string(port) + " click:1").c_str(), 1);

    std::vector<Count_Ptr<CDungeonCharacter>> theirs = {Chara("ベン")};
    CDungeonNetwork client(&theirs);
    client.serverLink.socket->SetBindAddress(kLoopback1 + 1, 0);
    std::deque<std::string> heard;
    TownRun run(app);
    run.eachPump = RunPeer(client, heard);
    std::vector<int> beforeDisband, afterDisband;
    std::size_t slotsAfterCancel = 0;
    int menusWhileChoosing = -1;
    // Offline with a character: load, status, connect, listen.
    run.keys(kDown, 3);
    run.key(kDecide);
    run.when([&] { return net.mode() == 1; }, [&] {
      client.serverAddress = "127.0.0.1";
      client.serverPort = port;
      EXPECT_TRUE(client.connect());
    });
    run.when([&] { return net.clientCount() == 1; }, [&] { EXPECT_TRUE(client.registerCharacter(0)); });
    run.when([&] { return net.partySlots.size() == 1 && net.partySlots[0].character.Get() != nullptr; });
    // The host's own: load, status, connect, net name, register; "アン".
    run.keys(kDown, 4);
    run.key(kDecide);
    run.key(kDecide);
    run.when([&] { return net.partySlots.size() == 2; });
    // Quest: load, status, connect, net name, register, party status,
    // disband, quest; the selection opens and is cancelled.
    run.keys(kDown, 7);
    run.key(kDecide);
    run.when([&] { return Contains(heard, "サーバがクエストを選択しています。"); },
             [&] { menusWhileChoosing = static_cast<int>(game.m_townMenus.size()); });
    run.key(kCancel);
    run.when([&] { return Contains(heard, "クエスト選択がキャンセルされました。") && game.topMenu() != nullptr; },
             [&] {
               slotsAfterCancel = net.partySlots.size();
               beforeDisband = EnabledValues(game.topMenu());
             });
    // Disband: load, status, connect, net name, register, party status,
    // disband.
    run.keys(kDown, 6);
    run.key(kDecide);
    run.when([&] { return Contains(heard, "パーティを解散しました。"); },
             [&] { afterDisband = EnabledValues(game.topMenu()); });
    run.key(kEsc);
    run.install();
    game.runNetworkTown();
    unsetenv("TOVE_NET_LOG");
    ASSERT_TRUE(run.done()) << "stopped at step " << run.next;

    EXPECT_EQ(menusWhileChoosing, 0);  // the quest selection had the screen
    EXPECT_EQ(slotsAfterCancel, 2u);
    EXPECT_EQ(beforeDisband, (std::vector<int>{9, 3, 1, 4, 5, 8, 6, 7, 99}));
    EXPECT_EQ(afterDisband, (std::vector<int>{9, 3, 1, 4, 5, 99}));
    EXPECT_TRUE(client.partySlots.empty());
    EXPECT_EQ(game.m_characters.size(), 1u);  // no quest ran: the characters stay
    // The host's log: the disband said there, the cancel only to the
    // clients (it is no line of the host's own log).
    std::string log;
    if (FILE* f = std::fopen(logFile.c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) log.append(buffer, n);
      std::fclose(f);
    }
    EXPECT_NE(log.find("全ての登録キャラを解除しました。\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("クエスト選択がキャンセルされました。"), std::string::npos);
    client.reset();
  }));
}

}  // namespace

namespace {

// --- the dialogs over the game window -------------------------------------------------------

// A scripted form that notes the system cursor while it runs, and the
// rectangle it was centred on.
class WatchingForm : public CScriptedForm {
 public:
  struct Seen {
    bool cursor = false;
    int left = -1, top = -1, right = -1, bottom = -1;
  };
  WatchingForm(const std::string& script, Seen& seen) : CScriptedForm(script), m_seen(seen) {}
  void Run() override {
    CWindow* window = CAppManager::GetApp()->GetMyWindow();
    m_seen.cursor = window != nullptr && window->IsCursorShown();
    Centring(m_seen.left, m_seen.top, m_seen.right, m_seen.bottom);
    CScriptedForm::Run();
  }

 private:
  Seen& m_seen;
};

TEST(NetworkDialogRun, TheCursorShowsWhileADialogIsOpenAndOkIsTrue) {
  IN_FRESH_PROCESS(InNetworkTown([](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
    CWindow* window = app.GetMyWindow();
    ASSERT_NE(window, nullptr);
    struct Case {
      bool listen;
      const char* script;
      bool cursorBefore;
      bool ok;
    };
    const Case cases[] = {
        {true, "set:1000=10000 click:1", false, true},
        {true, "click:2", true, false},
        {false, "set:1000=127.0.0.9 click:1", false, true},
        {false, "close", true, false},
    };
    CDungeonNetwork& net = *game.getNetwork();
    RECT r{0, 0, 0, 0};
    ASSERT_TRUE(GetWindowRect(GetHWnd(), &r));
    for (const Case& c : cases) {
      window->ShowCursor(c.cursorBefore);
      WatchingForm::Seen seen;
      EXPECT_EQ(RunNetworkDialog(&game, c.listen, std::make_unique<WatchingForm>(c.script, seen)), c.ok) << c.script;
      EXPECT_TRUE(seen.cursor) << c.script;
      EXPECT_EQ(window->IsCursorShown(), c.cursorBefore) << c.script;
      // Centred on the game window (no frame about it here).
      EXPECT_EQ((std::vector<int>{seen.left, seen.top, seen.right, seen.bottom}),
                (std::vector<int>{r.left, r.top, r.right, r.bottom}))
          << c.script;
    }
    EXPECT_EQ(net.listenPort, 10000);
    EXPECT_EQ(net.serverAddress, "127.0.0.9");
  }));
}

// --- a connection attempt given up ---------------------------------------------------------

// A host that never answers: a listener on 127.0.0.1 whose queue of waiting
// connections is full, so that a further attempt gets no answer at all.
// Only the connections that got into the queue are kept: an attempt left
// waiting would try again and take a place once the queue is drained.
struct SilentHost {
  SOCKET listener = INVALID_SOCKET;
  std::vector<SOCKET> queued;
  int port = 0;
  SilentHost() {
    listener = tove_winsock::socket();
    tove_winsock::bind(listener, kLoopback1, 0);
    tove_winsock::listen(listener, 0);
    port = tove_winsock::localport(listener);
    for (int i = 0; i < 8; ++i) {
      SOCKET f = tove_winsock::socket();
      if (tove_winsock::connect_bounded(f, kLoopback1, port, 100, {}) == 0) {
        queued.push_back(f);
      } else {
        tove_winsock::closesocket(f);
      }
    }
  }
  ~SilentHost() {
    for (SOCKET f : queued) tove_winsock::closesocket(f);
    tove_winsock::closesocket(listener);
  }
  // Takes every waiting connection; how many there were.
  int Drain() {
    int n = 0;
    for (SOCKET s; (s = tove_winsock::accept(listener, nullptr, nullptr)) != INVALID_SOCKET; ++n)
      tove_winsock::closesocket(s);
    return n;
  }
};

// The connect entry's attempt given up while the host (or its name) never
// answers: by Esc, by the cancel key, by the cancel button in mouse mode, or
// by the window's close box. A give-up ends the attempt within a frame or
// two of the input, far inside the 5 s limit; the town is offline with the
// notice "接続を中止しました。" in its log and stays open, even while the
// Esc that gave up is still held. The close box ends the town with nothing
// said. Either way nothing is left of the attempt: no socket, nothing
// queued, and the silent host, once it has room, never hears from it.
TEST(NetworkTownMenu, AConnectionAttemptCanBeGivenUpOrTheWindowClosedWhileItWaits) {
  enum Peer { kHostSilent, kNamesSilent };
  enum GiveUp { kByEsc, kByEscHeld, kByCancelKey, kByRightButton, kByClose };
  constexpr int kCancelKey = 45;  // X
  struct Case {
    const char* what;
    Peer peer;
    GiveUp how;
  } cases[] = {
      {"Esc, the host silent", kHostSilent, kByEsc},
      {"Esc, the name server silent", kNamesSilent, kByEsc},
      {"Esc held for frames after", kHostSilent, kByEscHeld},
      {"the cancel key", kNamesSilent, kByCancelKey},
      {"the right button in mouse mode", kHostSilent, kByRightButton},
      {"the close box, the host silent", kHostSilent, kByClose},
      {"the close box, the name server silent", kNamesSilent, kByClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IN_FRESH_PROCESS(InNetworkTown([&c](tove_game_test::ScriptedApp& app, CDungeonMain& game) {
      using Clock = std::chrono::steady_clock;
      tove_testing::TempGameFolder logFolder("tove-net-cancel");
      const std::string logPath = logFolder / "log.txt";
      setenv("TOVE_NET_LOG", logPath.c_str(), 1);
      std::unique_ptr<SilentHost> host;
      std::unique_ptr<tove_socket_test::StandInNameServer> names;
      if (c.peer == kHostSilent) {
        host = std::make_unique<SilentHost>();
        ASSERT_FALSE(host->queued.empty());
        setenv("TOVE_DIALOG_SCRIPT", ("set:1000=127.0.0.1 set:1001=" + std::to_string(host->port) + " click:1").c_str(),
               1);
      } else {
        names = std::make_unique<tove_socket_test::StandInNameServer>();
        setenv("TOVE_DIALOG_SCRIPT", "set:1000=host.example set:1001=9348 click:1", 1);
      }
      CDungeonNetwork& net = *game.getNetwork();

      // The game waits inside the attempt while the pumps go on with no
      // picture presented.
      int presents = -1, stillPumps = 0, pumpNow = 0;
      int pumpAtGiveUp = -1, pumpAtNextFrame = -1;
      Clock::time_point decided, gaveUp, nextFrame;
      TownRun run(app);
      run.eachPump = [&] {
        ++pumpNow;
        const int now = tove_game_test::PresentCount();
        stillPumps = now == presents ? stillPumps + 1 : 0;
        if (pumpAtGiveUp >= 0 && pumpAtNextFrame < 0 && now != presents) {
          pumpAtNextFrame = pumpNow;
          nextFrame = Clock::now();
        }
        presents = now;
      };
      run.key(kDown);  // connect
      run.when(nullptr, [&] {
        app.key(kDecide, true);
        run.releaseKey = kDecide;
        decided = Clock::now();
      });
      run.when([&] { return stillPumps >= 3; }, [&] {
        pumpAtGiveUp = pumpNow;
        gaveUp = Clock::now();
        switch (c.how) {
          case kByEsc:
            app.key(kEsc, true);
            run.releaseKey = kEsc;
            break;
          case kByEscHeld:
            app.key(kEsc, true);  // let go by a later step
            break;
          case kByCancelKey:
            app.key(kCancelKey, true);
            run.releaseKey = kCancelKey;
            break;
          case kByRightButton:
            // Mouse mode from here on: its menus are chosen by pointing.
            game.m_input->setMouseMode(true);
            EXPECT_TRUE(PushMouseButton(app.GetHWnd(), 1, true, 20, 20));
            break;
          case kByClose:
            EXPECT_TRUE(PushCloseEvent(app.GetHWnd()));
            break;
        }
      });
      std::vector<int> menu;
      int modeAfter = -1;
      run.when(nullptr, [&] {
        if (c.how == kByEscHeld) app.key(kEsc, false);  // held over 8 frames
        if (c.how == kByRightButton) {
          EXPECT_TRUE(PushMouseButton(app.GetHWnd(), 1, false, 20, 20));
        }
        menu = EnabledValues(game.topMenu());
        modeAfter = net.mode();
      });
      // With room in its queue, the silent host would now take a connection
      // that was still being tried (its next try comes a second after the
      // first).
      int drained = -1, heardLater = -1;
      if (host) {
        run.when(nullptr, [&] { drained = host->Drain(); });
        run.when([&] { return Clock::now() - decided > std::chrono::milliseconds(2500); },
                 [&] { heardLater = host->Drain(); });
      }
      run.key(kEsc);
      run.install();
      const Clock::time_point start = Clock::now();
      EXPECT_EQ(game.runNetworkMenu(), 0);
      const auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
      };

      ASSERT_GE(pumpAtGiveUp, 0) << "the attempt never got under way";
      EXPECT_LT(ms(gaveUp - decided), 2000);
      EXPECT_EQ(net.mode(), 0);
      EXPECT_FALSE(net.serverLink.socket->IsOpen());
      EXPECT_TRUE(net.serverLink.outgoing.empty());
      EXPECT_EQ(net.serverLink.socket->GetSendPending(), 0u);
      std::string log;
      if (FILE* f = std::fopen(logPath.c_str(), "rb")) {
        char buf[256];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) log.append(buf, n);
        std::fclose(f);
      }
      if (c.how == kByClose) {
        // The town ends at the close, with the steps after it not taken.
        EXPECT_FALSE(run.done());
        EXPECT_LT(ms(Clock::now() - gaveUp), 1000);
        EXPECT_EQ(log, "");
        EXPECT_FALSE(app.PumpMessages());
      } else {
        ASSERT_GE(pumpAtNextFrame, 0) << "the game never drew again";
        // The input is taken at the pump that brings it; the frame after the
        // attempt is the next.
        EXPECT_LE(pumpAtNextFrame - pumpAtGiveUp, 3);
        EXPECT_LT(ms(nextFrame - gaveUp), 1000);
        ASSERT_TRUE(run.done()) << "stopped at step " << run.next;
        EXPECT_EQ(modeAfter, 0);
        EXPECT_EQ(menu, (std::vector<int>{9, 1, 2, 4, 99}));  // connect and listen offered again
        EXPECT_EQ(log, "接続を中止しました。\n");
        if (host) {
          EXPECT_EQ(drained, static_cast<int>(host->queued.size()));
          EXPECT_EQ(heardLater, 0);
        }
      }
      EXPECT_LT(ms(Clock::now() - start), 60000);
    }));
  }
}

}  // namespace
