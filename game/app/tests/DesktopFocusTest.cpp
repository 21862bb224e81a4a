// The real game at a desktop: under the test's own X server with a real
// window manager (metacity), the program runs as a person starts it (SDL on
// X11, the dialogs GTK windows) and is played with X key events sent to
// whichever window has the focus, never with a click: through the start-up
// dialog, the opening, the title and the town menu to キャラクター作成,
// where the name dialog must take the keys typed at once. What the X server
// says is read by the X tools (xprop, xdotool, xclip); the game's screens
// are told apart by their pixels, read back from the X server by
// ImageMagick's `import` and compared with the data files' own pictures.
// The game's dialogs' frames are measured the same way under metacity and
// Openbox: where they stand (xwininfo and their _NET_FRAME_EXTENTS) and
// what the window manager allows them (_NET_WM_ALLOWED_ACTIONS), and the
// message box that stops a game whose data folder is not whole. Return
// presses the button Tab gave the focus to: キャンセル of the start-up
// dialog ends the game, ｷｬﾝｾﾙ of the name dialog takes no name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/app/tests/DungeonRunKit.h"
#include "testing/Desktop.h"
#include "testing/Utf8.h"

namespace {

using namespace dungeon_run;
using namespace tove_testing;

constexpr std::chrono::seconds kScreenLimit{120};  // the opening alone runs 23 s
// The caption of the game's window and of its start-up dialog (UTF-8).
const std::string kGameTitle = U8(u8"クイルマーシュ");

// The game's window's picture as the X server has it.
Picture Grab(unsigned long window, const TempGameFolder& folder) {
  Picture p;
  const std::string raw = folder / "grab.rgb";
  if (!CommandWorks("import -silent -window " + std::to_string(window) + " -depth 8 rgb:'" + raw + "'")) return p;
  const std::vector<std::uint8_t> bytes = imagemagick::ReadFile(raw);
  if (bytes.size() != 320u * 240u * 3u) return p;
  p.w = 320;
  p.h = 240;
  p.rgb.assign(bytes.begin(), bytes.end());
  return p;
}

// A game's dialog is any window but a normal one: a dialog, under Openbox
// a toolbar window. The game's own window is the normal one.
bool DialogType(unsigned long window) {
  return !HasValue(XPropertyList(window, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_NORMAL");
}

// The one visible window of that name (UTF-8) that is (or is not) one of
// the game's dialogs; 0 when there is none.
unsigned long WindowNamed(const std::string& utf8Name, bool dialog) {
  for (unsigned long w : WindowsNamed(utf8Name))
    if (DialogType(w) == dialog) return w;
  return 0;
}

// A key pressed until the game shows that it took it. The game reads the
// keys' state once a frame, so a tap between two frames goes unseen: the
// key is held until the game reacts, but no longer than `hold`, short of
// the X server's repeat delay (the repeat is off as well, WindowManager).
// A press the game did not see (it was busy past the hold) is made again,
// held twice as long, once the game has had time to show what it did.
template <class Reacted>
bool PressUntil(const std::string& key, Reacted&& reacted) {
  const int delay = AutoRepeatDelayMs();
  std::chrono::milliseconds hold{delay > 0 ? std::min(200, delay / 2) : 200};
  for (int attempt = 0; attempt < 6; ++attempt, hold *= 2) {
    if (AutoRepeat() != "off") return false;
    if (!KeyDown(key)) return false;
    bool done = WaitUntil(reacted, hold, std::chrono::milliseconds(20));
    if (!KeyUp(key)) return false;
    if (!done) done = WaitUntil(reacted, std::chrono::seconds(10), std::chrono::milliseconds(50));
    if (done) return true;
  }
  return false;
}

// Whether the PRIMARY selection comes to hold the text: the keys sent are
// in the game's queue when xdotool returns, not yet handled, and the edit
// box owns the selection only once it has selected its text.
bool SelectionBecomes(const std::string& text) {
  return WaitUntil([&] { return PrimarySelection() == text; }, kEventLimit, std::chrono::milliseconds(20));
}

class DesktopGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
    if (!DesktopToolsAvailable()) GTEST_SKIP() << "xprop, xdotool, xclip or xset is not installed";
    if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick is not installed";
    data_ = fs::path(TOVE_GAMEDATA_DIR) / "data";
    ASSERT_TRUE(fs::is_directory(data_)) << data_;
  }

  Picture Data(const char8_t* name) { return ReadWithImageMagick(data_ / U8(name), scratch_); }
  // The title with that choice lit (0 start, 1 network play, ...).
  Picture Title(int choice) {
    const char8_t* lit[] = {u8"opening/title1a.bmp", u8"opening/title1b.bmp", u8"opening/title1c.bmp",
                            u8"opening/title1d.bmp"};
    Picture p = Data(u8"opening/title.bmp");
    Draw(p, Data(lit[choice]), 120, 100);
    return p;
  }

  // A dialog of the game (caption in UTF-8) once it is up: it must be the
  // active window, transient for the game's window and not asking for
  // attention.
  unsigned long ActiveDialog(const std::string& caption, unsigned long gameWindow) {
    unsigned long dialog = 0;
    EXPECT_TRUE(WaitUntil([&] { return (dialog = WindowNamed(caption, true)) != 0; }, kScreenLimit))
        << "no dialog " << caption;
    if (dialog == 0) return 0;
    const bool active = WaitUntil([&] { return ActiveWindow() == dialog; });
    EXPECT_TRUE(active) << caption << ": the active window stays " << ActiveWindow() << ", the dialog is " << dialog
                        << "; its state: " << XProperty(dialog, "_NET_WM_STATE") << "; user time "
                        << XProperty(XWindowProperty(dialog, "_NET_WM_USER_TIME_WINDOW"), "_NET_WM_USER_TIME")
                        << XProperty(dialog, "_NET_WM_USER_TIME") << ", the game's "
                        << XProperty(gameWindow, "_NET_WM_USER_TIME");
    if (!active) return 0;
    EXPECT_EQ(XWindowProperty(dialog, "WM_TRANSIENT_FOR"), gameWindow) << caption;
    EXPECT_FALSE(HasValue(XPropertyList(dialog, "_NET_WM_STATE"), "_NET_WM_STATE_DEMANDS_ATTENTION")) << caption;
    return dialog;
  }

  // Under the window manager, a copy of the game (its folder named after
  // `tag`) started at the desktop, up to its start-up dialog, once that is
  // up and has the focus (its caption is the game's title, as the window's
  // is). The copy ends before the window manager.
  void StartAtDesktop(const std::string& manager, const char* tag, unsigned long& startup) {
    wm_ = std::make_unique<WindowManager>(manager);
    ASSERT_TRUE(wm_->Ready()) << wm_->Failure();
    game_ = std::make_unique<ProgramCopy>(tag);
    game_->StartOnDisplay(600);
    ASSERT_TRUE(WaitUntil([&] { return (startup = WindowNamed(kGameTitle, true)) != 0; }, kScreenLimit))
        << game_->File("run.log");
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == startup; })) << "the start-up dialog has no focus";
  }
  // The game's window once the start-up dialog has started the game and
  // the window has the focus.
  void AwaitGameWindow(ProgramCopy& game, unsigned long& window) {
    ASSERT_TRUE(WaitUntil([&] { return (window = WindowNamed(kGameTitle, false)) != 0 || game.Ended(); },
                          kScreenLimit))
        << game.File("run.log");
    ASSERT_NE(window, 0u) << "the game ended with " << game.Status() << " and no window: " << game.File("run.log");
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == window; })) << "the game's window has no focus";
  }

  // From the game's window at its start to the town's キャラクター作成.
  void PlayToCharacterCreation(unsigned long window);

  TempGameFolder scratch_{"tove-desktop-focus"};
  fs::path data_;
  std::unique_ptr<WindowManager> wm_;
  std::unique_ptr<ProgramCopy> game_;  // after wm_: ends first
};

// The screen's picture shown outside the `parts` (what is drawn over it).
bool ShownOutside(const Picture& shown, const Picture& screen, const std::vector<Rect>& parts) {
  if (shown.w != 320 || screen.w != 320) return false;
  int wrong = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      bool over = false;
      for (const Rect& r : parts) over = over || r.has(x, y);
      if (!over && As565(shown.at(x, y)) != As565(screen.at(x, y))) ++wrong;
    }
  return wrong == 0;
}

// The menu picture outside the entries' texts and the help line, and
// outside the `other` rectangles (what is shown there besides the menu).
bool TownShown(const Picture& shown, const Picture& menu, std::initializer_list<Rect> other = {}) {
  std::vector<Rect> parts{Rect{38, 49, 157, 232}, Rect{159, 147, 319, 189}};
  parts.insert(parts.end(), other.begin(), other.end());
  return ShownOutside(shown, menu, parts);
}

// The town's help line: it tells the entry under the cursor.
int HelpLineChanged(const Picture& a, const Picture& b) {
  return a.w != 320 || b.w != 320 ? 0 : Changed(a, b, Rect{159, 147, 319, 189});
}

TEST_F(DesktopGame, TheNameDialogTakesTheKeysTypedAfterChoosingCharacterCreation) {
  // The start-up dialog comes before the game's window: it has no owner,
  // but the focus all the same; Return is its ゲームスタート.
  unsigned long startup = 0;
  ASSERT_NO_FATAL_FAILURE(StartAtDesktop("metacity", "tove-desktop-game", startup));
  ProgramCopy& game = *game_;
  ASSERT_TRUE(PressKey("Return"));

  unsigned long window = 0;
  ASSERT_NO_FATAL_FAILURE(AwaitGameWindow(game, window));

  ASSERT_NO_FATAL_FAILURE(PlayToCharacterCreation(window));
  const std::string nameCaption = U8(u8"名前を入力（全角１６文字まで）");
  ASSERT_TRUE(PressUntil("z", [&] { return WindowNamed(nameCaption, true) != 0; }));

  // The name dialog: over the game's window, with the focus in its edit
  // box. The name is typed at once, selected with Ctrl+A and read back as
  // the selection another program would paste.
  const unsigned long name = ActiveDialog(nameCaption, window);
  ASSERT_NE(name, 0u);
  ASSERT_TRUE(TypeText("Alice"));
  ASSERT_TRUE(PressKey("ctrl+a"));
  EXPECT_TRUE(SelectionBecomes("Alice")) << "the selection is " << PrimarySelection();

  // Return takes it: the game asks the nickname next (an empty name would
  // be asked again), a dialog opened by a key in the one before.
  ASSERT_TRUE(PressKey("Return"));
  const unsigned long nickname = ActiveDialog(U8(u8"愛称を入力（全角６文字まで）"), window);
  ASSERT_NE(nickname, 0u);
  ASSERT_TRUE(TypeText("Al"));
  ASSERT_TRUE(PressKey("ctrl+a"));
  EXPECT_TRUE(SelectionBecomes("Al")) << "the selection is " << PrimarySelection();
  ASSERT_TRUE(PressKey("Return"));

  // The game ends on a termination signal as on a close.
  ASSERT_TRUE(WaitUntil([&] { return WindowNamed(U8(u8"愛称を入力（全角６文字まで）"), true) == 0; }));
  ASSERT_TRUE(game.Signal(SIGTERM));
  ASSERT_TRUE(WaitUntil([&] { return game.Ended(); }));
  EXPECT_EQ(game.Status(), 0) << game.File("run.log");
}

void DesktopGame::PlayToCharacterCreation(unsigned long window) {
  // The opening plays to its end by itself; Z on the title starts.
  const Picture titlePicture = Title(0);
  ASSERT_TRUE(WaitUntil([&] { return Differences(Grab(window, scratch_), titlePicture) == 0; }, kScreenLimit,
                        std::chrono::milliseconds(100)))
      << "the title never showed";
  ASSERT_TRUE(PressUntil("z", [&] { return Differences(Grab(window, scratch_), titlePicture) != 0; }))
      << "the title stays";
  const Picture menu = Data(u8"mainmenu/menu.bmp");
  Picture town;
  ASSERT_TRUE(WaitUntil([&] { return TownShown(town = Grab(window, scratch_), menu); }, kScreenLimit,
                        std::chrono::milliseconds(100)))
      << "the town never showed";

  // Down five times, from クエスト選択 to キャラクター作成: the help line
  // shows each move of the cursor.
  for (int step = 0; step < 5; ++step) {
    Picture now;
    ASSERT_TRUE(PressUntil("Down", [&] { return HelpLineChanged(now = Grab(window, scratch_), town) > 0; }))
        << "step " << step;
    town = now;
  }
}

// --- Return on a focused button ---------------------------------------------------------

// Return presses the push button that has the focus, as on the system's
// dialogs: Tab from ゲームスタート (which has it at first) to キャンセル,
// and Return there ends the game as キャンセル does (0), before any game
// window shows. Under each window manager.
class DesktopStartupCancel : public DesktopGame, public ::testing::WithParamInterface<const char*> {};

TEST_P(DesktopStartupCancel, ReturnOnCancelEndsTheGameWithoutAWindow) {
  unsigned long startup = 0;
  ASSERT_NO_FATAL_FAILURE(StartAtDesktop(GetParam(), "tove-desktop-startup-cancel", startup));
  ProgramCopy& game = *game_;
  ASSERT_TRUE(PressKey("Tab"));
  ASSERT_TRUE(PressKey("Return"));

  bool gameWindow = false;
  EXPECT_TRUE(WaitUntil([&] {
    gameWindow = gameWindow || WindowNamed(kGameTitle, false) != 0;
    return game.Ended() || gameWindow;
  }, kScreenLimit, std::chrono::milliseconds(20)));
  EXPECT_FALSE(gameWindow) << "Return on キャンセル started the game";
  ASSERT_TRUE(game.Ended()) << "the game still runs";
  EXPECT_EQ(game.Status(), 0) << game.File("run.log");
}

INSTANTIATE_TEST_SUITE_P(UnderWindowManagers, DesktopStartupCancel, ::testing::Values("metacity", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The name dialog: a name typed, Tab, Tab from the edit box past OK to
// ｷｬﾝｾﾙ, and Return there takes no name: no nickname dialog follows, the
// town's menu shows again and takes the keys, and キャラクター作成 asks a
// name anew; Return in the name box then takes the name typed. On the
// way in, Return on ゲームスタート (Tab to キャンセル, Shift+Tab back)
// starts the game.
TEST_F(DesktopGame, ReturnOnTheNameDialogsCancelTakesNoName) {
  unsigned long startup = 0;
  ASSERT_NO_FATAL_FAILURE(StartAtDesktop("metacity", "tove-desktop-name-cancel", startup));
  ProgramCopy& game = *game_;
  ASSERT_TRUE(PressKey("Tab"));
  ASSERT_TRUE(PressKey("shift+Tab"));
  ASSERT_TRUE(PressKey("Return"));
  unsigned long window = 0;
  ASSERT_NO_FATAL_FAILURE(AwaitGameWindow(game, window));

  ASSERT_NO_FATAL_FAILURE(PlayToCharacterCreation(window));
  const std::string nameCaption = U8(u8"名前を入力（全角１６文字まで）");
  const std::string nicknameCaption = U8(u8"愛称を入力（全角６文字まで）");
  ASSERT_TRUE(PressUntil("z", [&] { return WindowNamed(nameCaption, true) != 0; }));
  ASSERT_NE(ActiveDialog(nameCaption, window), 0u);
  ASSERT_TRUE(TypeText("Bob"));
  ASSERT_TRUE(PressKey("Tab"));
  ASSERT_TRUE(PressKey("Tab"));
  ASSERT_TRUE(PressKey("Return"));

  // The dialog goes and the town shows as it was, its help line aside:
  // no character's sheet (a name taken would show on it), no dialog over
  // it; and none comes.
  const Picture menu = Data(u8"mainmenu/menu.bmp");
  bool nickname = false;
  ASSERT_TRUE(WaitUntil([&] {
    nickname = nickname || WindowNamed(nicknameCaption, true) != 0;
    return nickname || WindowNamed(nameCaption, true) == 0;
  })) << "the name dialog stays";
  Picture town;
  EXPECT_TRUE(WaitUntil([&] {
    nickname = nickname || WindowNamed(nicknameCaption, true) != 0;
    return nickname || TownShown(town = Grab(window, scratch_), menu);
  }, std::chrono::seconds(10), std::chrono::milliseconds(100)))
      << "the town does not show again";
  EXPECT_FALSE(WaitUntil([&] { return nickname = nickname || WindowNamed(nicknameCaption, true) != 0; },
                         std::chrono::seconds(2), std::chrono::milliseconds(50)));
  ASSERT_FALSE(nickname) << "Return on ｷｬﾝｾﾙ took the name: the nickname dialog came";
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == window; })) << "the game's window has no focus";

  // The menu takes the keys again: up one entry and down again to
  // キャラクター作成, which asks the name anew.
  for (const char* key : {"Up", "Down"}) {
    Picture now;
    ASSERT_TRUE(PressUntil(key, [&] { return HelpLineChanged(now = Grab(window, scratch_), town) > 0; })) << key;
    town = now;
  }
  ASSERT_TRUE(PressUntil("z", [&] { return WindowNamed(nameCaption, true) != 0; })) << "no name dialog";
  ASSERT_NE(ActiveDialog(nameCaption, window), 0u);
  ASSERT_TRUE(TypeText("Alice"));
  ASSERT_TRUE(PressKey("Return"));
  ASSERT_NE(ActiveDialog(nicknameCaption, window), 0u) << "Return in the name box took no name";

  // The game ends on a termination signal once no dialog holds it.
  ASSERT_TRUE(TypeText("Al"));
  ASSERT_TRUE(PressKey("Return"));
  ASSERT_TRUE(WaitUntil([&] { return WindowNamed(nicknameCaption, true) == 0; }));
  ASSERT_TRUE(game.Signal(SIGTERM));
  ASSERT_TRUE(WaitUntil([&] { return game.Ended(); }));
  EXPECT_EQ(game.Status(), 0) << game.File("run.log");
}

// --- the game's dialogs' frames -----------------------------------------------------------

// What keeps the dialog from being centred on the window (0: the desktop),
// frames included; empty when it is centred. Both have the kit's frames
// first, wide enough on every side that a place found without them is off.
std::string CentredOnWindow(unsigned long dialog, unsigned long window, const std::string& windowManager) {
  for (unsigned long framed : {dialog, window}) {
    if (framed == 0) continue;
    const std::string frame = KitFrameError(framed, windowManager);
    if (!frame.empty()) return frame;
  }
  ScreenRect area;
  return FrameRect(window, area) ? CentringError(dialog, area) : "the window is not framed";
}

// What the window manager allows the dialog once it has managed it:
// neither minimise nor maximise (their buttons would also cut the caption
// short), but moving, and a close, which is the dialog's Cancel.
void ExpectDialogFrame(unsigned long dialog, const std::string& caption, const std::string& windowManager) {
  std::vector<std::string> allowed;
  ASSERT_TRUE(WaitUntil([&] { return !(allowed = XPropertyList(dialog, "_NET_WM_ALLOWED_ACTIONS")).empty(); }))
      << caption;
  for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
    EXPECT_FALSE(HasValue(allowed, action)) << caption << ": " << action << " under " << windowManager;
  for (const char* action : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"})
    EXPECT_TRUE(HasValue(allowed, action)) << caption << ": " << action << " under " << windowManager;
}

class DesktopDialogs : public DesktopGame, public ::testing::WithParamInterface<const char*> {};

// Under each window manager: the start-up dialog centred on the desktop
// and the name dialog on the game's window, frames and all; neither with
// minimise or maximise. While the name dialog is open the game's window
// shows its last frame again wherever it comes to show (the dialog moved
// off it, the window minimised and restored), where nothing else draws it.
TEST_P(DesktopDialogs, AreCentredWithTheirFramesAndTheGameWindowShowsBehindThem) {
  unsigned long startup = 0;
  ASSERT_NO_FATAL_FAILURE(StartAtDesktop(GetParam(), "tove-desktop-dialogs", startup));
  ProgramCopy& game = *game_;
  ASSERT_NO_FATAL_FAILURE(ExpectDialogFrame(startup, kGameTitle, wm_->Name()));
  ASSERT_TRUE(WaitUntil([&] { return CentredOnWindow(startup, 0, GetParam()).empty(); }))
      << CentredOnWindow(startup, 0, GetParam());
  ASSERT_TRUE(PressKey("Return"));

  unsigned long window = 0;
  ASSERT_NO_FATAL_FAILURE(AwaitGameWindow(game, window));
  ASSERT_NO_FATAL_FAILURE(PlayToCharacterCreation(window));
  const Picture menu = Data(u8"mainmenu/menu.bmp");
  const std::string nameCaption = U8(u8"名前を入力（全角１６文字まで）");
  ASSERT_TRUE(PressUntil("z", [&] { return WindowNamed(nameCaption, true) != 0; }));
  const unsigned long name = WindowNamed(nameCaption, true);
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == name; })) << "the name dialog has no focus";
  EXPECT_EQ(XWindowProperty(name, "WM_TRANSIENT_FOR"), window);
  ASSERT_NO_FATAL_FAILURE(ExpectDialogFrame(name, nameCaption, wm_->Name()));
  ASSERT_TRUE(WaitUntil([&] { return CentredOnWindow(name, window, GetParam()).empty(); }))
      << CentredOnWindow(name, window, GetParam());

  // The part of the game's window that the dialog covers, in the window's
  // own coordinates; the character's panel, where character creation
  // shows its labels.
  const Rect panel{158, 44, 320, 147};
  auto covered = [&] {
    ScreenRect d, g;
    if (!FrameRect(name, d) || !ClientRect(window, g)) return Rect{0, 0, 320, 240};
    return Rect{d.left - g.left, d.top - g.top, d.right - g.left, d.bottom - g.top};
  };
  // The dialog moved off the game's window: the town where it was.
  ASSERT_TRUE(CommandWorks("xdotool windowmove " + std::to_string(name) + " 0 0"));
  EXPECT_TRUE(WaitUntil([&] { return TownShown(Grab(window, scratch_), menu, {panel, covered()}); }, std::chrono::seconds(10),
                        std::chrono::milliseconds(100)))
      << "the game's window stays blank where the dialog was; the dialog stands at " << covered().left << ", "
      << covered().top;
  // Minimised and restored through the window manager: the town again.
  ASSERT_TRUE(CommandWorks("xdotool windowminimize " + std::to_string(window)));
  ASSERT_TRUE(WaitUntil([&] { return !Viewable(window); })) << "the game's window was not minimised";
  ASSERT_TRUE(CommandWorks("wmctrl -i -a " + std::to_string(window)));
  ASSERT_TRUE(WaitUntil([&] { return Viewable(window); })) << "the game's window was not restored";
  EXPECT_TRUE(WaitUntil([&] { return TownShown(Grab(window, scratch_), menu, {panel, covered()}); }, std::chrono::seconds(10),
                        std::chrono::milliseconds(100)))
      << "the game's window stays blank after it was restored";

  ASSERT_TRUE(game.Signal(SIGTERM));
  ASSERT_TRUE(WaitUntil([&] { return game.Ended(); }));
}

// Under each window manager, with the game's window moved off the desktop's
// centre first: the network town's port dialog (131, 待ち受ける) and
// connection dialog (132, 接続する), reached from the title as a player
// reaches them, are centred on the game's window where it now stands, its
// frame included, and not on the desktop or on the window's client area
// (the frames are measured by xwininfo and _NET_FRAME_EXTENTS).
TEST_P(DesktopDialogs, NetworkDialogsAreCentredOnTheGameWindowWhereItStands) {
  unsigned long startup = 0;
  ASSERT_NO_FATAL_FAILURE(StartAtDesktop(GetParam(), "tove-desktop-network", startup));
  ProgramCopy& game = *game_;
  ASSERT_TRUE(PressKey("Return"));
  unsigned long window = 0;
  ASSERT_NO_FATAL_FAILURE(AwaitGameWindow(game, window));
  ASSERT_TRUE(WaitUntil([&] { return Differences(Grab(window, scratch_), Title(0)) == 0; }, kScreenLimit,
                        std::chrono::milliseconds(100)))
      << "the title never showed";

  // Near the desktop's top-left corner, far from its centre (the desktop is
  // 1280 x 1024, the window 320 x 240).
  ASSERT_TRUE(CommandWorks("xdotool windowmove " + std::to_string(window) + " 60 40"));
  ScreenRect moved;
  ASSERT_TRUE(WaitUntil([&] { return FrameRect(window, moved) && moved.left < 100 && moved.top < 100; }))
      << "the game's window stays at " << moved.Text();
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == window; })) << "the game's window has no focus";

  // The title's second choice, then the network town: its picture outside
  // the message log, the help field and the menu's column.
  ASSERT_TRUE(PressUntil("Down", [&] { return Differences(Grab(window, scratch_), Title(1)) == 0; }))
      << "network play is not lit";
  const Picture network = Data(u8"etc/network.bmp");
  const Rect helpField{8, 193, 183, 235};
  const std::vector<Rect> drawn{Rect{3, 3, 243, 191}, helpField, Rect{248, 0, 320, 240}};
  Picture shown;
  ASSERT_TRUE(PressUntil("z", [&] { return ShownOutside(shown = Grab(window, scratch_), network, drawn); }))
      << "the network town never showed";

  struct Case {
    const char8_t* caption;
    const char* entry;
  };
  // Down from データロード: 接続する, then 待ち受ける (the entries between
  // are off while nothing is connected); the help field tells each.
  const Case cases[] = {{u8"接続先設定", "join"}, {u8"ポート設定", "host"}};
  std::vector<Picture> helps{shown};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    const std::string caption = U8(k.caption);
    // Down until the help field shows an entry it has not shown yet (the
    // menu may come back on its first entry after a dialog).
    auto newHelp = [&](const Picture& now) {
      for (const Picture& seen : helps)
        if (now.w != 320 || Changed(now, seen, helpField) == 0) return false;
      return true;
    };
    for (int step = 0; step < 3 && !newHelp(shown); ++step) {
      const Picture before = shown;
      ASSERT_TRUE(PressUntil("Down", [&] { return Changed(shown = Grab(window, scratch_), before, helpField) > 0; }))
          << "step " << step;
    }
    ASSERT_TRUE(newHelp(shown));
    helps.push_back(shown);

    ASSERT_TRUE(PressUntil("z", [&] { return WindowNamed(caption, true) != 0; })) << "no dialog " << caption;
    const unsigned long dialog = ActiveDialog(caption, window);
    ASSERT_NE(dialog, 0u);
    ASSERT_NO_FATAL_FAILURE(ExpectDialogFrame(dialog, caption, wm_->Name()));
    ScreenRect desktop, client;
    ASSERT_TRUE(ClientRect(0, desktop));
    ASSERT_TRUE(ClientRect(window, client));
    ASSERT_TRUE(WaitUntil([&] { return CentredOnWindow(dialog, window, GetParam()).empty(); }))
        << CentredOnWindow(dialog, window, GetParam()) << "; the desktop " << desktop.Text() << ", the client area "
        << client.Text();
    // Closed through the window manager, its close box is its Cancel: back
    // to the menu. (An Escape key still down when the game's window has the
    // focus again would also leave the network town.)
    ASSERT_TRUE(CommandWorks("wmctrl -i -c " + std::to_string(dialog)));
    ASSERT_TRUE(WaitUntil([&] { return WindowNamed(caption, true) == 0; })) << caption << " stays open";
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == window; })) << "the game's window has no focus";
    ASSERT_TRUE(WaitUntil([&] { return ShownOutside(shown = Grab(window, scratch_), network, drawn); },
                          std::chrono::seconds(10), std::chrono::milliseconds(100)))
        << "the network town does not come back";
  }

  ASSERT_TRUE(game.Signal(SIGTERM));
  ASSERT_TRUE(WaitUntil([&] { return game.Ended(); }));
}

// Under each window manager, the game on a data folder that is not whole
// (a stray folder holding a read-me alone): the message box that stops it
// stands over the game's window, transient for it and centred on it, frames
// and all (not where the window manager puts a window of its own, at the
// desktop's top-left), and has the focus; Return is its OK, and the game
// ends with 1.
TEST_P(DesktopDialogs, TheMissingDataMessageStandsOverTheGameWindow) {
  wm_ = std::make_unique<WindowManager>(GetParam());
  ASSERT_TRUE(wm_->Ready()) << wm_->Failure();
  game_ = std::make_unique<ProgramCopy>("tove-desktop-no-data");
  ProgramCopy& game = *game_;
  fs::remove(game.Dir() / "data");  // the link to the generated data
  fs::create_directory(game.Dir() / "data");
  std::ofstream(game.Dir() / "data/readme.txt") << "read me\n";
  game.StartOnDisplay(600);
  unsigned long startup = 0;
  ASSERT_TRUE(WaitUntil([&] { return (startup = WindowNamed(kGameTitle, true)) != 0; }, kScreenLimit))
      << game.File("run.log");
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == startup; })) << "the start-up dialog has no focus";
  ASSERT_TRUE(PressKey("Return"));

  // The box carries the game's caption, as the start-up dialog did: it is
  // the dialog of that name once the start-up dialog has gone.
  unsigned long window = 0;
  ASSERT_TRUE(WaitUntil([&] { return (window = WindowNamed(kGameTitle, false)) != 0 || game.Ended(); },
                        kScreenLimit))
      << game.File("run.log");
  ASSERT_NE(window, 0u) << "the game ended with " << game.Status() << " and no window: " << game.File("run.log");
  ASSERT_TRUE(WaitUntil([&] { return !Managed(startup); })) << "the start-up dialog stays";
  const unsigned long box = ActiveDialog(kGameTitle, window);
  ASSERT_NE(box, 0u) << game.File("run.log");
  EXPECT_TRUE(WaitUntil([&] { return CentredOnWindow(box, window, GetParam()).empty(); }))
      << CentredOnWindow(box, window, GetParam()) << "\n" << game.File("run.log");

  ASSERT_TRUE(PressKey("Return"));
  ASSERT_TRUE(WaitUntil([&] { return game.Ended(); })) << "the game stays after its message";
  EXPECT_EQ(game.Status(), 1) << game.File("run.log");
}

INSTANTIATE_TEST_SUITE_P(UnderWindowManagers, DesktopDialogs, ::testing::Values("metacity", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
