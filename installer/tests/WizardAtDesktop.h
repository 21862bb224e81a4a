// The wizard at a desktop, for the tests of its keys and its frame: the
// real GTK window under a real window manager (metacity unless the test
// names another) on the test's own Xvfb, in the
// installer sandbox, with what the keys' tests share: a package whose
// install shows every page, an installed copy for the uninstaller, the way
// to a page through Next, and the page that shows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "installer/tests/InstallerFixture.h"
#include "platform/dialog/testing/GtkDriver.h"
#include "platform/shell/Cp932.h"
#include "testing/Desktop.h"

// The panels of the pages, in the order Next walks them.
inline const char* const kWizardPages[] = {"pnlWelCome", "pnlReadMe", "pnlConfirmation", "pnlShortCut",
                                           "pnlDisposition"};

class WizardAtDesktop : public InstallerSandbox {
 protected:
  void SetUp() override {
    InstallerSandbox::SetUp();
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under testing/xvfb-session)";
    if (!tove_testing::DesktopToolsAvailable()) GTEST_SKIP() << "xprop, xdotool, xclip or xset is not installed";
    wm = std::make_unique<tove_testing::WindowManager>(WindowManagerProgram());
    ASSERT_TRUE(wm->Ready()) << wm->Failure();
    WriteFile(package + "/game.bin", "game");
  }
  void TearDown() override {
    wizard.reset();
    gtk.reset();
    wm.reset();
    InstallerSandbox::TearDown();
  }

  // The window manager the wizard is shown under.
  virtual std::string WindowManagerProgram() const { return "metacity"; }

  // The wizard on its window, started as the installer (no arguments) or
  // the uninstaller, once it is the active window.
  void Start(std::vector<std::string> arguments, const std::string& program) {
    ASSERT_TRUE(MakeGtkWizard(gtk, wizard)) << "GTK could not open the display";
    gtk->Show();
    wizard->FormActivate(arguments, program);
    caption = gtk->Caption();
    ASSERT_NE(tove_testing::ActivatedWindow(tove_shell::SjisToUtf8(caption), [&] { gtk->PumpMessages(); }), 0u)
        << "the wizard's window is not the active window";
  }

  // The installer of a package with every page: a read-me, a group, the
  // boxes of the shortcut and finish pages; its folder exists already (no
  // question box).
  void StartFullInstall() {
    WriteFile(package + "/readme.txt", "お読みください\r\n");
    WriteFile(package + "/UNINST.UIS",
              "[Install]\nSoftName=ゲーム\nProjectName=G\nFolder=%PROGRAMFILESDIR%\\Game\nPackegeMethod=2\n"
              "ShowReadMe=1\nReadMe=readme.txt\nRegistStartMenu=1\nGroupName=グループ\nCreateDesktop=1\n"
              "CreateStartup=1\nInstallBeforeRunProgram=1\nRunProgram=1\n"
              "[File]\ngame.bin=|\n[StartMenuItem]\n1=ゲーム|game.bin||1\n");
    std::filesystem::create_directories(home + "/opt/Game");
    ASSERT_NO_FATAL_FAILURE(Start({}, package + "/install"));
  }

  // The uninstaller of an installed copy.
  void StartUninstall() {
    WriteFile(home + "/opt/Game/game.bin", "game");
    WriteFile(home + "/opt/Game/UNINST.UIS", "[Install]\nSoftName=ゲーム\nProjectName=G\n[File]\ngame.bin=|\n"
                                             "[UnInstall]\nInstalledFolder=" + home + "/opt/Game\n");
    ASSERT_NO_FATAL_FAILURE(Start({home + "/opt/Game/UNINST.UIS"}, home + "/.local/lib/tove-setup/zvunin"));
    ASSERT_TRUE(wizard->UninstallMode);
  }

  // To the page through Next, pressed as GTK's own click does.
  void NextTo(const std::string& page) {
    while (Page() != page) {
      ASSERT_NE(Page(), "pnlDisposition") << "no page " << page;
      gtk->Click("btnNext");
      gtk->PumpMessages();
    }
  }

  // The control that holds the focus, as GTK has it.
  std::string Focused() const { return tove_dialog_test::FocusedControl(caption); }

  // Tab by Tab until the control has the focus, each Tab handled before
  // the next (a combo box takes two: its edit box, then its button).
  void TabTo(const std::string& control) {
    std::string walked = Focused();
    for (int tabs = 0; Focused() != control; ++tabs) {
      ASSERT_LT(tabs, 12) << "Tab never reaches " << control << "; it walks " << walked;
      ASSERT_TRUE(tove_testing::PressKey("Tab"));
      tove_dialog_test::Settle();
      walked += " " + Focused();
    }
  }

  // Pumps the wizard's window until the condition holds.
  template <class Done>
  bool Pumping(Done&& done) {
    return tove_testing::WaitUntil([&] {
      gtk->PumpMessages();
      return done();
    }, tove_testing::kEventLimit, std::chrono::milliseconds(20));
  }

  std::string Page() const {
    for (const char* page : kWizardPages)
      if (gtk->Visible(page)) return page;
    return {};
  }

  std::unique_ptr<tove_testing::WindowManager> wm;
  std::unique_ptr<IForm> gtk;
  std::unique_ptr<TfrmMainForm> wizard;
  std::string caption;
};
