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
#include "platform/shell/Cp932.h"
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
  // A package of one file with a read-me and a menu entry (without
  // `entries`, a package that makes no entry: no name, no shortcut).
  void WritePackage(bool entries = true) {
    WriteFile(package + "/game.bin", "game");
    WriteFile(package + "/readme.txt", "お読みください\r\n");
    WriteFile(package + "/UNINST.UIS",
              std::string("[Install]\n") + (entries ? "SoftName=ゲーム\nProjectName=G\n" : "") +
                  "Folder=%PROGRAMFILESDIR%\\Game\nPackegeMethod=2\n"
                  "ShowReadMe=1\nReadMe=readme.txt\nRegistStartMenu=1\nGroupName=グループ\n"
                  "[File]\ngame.bin=|\n" +
                  (entries ? "[StartMenuItem]\n1=ゲーム|game.bin||1\n" : ""));
  }
  // The package shown and walked to its folder page.
  void ToFolderPage() {
    gtk->Show();
    main->FormActivate({}, package + "/install");
    gtk->PumpMessages();
    gtk->Click("btnNext");
    gtk->PumpMessages();
    gtk->Click("btnNext");
    gtk->PumpMessages();
    ASSERT_TRUE(gtk->Visible("pnlConfirmation"));
  }
  // Presses Next as GTK's click does; every message box it opens is
  // answered with `answer`, and their texts (UTF-8) come back: a box no
  // test expects ends in a failure that shows it, not in the test's
  // timeout.
  std::vector<std::string> Next(int answer) {
    tove_dialog_test::MessageBoxAnswer boxes(answer, true);
    gtk->Click("btnNext");
    gtk->PumpMessages();
    return boxes.Texts();
  }
  // A fresh sandbox and window, for the next case of a table.
  void Again() {
    TearDown();
    std::filesystem::remove_all(tmp.Path());
    SetUp();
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
  ASSERT_NO_FATAL_FAILURE(ToFolderPage());
  const std::string caption = gtk->Caption();
  gtk->SetText("edtFolderInput", "");
  gtk->PumpMessages();
  ASSERT_TRUE(tove_dialog_test::InsertInto(caption, "edtFolderInput", target));
  // The program holds the folder typed, byte for byte: a lossy conversion
  // of the edit's text shows here.
  ASSERT_EQ(tove_shell::PathToNative(gtk->Text("edtFolderInput")), target)
      << "the edit's text came to the program changed";
  std::vector<std::string> boxes = Next(mrNo);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  ASSERT_TRUE(gtk->Visible("pnlShortCut"));
  boxes = Next(mrNo);
  EXPECT_EQ(boxes, std::vector<std::string>{}) << "a question about another folder than " << target;
  EXPECT_TRUE(gtk->Visible("pnlDisposition"));
  EXPECT_EQ(ReadFile(target + "/game.bin"), "game");
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(home)) made.push_back(e.path().filename().string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const std::string& n) { return n.find('?') != n.npos; }), 0)
      << ::testing::PrintToString(made);
}

// A folder typed into the window's edit as a shell takes it: "~" (typed
// by its keys) is the home folder, and the edit shows the folder the
// install then goes to; a relative folder is refused on the page, asking
// for a full path, and nothing lands below the package.
TEST_F(GtkWizard, TypedHomeFolderIsExpandedAndARelativeOneRefused) {
  struct Case {
    const char* keys;      // typed key by key
    std::string inserted;  // then put in as an input method commits (UTF-8)
    std::string folder;    // the install's, below HOME; empty: refused
  } cases[] = {
      {"~/Jeux/", U8(u8"Донжон ゲーム"), U8(u8"/Jeux/Донжон ゲーム")},
      {"Spiele/Verlies", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Again();
    WritePackage();
    ASSERT_NO_FATAL_FAILURE(ToFolderPage());
    const std::string caption = gtk->Caption();
    // Focused, the edit selects its text: the keys replace it.
    ASSERT_TRUE(tove_dialog_test::TypeInto(caption, "edtFolderInput", c.keys));
    if (!c.inserted.empty()) {
      ASSERT_TRUE(tove_dialog_test::InsertInto(caption, "edtFolderInput", c.inserted));
    }
    const std::string typed = c.keys + c.inserted;
    ASSERT_EQ(tove_shell::PathToNative(gtk->Text("edtFolderInput")), typed);
    std::vector<std::string> boxes = Next(mrYes);
    if (c.folder.empty()) {
      EXPECT_EQ(boxes, std::vector<std::string>{typed + U8(u8" はフルパスではありません。\n「/」で始まるフルパスでインストール先のフォルダを指定してください")});
      EXPECT_TRUE(gtk->Visible("pnlConfirmation"));
      EXPECT_EQ(tove_dialog_test::ShownUtf8Text(caption, "edtFolderInput"), typed);
      EXPECT_FALSE(Exists(package + "/Spiele"));
      continue;
    }
    const std::string folder = home + c.folder;
    EXPECT_EQ(boxes, std::vector<std::string>{});
    ASSERT_TRUE(gtk->Visible("pnlShortCut"));
    EXPECT_EQ(tove_dialog_test::ShownUtf8Text(caption, "edtFolderInput"), folder);
    boxes = Next(mrYes);
    EXPECT_EQ(boxes, std::vector<std::string>{U8(u8"指定されたフォルダが存在しません。作成しますか")});
    EXPECT_TRUE(gtk->Visible("pnlDisposition"));
    EXPECT_EQ(ReadFile(folder + "/game.bin"), "game");
    EXPECT_FALSE(Exists(package + "/~"));
    const std::string entry = ReadFile(home + U8(u8"/.local/share/applications/グループ/ゲーム.desktop"));
    EXPECT_NE(entry.find("\nPath=" + folder + "\n"), std::string::npos) << entry;
  }
}

// A folder whose name is no UTF-8, put into the edit as the program puts a
// folder picked: the edit shows its byte as U+FFFD, as GLib shows a file
// name, and so does the message naming it. Left as it is, the page works
// on its real bytes (refused where a menu entry would name it, installed
// into where none does); edited by a key, the U+FFFD is a character typed,
// which names no folder there: refused.
TEST_F(GtkWizard, ANameThatIsNoUtf8ShowsAsGLibShowsItAndKeepsItsBytes) {
  const std::string lat = home + "/lat\xe9";  // native
  const std::string shown = home + U8(u8"/lat\uFFFD");
  struct Case {
    const char* what;
    bool entries;     // the package makes menu entries
    const char* keys;  // typed at the end of the edit (nullptr: left alone)
    std::string says;  // the refusal (UTF-8); empty: installed into lat
  } cases[] = {
      {"left, with entries", true, nullptr,
       shown + U8(u8" の名前はUTF-8の文字ではないため、メニューやデスクトップの項目に書けません。\nUTF-8の名前のフォルダを指定してください")},
      {"left, no entries", false, nullptr, ""},
      {"edited", false, "/x",
       shown + U8(u8"/x の名前には、表示できない文字の代わりに表示される文字が含まれています。\n"
                  u8"「...」ボタンでフォルダを選ぶか、名前を入力し直してください")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Again();
    WritePackage(c.entries);
    std::filesystem::create_directories(lat);  // no question box
    ASSERT_NO_FATAL_FAILURE(ToFolderPage());
    const std::string caption = gtk->Caption();
    gtk->SetText("edtFolderInput", tove_shell::PathFromNative(lat));
    main->edtFolderInputChange();
    gtk->PumpMessages();
    EXPECT_EQ(tove_dialog_test::ShownUtf8Text(caption, "edtFolderInput"), shown);
    if (c.keys != nullptr) {
      ASSERT_TRUE(tove_dialog_test::TypeAtEnd(caption, "edtFolderInput", c.keys));
      ASSERT_EQ(tove_dialog_test::ShownUtf8Text(caption, "edtFolderInput"), shown + c.keys);
    }
    std::vector<std::string> boxes = Next(mrNo);
    if (!c.says.empty()) {
      EXPECT_EQ(boxes, std::vector<std::string>{c.says});
      EXPECT_TRUE(gtk->Visible("pnlConfirmation"));
    } else {
      EXPECT_EQ(boxes, std::vector<std::string>{});
      if (gtk->Visible("pnlShortCut")) {
        EXPECT_EQ(Next(mrNo), std::vector<std::string>{});
      }
      EXPECT_TRUE(gtk->Visible("pnlDisposition"));
      EXPECT_EQ(ReadFile(lat + "/game.bin"), "game");
    }
    EXPECT_FALSE(Exists(shown)) << "a folder of the name shown";
  }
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
