// The install and uninstall passes over the setup tables, without display.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "installer/InstallSystem.h"
#include "installer/OwnFolders.h"
#include "installer/RegAPI.h"
#include "installer/tests/InstallerFixture.h"
#include "testing/OrdinaryUser.h"
#include "testing/Utf8.h"
#include "platform/shell/testing/PeFixture.h"

using tove_testing::U8;

using tove_pe_fixture::MakePE;

class InstallRules : public InstallerSandbox {
 protected:
  std::string src() const { return package + "/lib.dll"; }
  std::string dst() const { return home + "/opt/G/lib.dll"; }
};

TEST_F(InstallRules, VersionsDatesAndForce) {
  struct Case {
    const char* what;
    std::string source, dest;
    long long sourceTime, destTime;
    bool force, replaced;
  } cases[] = {
      {"older version, older date", MakePE(1, 5, 0, 0), MakePE(2, 0, 0, 0, "d"), 1000, 2000, false, false},
      {"newer build", MakePE(2, 0, 0, 1), MakePE(2, 0, 0, 0, "d"), 1000, 2000, false, true},
      {"installed file without version", MakePE(1, 0, 0, 0), "plain", 1000, 2000, false, true},
      {"forced over newer version", MakePE(1, 5, 0, 0), MakePE(2, 0, 0, 0, "d"), 1000, 2000, true, true},
      {"same version, newer date", MakePE(2, 0, 0, 0), MakePE(2, 0, 0, 0, "d"), 3000, 2000, false, true},
      {"same version, same date", MakePE(2, 0, 0, 0), MakePE(2, 0, 0, 0, "d"), 2000, 2000, false, false},
      {"package file without version, older", "new", MakePE(1, 0, 0, 0), 1000, 2000, false, false},
      {"plain files, newer date", "new", "old", 3000, 2000, false, true},
      // An installed file without a version block loses to any package file.
      {"plain files, older date", "new", "old", 1000, 2000, false, true},
  };
  for (const Case& c : cases) {
    WriteFile(src(), c.source);
    WriteFile(dst(), c.dest);
    SetTime(src(), c.sourceTime);
    SetTime(dst(), c.destTime);
    EXPECT_FALSE(InstallFile(src(), dst(), c.force)) << c.what;  // never deferred
    EXPECT_EQ(ReadFile(dst()), c.replaced ? c.source : c.dest) << c.what;
    if (c.replaced) {
      EXPECT_EQ(GetFileDateTime(dst()), GetFileDateTime(src())) << c.what;
    }
  }
}

TEST_F(InstallRules, MissingSourceKeepsTheTargetAndMissingTargetIsMade) {
  WriteFile(dst(), "old");
  EXPECT_FALSE(InstallFile(package + "/none", dst(), true));
  EXPECT_EQ(ReadFile(dst()), "old");
  WriteFile(src(), std::string(32768, 'x'));
  EXPECT_FALSE(InstallFile(src(), home + "/new/deep/lib.dll", false));
  EXPECT_EQ(ReadFile(home + "/new/deep/lib.dll"), std::string(32768, 'x'));
}

TEST_F(InstallRules, ReadOnlyTargetAsksFirst) {
  WriteFile(src(), "new");
  WriteFile(dst(), "old");
  chmod(dst().c_str(), 0444);
  form->QueueAnswer(mrNo);
  CopyFileDeferred(src(), dst());
  EXPECT_EQ(ReadFile(dst()), "old");
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_EQ(form->Messages()[0].text, "lib.dllは書き込み禁止です。上書きしますか");
  form->QueueAnswer(mrYes);
  CopyFileDeferred(src(), dst());
  EXPECT_EQ(ReadFile(dst()), "new");
  EXPECT_TRUE(LastCopySucceeded());
}

class Passes : public InstallerSandbox {
 protected:
  std::string target() const { return home + "/opt/Game"; }
};

TEST_F(Passes, FilesGoToTheirFoldersAndSkippedRowsStillCount) {
  WriteFile(package + "/a.txt", "A");
  WriteFile(package + "/b.txt", "B");
  WriteFile(package + "/c.txt", "C");
  WriteFile(package + "/d.txt", "D");
  WriteFile(package + U8(u8"/ソ.txt"), "S");
  Setup("[File]\n"
        "a.txt=|ignored\n"
        "sub\\b.txt=%INSTALLDIR%|data\\ポ|0||0|0|31|b2.txt\n"
        "c.txt=|||||0|16\n"
        "d.txt=%WINDIR%|shared\n"
        "dir=%INSTALLDIR%|empty|0||1\n"
        "ソ.txt=|\n");
  main->ProcessFiles(target(), false);
  EXPECT_EQ(ReadFile(target() + "/a.txt"), "A");  // an empty base ignores the sub-folder
  EXPECT_EQ(ReadFile(target() + U8(u8"/data/ポ/b2.txt")), "B");
  EXPECT_FALSE(Exists(target() + "/c.txt"));  // not for this system
  EXPECT_EQ(ReadFile(home + "/.local/lib/tove-setup/shared/d.txt"), "D");
  EXPECT_TRUE(std::filesystem::is_directory(target() + "/empty"));
  EXPECT_EQ(ReadFile(target() + U8(u8"/ソ.txt")), "S");
  EXPECT_EQ(form->ProgressPosition("PrgAll"), 0);  // no maximum set outside the wizard
}

TEST_F(Passes, OverwriteQuestionAllAnswersTheRest) {
  for (const char* n : {"a", "b", "c"}) {
    WriteFile(package + "/" + n, std::string("new ") + n);
    WriteFile(target() + "/" + n, "old");
  }
  Setup("[File]\na=||1|A\nb=||1|B\nc=||1|C\n");
  form->QueueAnswer(mrNo);
  form->QueueAnswer(mrAll);
  main->ProcessFiles(target(), false);
  ASSERT_EQ(form->Messages().size(), 2u);
  EXPECT_EQ(form->Messages()[0].text, "Aは既に存在しますが上書きしてもよろしいですか");
  EXPECT_EQ(form->Messages()[0].buttons, unsigned(mbYes | mbNo | mbAll));
  EXPECT_EQ(ReadFile(target() + "/a"), "old");
  EXPECT_EQ(ReadFile(target() + "/b"), "new b");
  EXPECT_EQ(ReadFile(target() + "/c"), "new c");
}

TEST_F(Passes, AskOverwriteLooksAtTheDestinationName) {
  WriteFile(package + "/src.txt", "new");
  WriteFile(target() + "/dest.txt", "old");
  Setup("[File]\nsrc.txt=||1||0|0|31|dest.txt\n");
  form->QueueAnswer(mrYes);
  main->ProcessFiles(target(), false);
  EXPECT_EQ(form->Messages().size(), 1u);
  EXPECT_EQ(ReadFile(target() + "/dest.txt"), "new");
}

TEST_F(Passes, RegistryValueTypes) {
  Setup("[Registry]\n"
        "1=%INSTALLDIR%\\bin|Software\\Game\\Paths\\Bin|2|0\n"
        "2=4294967297|Software\\Game\\Nums\\Dword|2|1\n"
        "3=258|Software\\Game\\Nums\\Bin|2|2|2\n"
        "4=1|Software\\Game\\Nums\\Flag|2|3\n"
        "5=abc|Software\\Game\\Nums\\Text|2|4|5\n"
        "6=x|Software\\Game\\Nums\\Ignored|2|9\n"
        "7=v|Software\\Game\\Nums\\Machine|0|0\n");
  EXPECT_TRUE(main->ProcessRegistryItems("/opt/g", false));
  auto get = [](RegRoot root, const char* key, const char* name) {
    RegValue v;
    EXPECT_TRUE(RegQueryValue(root, key, name, v)) << name;
    return v;
  };
  EXPECT_EQ(get(RegRoot::CurrentUser, "Software\\Game\\Paths", "Bin"), RegValue::String("/opt/g\\bin"));
  EXPECT_EQ(get(RegRoot::CurrentUser, "Software\\Game\\Nums", "Dword"), RegValue::Dword(1));
  EXPECT_EQ(get(RegRoot::CurrentUser, "Software\\Game\\Nums", "Bin"), RegValue::Binary({0x02, 0x01}));
  EXPECT_EQ(get(RegRoot::CurrentUser, "Software\\Game\\Nums", "Flag"), RegValue::Dword(1));
  EXPECT_EQ(get(RegRoot::CurrentUser, "Software\\Game\\Nums", "Text"), RegValue::Binary({'a', 'b', 'c', 0, 0}));
  EXPECT_EQ(get(RegRoot::LocalMachine, "Software\\Game\\Nums", "Machine"), RegValue::String("v"));
  RegValue v;
  EXPECT_FALSE(RegQueryValue(RegRoot::CurrentUser, "Software\\Game\\Nums", "Ignored", v));

  // A value of the user's own keeps its key; keys left empty go, with
  // every parent left empty.
  RegSetValue(RegRoot::CurrentUser, "Software\\Game\\Paths", "Mine", RegValue::String("x"));
  main->ProcessRegistryItems("/opt/g", true);
  EXPECT_FALSE(RegQueryValue(RegRoot::CurrentUser, "Software\\Game\\Nums", "Dword", v));
  EXPECT_FALSE(RegKeyExists(RegRoot::CurrentUser, "Software\\Game\\Nums"));
  EXPECT_EQ(RegValueNames(RegRoot::CurrentUser, "Software\\Game\\Paths"), std::vector<std::string>{"Mine"});
  EXPECT_FALSE(RegKeyExists(RegRoot::LocalMachine, "Software\\Game"));
}

TEST_F(Passes, RegistryPassStopsAtABadNumber) {
  Setup("[Registry]\n1=a|S\\K\\First|2|0\n2=12x|S\\K\\Bad|2|1\n3=c|S\\K\\After|2|0\n");
  EXPECT_FALSE(main->ProcessRegistryItems("/opt/g", false));
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_NE(form->Messages()[0].text.find("12x"), std::string::npos);
  RegValue v;
  EXPECT_TRUE(RegQueryValue(RegRoot::CurrentUser, "S\\K", "First", v));
  EXPECT_FALSE(RegQueryValue(RegRoot::CurrentUser, "S\\K", "After", v));
}

TEST_F(Passes, ShortcutsFollowKindsAndTheDesktopBox) {
  WriteFile(package + "/game", "#!/bin/sh\n");
  Setup("[File]\ngame=|||||0|31|renamed\nbin\\tool=|\n"
        "[StartMenuItem]\n"
        "1=Game|game|%INSTALLDIR%\\x|1\n"
        "2=Desk|game||0\n"
        "3=Auto|game||3\n"
        "4=Tool|tool||1\n"
        "5=None|missing||1\n");
  main->ProcessFiles(target(), false);
  form->SetChecked("cbCreateDesktopIcon", false);
  main->ProcessShortcuts(target(), "Grp", false);
  std::string apps = home + "/.local/share/applications/Grp";
  std::string entry = ReadFile(apps + "/Game.desktop");
  // Arguments reach the program as written: a backslash is quoted, then escaped
  // once for Exec and once more as a desktop-entry string.
  EXPECT_NE(entry.find("Exec=" + target() + "/renamed \"" + target() + "\\\\\\\\x\"\n"), std::string::npos) << entry;
  EXPECT_FALSE(Exists(home + "/Desktop/Desk.desktop"));  // box unticked
  EXPECT_TRUE(Exists(home + "/.config/autostart/Auto.desktop"));  // startup box not consulted
  EXPECT_FALSE(Exists(apps + "/Tool.desktop"));  // a key with a folder part never matches
  EXPECT_FALSE(Exists(apps + "/None.desktop"));
  EXPECT_EQ(StartMenus[0].Arguments, target() + "\\x");
  form->SetChecked("cbCreateDesktopIcon", true);
  main->ProcessShortcuts(target(), "Grp", false);
  EXPECT_TRUE(Exists(home + "/Desktop/Desk.desktop"));
}

class Uninstall : public InstallerSandbox {
 protected:
  std::string target() const { return home + "/opt/Game"; }
  // Installs the setup text's package by the wizard's own install pass (the
  // group box holding the proposed group, as the wizard fills it).
  void Install(const std::string& text) { InstallInto(text, target()); }
  void InstallInto(const std::string& text, const std::string& folder) {
    Setup(text);
    form->SetText("cmbGroupName", Settings.GroupName);
    main->InstallPass(folder);
    ASSERT_FALSE(main->PassFailed) << form->Text("lblInstallingMessage");
    // Start again as the uninstaller, from the installed copy.
    NewRun();
    ASSERT_TRUE(ReadSetupFile(folder + "/UNINST.UIS", true));
    main->UninstallMode = true;
  }
  // A new window and fresh tables for the next run of the program.
  void NewRun() {
    ResetSetupData();
    form = std::make_unique<CScriptedForm>();
    main = std::make_unique<TfrmMainForm>(*form);
    main->BuildControls();
    main->FormCreate();
    SetUiForm(form.get());
  }
  // Every file and folder below the home, relative to it.
  std::vector<std::string> HomeListing() const {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home))
      left.push_back(std::filesystem::relative(e.path(), home).string());
    std::sort(left.begin(), left.end());
    return left;
  }
};

TEST_F(Uninstall, RemovesFilesShortcutsValuesAndFoldersDeepestFirst) {
  for (const char* n : {"a", "b", "c", "d"}) WriteFile(package + "/" + n, n);
  std::string apps = home + "/.local/share/applications";
  std::filesystem::create_directories(apps);  // the user's menu folder
  WriteFile(package + "/game", "#!/bin/sh\n");
  Install("[Install]\nSoftName=Game\nProjectName=G\nRegistStartMenu=1\nGroupName=Grp\nRegistry=1\n"
          "[UnInstallOption]\nRegistry=1\n"
          "[File]\na=%INSTALLDIR%|x\\y\\z\nb=%INSTALLDIR%|x\nc=|\nd=%INSTALLDIR%|q\ngame=|\n"
          "[StartMenuItem]\n1=Sub\\Game|game||1\n2=Top|game||2\n"
          "[Registry]\n1=v|Software\\Game\\K\\V|2|0\n"
          "[DeleteKey]\n1=2|Software\\Game\n2=2|\\\n");
  RegistryWriteString(2, "Software\\Keep", "K", "v", "x");
  ASSERT_TRUE(Exists(apps + "/Grp/Sub/Game.desktop"));
  ASSERT_TRUE(Exists(target() + "/x/y/z/a"));
  ASSERT_TRUE(RegKeyExists(RegRoot::LocalMachine, std::string(kUninstallKey) + "\\G"));
  main->btnNextClick();
  EXPECT_FALSE(Exists(target())) << "install folder left";
  EXPECT_FALSE(Exists(apps + "/Grp"));
  EXPECT_TRUE(Exists(apps));  // the programs folder itself stays
  EXPECT_FALSE(RegKeyExists(RegRoot::CurrentUser, "Software\\Game"));
  EXPECT_TRUE(RegKeyExists(RegRoot::CurrentUser, "Software\\Keep\\K"));  // "\" is no key to delete
  EXPECT_FALSE(RegKeyExists(RegRoot::LocalMachine, std::string(kUninstallKey) + "\\G"));
  EXPECT_EQ(form->Text("btnNext"), "完了");
  EXPECT_EQ(form->Text("lblInstallingMessage"), "Gameのアンインストールが終了しました。完了ボタンをクリックしてください");
  EXPECT_FALSE(main->DeleteFailed);
  EXPECT_EQ(form->ProgressPosition("PrgAll"), form->ProgressMax("PrgAll"));
  main->btnNextClick();
  EXPECT_TRUE(form->Closed());
}

TEST_F(Uninstall, SystemAndSharedFiles) {
  for (const char* n : {"w", "s1", "s2", "c"}) WriteFile(package + "/" + n, n);
  Install("[Install]\nSoftName=Game\nProjectName=G\n[UnInstallOption]\nSFFileNoDelete=0\n"
          "[File]\nw=%WINDIR%|sys\ns1=|\ns2=|\nc=%PROGRAMFILESDIR%|Common Files\\Co\n");
  for (const char* n : {"s1", "s2"})
    RegSetValue(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", target() + "/" + n,
                RegValue::Dword(1));
  form->QueueAnswer(mrAll);
  main->btnNextClick();
  // Without SystemFolderMessage system-folder files go without a question.
  EXPECT_FALSE(Exists(home + "/.local/lib/tove-setup/sys/w"));
  EXPECT_FALSE(Exists(home + "/opt/Common Files/Co/c"));
  ASSERT_EQ(form->Messages().size(), 1u);  // one question for both shared files
  EXPECT_EQ(form->Messages()[0].text,
            "s1 は共有ファイルです。削除してもよろしいですか。\n使用しているアプリケーションが存在する場合やわからない場合は「いいえ」を選択してください");
  EXPECT_FALSE(Exists(target()));
  EXPECT_TRUE(RegValueNames(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs").empty());
}

TEST_F(Uninstall, ProtectedSystemFilesStayQuietly) {
  WriteFile(package + "/w", "w");
  WriteFile(package + "/r", "r");
  Install("[Install]\nSoftName=Game\nProjectName=G\n[File]\nw=%WINDIR%|sys\nr=||0||0|1\n");
  main->btnNextClick();
  EXPECT_TRUE(Exists(home + "/.local/lib/tove-setup/sys/w"));
  EXPECT_TRUE(Exists(target() + "/r"));  // registered files are never deleted
  EXPECT_FALSE(main->DeleteFailed);
  EXPECT_TRUE(form->Messages().empty());
}

// A file the pass cannot delete stays, the pass goes on with the rest and
// finishes, and its finish page says that some files stayed; the run ends
// with exit code 1. The folders that still hold something stay too. A
// folder's mode does not stop root: that case runs as an ordinary user.
TEST_F(Uninstall, FailedDeleteIsNamedOnTheFinishPage) {
  struct Case {
    const char* what;
    bool rootMayDelete;  // root deletes it all the same
    std::function<void(const std::string& file)> block;
  } cases[] = {
      {"a folder stands where the file was", false,
       [](const std::string& file) {
         std::filesystem::remove(file);
         WriteFile(file + "/inside", "x");
       }},
      {"its folder may not be written", true,
       [](const std::string& file) { chmod(std::filesystem::path(file).parent_path().c_str(), 0555); }},
  };
  auto check = [&](const Case& c) {
    TearDown();
    SetUp();
    std::filesystem::remove_all(target());
    WriteFile(package + "/a", "a");
    WriteFile(package + "/b", "b");
    Install("[Install]\nSoftName=Game\nProjectName=G\n[File]\na=%INSTALLDIR%|data\nb=|\n");
    c.block(target() + "/data/a");
    main->btnNextClick();
    chmod((target() + "/data").c_str(), 0755);
    EXPECT_TRUE(main->DeleteFailed);
    EXPECT_TRUE(Exists(target() + "/data/a"));
    EXPECT_FALSE(Exists(target() + "/b"));
    EXPECT_FALSE(Exists(target() + "/UNINST.UIS"));
    EXPECT_EQ(form->Text("btnNext"), "完了");
    EXPECT_EQ(form->Text("lblInstallingMessage"), "Gameのアンインストールが終了しました。完了ボタンをクリックしてください");
    EXPECT_EQ(form->Text("lblinstallFolder"), "※一部のファイル(フォルダ)は削除できませんでした");
    EXPECT_TRUE(form->Visible("lblinstallFolder"));
    EXPECT_EQ(main->ExitCode, 1);
    EXPECT_FALSE(RegKeyExists(RegRoot::LocalMachine, std::string(kUninstallKey) + "\\G"));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.rootMayDelete || geteuid() != 0) {
      check(c);
      continue;
    }
    const int code = tove_testing::RunAsOrdinaryUser(tmp.Path(), [&] {
      check(c);
      return HasFailure() ? 1 : 0;
    });
    if (code == tove_testing::kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user to run as";
    EXPECT_EQ(code, 0) << "as an ordinary user";
  }
}

// An installed copy without [UnInstall] (a reinstall killed before its keys
// were written, in older versions) names no folder: the pass refuses and
// says so instead of removing the shortcuts and the entry and reporting
// success with every installed file left behind.
TEST_F(Uninstall, WithoutInstalledFolderFailsAndRemovesNothing) {
  WriteFile(tmp.Path() + "/stray.uis", "[Install]\nSoftName=S\nProjectName=P\n[File]\nbin=|\nx=%INSTALLDIR%|usr\n");
  RegistryWriteString(0, kUninstallKey, "P", "DisplayName", "S");
  ASSERT_TRUE(ReadSetupFile(tmp.Path() + "/stray.uis", true));
  main->UninstallMode = true;
  main->btnNextClick();
  ASSERT_EQ(form->Messages().size(), 1u);
  EXPECT_EQ(form->Messages()[0].text, NoInstalledFolderText());
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(main->ExitCode, 1);
  EXPECT_NE(form->Text("btnNext"), "完了");
  EXPECT_TRUE(Exists("/bin"));
  EXPECT_TRUE(Exists(tmp.Path() + "/stray.uis"));
  EXPECT_TRUE(RegistryKeyExists(0, std::string(kUninstallKey) + "\\P"));
}

// A copy killed mid-way leaves its temporary beside its target; the next
// install takes it away in the folders it copies into, the uninstall in
// every folder it empties, so that the folders can go.
TEST_F(Uninstall, TemporariesOfKilledCopiesGoBothWays) {
  WriteFile(package + "/a", "a");
  const std::string data = target() + "/data";
  WriteFile(data + "/.a.tove-part-Qx81Zk", "half of an earlier copy");
  Install("[Install]\nSoftName=Game\nProjectName=G\n[File]\na=%INSTALLDIR%|data\n");
  EXPECT_EQ(ReadFile(data + "/a"), "a");
  EXPECT_FALSE(Exists(data + "/.a.tove-part-Qx81Zk"));
  WriteFile(target() + "/.UNINST.UIS.tove-part-7TgH2a", "half");
  WriteFile(data + "/.a.tove-part-Zz00aa", "half");
  main->btnNextClick();
  EXPECT_FALSE(Exists(target()));
  EXPECT_EQ(main->ExitCode, 0);
}

TEST_F(Uninstall, StartupAndProgramsFoldersStayWithoutAGroup) {
  WriteFile(package + "/game", "#!/bin/sh\n");
  // The user's folders (the install made neither).
  std::filesystem::create_directories(home + "/.config/autostart");
  std::filesystem::create_directories(home + "/.local/share/applications");
  Install("[Install]\nSoftName=Game\nProjectName=G\nRegistStartMenu=1\n"
          "[File]\ngame=|\n[StartMenuItem]\n1=Auto|game||3\n2=Menu|game||1\n");
  ASSERT_TRUE(Exists(home + "/.config/autostart/Auto.desktop"));
  ASSERT_TRUE(Exists(home + "/.local/share/applications/Menu.desktop"));
  main->btnNextClick();
  EXPECT_FALSE(Exists(home + "/.config/autostart/Auto.desktop"));
  EXPECT_TRUE(Exists(home + "/.config/autostart"));
  EXPECT_FALSE(Exists(home + "/.local/share/applications/Menu.desktop"));
  EXPECT_TRUE(Exists(home + "/.local/share/applications"));
  EXPECT_FALSE(Exists(target()));
}

TEST_F(Uninstall, NoFileRowsRemovesOnlyTheEmptyInstallFolder) {
  std::filesystem::create_directories(home + "/opt");  // the user's "Program Files"
  Install("[Install]\nSoftName=Game\nProjectName=G\n");
  ASSERT_TRUE(Exists(target() + "/UNINST.UIS"));
  main->btnNextClick();
  EXPECT_FALSE(Exists(target()));
  EXPECT_TRUE(Exists(home + "/opt"));
  EXPECT_EQ(form->Text("btnNext"), "完了");
}

TEST_F(Uninstall, FoldersStillInUseStay) {
  WriteFile(package + "/a", "a");
  Install("[Install]\nSoftName=Game\nProjectName=G\n[File]\na=%INSTALLDIR%|data\\deep\n");
  WriteFile(target() + "/data/saved.dat", "mine");
  main->btnNextClick();
  EXPECT_FALSE(Exists(target() + "/data/deep"));
  EXPECT_EQ(ReadFile(target() + "/data/saved.dat"), "mine");
  EXPECT_FALSE(main->DeleteFailed);
}

// Besides the folders of its setup file an install makes the folders of
// our layer that are missing: the registry store, the shared uninstaller's
// folder, the system folders of [File] rows, the folders above the install
// folder, the shell folders of the shortcuts and the sub-menu's two
// folders. An uninstall removes them when an install made them, never when
// the user had them. An install over an older one keeps what the first
// listed, and so does a second product beside the first: they go with the
// last uninstall.
TEST_F(Uninstall, OnlyTheFoldersAnInstallMadeGo) {
  const std::vector<std::string> made = {
      ".config", ".config/autostart", ".config/menus", ".config/menus/applications-merged", ".config/tove",
      ".config/tove/registry", ".local", ".local/lib", ".local/lib/tove-setup", ".local/lib/tove-setup/system",
      ".local/share", ".local/share/applications", ".local/share/desktop-directories", ".local/share/tove-setup",
      ".local/share/tove-setup/sendto", "Desktop", "opt"};
  const std::string game =
      "[Install]\nSoftName=Game\nProjectName=G\nRegistStartMenu=1\nGroupName=Grp\nRegistry=1\n"
      "[UnInstallOption]\nRegistry=1\nSFFileNoDelete=0\n"
      "[File]\ngame=|\nw=%WINDIR%|sys\ns=%SYSTEMDIR%|x\n"
      "[StartMenuItem]\n1=Play|game||1\n2=Desk|game||0\n3=Auto|game||3\n4=Send|game||4\n"
      "[Registry]\n1=v|Software\\Game\\K\\V|2|0\n[DeleteKey]\n1=2|Software\\Game\n";
  const std::string other = "[Install]\nSoftName=Other\nProjectName=O\nRegistStartMenu=1\nGroupName=Grp2\n"
                            "[File]\ngame=|\n[StartMenuItem]\n1=Play|game||1\n";
  const std::string otherFolder = home + "/opt/Other";
  struct Case {
    const char* what;
    bool usersFolders;  // the home holds them all, empty, before the install
    bool twice;         // the game installed over itself
    bool otherProduct;  // another product beside it, removed last
  } cases[] = {
      {"a fresh home", false, false, false},
      {"the user's empty folders", true, false, false},
      {"installed over itself", false, true, false},
      {"beside another product", false, false, true},
  };
  auto relative = [&](std::vector<std::string> folders) {
    for (std::string& f : folders) f = std::filesystem::relative(f, home).string();
    std::sort(folders.begin(), folders.end());
    return folders;
  };
  auto uninstall = [&](const std::string& folder) {
    NewRun();
    ASSERT_TRUE(ReadSetupFile(folder + "/UNINST.UIS", true));
    main->UninstallMode = true;
    main->btnNextClick();
    EXPECT_EQ(main->ExitCode, 0);
  };
  for (const char* n : {"game", "w", "s"}) WriteFile(package + "/" + n, n);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    if (c.usersFolders)
      for (const std::string& f : made) std::filesystem::create_directories(home + "/" + f);
    const std::vector<std::string> before = HomeListing();
    for (int run = 0; run < (c.twice ? 2 : 1); ++run) {
      NewRun();
      form->SetChecked("cbCreateDesktopIcon", true);
      InstallInto(game, target());
      ASSERT_TRUE(Exists(home + "/Desktop/Desk.desktop"));
      EXPECT_EQ(relative(ReadOwnFolders()), c.usersFolders ? std::vector<std::string>{} : made);
    }
    if (c.otherProduct) {
      NewRun();
      InstallInto(other, otherFolder);
      uninstall(target());
      // What the other product still uses stays; the rest goes.
      EXPECT_TRUE(Exists(home + "/.local/lib/tove-setup/zvunin"));
      EXPECT_TRUE(Exists(home + "/.config/tove/registry"));
      EXPECT_TRUE(Exists(home + "/.config/menus/applications-merged"));
      EXPECT_FALSE(Exists(home + "/Desktop"));
      EXPECT_FALSE(Exists(home + "/.config/autostart"));
      EXPECT_EQ(relative(ReadOwnFolders()), made);
      uninstall(otherFolder);
    } else {
      uninstall(target());
    }
    EXPECT_EQ(HomeListing(), before);
  }
}

TEST_F(Uninstall, GroupKeptWithItsSeparatorStillLosesItsSubMenu) {
  WriteFile(package + "/game", "#!/bin/sh\n");
  Install("[Install]\nSoftName=Game\nProjectName=G\nRegistStartMenu=1\nGroupName=Grp\\\n"
          "[File]\ngame=|\n[StartMenuItem]\n1=Play|game||1\n");
  std::string merged = home + "/.config/menus/applications-merged";
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(merged), {}), 1);
  main->btnNextClick();
  EXPECT_FALSE(Exists(home + "/.local/share/applications/Grp"));
  EXPECT_FALSE(Exists(merged));  // emptied, the menu folders we made go too
}
