// The wizard's frame under real window managers (run under Xvfb, each case
// with its own window manager started on that display): what the window
// asks for (_MOTIF_WM_HINTS) and what the window manager then allows it
// (_NET_WM_ALLOWED_ACTIONS), both read from the X server by xprop. Neither
// minimise nor maximise; a close the window manager keeps all the same is
// the wizard's Cancel.
#include <gtest/gtest.h>

#include "installer/tests/WizardAtDesktop.h"
#include "testing/Utf8.h"

namespace {

using tove_testing::U8;

struct Frame {
  const char* windowManager;
  bool uninstall;
};
void PrintTo(const Frame& f, std::ostream* os) { *os << f.windowManager << (f.uninstall ? " uninstall" : " install"); }

class WizardFrame : public WizardAtDesktop, public ::testing::WithParamInterface<Frame> {
 protected:
  std::string WindowManagerProgram() const override { return GetParam().windowManager; }
};

TEST_P(WizardFrame, HasNeitherMinimiseNorMaximiseAndItsCloseIsCancel) {
  WriteFile(package + "/UNINST.UIS", "[Install]\nSoftName=ゲーム\nProjectName=G\nPackegeMethod=2\n[File]\ngame.bin=|\n");
  WriteFile(home + "/opt/Game/UNINST.UIS",
            "[Install]\nSoftName=ゲーム\nProjectName=G\n[UnInstall]\nInstalledFolder=" + home + "/opt/Game\n");
  ASSERT_TRUE(MakeGtkWizard(gtk, wizard)) << "GTK could not open the display";
  gtk->Show();
  if (GetParam().uninstall) {
    wizard->FormActivate({home + "/opt/Game/UNINST.UIS"}, home + "/.local/lib/tove-setup/zvunin");
  } else {
    wizard->FormActivate({}, package + "/install");
  }
  ASSERT_EQ(wizard->UninstallMode, GetParam().uninstall);
  const std::string caption = tove_shell::SjisToUtf8(gtk->Caption());

  // Managed: the window manager has said what it allows.
  const unsigned long window = tove_testing::ManagedWindow(caption, [&] { gtk->PumpMessages(); });
  ASSERT_NE(window, 0u) << "the window manager never took the wizard's window";

  // Flags: functions and decorations given; the one function is moving,
  // the decorations the border and the title.
  const std::vector<std::string> motif = tove_testing::XPropertyList(window, "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 3u);
  EXPECT_EQ(std::strtoul(motif[0].c_str(), nullptr, 0) & 3, 3u);
  EXPECT_EQ(std::strtoul(motif[1].c_str(), nullptr, 0), 4u) << "functions";
  EXPECT_EQ(std::strtoul(motif[2].c_str(), nullptr, 0), 2u | 8u) << "decorations";

  const std::vector<std::string> allowed = tove_testing::XPropertyList(window, "_NET_WM_ALLOWED_ACTIONS");
  for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                             "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_RESIZE"})
    EXPECT_FALSE(tove_testing::HasValue(allowed, action)) << action << " under " << wm->Name();
  EXPECT_TRUE(tove_testing::HasValue(allowed, "_NET_WM_ACTION_MOVE")) << wm->Name();

  // Where the window manager keeps a close all the same, closing through
  // it (wmctrl asks the window manager) asks Cancel's question; No keeps
  // the wizard.
  if (tove_testing::HasValue(allowed, "_NET_WM_ACTION_CLOSE")) {
    tove_dialog_test::MessageBoxAnswer no(mrNo);
    ASSERT_TRUE(tove_testing::CommandWorks("wmctrl -i -c " + std::to_string(window)));
    ASSERT_TRUE(Pumping([&] { return no.Answered(); })) << "no question";
    EXPECT_EQ(no.Text(), U8(u8"作業が完了していませんが中断しますか。"));
    gtk->PumpMessages();
    EXPECT_FALSE(gtk->Closed());
    EXPECT_FALSE(tove_testing::WindowsNamed(caption).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(UnderWindowManagers, WizardFrame,
                         ::testing::Values(Frame{"metacity", false}, Frame{"metacity", true}, Frame{"openbox", false},
                                           Frame{"openbox", true}),
                         [](const ::testing::TestParamInfo<Frame>& info) {
                           return std::string(info.param.windowManager) + (info.param.uninstall ? "Uninstall" : "Install");
                         });

}  // namespace
