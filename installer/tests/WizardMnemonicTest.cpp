// The wizard's access keys at a desktop: the real GTK window under a real
// window manager (metacity) on the test's own Xvfb, Alt and the marked
// letter sent as X key events by xdotool to the active window, every "(&X)"
// of the install and uninstall pages, and the effect read back from GTK:
// the folder's label gives the edit the keys typed after it, a button is
// pressed, a check box toggled.
#include <gtest/gtest.h>

#include "installer/tests/InstallerFixture.h"
#include "platform/dialog/testing/GtkDriver.h"
#include "platform/shell/Cp932.h"
#include "testing/Desktop.h"

namespace {

using namespace tove_testing;

const char kInstallCaption[] = "インストーラへようこそ";

// The panels of the pages, in the order Next walks them.
const char* const kPages[] = {"pnlWelCome", "pnlReadMe", "pnlConfirmation", "pnlShortCut", "pnlDisposition"};

struct Mnemonic {
  const char* page;     // the page it is pressed on
  const char* key;      // as xdotool names it
  const char* focus;    // the edit it gives the keys typed after it (nullptr: none)
  const char* toggled;  // the check box it toggles (nullptr: none)
  const char* goesTo;   // the page it goes to, through Next or Back (nullptr: stays)
  bool reboot = false;  // the install needs a restart (its own finish page)
};
void PrintTo(const Mnemonic& m, std::ostream* os) { *os << m.page << " " << m.key; }

class WizardKeys : public InstallerSandbox {
 protected:
  void SetUp() override {
    InstallerSandbox::SetUp();
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    if (!DesktopToolsAvailable()) GTEST_SKIP() << "xprop, xdotool, xclip or xset is not installed";
    wm = std::make_unique<WindowManager>("metacity");
    ASSERT_TRUE(wm->Ready()) << wm->Failure();
    WriteFile(package + "/game.bin", "game");
  }
  void TearDown() override {
    wizard.reset();
    gtk.reset();
    wm.reset();
    InstallerSandbox::TearDown();
  }

  // The wizard on its window, started as the installer (no arguments) or
  // the uninstaller, once it is the active window.
  void Start(std::vector<std::string> arguments, const std::string& program) {
    ASSERT_TRUE(MakeGtkWizard(gtk, wizard)) << "GTK could not open the display";
    gtk->Show();
    wizard->FormActivate(arguments, program);
    caption = gtk->Caption();
    ASSERT_NE(ActivatedWindow(tove_shell::SjisToUtf8(caption), [&] { gtk->PumpMessages(); }), 0u)
        << "the wizard's window is not the active window";
  }

  // Pumps the wizard's window until the condition holds.
  template <class Done>
  bool Pumping(Done&& done) {
    return WaitUntil([&] {
      gtk->PumpMessages();
      return done();
    }, kEventLimit, std::chrono::milliseconds(20));
  }

  std::string Page() const {
    for (const char* page : kPages)
      if (gtk->Visible(page)) return page;
    return {};
  }

  std::unique_ptr<WindowManager> wm;
  std::unique_ptr<IForm> gtk;
  std::unique_ptr<TfrmMainForm> wizard;
  std::string caption;
};

class WizardMnemonic : public WizardKeys, public ::testing::WithParamInterface<Mnemonic> {};

TEST_P(WizardMnemonic, DoesWhatItsControlDoes) {
  const Mnemonic& m = GetParam();
  WriteFile(package + "/readme.txt", "お読みください\r\n");
  WriteFile(package + "/UNINST.UIS",
            "[Install]\nSoftName=ゲーム\nProjectName=G\nFolder=%PROGRAMFILESDIR%\\Game\nPackegeMethod=2\n"
            "ShowReadMe=1\nReadMe=readme.txt\nRegistStartMenu=1\nGroupName=グループ\nCreateDesktop=1\n"
            "CreateStartup=1\nInstallBeforeRunProgram=1\nRunProgram=1\n"
            "[File]\ngame.bin=|\n[StartMenuItem]\n1=ゲーム|game.bin||1\n");
  std::filesystem::create_directories(home + "/opt/Game");  // no question box
  ASSERT_NO_FATAL_FAILURE(Start({}, package + "/install"));
  ASSERT_EQ(caption, kInstallCaption);
  wizard->RebootNeeded = m.reboot;
  // To the page through Next, pressed as GTK's own click does.
  while (Page() != m.page) {
    ASSERT_NE(Page(), "pnlDisposition") << "no page " << m.page;
    gtk->Click("btnNext");
    gtk->PumpMessages();
  }
  ASSERT_NE(tove_dialog_test::FocusedControl(caption), "edtFolderInput");
  std::map<std::string, bool> ticks;
  for (const char* box : {"cbCreateDesktopIcon", "cbCreateStartupIcon", "cbRunProgram", "cbReboot"})
    ticks[box] = gtk->Checked(box);

  ASSERT_TRUE(PressKey(m.key));
  if (m.focus != nullptr) {
    ASSERT_TRUE(TypeText("xyz"));
    EXPECT_TRUE(Pumping([&] {
      const std::string text = tove_dialog_test::ShownText(caption, m.focus);
      return text.size() >= 3 && text.compare(text.size() - 3, 3, "xyz") == 0;
    })) << "the focus is on " << tove_dialog_test::FocusedControl(caption) << "; the edit shows "
        << tove_dialog_test::ShownText(caption, m.focus);
    EXPECT_EQ(tove_dialog_test::FocusedControl(caption), m.focus);
  }
  if (m.toggled != nullptr) {
    EXPECT_TRUE(Pumping([&] { return gtk->Checked(m.toggled) != ticks[m.toggled]; })) << m.toggled;
    EXPECT_EQ(tove_dialog_test::ShownTicked(caption, m.toggled), !ticks[m.toggled]);
  }
  if (m.goesTo != nullptr) {
    EXPECT_TRUE(Pumping([&] { return Page() == m.goesTo; })) << "on " << Page();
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
  WriteFile(home + "/opt/Game/game.bin", "game");
  WriteFile(home + "/opt/Game/UNINST.UIS", "[Install]\nSoftName=ゲーム\nProjectName=G\n[File]\ngame.bin=|\n"
                                           "[UnInstall]\nInstalledFolder=" + home + "/opt/Game\n");
  ASSERT_NO_FATAL_FAILURE(Start({home + "/opt/Game/UNINST.UIS"}, home + "/.local/lib/tove-setup/zvunin"));
  ASSERT_TRUE(wizard->UninstallMode);
  ASSERT_TRUE(PressKey("alt+n"));
  EXPECT_TRUE(Pumping([&] { return gtk->Text("btnNext") == "完了"; })) << "Next was not pressed";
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
