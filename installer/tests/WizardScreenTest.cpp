// The wizard's pages on the screen, as the user sees them: the real
// installer and uninstaller (the `install` program, started as a user
// starts it) under a real window manager on the test's own Xvfb, driven by
// X keys with the pointer resting on the pages, where a page change brings
// an edit box's or a text view's I-beam under it or takes it away. After
// each change of the window's own picture (what the program drew, as the
// X server keeps it for the compositing manager) the screen's picture of
// the window (what the compositing manager put there) must come to be the
// same; metacity and mutter run their compositors, as on a user's
// desktop. Every
// question box likewise, with the page under it (the progress page under
// the questions the passes ask), and each box is framed as a dialog: no
// minimise, maximise or full screen. When a box closes, the wizard takes
// the focus back and its look changes with it (in the background its texts
// are grey): the screen must show that too. Return on the finish page ends the
// program. Each step waits until the one before it is done: a key pressed
// before the program has handled the one before it tries another walk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installer/MainForm.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Cp932.h"
#include "testing/BackgroundProcess.h"
#include "testing/Desktop.h"
#include "testing/Utf8.h"

namespace {

namespace fs = std::filesystem;
using namespace tove_testing;

// A page change redraws far more of the page (above the buttons' bar, which
// shows a button pressed by its key) than a caret, a check mark's
// animation or the access keys' underlines that show while Alt is held
// (some 600 to 1,100 pixels on these pages; a page change 15,000 and
// more).
constexpr int kPageChange = 5000;
// A window whose picture has not changed for this long has drawn what its
// last change asked for.
constexpr std::chrono::milliseconds kStill{150};
constexpr int kPageHeight = 257;
// Times the stop question is asked and answered No in a row.
constexpr int kReturns = 100;
// Where the pointer rests, in the window: on the read-me's text and on the
// folder's edit box, beside the group's list.
constexpr int kPointerX = 200, kPointerY = 140;

class WizardOnScreen : public InstallerSandbox, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    InstallerSandbox::SetUp();
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
    if (!DesktopToolsAvailable()) GTEST_SKIP() << "xprop, xdotool, xclip or xset is not installed";
    wm = std::make_unique<WindowManager>(GetParam());
    ASSERT_TRUE(wm->Ready()) << wm->Failure();
    if (std::string(GetParam()) != "openbox") {
      ASSERT_TRUE(CompositingManagerRunning()) << GetParam() << " runs without its compositor";
    }
    log = tmp / "run.log";
  }
  void TearDown() override {
    program.reset();
    wm.reset();
    InstallerSandbox::TearDown();
  }

  // The program copied to `file` and started there with the arguments;
  // its window (caption in UTF-8) once the window manager has it and it is
  // the active window, the pointer resting on it.
  void Start(const std::string& file, const std::vector<std::string>& arguments, const std::string& caption) {
    fs::create_directories(fs::path(file).parent_path());
    fs::copy_file(TOVE_INSTALL_PROGRAM, file, fs::copy_options::overwrite_existing);
    // Started as a user starts it: no dialog script.
    std::vector<std::string> argv{file};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    program = std::make_unique<BackgroundProcess>(argv, BackgroundProcess::Options{
                                                            "", log, {"TOVE_DIALOG_SCRIPT", "TOVE_DIALOG_CHILD_SCRIPT"}});
    window = ActivatedWindow(caption, [] {});
    ASSERT_NE(window, 0u) << "the window " << caption << " never came; the program said: " << ReadFile(log);
    ASSERT_TRUE(CommandWorks("xdotool mousemove --window " + std::to_string(window) + " " +
                             std::to_string(kPointerX) + " " + std::to_string(kPointerY)));
  }

  // The window's client area on the screen comes to show what the window
  // holds (outside the rectangles `under`, in the window's coordinates:
  // what lies over it).
  void ExpectShown(unsigned long shown, const std::string& what, const std::vector<ScreenRect>& under = {}) {
    const ShownApart apart = WaitShown(shown, kScreenLimit, [] {}, under);
    ASSERT_EQ(apart.pixels, 0) << what << ": " << apart.pixels << " of the window's " << apart.of
                               << " pixels are not on the screen under " << wm->Name();
  }

  // The window's picture once it has held still (kStill).
  void Still(XPicture& picture, const std::string& what) {
    XPicture now;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] {
      if (!WindowPicture(window, now)) return false;
      if (now.pixels != picture.pixels) {
        picture = now;
        since = std::chrono::steady_clock::now();
      }
      return std::chrono::steady_clock::now() - since >= kStill;
    }, kScreenLimit, std::chrono::milliseconds(10))) << what << ": the window never held still";
  }

  // The key changes the page: the window's own picture changes by far
  // more than a caret, and once it is drawn the screen comes to show it.
  void PageChange(const char* key, const std::string& what) {
    XPicture before, now;
    ASSERT_NO_FATAL_FAILURE(Still(before, what + ", before " + key));
    ASSERT_TRUE(PressKey(key));
    ASSERT_TRUE(WaitUntil([&] {
      return WindowPicture(window, now) && PixelsApart(before, now, {ScreenRect{0, kPageHeight, now.width, now.height}}) >
                                               kPageChange;
    }, kScreenLimit)) << what << ": " << key << " did not change the page";
    ASSERT_NO_FATAL_FAILURE(Still(now, what));
    ASSERT_NO_FATAL_FAILURE(ExpectShown(window, what));
  }

  // A question box comes (after the key, when there is one): framed as a
  // dialog, it shows on the screen, and so does the page outside it; the
  // answer's keys go to it, and it goes. Where the answer leaves the page
  // as it was (`staying`), the page shows again.
  void Question(const char* key, const std::string& what, const std::vector<const char*>& answer,
                bool staying = false) {
    if (key != nullptr) {
      ASSERT_TRUE(PressKey(key));
    }
    const std::string caption = tove_shell::SjisToUtf8(kSetupProductName);
    const unsigned long box = ActivatedWindow(caption, [] {});
    ASSERT_NE(box, 0u) << what << ": no question box; the program said: " << ReadFile(log);
    EXPECT_EQ(XWindowProperty(box, "WM_TRANSIENT_FOR"), window) << what;
    const std::vector<std::string> allowed = XPropertyList(box, "_NET_WM_ALLOWED_ACTIONS");
    for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                               "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN"})
      EXPECT_FALSE(HasValue(allowed, action)) << what << ": " << action << " under " << wm->Name();
    EXPECT_TRUE(HasValue(allowed, "_NET_WM_ACTION_MOVE")) << what;
    ASSERT_NO_FATAL_FAILURE(ExpectShown(box, what));
    ScreenRect page, over;
    const int kShadow = DialogShadow(GetParam());
    ASSERT_TRUE(ClientRect(window, page));
    ASSERT_TRUE(FrameRect(box, over));
    ASSERT_NO_FATAL_FAILURE(ExpectShown(window, what + ", the page under it",
                                        {ScreenRect{over.left - page.left - kShadow, over.top - page.top - kShadow,
                                                    over.right - page.left + kShadow, over.bottom - page.top + kShadow}}));
    for (const char* k : answer) ASSERT_TRUE(PressKey(k));
    // This box gone from the window manager's list, so that it is not taken
    // for the next question's, which can come a few milliseconds after it
    // with the same caption.
    ASSERT_TRUE(WaitUntil([&] { return !Managed(box); }, kScreenLimit)) << what << ": the answer did not close the box";
    if (!staying) return;
    // The keys that follow go to the wizard again.
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == window; }, kScreenLimit))
        << what << ": the wizard has no focus again";
    ASSERT_NO_FATAL_FAILURE(ExpectShown(window, what + ", answered"));
  }

  // Once the pass is over (`over` holds: its last change is made), the
  // finish page: it shows once the window has held still a moment.
  template <class Over>
  void FinishPage(Over&& over) {
    ASSERT_TRUE(WaitUntil(over, kScreenLimit)) << "the pass never ended";
    XPicture last;
    ASSERT_NO_FATAL_FAILURE(Still(last, "the finish page"));
    ASSERT_NO_FATAL_FAILURE(ExpectShown(window, "the finish page"));
  }

  // Return on the finish page presses 完了, the button where 次へ was, which
  // has the focus: the program ends with exit code 0.
  void EndsByFinish() {
    ASSERT_TRUE(PressKey("Return"));
    ASSERT_TRUE(WaitUntil([&] { return program->Ended(); }, kScreenLimit))
        << "Return on the finish page did not end the program";
    EXPECT_EQ(program->Status(), 0) << ReadFile(log);
  }

  static constexpr std::chrono::seconds kScreenLimit{10};
  std::unique_ptr<WindowManager> wm;
  std::unique_ptr<BackgroundProcess> program;
  unsigned long window = 0;
  std::string log;
};

// The install of a package with every page: the read-me, the folder (one
// to be made: its question), the group; the second file goes where the
// first went, so its question comes over the progress page.
TEST_P(WizardOnScreen, EveryPageAndQuestionOfTheInstallReachesTheScreen) {
  WriteFile(package + "/readme.txt", "お読みください\r\n\r\nゲームの説明です。\r\n");
  WriteFile(package + "/game.bin", "game");
  WriteFile(package + "/game2.bin", "game, again");
  WriteFile(package + "/UNINST.UIS",
            "[Install]\nSoftName=ゲーム\nProjectName=G\nTitle=ゲームのセットアップ\nFolder=%PROGRAMFILESDIR%\\Game\n"
            "PackegeMethod=2\nShowReadMe=1\nReadMe=readme.txt\nRegistStartMenu=1\nGroupName=グループ\n"
            "CreateDesktop=1\nCreateStartup=1\n"
            "[File]\ngame.bin=|\ngame2.bin=||1|||||game.bin\n[StartMenuItem]\n1=ゲーム|game.bin||1\n");
  ASSERT_NO_FATAL_FAILURE(Start(package + "/install", {}, U8(u8"ゲームのセットアップ")));
  ASSERT_NO_FATAL_FAILURE(ExpectShown(window, "the welcome page"));
  // Return on 次へ, which has the focus; then its access key.
  ASSERT_NO_FATAL_FAILURE(PageChange("Return", "the read-me page"));
  ASSERT_NO_FATAL_FAILURE(PageChange("alt+n", "the folder page"));
  ASSERT_NO_FATAL_FAILURE(PageChange("alt+r", "back to the read-me page"));
  ASSERT_NO_FATAL_FAILURE(PageChange("alt+n", "the folder page again"));
  ASSERT_NO_FATAL_FAILURE(PageChange("alt+n", "the group page"));
  ASSERT_NO_FATAL_FAILURE(PageChange("alt+r", "back to the folder page"));
  ASSERT_NO_FATAL_FAILURE(PageChange("alt+n", "the group page again"));
  // Cancel's question, answered No (Tab to it); the folder's question,
  // answered Yes (the first button has the focus); the pass's question over
  // the progress page, answered Yes.
  ASSERT_NO_FATAL_FAILURE(Question("Escape", "the stop question", {"Tab", "Return"}, true));
  ASSERT_NO_FATAL_FAILURE(Question("alt+n", "the question whether to make the folder", {"Return"}));
  ASSERT_NO_FATAL_FAILURE(Question(nullptr, "the question whether to overwrite, over the progress page", {"Return"}));
  ASSERT_NO_FATAL_FAILURE(
      FinishPage([&] { return RegKeyExists(RegRoot::LocalMachine, std::string(kUninstallKey) + "\\G"); }));
  EXPECT_EQ(ReadFile(home + "/opt/Game/game.bin"), "game, again");
  ASSERT_NO_FATAL_FAILURE(EndsByFinish());
}

// The uninstall of an installed copy whose file is a shared one: its
// question comes over the progress page.
TEST_P(WizardOnScreen, EveryPageAndQuestionOfTheUninstallReachesTheScreen) {
  const std::string installed = home + "/opt/Game";
  WriteFile(installed + "/game.bin", "game");
  WriteFile(installed + "/UNINST.UIS", "[Install]\nSoftName=ゲーム\nProjectName=G\n[UnInstallOption]\nSFFileNoDelete=0\n"
                                       "[File]\ngame.bin=|\n[UnInstall]\nInstalledFolder=" + installed + "\n");
  RegSetValue(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
              installed + "/game.bin", RegValue::Dword(1));
  ASSERT_NO_FATAL_FAILURE(
      Start(home + "/.local/lib/tove-setup/zvunin", {installed + "/UNINST.UIS"}, U8(u8"ゲームアンインストール")));
  ASSERT_NO_FATAL_FAILURE(ExpectShown(window, "the uninstaller's first page"));
  ASSERT_NO_FATAL_FAILURE(Question("Escape", "the stop question", {"Tab", "Return"}, true));
  ASSERT_NO_FATAL_FAILURE(
      Question("alt+n", "the question whether to delete a shared file, over the progress page", {"Return"}));
  ASSERT_NO_FATAL_FAILURE(FinishPage([&] { return !Exists(installed + "/UNINST.UIS"); }));
  EXPECT_FALSE(Exists(installed + "/game.bin"));
  ASSERT_NO_FATAL_FAILURE(EndsByFinish());
}

// The stop question asked and answered No, time after time: each time the
// wizard comes back to the screen in its focused look. (Under mutter its
// paint was lost some 2 times in 100.) Answered Yes at last, it ends the
// program.
TEST_P(WizardOnScreen, EveryReturnFromTheStopQuestionReachesTheScreen) {
  WriteFile(package + "/game.bin", "game");
  WriteFile(package + "/UNINST.UIS",
            "[Install]\nSoftName=ゲーム\nProjectName=G\nTitle=ゲームのセットアップ\nFolder=%PROGRAMFILESDIR%\\Game\n"
            "PackegeMethod=2\n[File]\ngame.bin=|\n");
  ASSERT_NO_FATAL_FAILURE(Start(package + "/install", {}, U8(u8"ゲームのセットアップ")));
  ASSERT_NO_FATAL_FAILURE(ExpectShown(window, "the welcome page"));
  for (int i = 1; i <= kReturns; ++i)
    ASSERT_NO_FATAL_FAILURE(
        Question("Escape", "the stop question, time " + std::to_string(i), {"Tab", "Return"}, true));
  ASSERT_NO_FATAL_FAILURE(Question("Escape", "the stop question, answered Yes", {"Return"}));
  ASSERT_TRUE(WaitUntil([&] { return program->Ended(); }, kScreenLimit)) << "Yes to the stop question did not end the program";
  EXPECT_FALSE(Exists(home + "/opt/Game/game.bin"));
}

INSTANTIATE_TEST_SUITE_P(UnderWindowManagers, WizardOnScreen, ::testing::Values("metacity", "mutter", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
