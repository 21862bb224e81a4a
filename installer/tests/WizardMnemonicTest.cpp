// The wizard's access keys at a desktop: the real GTK window under a real
// window manager (metacity) on the test's own Xvfb, Alt and the marked
// letter sent as X key events by xdotool to the active window, every "(&X)"
// of the install and uninstall pages, and the effect read back from GTK:
// the folder's label gives the edit the keys typed after it, a button is
// pressed, a check box toggled.
#include <gtest/gtest.h>

#include "installer/tests/WizardAtDesktop.h"

namespace {

using namespace tove_testing;

const char kInstallCaption[] = "インストーラへようこそ";

struct Mnemonic {
  const char* page;     // the page it is pressed on
  const char* key;      // as xdotool names it
  const char* focus;    // the edit it gives the keys typed after it (nullptr: none)
  const char* toggled;  // the check box it toggles (nullptr: none)
  const char* goesTo;   // the page it goes to, through Next or Back (nullptr: stays)
  bool reboot = false;  // the install needs a restart (its own finish page)
};
void PrintTo(const Mnemonic& m, std::ostream* os) { *os << m.page << " " << m.key; }

class WizardKeys : public WizardAtDesktop {};

class WizardMnemonic : public WizardKeys, public ::testing::WithParamInterface<Mnemonic> {};

TEST_P(WizardMnemonic, DoesWhatItsControlDoes) {
  const Mnemonic& m = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartFullInstall());
  ASSERT_EQ(caption, kInstallCaption);
  wizard->RebootNeeded = m.reboot;
  ASSERT_NO_FATAL_FAILURE(NextTo(m.page));
  ASSERT_NE(tove_dialog_test::FocusedControl(caption), "edtFolderInput");
  std::map<std::string, bool> ticks;
  for (const char* box : {"cbCreateDesktopIcon", "cbCreateStartupIcon", "cbRunProgram", "cbReboot"})
    ticks[box] = gtk->Checked(box);

  ASSERT_TRUE(PressKey(m.key));
  if (m.focus != nullptr) {
    ASSERT_TRUE(TypeText("xyz"));
    ASSERT_TRUE(Pumping([&] {
      const std::string text = tove_dialog_test::ShownText(caption, m.focus);
      return text.size() >= 3 && text.compare(text.size() - 3, 3, "xyz") == 0;
    })) << "the focus is on " << tove_dialog_test::FocusedControl(caption) << "; the edit shows "
        << tove_dialog_test::ShownText(caption, m.focus);
    EXPECT_EQ(tove_dialog_test::FocusedControl(caption), m.focus);
  }
  if (m.toggled != nullptr) {
    ASSERT_TRUE(Pumping([&] { return gtk->Checked(m.toggled) != ticks[m.toggled]; })) << m.toggled;
    EXPECT_EQ(tove_dialog_test::ShownTicked(caption, m.toggled), !ticks[m.toggled]);
  }
  if (m.goesTo != nullptr) {
    ASSERT_TRUE(Pumping([&] { return Page() == m.goesTo; })) << "on " << Page();
  }
  tove_dialog_test::Settle();
  EXPECT_EQ(Page(), m.goesTo != nullptr ? m.goesTo : m.page);
  // A key that keeps the page changes no box but its own.
  if (m.goesTo == nullptr) {
    for (const auto& [box, ticked] : ticks) {
      EXPECT_EQ(gtk->Checked(box), m.toggled != nullptr && box == m.toggled ? !ticked : ticked) << box;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Install, WizardMnemonic,
    ::testing::Values(Mnemonic{"pnlWelCome", "alt+n", nullptr, nullptr, "pnlReadMe"},
                      Mnemonic{"pnlReadMe", "alt+n", nullptr, nullptr, "pnlConfirmation"},
                      Mnemonic{"pnlReadMe", "alt+r", nullptr, nullptr, "pnlWelCome"},
                      Mnemonic{"pnlConfirmation", "alt+f", "edtFolderInput", nullptr, nullptr},
                      Mnemonic{"pnlConfirmation", "alt+n", nullptr, nullptr, "pnlShortCut"},
                      Mnemonic{"pnlConfirmation", "alt+r", nullptr, nullptr, "pnlReadMe"},
                      Mnemonic{"pnlShortCut", "alt+d", nullptr, "cbCreateDesktopIcon", nullptr},
                      Mnemonic{"pnlShortCut", "alt+s", nullptr, "cbCreateStartupIcon", nullptr},
                      Mnemonic{"pnlShortCut", "alt+r", nullptr, nullptr, "pnlConfirmation"},
                      Mnemonic{"pnlShortCut", "alt+n", nullptr, nullptr, "pnlDisposition"},
                      // The finish page: Back is hidden, the run box (or,
                      // after an install that needs a restart, the restart
                      // box) takes the key.
                      Mnemonic{"pnlDisposition", "alt+r", nullptr, "cbRunProgram", nullptr},
                      Mnemonic{"pnlDisposition", "alt+r", nullptr, "cbReboot", nullptr, true}),
    [](const ::testing::TestParamInfo<Mnemonic>& info) {
      std::string key = info.param.key;
      return std::string(info.param.page + 3) + "Alt" + key.substr(key.find('+') + 1) +
             (info.param.reboot ? "Reboot" : "");
    });

// The uninstaller's one key: Next runs the uninstall.
TEST_F(WizardKeys, UninstallerNextByItsKey) {
  ASSERT_NO_FATAL_FAILURE(StartUninstall());
  ASSERT_TRUE(PressKey("alt+n"));
  ASSERT_TRUE(Pumping([&] { return gtk->Text("btnNext") == "完了"; })) << "Next was not pressed";
  EXPECT_FALSE(Exists(home + "/opt/Game/game.bin"));
}

// End to end by keys: on the folder page Alt+F, select all, type another
// folder, Alt+N; the install goes to the folder typed.
TEST_F(WizardKeys, InstallsIntoTheFolderTypedAfterAltF) {
  WriteFile(package + "/UNINST.UIS", "[Install]\nSoftName=ゲーム\nProjectName=G\nFolder=%PROGRAMFILESDIR%\\Game\n"
                                     "PackegeMethod=2\n[File]\ngame.bin=|\n");
  ASSERT_NO_FATAL_FAILURE(Start({}, package + "/install"));
  ASSERT_TRUE(PressKey("alt+n"));
  ASSERT_TRUE(Pumping([&] { return gtk->Visible("pnlConfirmation"); })) << "not on the folder page";
  ASSERT_EQ(gtk->Text("edtFolderInput"), home + "/opt/Game");

  const std::string typed = home + "/opt/Elsewhere";
  ASSERT_TRUE(PressKey("alt+f"));
  ASSERT_TRUE(PressKey("ctrl+a"));
  ASSERT_TRUE(TypeText(typed));
  ASSERT_TRUE(Pumping([&] { return gtk->Text("edtFolderInput") == typed; }))
      << "the edit holds " << gtk->Text("edtFolderInput");
  // The folder does not exist yet: the wizard asks to make it.
  tove_dialog_test::MessageBoxAnswer yes(mrYes);
  ASSERT_TRUE(PressKey("alt+n"));
  ASSERT_TRUE(Pumping([&] { return gtk->Text("btnNext") == "完了"; })) << "the install did not finish";
  EXPECT_TRUE(yes.Answered());
  EXPECT_EQ(ReadFile(typed + "/game.bin"), "game");
  EXPECT_FALSE(Exists(home + "/opt/Game/game.bin"));
}

}  // namespace
