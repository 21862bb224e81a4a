// Return, keypad Enter and Space in the wizard at a desktop: the real GTK
// window under a real window manager (metacity) on the test's own Xvfb,
// the focus moved by Tab and the key pressed as X key events (xdotool) to
// the active window, on each page of the install and on the uninstaller.
// The wizard has a cancel button but no default button: Return presses
// the push button that has the focus (Back, Next, Cancel) and nothing
// elsewhere: in the folder's edit box and the group's combo box it does
// nothing, a focused check box it leaves as it was.
#include <gtest/gtest.h>

#include "installer/tests/WizardAtDesktop.h"

namespace {

using namespace tove_testing;

const char* const kBoxes[] = {"cbCreateDesktopIcon", "cbCreateStartupIcon", "cbRunProgram", "cbReboot"};
const char kCancelQuestion[] = "作業が完了していませんが中断しますか。";

struct Press {
  const char* page;    // the page it is pressed on ("" the uninstaller's)
  const char* focus;   // the control Tab takes the focus to
  const char* key;     // as xdotool names it
  const char* goesTo;  // the page it goes to (nullptr: stays)
  bool asks = false;   // Cancel's question comes (answered No: the page stays)
  bool uninstalls = false;  // the uninstaller's Next: the uninstall runs
};
void PrintTo(const Press& p, std::ostream* os) { *os << p.page << " " << p.focus << " " << p.key; }

class WizardReturn : public WizardAtDesktop, public ::testing::WithParamInterface<Press> {};

TEST_P(WizardReturn, PressesTheFocusedButtonAndNothingElse) {
  const Press& p = GetParam();
  const bool uninstall = std::string(p.page).empty();
  if (uninstall) {
    ASSERT_NO_FATAL_FAILURE(StartUninstall());
  } else {
    ASSERT_NO_FATAL_FAILURE(StartFullInstall());
    ASSERT_NO_FATAL_FAILURE(NextTo(p.page));
  }
  const std::string page = Page();
  const std::string next = gtk->Text("btnNext");
  const std::string folder = gtk->Text("edtFolderInput");
  const std::string group = gtk->Text("cmbGroupName");
  std::map<std::string, bool> ticks;
  for (const char* box : kBoxes) ticks[box] = gtk->Checked(box);
  ASSERT_NO_FATAL_FAILURE(TabTo(p.focus));

  // Cancel asks first: the question is answered No from its own loop.
  tove_dialog_test::MessageBoxAnswer no(mrNo);
  ASSERT_TRUE(PressKey(p.key));
  if (p.asks) {
    ASSERT_TRUE(Pumping([&] { return no.Answered(); })) << "Cancel did not ask";
    EXPECT_EQ(no.Text(), tove_shell::SjisToUtf8(kCancelQuestion));
  }
  if (p.goesTo != nullptr) {
    ASSERT_TRUE(Pumping([&] { return Page() == p.goesTo; })) << "on " << Page();
  }
  if (p.uninstalls) {
    ASSERT_TRUE(Pumping([&] { return gtk->Text("btnNext") == "完了"; })) << "Next was not pressed";
    EXPECT_FALSE(Exists(home + "/opt/Game/game.bin"));
  }
  // Every key sent has been handled once GTK has what the X server sent
  // it and has nothing left to do.
  tove_dialog_test::Settle();

  EXPECT_EQ(no.Answered(), p.asks);
  if (uninstall && !p.uninstalls) {
    EXPECT_TRUE(Exists(home + "/opt/Game/game.bin"));
  }
  EXPECT_FALSE(gtk->Closed());
  EXPECT_EQ(Page(), p.goesTo != nullptr ? p.goesTo : page);
  if (p.goesTo == nullptr && !uninstall) {
    // Nothing else moved: the buttons, the folder, the group and the boxes
    // are as they were.
    EXPECT_EQ(gtk->Text("btnNext"), next);
    EXPECT_EQ(gtk->Text("edtFolderInput"), folder);
    EXPECT_EQ(tove_dialog_test::ShownText(caption, "edtFolderInput"), folder);
    EXPECT_EQ(gtk->Text("cmbGroupName"), group);
    for (const auto& [box, ticked] : ticks) {
      EXPECT_EQ(gtk->Checked(box), ticked) << box;
      EXPECT_EQ(tove_dialog_test::ShownTicked(caption, box), ticked) << box;
    }
  }
}

std::vector<Press> Presses() {
  std::vector<Press> presses;
  for (const char* key : {"Return", "KP_Enter", "space"}) {
    presses.push_back(Press{"pnlWelCome", "btnNext", key, "pnlReadMe"});
    presses.push_back(Press{"pnlWelCome", "btnCancel", key, nullptr, true});
    presses.push_back(Press{"pnlReadMe", "btnRetry", key, "pnlWelCome"});
    presses.push_back(Press{"pnlReadMe", "btnNext", key, "pnlConfirmation"});
    presses.push_back(Press{"pnlReadMe", "btnCancel", key, nullptr, true});
    presses.push_back(Press{"pnlConfirmation", "btnRetry", key, "pnlReadMe"});
    presses.push_back(Press{"pnlConfirmation", "btnNext", key, "pnlShortCut"});
    presses.push_back(Press{"pnlConfirmation", "btnCancel", key, nullptr, true});
    presses.push_back(Press{"pnlShortCut", "btnRetry", key, "pnlConfirmation"});
    presses.push_back(Press{"pnlShortCut", "btnNext", key, "pnlDisposition"});
    presses.push_back(Press{"pnlShortCut", "btnCancel", key, nullptr, true});
    presses.push_back(Press{"", "btnNext", key, nullptr, false, true});
    presses.push_back(Press{"", "btnCancel", key, nullptr, true});
  }
  // Return and keypad Enter on what is no push button: nothing, where a
  // default button would have been pressed.
  for (const char* key : {"Return", "KP_Enter"}) {
    presses.push_back(Press{"pnlReadMe", "mmReadMe", key, nullptr});
    presses.push_back(Press{"pnlConfirmation", "edtFolderInput", key, nullptr});
    presses.push_back(Press{"pnlShortCut", "cmbGroupName", key, nullptr});
    presses.push_back(Press{"pnlShortCut", "cbCreateDesktopIcon", key, nullptr});
    presses.push_back(Press{"pnlShortCut", "cbCreateStartupIcon", key, nullptr});
    presses.push_back(Press{"pnlDisposition", "cbRunProgram", key, nullptr});
  }
  return presses;
}

INSTANTIATE_TEST_SUITE_P(Keys, WizardReturn, ::testing::ValuesIn(Presses()),
                         [](const ::testing::TestParamInfo<Press>& info) {
                           const Press& p = info.param;
                           std::string key = p.key;
                           if (key == "KP_Enter") key = "KpEnter";
                           if (key == "space") key = "Space";
                           const std::string page = std::string(p.page).empty() ? "Uninstall" : p.page + 3;
                           return page + "_" + p.focus + "_" + key;
                         });

// The install's finish page takes Return and the space bar at once, under
// both window managers: the pass disabled 次へ, which had the focus (Tab
// took it there, the key pressed it), and 完了 has the focus back.
struct Finish {
  const char* windowManager;
  const char* key;
};
void PrintTo(const Finish& f, std::ostream* os) { *os << f.windowManager << " " << f.key; }

class WizardFinish : public WizardAtDesktop, public ::testing::WithParamInterface<Finish> {
 protected:
  std::string WindowManagerProgram() const override { return GetParam().windowManager; }
};

TEST_P(WizardFinish, TheFinishPageEndsByItsKey) {
  const char* key = GetParam().key;
  ASSERT_NO_FATAL_FAILURE(StartFullInstall());
  ASSERT_NO_FATAL_FAILURE(NextTo("pnlShortCut"));
  ASSERT_NO_FATAL_FAILURE(TabTo("btnNext"));
  ASSERT_TRUE(PressKey(key));
  ASSERT_TRUE(Pumping([&] { return Page() == "pnlDisposition" && gtk->Text("btnNext") == "完了"; }))
      << "the install never came to its finish page; on " << Page();
  tove_dialog_test::Settle();
  ASSERT_EQ(Focused(), "btnNext") << "完了 has no focus";
  ASSERT_TRUE(PressKey(key));
  ASSERT_TRUE(Pumping([&] { return gtk->Closed(); })) << key << " on the finish page did not end the installer";
  EXPECT_TRUE(Exists(home + "/opt/Game/game.bin"));
}

INSTANTIATE_TEST_SUITE_P(Keys, WizardFinish,
                         ::testing::Values(Finish{"metacity", "Return"}, Finish{"metacity", "space"},
                                           Finish{"openbox", "Return"}, Finish{"openbox", "space"}),
                         [](const ::testing::TestParamInfo<Finish>& info) {
                           return std::string(info.param.windowManager) + "_" +
                                  (std::string(info.param.key) == "space" ? "Space" : info.param.key);
                         });

}  // namespace
