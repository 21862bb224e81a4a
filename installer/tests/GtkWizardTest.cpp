// The wizard on the real GTK window (run under Xvfb): a whole install,
// pressing the buttons through GTK's own click signal.
#include <gtest/gtest.h>

#include "installer/RegAPI.h"
#include "installer/tests/InstallerFixture.h"
#include "testing/Utf8.h"

using tove_testing::U8;

class GtkWizard : public InstallerSandbox {
 protected:
  void SetUp() override {
    InstallerSandbox::SetUp();
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    gtk = CreateGtkForm(502, 295);
    ASSERT_TRUE(gtk) << "GTK could not open the display";
    main = std::make_unique<TfrmMainForm>(*gtk);
    main->BuildControls();
    main->FormCreate();
  }
  void TearDown() override {
    main.reset();
    gtk.reset();
    InstallerSandbox::TearDown();
  }
  std::unique_ptr<IForm> gtk;
};

TEST_F(GtkWizard, InstallsThroughTheWindow) {
  WriteFile(package + "/game.bin", "game");
  WriteFile(package + "/readme.txt", "お読みください\r\n");
  WriteFile(package + "/UNINST.UIS",
            "[Install]\nSoftName=ゲーム\nProjectName=G\nFolder=%PROGRAMFILESDIR%\\Game\nPackegeMethod=2\n"
            "ShowReadMe=1\nReadMe=readme.txt\nRegistStartMenu=1\nGroupName=グループ\n"
            "[File]\ngame.bin=|\n[StartMenuItem]\n1=ゲーム|game.bin||1\n");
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
