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
// what the window manager allows them (_NET_WM_ALLOWED_ACTIONS).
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
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    if (!DesktopToolsAvailable()) GTEST_SKIP() << "xprop, xdotool, xclip or xset is not installed";
    if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick is not installed";
    data_ = fs::path(TOVE_GAMEDATA_DIR) / "data";
    ASSERT_TRUE(fs::is_directory(data_)) << data_;
  }

  Picture Data(const char8_t* name) { return ReadWithImageMagick(data_ / U8(name), scratch_); }

  // A dialog of the game (caption in UTF-8) once it is up: it must be the
  // active window, transient for the game's window and not asking for
  // attention.
  unsigned long ActiveDialog(const std::string& caption, unsigned long gameWindow) {
    unsigned long dialog = 0;
    EXPECT_TRUE(WaitUntil([&] { return (dialog = WindowNamed(caption, true)) != 0; }, kScreenLimit))
        << "no dialog " << caption;
    if (dialog == 0) return 0;
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == dialog; }))
        << caption << ": the active window stays " << ActiveWindow() << ", the dialog is " << dialog
        << "; its state: " << XProperty(dialog, "_NET_WM_STATE") << "; user time "
        << XProperty(XWindowProperty(dialog, "_NET_WM_USER_TIME_WINDOW"), "_NET_WM_USER_TIME")
        << XProperty(dialog, "_NET_WM_USER_TIME") << ", the game's " << XProperty(gameWindow, "_NET_WM_USER_TIME");
    EXPECT_EQ(XWindowProperty(dialog, "WM_TRANSIENT_FOR"), gameWindow) << caption;
    EXPECT_FALSE(HasValue(XPropertyList(dialog, "_NET_WM_STATE"), "_NET_WM_STATE_DEMANDS_ATTENTION")) << caption;
    return dialog;
  }

  // From the game's window at its start to the town's キャラクター作成.
  void PlayToCharacterCreation(unsigned long window);

  TempGameFolder scratch_{"tove-desktop-focus"};
  fs::path data_;
};

// The menu picture outside the entries' texts and the help line, and
// outside the `other` rectangles (what is shown there besides the menu).
bool TownShown(const Picture& shown, const Picture& menu, std::initializer_list<Rect> other = {}) {
  if (shown.w != 320) return false;
  int wrong = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      bool text = (x >= 38 && x < 157 && y >= 49 && y < 232) || (x >= 159 && x < 319 && y >= 147 && y < 189);
      for (const Rect& r : other) text = text || r.has(x, y);
      if (!text && As565(shown.at(x, y)) != As565(menu.at(x, y))) ++wrong;
    }
  return wrong == 0;
}

// The town's help line: it tells the entry under the cursor.
int HelpLineChanged(const Picture& a, const Picture& b) {
  return a.w != 320 || b.w != 320 ? 0 : Changed(a, b, Rect{159, 147, 319, 189});
}

TEST_F(DesktopGame, TheNameDialogTakesTheKeysTypedAfterChoosingCharacterCreation) {
  WindowManager wm("metacity");
  ASSERT_TRUE(wm.Ready()) << wm.Failure();
  const std::string title = U8(u8"クイルマーシュ");

  ProgramCopy game("tove-desktop-game");
  game.StartOnDisplay(600);

  // The start-up dialog comes before the game's window: it has no owner,
  // but the focus all the same; Return is its ゲームスタート.
  unsigned long startup = 0;
  ASSERT_TRUE(WaitUntil([&] { return (startup = WindowNamed(title, true)) != 0; }, kScreenLimit))
      << game.File("run.log");
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == startup; })) << "the start-up dialog has no focus";
  ASSERT_TRUE(PressKey("Return"));

  unsigned long window = 0;
  ASSERT_TRUE(WaitUntil([&] { return (window = WindowNamed(title, false)) != 0; }, kScreenLimit))
      << game.File("run.log");
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == window; })) << "the game's window has no focus";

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
  Picture titlePicture = Data(u8"opening/title.bmp");
  Draw(titlePicture, Data(u8"opening/title1a.bmp"), 120, 100);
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

// --- the game's dialogs' frames -----------------------------------------------------------

// What keeps the dialog from being centred on the window (0: the desktop),
// frames included; empty when it is centred.
std::string CentredOnWindow(unsigned long dialog, unsigned long window) {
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
  WindowManager wm(GetParam());
  ASSERT_TRUE(wm.Ready()) << wm.Failure();
  const std::string title = U8(u8"クイルマーシュ");

  ProgramCopy game("tove-desktop-dialogs");
  game.StartOnDisplay(600);

  unsigned long startup = 0;
  ASSERT_TRUE(WaitUntil([&] { return (startup = WindowNamed(title, true)) != 0; }, kScreenLimit)) << game.File("run.log");
  ExpectDialogFrame(startup, title, wm.Name());
  EXPECT_TRUE(WaitUntil([&] { return CentredOnWindow(startup, 0).empty(); })) << CentredOnWindow(startup, 0);
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == startup; })) << "the start-up dialog has no focus";
  ASSERT_TRUE(PressKey("Return"));

  unsigned long window = 0;
  ASSERT_TRUE(WaitUntil([&] { return (window = WindowNamed(title, false)) != 0; }, kScreenLimit)) << game.File("run.log");
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == window; })) << "the game's window has no focus";
  ASSERT_NO_FATAL_FAILURE(PlayToCharacterCreation(window));
  const Picture menu = Data(u8"mainmenu/menu.bmp");
  const std::string nameCaption = U8(u8"名前を入力（全角１６文字まで）");
  ASSERT_TRUE(PressUntil("z", [&] { return WindowNamed(nameCaption, true) != 0; }));
  const unsigned long name = WindowNamed(nameCaption, true);
  EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == name; })) << "the name dialog has no focus";
  EXPECT_EQ(XWindowProperty(name, "WM_TRANSIENT_FOR"), window);
  ExpectDialogFrame(name, nameCaption, wm.Name());
  EXPECT_TRUE(WaitUntil([&] { return CentredOnWindow(name, window).empty(); })) << CentredOnWindow(name, window);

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

INSTANTIATE_TEST_SUITE_P(UnderWindowManagers, DesktopDialogs, ::testing::Values("metacity", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
