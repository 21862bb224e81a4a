// The wizard on the real GTK window (run under Xvfb): a whole install,
// pressing the buttons through GTK's own click signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/RegAPI.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/dialog/testing/GtkDriver.h"
#include "testing/ImageMagick.h"
#include "testing/Utf8.h"

using tove_testing::U8;

class GtkWizard : public InstallerSandbox {
 protected:
  void SetUp() override {
    InstallerSandbox::SetUp();
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(MakeGtkWizard(gtk, main)) << "GTK could not open the display";
  }
  void TearDown() override {
    main.reset();
    gtk.reset();
    InstallerSandbox::TearDown();
  }
  // A package of one file with a read-me and a menu entry.
  void WritePackage() {
    WriteFile(package + "/game.bin", "game");
    WriteFile(package + "/readme.txt", "お読みください\r\n");
    WriteFile(package + "/UNINST.UIS",
              "[Install]\nSoftName=ゲーム\nProjectName=G\nFolder=%PROGRAMFILESDIR%\\Game\nPackegeMethod=2\n"
              "ShowReadMe=1\nReadMe=readme.txt\nRegistStartMenu=1\nGroupName=グループ\n"
              "[File]\ngame.bin=|\n[StartMenuItem]\n1=ゲーム|game.bin||1\n");
  }
  std::unique_ptr<IForm> gtk;
};

TEST_F(GtkWizard, InstallsThroughTheWindow) {
  WritePackage();
  std::filesystem::create_directories(home + "/opt/Game");  // no question box
  gtk->Show();
  main->FormActivate({}, package + "/install");
  gtk->PumpMessages();
  EXPECT_EQ(gtk->Caption(), "インストーラへようこそ");
  EXPECT_TRUE(gtk->Visible("pnlWelCome"));

  gtk->Click("btnNext");
  gtk->PumpMessages();
  EXPECT_TRUE(gtk->Visible("pnlReadMe"));
  EXPECT_EQ(gtk->Items("mmReadMe").front(), "お読みください");

  gtk->Click("btnNext");
  gtk->PumpMessages();
  EXPECT_TRUE(gtk->Visible("pnlConfirmation"));
  EXPECT_EQ(gtk->Text("edtFolderInput"), home + "/opt/Game");

  gtk->Click("btnNext");
  gtk->PumpMessages();
  EXPECT_TRUE(gtk->Visible("pnlShortCut"));
  gtk->SetText("cmbGroupName", "別のグループ");

  gtk->Click("btnNext");
  gtk->PumpMessages();
  EXPECT_TRUE(gtk->Visible("pnlDisposition"));
  EXPECT_EQ(gtk->Text("btnNext"), "完了");
  EXPECT_EQ(ReadFile(home + "/opt/Game/game.bin"), "game");
  EXPECT_TRUE(Exists(home + U8(u8"/.local/share/applications/別のグループ/ゲーム.desktop")));
  EXPECT_FALSE(RegistryReadString(0, kUninstallKey, "G", "UnInstallString", "").empty());

  // A hidden button does nothing, even pressed through GTK.
  gtk->Click("btnRetry");
  gtk->Click("btnNext");
  gtk->PumpMessages();
  EXPECT_TRUE(gtk->Closed());
}

// A folder name with letters Shift-JIS lacks, put into the window's folder
// edit as an input method or a paste puts it: the game goes exactly there,
// and no folder of another name is made.
TEST_F(GtkWizard, AFolderPutIntoTheEditIsTheFolderInstalledTo) {
  WritePackage();
  const std::string target = home + U8(u8"/café2/ゲーム");
  std::filesystem::create_directories(target);  // no question box
  gtk->Show();
  main->FormActivate({}, package + "/install");
  gtk->PumpMessages();
  gtk->Click("btnNext");
  gtk->PumpMessages();
  gtk->Click("btnNext");
  gtk->PumpMessages();
  ASSERT_TRUE(gtk->Visible("pnlConfirmation"));
  const std::string caption = gtk->Caption();
  gtk->SetText("edtFolderInput", "");
  gtk->PumpMessages();
  ASSERT_TRUE(tove_dialog_test::InsertInto(caption, "edtFolderInput", target));
  gtk->Click("btnNext");
  gtk->PumpMessages();
  ASSERT_TRUE(gtk->Visible("pnlShortCut"));
  gtk->Click("btnNext");
  gtk->PumpMessages();
  EXPECT_TRUE(gtk->Visible("pnlDisposition"));
  EXPECT_EQ(ReadFile(target + "/game.bin"), "game");
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(home)) made.push_back(e.path().filename().string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const std::string& n) { return n.find('?') != n.npos; }), 0)
      << ::testing::PrintToString(made);
}

// The uninstaller runs from the shared copy, with no package beside it: its
// logo area shows the program's own picture, pixel for pixel the generated
// logo as ImageMagick reads it. The window asks for a dialog frame without
// title-bar buttons; a close box a window manager shows all the same asks
// the Cancel question.
TEST_F(GtkWizard, UninstallerShowsTheBuiltInLogoInADialogFrame) {
  const std::string logo = TOVE_GENERATED_LOGO;
  if (!Exists(logo)) GTEST_SKIP() << "this build makes no game data (no " << logo << ")";
  if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
  WriteFile(home + "/opt/Game/UNINST.UIS",
            "[Install]\nSoftName=ゲーム\nProjectName=G\n[UnInstall]\nInstalledFolder=" + home + "/opt/Game\n");
  gtk->Show();
  main->FormActivate({home + "/opt/Game/UNINST.UIS"}, home + "/.local/lib/tove-setup/zvunin");
  ASSERT_TRUE(main->UninstallMode);
  const std::string caption = "ゲームアンインストール";
  ASSERT_EQ(gtk->Caption(), caption);
  tove_dialog_test::Settle();

  int w = 0, h = 0;
  std::vector<std::uint32_t> shown = tove_dialog_test::ShownPixels(caption, "imgLogo", w, h);
  EXPECT_EQ(w, 97);
  EXPECT_EQ(h, 241);
  std::vector<std::uint32_t> expected = imagemagick::Dump(logo, false, tmp);
  ASSERT_EQ(expected.size(), 97u * 241u);
  ASSERT_EQ(shown.size(), expected.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i];
  EXPECT_EQ(differing, 0u) << "of " << shown.size() << " pixels; the first is " << std::hex << shown[0] << " for "
                           << expected[0];

  tove_dialog_test::WindowFrameHints frame;
  ASSERT_TRUE(tove_dialog_test::WindowFrame(caption, frame));
  EXPECT_TRUE(frame.dialog);
  // Motif bits: the one function is moving (4); the decorations are the
  // border (2) and the title (8), without menu, minimise or maximise.
  EXPECT_EQ(frame.functions, 4) << "no minimise, maximise, resize or close";
  EXPECT_EQ(frame.decorations, 2 | 8) << "no window menu, no title-bar buttons";

  // The close box is the wizard's Cancel: its question, and No keeps the window.
  {
    tove_dialog_test::MessageBoxAnswer no(mrNo);
    ASSERT_TRUE(tove_dialog_test::SendCloseBox(caption));
    EXPECT_TRUE(no.Answered());
    EXPECT_EQ(no.Text(), U8(u8"作業が完了していませんが中断しますか。"));
  }
  EXPECT_FALSE(gtk->Closed());
  EXPECT_TRUE(tove_dialog_test::WindowShown(caption));
  // Once the pass has begun Cancel is disabled, and so is the close box.
  gtk->SetEnabled("btnCancel", false);
  {
    tove_dialog_test::MessageBoxAnswer yes(mrYes);
    ASSERT_TRUE(tove_dialog_test::SendCloseBox(caption));
    EXPECT_FALSE(yes.Answered());
  }
  EXPECT_FALSE(gtk->Closed());
}
