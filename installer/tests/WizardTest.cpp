// The wizard's step machine on the scripted form.
#include <gtest/gtest.h>

#include <algorithm>

#include "installer/BuiltInLogo.h"
#include "installer/RegAPI.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/shell/Cp932.h"
#include "testing/Utf8.h"
#include "testing/WaitUntil.h"

using tove_testing::U8;

namespace {
std::int64_t g_free = 0;
std::int64_t FakeFree(const std::string&) { return g_free; }
// Plenty of room, and the folder asked about noted (Shift-JIS).
std::string g_asked;
std::int64_t NotingFree(const std::string& path) {
  g_asked = path;
  return std::int64_t{1} << 40;
}
}  // namespace

class Wizard : public InstallerSandbox {
 protected:
  // The panel that is showing.
  std::string Page() const {
    for (const char* p : {"pnlWelCome", "pnlReadMe", "pnlConfirmation", "pnlShortCut", "pnlDisposition"})
      if (form->Visible(p)) return p;
    return "";
  }
  // Every path below a folder, one a line, in name order.
  static std::string Listing(const std::string& folder) {
    std::vector<std::string> paths;
    // The registry's lock files come with any read and change nothing.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      if (e.path().extension() != ".lock") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    std::string text;
    for (const std::string& p : paths) text += p + "\n";
    return text;
  }
  void Package(const std::string& text) {
    WriteFile(package + "/UNINST.UIS", text);
    ResetSetupData();
  }
};

TEST_F(Wizard, WithoutSetupFileTheProgramPresentsItselfAndEnds) {
  Activate();
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_NE(form->Messages()[0].text.find("アンインストーラプログラム"), std::string::npos);
  EXPECT_TRUE(form->Closed());
}

TEST_F(Wizard, ArgumentNamingNoFile) {
  Package("[Install]\nSoftName=Game\n");
  Activate({tmp.Path() + "/none.uis"});
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_EQ(form->Messages()[0].text, "アンインストール情報ファイルが存在しません。");
  EXPECT_TRUE(form->Closed());
}

// An uninstall killed after it deleted its setup file (the entry already
// gone) is finished by the same command: the empty folder and the unused
// shared uninstaller go, and the run succeeds. A file that an entry still
// names is lost, not done: that run fails and removes nothing.
TEST_F(Wizard, MissingSetupFileFinishesOnlyAnUninstallThatRemovedItsEntry) {
  const std::string uninstaller = home + "/.local/lib/tove-setup/zvunin";
  const std::string folder = home + "/opt/Game";
  for (bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "entry left" : "entry gone");
    form = std::make_unique<CScriptedForm>();
    main = std::make_unique<TfrmMainForm>(*form);
    main->BuildControls();
    main->FormCreate();
    std::filesystem::create_directories(folder);
    WriteFile(uninstaller, "program");
    if (registered)
      RegistryWriteString(0, kUninstallKey, "G", "UnInstallString", uninstaller + " \"" + folder + "/UNINST.UIS\"");
    Activate({folder + "/UNINST.UIS"});
    ASSERT_EQ(form->Messages().size(), 1u);
    EXPECT_EQ(form->Messages()[0].text, "アンインストール情報ファイルが存在しません。");
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(main->ExitCode, registered ? 1 : 0);
    EXPECT_EQ(Exists(folder), registered);
    EXPECT_EQ(Exists(uninstaller), registered);
    RegistryDeleteKey(0, kUninstallKey);
  }
}

TEST_F(Wizard, ArgumentNamingAFileMeansUninstall) {
  WriteFile(tmp.Path() + "/any.uis", "[Install]\n[UnInstall]\nInstalledFolder=/nowhere\n");
  Activate({tmp.Path() + "/any.uis"});
  EXPECT_TRUE(main->UninstallMode);
  EXPECT_EQ(Page(), "pnlDisposition");
  EXPECT_EQ(form->Caption(), "アンインストール");
  EXPECT_FALSE(form->Closed());
}

TEST_F(Wizard, UnsupportedSystemShowsOnlyTheCompatibilityWarning) {
  Package("[Install]\nSoftName=Game\nProjectName=G\nInstallVersion=16\nOVNotInstall=1\n[File]\nreadme.txt=|\n");
  RegistryWriteString(0, kUninstallKey, "G", "DisplayName", "Game");
  Activate();
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_EQ(form->Messages()[0].caption, "互換性に関する警告");
  EXPECT_EQ(form->Messages()[0].text,
            "Gameは現在稼働中のOSをサポートしていません\nこのOSに対応しているバージョンを使用するか配布元に動作環境を問い合わせてください\nインストール作業を中止します");
  EXPECT_TRUE(form->Closed());
}

TEST_F(Wizard, OlderInstallationRefused) {
  Package("[Install]\nSoftName=Game\nProjectName=G\nOVNotInstall=1\n[File]\nreadme.txt=|\n");
  RegistryWriteString(0, kUninstallKey, "G", "DisplayName", "Game");
  Activate();
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_EQ(form->Messages()[0].text, "旧バージョンがインストールされています。\n最初にGameをアンインストールしてから再度行ってください");
}

TEST_F(Wizard, PagesForwardAndBack) {
  WriteFile(package + "/readme.txt", "line 1\r\nline 2\r\n");
  WriteFile(home + "/.local/share/applications/Existing/x.desktop", "");
  WriteFile(home + "/.local/share/applications/loose.desktop", "");
  Package("[Install]\nSoftName=Game\nTitle=Setup of Game\nShowReadMe=1\nReadMe=readme.txt\nReadMeIsLicense=1\n"
          "Folder=%PROGRAMFILESDIR%\\Game\nGroupName=Grp\nRegistStartMenu=1\nCreateDesktop=1\nLicense=(c) us\n"
          "[StartMenuItem]\n1=G|g||1\n[File]\nreadme.txt=|\n");
  Activate();
  EXPECT_EQ(form->Caption(), "Setup of Game");
  EXPECT_EQ(form->Text("statLicense"), "(c) us");
  EXPECT_TRUE(form->Visible("cbCreateDesktopIcon"));
  EXPECT_TRUE(form->Checked("cbCreateDesktopIcon"));
  EXPECT_FALSE(form->Visible("cbCreateStartupIcon"));
  EXPECT_EQ(form->Items("cmbGroupName"), (std::vector<std::string>{"Grp", "Existing"}));
  EXPECT_EQ(form->Text("cmbGroupName"), "Grp");
  EXPECT_EQ(form->Text("statMessage").rfind("Gameインストールウィザードへようこそ。", 0), 0u);
  EXPECT_EQ(Page(), "pnlWelCome");
  EXPECT_FALSE(form->Visible("btnRetry"));

  form->Click("btnNext");
  EXPECT_EQ(Page(), "pnlReadMe");
  EXPECT_EQ(form->Items("mmReadMe"), (std::vector<std::string>{"line 1", "line 2"}));
  EXPECT_EQ(form->Text("btnNext"), "同意する");
  EXPECT_EQ(form->Text("btnCancel"), "同意しない");
  EXPECT_TRUE(form->Visible("lblLicense"));

  form->Click("btnNext");
  EXPECT_EQ(Page(), "pnlConfirmation");
  EXPECT_EQ(form->Text("btnNext"), "次へ(&N)");
  EXPECT_EQ(form->Text("edtFolderInput"), home + "/opt/Game");
  EXPECT_NE(form->Text("lblDiskFree").find("ドライブの空き容量 :"), std::string::npos);

  form->Click("btnRetry");
  EXPECT_EQ(Page(), "pnlReadMe");
  EXPECT_EQ(form->Text("btnNext"), "同意する");
  form->Click("btnRetry");
  EXPECT_EQ(Page(), "pnlWelCome");
  EXPECT_FALSE(form->Visible("btnRetry"));
  EXPECT_EQ(form->Text("btnNext"), "次へ(&N)");

  form->Click("btnNext");
  form->Click("btnNext");
  form->Click("btnNext");
  EXPECT_EQ(Page(), "pnlShortCut");
  form->Click("btnRetry");
  EXPECT_EQ(Page(), "pnlConfirmation");
  // An empty folder disables Next.
  form->SetText("edtFolderInput", "");
  main->edtFolderInputChange();
  EXPECT_FALSE(form->Enabled("btnNext"));
}

TEST_F(Wizard, MissingReadMeSkipsItsPageBothWays) {
  Package("[Install]\nSoftName=Game\nShowReadMe=1\nReadMe=gone.txt\nFolder=%PROGRAMFILESDIR%\\Game\n[File]\nreadme.txt=|\n");
  Activate();
  form->Click("btnNext");
  EXPECT_EQ(Page(), "pnlConfirmation");
  EXPECT_EQ(main->Step, 2);
  form->Click("btnRetry");
  EXPECT_EQ(Page(), "pnlWelCome");
  EXPECT_EQ(main->Step, 0);
}

namespace {
// Notes what the folder page shows each time the window is let repaint.
class WatchingForm : public CScriptedForm {
 public:
  void PumpMessages() override {
    CScriptedForm::PumpMessages();
    std::string seen;
    for (const char* c : {"Animate", "stSearchFile", "lblDiskUse"}) seen += std::string(c) + (Visible(c) ? "+" : "-") + " ";
    for (const char* c : {"btnNext", "btnRetry", "btnCancel", "lblFolder", "edtFolderInput", "btnBrowseFolder"})
      if (Enabled(c)) seen += std::string(c) + " enabled ";
    shown.push_back(seen);
  }
  std::vector<std::string> shown;
};
}  // namespace

// A proposed folder of "%SearchFileDir%" searches below the system folders
// while the animation runs: the page is locked and says so, and every look
// the window gets shows that; after it the page is as before, with the
// folder found or, failing that, the NonHitFolder.
TEST_F(Wizard, FolderSearchRunsWithTheAnimation) {
  struct Case {
    const char* what;
    bool present;
    std::string proposed;
  } cases[] = {
      {"found below the Windows folder", true, home + "/.local/lib/tove-setup/Old/Game"},
      {"not found", false, home + "/opt/New"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    main.reset();
    auto watching = std::make_unique<WatchingForm>();
    WatchingForm* w = watching.get();
    form = std::move(watching);
    main = std::make_unique<TfrmMainForm>(*form);
    main->BuildControls();
    main->FormCreate();
    SetUiForm(form.get());
    // Folders to walk through, one of them skipped by name.
    std::filesystem::create_directories(home + "/.local/lib/tove-setup/A/B");
    WriteFile(home + "/.local/lib/tove-setup/Temp/old.key", "skipped");
    std::filesystem::remove_all(home + "/.local/lib/tove-setup/Old");
    if (c.present) WriteFile(home + "/.local/lib/tove-setup/Old/Game/old.key", "old");
    Package("[Install]\nSoftName=Game\nFolder=%SearchFileDir%\\old.key\nNonHitFolder=%PROGRAMFILESDIR%\\New\n"
            "[File]\nreadme.txt=|\n");
    Activate();
    w->shown.clear();
    form->Click("btnNext");
    ASSERT_EQ(Page(), "pnlConfirmation");
    EXPECT_EQ(form->Text("edtFolderInput"), c.proposed);
    ASSERT_GE(w->shown.size(), c.present ? 3u : 2u) << "the search lets the window repaint";
    for (const std::string& seen : w->shown) EXPECT_EQ(seen, "Animate+ stSearchFile+ lblDiskUse- ");
    EXPECT_FALSE(form->Visible("Animate"));
    EXPECT_FALSE(form->Visible("stSearchFile"));
    EXPECT_TRUE(form->Visible("lblDiskUse"));
    for (const char* b : {"btnNext", "btnRetry", "btnCancel", "lblFolder", "edtFolderInput", "btnBrowseFolder"})
      EXPECT_TRUE(form->Enabled(b)) << b;
  }
}

TEST_F(Wizard, FreeSpaceMustExceedTheNeed) {
  Package("[Install]\nSoftName=Game\nInstallSizeInt=100\nFolder=%PROGRAMFILESDIR%\\Game\n[File]\nreadme.txt=|\n");
  SetDiskFreeBytesSource(FakeFree);
  Activate();
  form->Click("btnNext");
  g_free = 100 * 1024;  // exactly the need: refused
  form->Click("btnNext");
  EXPECT_EQ(main->Step, 2);
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_EQ(form->Messages()[0].text,
            "指定されたドライブ（フォルダ）にはGameをインストールできるだけの空き容量がありません\n再度指定し直してください");
  g_free = 101 * 1024;
  form->QueueAnswer(mrYes);  // create the folder
  form->Click("btnNext");
  // No group page: the pass ran straight from the folder page.
  EXPECT_EQ(main->Step, 4);
  EXPECT_EQ(form->Text("btnNext"), "完了");
  EXPECT_EQ(form->Messages().size(), 2u);
}

TEST_F(Wizard, RefusingToCreateTheFolderEndsAndRemovesThePackage) {
  WriteFile(package + "/a.bin", "a");
  Package("[Install]\nSoftName=Game\nFolder=%PROGRAMFILESDIR%\\Game\n[File]\na.bin=|\n");
  Activate();
  form->Click("btnNext");
  form->QueueAnswer(mrNo);
  form->Click("btnNext");
  ASSERT_EQ(form->Messages().size(), 2u);
  EXPECT_EQ(form->Messages()[1].text, "インストールを中断します。「OK」をクリックしてください");
  EXPECT_TRUE(form->Closed());
  EXPECT_FALSE(Exists(package + "/a.bin"));
  EXPECT_FALSE(Exists(package + "/UNINST.UIS"));
}

TEST_F(Wizard, CancelAsksAndKeepsPackageWithMethodTwo) {
  WriteFile(package + "/a.bin", "a");
  Package("[Install]\nSoftName=Game\nPackegeMethod=2\n[File]\na.bin=|\n");
  Activate();
  form->QueueAnswer(mrNo);
  form->Click("btnCancel");
  EXPECT_FALSE(form->Closed());
  form->QueueAnswer(mrYes);
  form->Click("btnCancel");
  EXPECT_TRUE(form->Closed());
  EXPECT_TRUE(Exists(package + "/a.bin"));
}

TEST_F(Wizard, FullInstallRegistersTheUninstaller) {
  WriteFile(package + "/a.bin", "a");
  Package("[Install]\nSoftName=Game\nProjectName=G\nVersion=2.1\nFolder=%PROGRAMFILESDIR%\\Game\nPackegeMethod=2\n"
          "InstallBeforeRunProgram=1\nRunProgram=1\n"
          "[File]\na.bin=|\nskipped.bin=|||||0|16\n[RunProgram]\n1=%INSTALLDIR%|/bin/true||1|0\n");
  Activate();
  form->Click("btnNext");
  form->QueueAnswer(mrYes);
  form->Click("btnNext");
  EXPECT_EQ(form->Text("lblInstallingMessage"),
            "インストールが完了しました。完了ボタンをクリックしてください\n\nアプリケーションを削除する場合はアプリケーションメニューの「Gameのアンインストール」から行ってください");
  // That entry starts the shared uninstaller with the installed copy.
  std::string menuEntry;
  EXPECT_TRUE(tove_shell::ReadWholeFile(TfrmMainForm::UninstallMenuEntryFile(""), menuEntry));
  EXPECT_NE(menuEntry.find("Exec=" + home + "/.local/lib/tove-setup/zvunin " + home + "/opt/Game/UNINST.UIS\n"),
            std::string::npos)
      << menuEntry;
  EXPECT_TRUE(form->Visible("cbRunProgram"));
  EXPECT_TRUE(form->Checked("cbRunProgram"));
  EXPECT_FALSE(form->Visible("cbReboot"));
  EXPECT_FALSE(form->Enabled("btnCancel"));
  // The row for another system was skipped but counted.
  EXPECT_EQ(form->ProgressMax("PrgAll"), 2);
  EXPECT_EQ(form->ProgressPosition("PrgAll"), 2);
  std::string target = home + "/opt/Game";
  EXPECT_EQ(ReadFile(target + "/a.bin"), "a");
  std::string copy = ReadFile(target + "/UNINST.UIS");
  EXPECT_NE(copy.find("[UnInstall]\r\nInstalledFolder=" + target + "\r\nInstalledGroup=\r\n"), std::string::npos) << copy;
  EXPECT_NE(copy.find("PackegeMethod=2"), std::string::npos);
  EXPECT_EQ(RegistryReadString(0, kUninstallKey, "G", "UnInstallString", ""),
            home + "/.local/lib/tove-setup/zvunin \"" + target + "/UNINST.UIS\"");
  // Without UseLicenseInfo only the two values are written.
  EXPECT_EQ(RegValueNames(RegRoot::LocalMachine, std::string(kUninstallKey) + "\\G"),
            (std::vector<std::string>{"DisplayName", "UnInstallString"}));
  EXPECT_TRUE(Exists(home + "/.local/lib/tove-setup/zvunin"));
  // The pass took the focus from 次へ; 完了 has it, so Return presses it.
  EXPECT_EQ(form->FocusedControl(), "btnNext");
  EXPECT_EQ(form->ReturnButton(form->FocusedControl()), "btnNext");
  form->Click("btnNext");
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(RunPrograms[0].WorkFolder, target);
}

TEST_F(Wizard, NoProjectNameNoUninstallEntry) {
  Package("[Install]\nSoftName=Game\nFolder=%PROGRAMFILESDIR%\\Game\n[File]\nreadme.txt=|\n");
  std::filesystem::create_directories(home + "/opt/Game");
  Activate();
  form->Click("btnNext");
  form->Click("btnNext");
  EXPECT_EQ(form->Text("lblInstallingMessage"), "インストールが完了しました。完了ボタンをクリックしてください");
  EXPECT_FALSE(Exists(home + "/opt/Game/UNINST.UIS"));
  EXPECT_FALSE(Exists(home + "/.local/lib/tove-setup/zvunin"));
  EXPECT_TRUE(form->Messages().empty());
}

TEST_F(Wizard, BrowseButtonFillsTheFolder) {
  Package("[Install]\nSoftName=Game\nFolder=%PROGRAMFILESDIR%\\Game\n[File]\nreadme.txt=|\n");
  Activate();
  form->Click("btnNext");
  form->QueueBrowse("/srv/games", true);
  form->Click("btnBrowseFolder");
  // The dialog opens at the proposed folder.
  EXPECT_EQ(form->LastBrowse().initial, home + "/opt/Game");
  EXPECT_EQ(form->Text("edtFolderInput"), "/srv/games");
  EXPECT_EQ(form->LastBrowse().title, "インストール先のフォルダを指定してください");
  EXPECT_TRUE(form->LastBrowse().statusLine);
  // Then at the edit's text as it stands, typed or chosen; a cancel
  // changes nothing on the page.
  form->SetText("edtFolderInput", "/elsewhere/");
  form->QueueBrowse("", false);
  form->Click("btnBrowseFolder");
  EXPECT_EQ(form->LastBrowse().initial, "/elsewhere");
  EXPECT_EQ(form->Text("edtFolderInput"), "/elsewhere/");
}

TEST(BrowseDialog, InitialPathAndFlags) {
  TBrowseDialog d;
  EXPECT_EQ(d.Options, unsigned(biReturnOnlyFSDirs));
  EXPECT_EQ(d.SystemFlags(), 0x1u);
  d.Options = biReturnOnlyFSDirs | biStatusText | biBrowseForPrinter;
  EXPECT_EQ(d.SystemFlags(), 0x2005u);
  struct Case {
    const char* dir;
    const char* initial;
  } cases[] = {{"", ""}, {"C:\\", "C:\\"}, {"/a/", "/a/"}, {"/opt/", "/opt"}, {"/opt/g\\", "/opt/g"}, {"/opt", "/opt"}};
  for (const Case& c : cases) {
    d.Directory = c.dir;
    EXPECT_EQ(d.InitialPath(), c.initial) << c.dir;
  }
  CScriptedForm f;
  std::string seenStatus = "unset";
  d.Directory = "/x";
  d.OnSelectionChanged = [&](TBrowseDialog*, const std::string& path, std::string& show, TOKButtonState& ok) {
    show = "at " + path;
    ok = 2;
    seenStatus = show;
  };
  f.QueueBrowse("/y", true);
  EXPECT_TRUE(d.Execute(f));
  EXPECT_EQ(d.Directory, "/y");
  EXPECT_EQ(d.DisplayName(), "y");
  EXPECT_EQ(seenStatus, "at /y");
  f.QueueBrowse("", false);
  EXPECT_FALSE(d.Execute(f));
  EXPECT_EQ(d.Directory, "/y");
}

TEST_F(Wizard, OlderVersionIsUninstalledBeforeTheFolderPage) {
  WriteFile(home + "/old-uninstall.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"$HOME/old-removed\"\n");
  chmod((home + "/old-uninstall.sh").c_str(), 0755);
  // Found under SoftName first; ProjectName is then not tried.
  RegistryWriteString(0, kUninstallKey, "Game", "UnInstallString", home + "/old-uninstall.sh \"/opt/old dir/UNINST.UIS\"");
  RegistryWriteString(0, kUninstallKey, "G", "UnInstallString", "/bin/false");
  Package("[Install]\nSoftName=Game\nProjectName=G\nUninstallOldVersion=1\nFolder=%PROGRAMFILESDIR%\\Game\n[File]\nreadme.txt=|\n");
  Activate();
  form->Click("btnNext");
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_EQ(form->Messages()[0].text, "旧バージョンがインストールされています。アンインストールします");
  EXPECT_EQ(ReadFile(home + "/old-removed"), "/opt/old dir/UNINST.UIS");
  EXPECT_EQ(Page(), "pnlConfirmation");
  EXPECT_TRUE(form->Enabled("btnNext"));
  EXPECT_TRUE(form->Enabled("btnCancel"));
}

TEST_F(Wizard, FinishProgramsFollowRunNoAskAndTheRunBox) {
  std::string script = home + "/mark.sh";
  WriteFile(script, "#!/bin/sh\ntouch \"$1\"\n");
  chmod(script.c_str(), 0755);
  struct Case {
    bool beforeRun, boxTicked;
    const char* row;
    bool runs;
  } cases[] = {
      {true, false, "1|1", true},   // NoAsk runs without the box
      {true, true, "1|0", true},    // the box runs the others
      {true, false, "1|0", false},
      {false, true, "1|1", false},  // never without InstallBeforeRunProgram
      {true, true, "0|1", false},   // Run 0
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string marker = home + "/ran" + std::to_string(n++);
    ResetSetupData();
    ReadSetupText([&] {
      TSetupIni ini;
      ini.LoadFromText(std::string("[Install]\nInstallBeforeRunProgram=") + (c.beforeRun ? "1" : "0") +
                       "\n[RunProgram]\n1=%INSTALLDIR%|" + script + "|" + marker + "|" + c.row + "\n");
      return ini;
    }());
    form->SetText("edtFolderInput", home + "/");
    form->SetChecked("cbRunProgram", c.boxTicked);
    main->RunFinishPrograms();
    // A started program writes its marker when the machine gets to it.
    if (c.runs) tove_testing::WaitUntil([&] { return Exists(marker); });
    EXPECT_EQ(Exists(marker), c.runs) << c.row << " box " << c.boxTicked;
    if (c.runs) {
      EXPECT_EQ(RunPrograms[0].WorkFolder, home);
    }
  }
}

// A setup file that cannot drive an install (cut short, its sections gone,
// no file to install, more rows than a table holds) is refused with one
// message before anything changes: the package, the setup file and the
// home stay as they were, and the program fails.
TEST_F(Wizard, BrokenSetupFilesAreRefusedBeforeAnythingChanges) {
  const std::string whole =
      "[Install]\r\nSoftName=Game\r\nProjectName=G\r\nFolder=%PROGRAMFILESDIR%\\Game\r\n[File]\r\na.bin=|\r\n";
  std::string manyFiles = "[Install]\nSoftName=Game\n[File]\n";
  for (int i = 0; i <= kMaxFiles; ++i) manyFiles += "f" + std::to_string(i) + "=|\n";
  std::string manyPrograms = "[Install]\nSoftName=Game\n[File]\na.bin=|\n[RunProgram]\n";
  for (int i = 0; i <= kMaxRunPrograms; ++i) manyPrograms += std::to_string(i) + "=|x\n";
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {"", "[Install] セクションがありません"},
      {whole.substr(0, 8), "[Install] セクションがありません"},
      {whole.substr(0, 9), "インストールするファイルがありません"},  // "[Install]" without its line end
      {whole.substr(0, 40), "インストールするファイルがありません"},
      {whole.substr(0, 80), "インストールするファイルがありません"},
      {"[File]\r\na.bin=|\r\n", "[Install] セクションがありません"},
      {"[Install]\r\nSoftName=Game\r\n[File]\r\n", "インストールするファイルがありません"},
      {manyFiles, "[File] セクションには 1502 行までしか書けません (1503 行あります)"},
      {manyPrograms, "[RunProgram] セクションには 101 行までしか書けません (102 行あります)"},
  };
  WriteFile(package + "/a.bin", "a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    TearDown();
    SetUp();
    WriteFile(package + "/a.bin", "a");
    Package(c.text);
    const std::string homeBefore = Listing(home);
    Activate();
    ASSERT_EQ(form->Messages().size(), 1u);
    EXPECT_NE(form->Messages()[0].text.find(c.says), std::string::npos) << form->Messages()[0].text;
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(main->ExitCode, 1);
    EXPECT_EQ(ReadFile(package + "/UNINST.UIS"), c.text);
    EXPECT_TRUE(Exists(package + "/a.bin"));
    EXPECT_EQ(Listing(home), homeBefore);
  }
}

TEST_F(Wizard, ExitCodeSaysWhetherTheRunFinished) {
  WriteFile(package + "/a.bin", "a");
  Package("[Install]\nSoftName=Game\nPackegeMethod=2\nFolder=%PROGRAMFILESDIR%\\Game\n[File]\na.bin=|\n");
  Activate();
  EXPECT_EQ(main->ExitCode, 1);  // nothing finished yet
  form->QueueAnswer(mrYes);
  form->Click("btnCancel");
  EXPECT_EQ(main->ExitCode, 0);  // the user's cancel

  TearDown();
  SetUp();
  WriteFile(package + "/a.bin", "a");
  Package("[Install]\nSoftName=Game\nPackegeMethod=2\nFolder=%PROGRAMFILESDIR%\\Game\n[File]\na.bin=|\n");
  Activate();
  form->Click("btnNext");
  form->QueueAnswer(mrYes);
  form->Click("btnNext");
  EXPECT_EQ(main->ExitCode, 1);  // the finish page is not the end
  form->Click("btnNext");
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(main->ExitCode, 0);
}

// A relative finish program is the file in its work folder, then in the
// install folder; never the package's copy in the current folder looked up
// on PATH. One that cannot be started is reported and fails the run.
TEST_F(Wizard, RelativeFinishProgramsAreFoundOrReported) {
  const std::string target = home + "/opt/Game";
  WriteFile(target + "/run.sh", "#!/bin/sh\ntouch \"$1\"\n");
  chmod((target + "/run.sh").c_str(), 0755);
  WriteFile(target + "/bin/tool.sh", "#!/bin/sh\ntouch \"$1\"\n");
  chmod((target + "/bin/tool.sh").c_str(), 0755);
  // The package (the current folder) holds a run.sh of its own, kept
  // with PackegeMethod=2.
  WriteFile(package + "/run.sh", "#!/bin/sh\nexit 0\n");
  chmod((package + "/run.sh").c_str(), 0755);
  platform::fs::SetCurrentDirectory(package);
  struct Case {
    std::string row;  // work folder|file name
    std::string marker;
    bool starts;
  } cases[] = {
      {"%INSTALLDIR%|run.sh", target + "/ran-work", true},
      {"%INSTALLDIR%\\bin|tool.sh", target + "/ran-bin", true},
      {"%INSTALLDIR%\\bin|run.sh", target + "/ran-install", true},  // not in bin: the install folder's
      {"%INSTALLDIR%|missing.sh", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ResetSetupData();
    form = std::make_unique<CScriptedForm>();
    main = std::make_unique<TfrmMainForm>(*form);
    main->BuildControls();
    SetUiForm(form.get());
    TSetupIni ini;
    ini.LoadFromText("[Install]\nInstallBeforeRunProgram=1\nPackegeMethod=2\n[RunProgram]\n1=" + c.row + "|" +
                     c.marker + "|1|1\n");
    ReadSetupText(ini);
    form->SetText("edtFolderInput", target);
    EXPECT_EQ(main->RunFinishPrograms(), c.starts);
    if (c.starts) {
      EXPECT_TRUE(tove_testing::WaitUntil([&] { return Exists(c.marker); }));
      EXPECT_TRUE(form->Messages().empty());
    } else {
      ASSERT_EQ(form->Messages().size(), 1u);
      EXPECT_EQ(form->Messages()[0].text, "missing.sh を実行できませんでした");
    }
  }
}

TEST_F(Wizard, RelativeSetupFileArgumentIsTakenFromTheStartFolder) {
  WriteFile(tmp.Path() + "/elsewhere/copy.uis", "[Install]\nSoftName=Game\n[UnInstall]\nInstalledFolder=/nowhere\n");
  platform::fs::SetCurrentDirectory(tmp.Path() + "/elsewhere");
  Activate({"copy.uis"});
  EXPECT_TRUE(main->UninstallMode);
  EXPECT_EQ(SetupFilePath, tmp.Path() + "/elsewhere/copy.uis");
  EXPECT_FALSE(form->Closed());
}

// The logo area shows the setup file's picture, else the picture built
// into the program, in both modes (the uninstaller runs from the shared
// copy, with no package beside it); the read-me box wraps its long lines.
// The window has no title-bar buttons; a close box a window manager shows
// all the same is Cancel.
TEST_F(Wizard, LogoFrameAndReadMeBox) {
  struct Case {
    const char* logoKey;
    bool uninstall;
    std::string file;  // the file shown; empty: the built-in picture
  } cases[] = {
      {"", false, ""},
      {"Logo=own.bmp\n", false, package + "/own.bmp"},
      {"Logo=missing.bmp\n", false, ""},
      {"", true, ""},
      {"Logo=own.bmp\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.logoKey) + (c.uninstall ? " uninstall" : " install"));
    TearDown();
    SetUp();
    WriteFile(package + "/own.bmp", "BM");
    const std::string text = std::string("[Install]\nSoftName=Game\n") + c.logoKey +
                             "[File]\nreadme.txt=|\n[UnInstall]\nInstalledFolder=" + home + "/opt/G\n";
    WriteFile(package + "/UNINST.UIS", text);
    if (c.uninstall) Activate({package + "/UNINST.UIS"});
    else Activate();
    ASSERT_EQ(main->UninstallMode, c.uninstall);
    const CFormState::Control* logo = form->Find("imgLogo");
    EXPECT_EQ(logo->picture, c.file);
    EXPECT_EQ(logo->pictureData, c.file.empty() ? BuiltInLogo() : std::string());
    EXPECT_TRUE(form->Find("mmReadMe")->spec.wrap);
    EXPECT_FALSE(form->TitleBarButtons());
    EXPECT_EQ(form->CloseBoxButton(), "btnCancel");
  }
  // In a build with game data the built-in picture is the generated logo.
  if (!BuiltInLogo().empty()) {
    EXPECT_EQ(BuiltInLogo().substr(0, 2), "BM");
  }

  // The window manager's close box asks the Cancel question.
  form->SetScript("close answer:yes");
  form->Run();
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_EQ(form->Messages()[0].text, "作業が完了していませんが中断しますか。");
  EXPECT_TRUE(form->Closed());
}

// The folder page takes a folder as a shell takes it: "~" is the home
// folder; any other relative path would name a folder below the package's
// (the current folder) and is refused there, asking for a full path,
// before anything is written. A folder taken shows in the edit as the one
// the install goes to, and the free space asked about is that folder's;
// what the install writes names it.
TEST_F(Wizard, TypedFolderIsTheHomesOrAFullPath) {
  struct Case {
    std::string typed;      // UTF-8, as typed
    std::string installed;  // below HOME; empty: refused
  } cases[] = {
      {U8(u8"~/Jeux/Донжон ゲーム"), U8(u8"/Jeux/Донжон ゲーム")},
      {U8(u8"~/Jeux/Донжон ゲーム/"), U8(u8"/Jeux/Донжон ゲーム")},
      {"Spiele/Verlies", ""},
      {"./Spiele", ""},
      {"../Spiele", ""},
      {"~no-such-user-of-tove/Spiele", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TearDown();
    std::filesystem::remove_all(tmp.Path());
    SetUp();
    SetDiskFreeBytesSource(NotingFree);
    g_asked.clear();
    WriteFile(package + "/a.bin", "a");
    Package("[Install]\nSoftName=Game\nProjectName=G\nFolder=%PROGRAMFILESDIR%\\Game\nPackegeMethod=2\n"
            "[File]\na.bin=|\n");
    Activate();
    form->Click("btnNext");
    ASSERT_EQ(Page(), "pnlConfirmation");
    const std::string packageBefore = Listing(package), homeBefore = Listing(home);
    std::string step = "set:edtFolderInput=" + c.typed;
    for (std::size_t at; (at = step.find(' ')) != std::string::npos;) step.replace(at, 1, "\\s");
    form->SetScript(step + " click:btnNext answer:yes");
    form->Run();
    const std::string& typed = c.typed;
    if (c.installed.empty()) {
      ASSERT_EQ(form->Messages().size(), 1u);
      EXPECT_EQ(tove_shell::SjisToUtf8(form->Messages()[0].text),
                typed + U8(u8" はフルパスではありません。\n「/」で始まるフルパスでインストール先のフォルダを指定してください"));
      EXPECT_EQ(Page(), "pnlConfirmation");
      EXPECT_EQ(tove_shell::PathToNative(form->Text("edtFolderInput")), typed);
      EXPECT_EQ(Listing(package), packageBefore);
      EXPECT_EQ(Listing(home), homeBefore);
      continue;
    }
    const std::string folder = home + c.installed;  // native
    const std::string shown = tove_shell::PathToNative(form->Text("edtFolderInput"));
    EXPECT_EQ(shown.substr(0, shown.find_last_not_of('/') + 1), folder);
    EXPECT_EQ(tove_shell::PathToNative(g_asked), shown) << "the free space of the folder installed to";
    ASSERT_EQ(form->Text("btnNext"), "完了");
    EXPECT_EQ(ReadFile(folder + "/a.bin"), "a");
    EXPECT_FALSE(Exists(package + "/~"));
    EXPECT_EQ(Listing(package), packageBefore);
    EXPECT_EQ(tove_shell::PathToNative(RegistryReadString(0, kUninstallKey, "G", "UnInstallString", "")),
              home + "/.local/lib/tove-setup/zvunin \"" + folder + "/UNINST.UIS\"");
    std::string menuEntry;
    ASSERT_TRUE(tove_shell::ReadWholeFile(TfrmMainForm::UninstallMenuEntryFile(""), menuEntry));
    EXPECT_NE(menuEntry.find("\nExec=" + home + "/.local/lib/tove-setup/zvunin \"" + folder + "/UNINST.UIS\"\n"),
              std::string::npos)
        << menuEntry;
    EXPECT_NE(ReadFile(folder + "/UNINST.UIS").find("InstalledFolder=" + tove_shell::PathFromNative(folder) + "\r\n"),
              std::string::npos);
  }
}

// A folder whose name is no UTF-8 shows its bytes as U+FFFD, in the edit
// and in every message naming it; left as it was put into the edit (a
// folder picked), the page works on its real bytes: refused by them where
// menu entries would name it, installed into it where none does. A U+FFFD
// the user typed (or left in a path he edited) stands for no byte: taken
// only where a folder of that very character exists.
TEST_F(Wizard, ANameThatIsNoUtf8IsShownAsGLibShowsItAndKeptAsItIs) {
  const std::string lat = tmp.Path() + "/lat\xe9";       // native
  const std::string shown = tmp.Path() + U8(u8"/lat\uFFFD");
  struct Case {
    const char* what;
    bool entries;        // the package makes menu entries
    std::string steps;   // the page's steps
    std::string folder;  // installed into (native); empty: refused
    std::string says;    // the message (UTF-8)
  } cases[] = {
      {"picked, with entries", true, "browse:" + lat, "",
       shown + U8(u8" の名前はUTF-8の文字ではないため、メニューやデスクトップの項目に書けません。\nUTF-8の名前のフォルダを指定してください")},
      {"picked, no entries", false, "browse:" + lat, lat, ""},
      {"edited", false, "set:edtFolderInput=" + shown + "/x", "",
       shown + U8(u8"/x の名前には、表示できない文字の代わりに表示される文字が含まれています。\n"
                  u8"「...」ボタンでフォルダを選ぶか、名前を入力し直してください")},
      {"typed, such a folder exists", false, "set:edtFolderInput=" + shown + "/x", shown + "/x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    std::filesystem::remove_all(tmp.Path());
    SetUp();
    std::filesystem::create_directories(lat);
    if (!c.folder.empty()) std::filesystem::create_directories(c.folder);  // no question
    WriteFile(package + "/a.bin", "a");
    Package(std::string("[Install]\n") + (c.entries ? "SoftName=Game\nProjectName=G\n" : "") +
            "Folder=%PROGRAMFILESDIR%\\Game\nPackegeMethod=2\n[File]\na.bin=|\n");
    Activate();
    form->Click("btnNext");
    ASSERT_EQ(Page(), "pnlConfirmation");
    const bool picked = c.steps.rfind("browse:", 0) == 0;
    form->SetScript((picked ? "click:btnBrowseFolder " : "") + c.steps + " click:btnNext");
    form->Run();
    if (picked) {
      // The edit shows the folder as GLib shows a file name, and holds it.
      EXPECT_EQ(tove_shell::SjisToUtf8(form->Text("edtFolderInput")), shown);
      EXPECT_EQ(tove_shell::PathToNative(form->Text("edtFolderInput")), lat);
    }
    std::vector<std::string> made;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) made.push_back(e.path().filename().string());
    if (c.folder.empty()) {
      ASSERT_EQ(form->Messages().size(), 1u);
      EXPECT_EQ(tove_shell::SjisToUtf8(form->Messages()[0].text), c.says);
      EXPECT_EQ(Page(), "pnlConfirmation");
      EXPECT_FALSE(Exists(lat + "/a.bin"));
      EXPECT_FALSE(Exists(shown)) << "no folder of the shown name: " << ::testing::PrintToString(made);
      continue;
    }
    EXPECT_TRUE(form->Messages().empty()) << form->Messages()[0].text;
    ASSERT_EQ(form->Text("btnNext"), "完了");
    EXPECT_EQ(ReadFile(c.folder + "/a.bin"), "a");
    if (c.folder == lat) {
      EXPECT_FALSE(Exists(shown)) << ::testing::PrintToString(made);
    }
  }
}
