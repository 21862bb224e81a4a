#include "installer/MainForm.h"

#include "installer/InstallSystem.h"
#include "installer/OwnFolders.h"
#include "installer/PassText.h"
#include "installer/SetupFile.h"
#include "installer/StepPoint.h"
#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"
#include "platform/registry/Registry.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/Files.h"

// The install pass: the files, the shortcuts, the registry values and the
// uninstall entry, then the finish page.
void TfrmMainForm::InstallPass(const std::string& folder) {
  swept_.clear();
  Step = 4;
  progressMax_ = Settings.StartMenuCount + Settings.RegistryCount + Settings.FileCount;
  progress_ = 0;
  f_.SetProgress("PrgAll", progressMax_, 0);
  f_.SetVisible("btnRetry", false);
  f_.SetEnabled("btnNext", false);
  f_.SetEnabled("btnCancel", false);
  f_.SetVisible("pnlShortCut", false);
  f_.SetVisible("pnlDisposition", true);
  f_.PumpMessages();

  const std::string group = ExcludeTrailingDelimiter(f_.Text("cmbGroupName"));
  RecordOwnFolders(folder, group);
  ProcessFiles(folder, false);
  f_.SetVisible("lblinstallFolder", false);
  f_.PumpMessages();
  if (Settings.RegistStartMenu && Settings.StartMenuCount > 0) {
    f_.SetText("statProgress", "スタートメニューの設定をしています");
    ProcessShortcuts(folder, group, false);
  }
  bool registered = false;
  if (Settings.Registry && Settings.RegistryCount > 0) {
    f_.SetText("statProgress", "レジストリ値を書き込んでいます");
    PassFailed = !ProcessRegistryItems(folder, false);
  }
  if (!PassFailed && Settings.UnInstall && !Settings.ProjectName.empty()) {
    PassFailed = !RegisterUninstall(folder);
    registered = !PassFailed;
  }
  // Of the folders listed before the pass, the ones it did not make after
  // all (a shortcut whose target is missing, a pass stopped early) are no
  // installation's.
  if (Settings.UnInstall && !Settings.ProjectName.empty() && UpdateOwnFolders()) StepPoint("folder-list");
  if (PassFailed) {
    f_.SetText("lblInstallingMessage", "インストールを中断しました。完了ボタンをクリックしてください");
  } else {
    std::string done = "インストールが完了しました。完了ボタンをクリックしてください";
    // The removal hint names the uninstaller's entry in the applications
    // menu (a Linux desktop has no "add and remove programs" list).
    if (registered && !UninstallMenuEntry.empty())
      done += "\n\nアプリケーションを削除する場合はアプリケーションメニューの" + UninstallMenuEntry + "から行ってください";
    f_.SetText("lblInstallingMessage", done);
  }
  f_.SetVisible("statProgress", false);
  if (!PassFailed && Settings.InstallBeforeRunProgram && Settings.RunProgram) {
    f_.SetChecked("cbRunProgram", true);
    f_.SetVisible("cbRunProgram", !RebootNeeded);
  }
  if (RebootNeeded) {
    f_.SetVisible("cbReboot", true);
    f_.SetChecked("cbRunProgram", false);
  }
  f_.SetVisible("PrgAll", false);
  f_.SetEnabled("btnNext", true);
  f_.SetText("btnNext", kFinishCaption);
  // 次へ had the focus when the pass disabled it, and lost it: 完了 takes
  // it, so that Return and the space bar end the installer.
  if (f_.FocusedControl().empty()) f_.SetFocus("btnNext");
}

void TfrmMainForm::RecordOwnFolders(const std::string& installFolder, const std::string& group) {
  if (!Settings.UnInstall || Settings.ProjectName.empty()) return;
  // The registry store and the shared uninstaller's folder.
  std::vector<std::string> bases = {tove_shell::SjisPath(RegStoreFolder()), GetWindowsFolder()};
  // The folders above the install folder ("Program Files" among them; the
  // install folder itself and those below it are the setup file's).
  const std::string install = Slash(ExcludeTrailingDelimiter(installFolder));
  const std::size_t cut = install.rfind('/');
  if (cut != std::string::npos && cut > 0) bases.push_back(install.substr(0, cut));
  // The system folders [File] rows install into (the folders below them
  // are the rows' own, removed by the uninstall pass when emptied).
  static const struct {
    const char* macro;
    std::string (*folder)();
  } kSystemFolders[] = {{"%WINDIR%", GetWindowsFolder},
                        {"%SYSTEMDIR%", GetSystemFolder},
                        {"%PROGRAMFILESDIR%", GetProgramFilesFolder},
                        {"%DOSCOMMANDDIR%", GetDosCommandFolder}};
  for (int i = 0; i < Settings.FileCount; ++i) {
    const TFileInfo& fi = FileInfos[i];
    if (IsOSUnsupported(fi.OSMask) || ContainsText("%INSTALLDIR%", fi.BaseFolder) ||
        ContainsText("%SEARCHFILEDIR%", fi.BaseFolder))
      continue;
    for (const auto& s : kSystemFolders)
      if (ContainsText(s.macro, fi.BaseFolder)) {
        bases.push_back(s.folder());
        break;
      }
  }
  // The shell folders the shortcuts go into (their group and sub-folders
  // are the shortcuts' own), and the sub-menu's two folders.
  auto shortcutIn = [&](int kind) {
    bases.push_back(GetShellFolder(kind));
    if (ShortcutMakesMenuGroup(kind, group))
      for (const std::string& f : tove_shell::MenuGroupFolders()) bases.push_back(f);
  };
  if (Settings.RegistStartMenu) {
    const std::vector<int> rows = ShortcutRows();
    for (int i = 0; i < Settings.StartMenuCount; ++i) {
      const int kind = StartMenus[i].FolderKind;
      if (rows[i] >= 0 && ((kind == 0 && f_.Checked("cbCreateDesktopIcon")) || (kind >= 1 && kind <= 9)))
        shortcutIn(kind);
    }
  }
  if (!UninstallMenuEntryName().empty()) shortcutIn(1);
  if (UpdateOwnFolders(bases)) StepPoint("folder-list");
}

std::string TfrmMainForm::TargetFolder(const TFileInfo& f, const std::string& installFolder) {
  std::string t;
  if (f.BaseFolder.empty()) {
    t = installFolder;
  } else if (ContainsText("%INSTALLDIR%", f.BaseFolder)) {
    t = installFolder + "\\" + f.SubFolder;
  } else if (ContainsText("%SEARCHFILEDIR%", f.BaseFolder)) {
    t = ExpandFolderMacro(f.BaseFolder + "\\" + f.SourceName);
  } else {
    t = ExpandFolderMacro(f.BaseFolder + "\\" + f.SubFolder);
  }
  return IncludeTrailingDelimiter(t);
}


void TfrmMainForm::ProcessFiles(const std::string& installFolder, bool uninstall) {
  if (uninstall) {
    RemoveFiles(installFolder);
  } else {
    InstallFiles(installFolder);
  }
}

void TfrmMainForm::InstallFiles(const std::string& installFolder) {
  bool all = false;
  for (int i = 0; i < Settings.FileCount; ++i) {
    const TFileInfo& fi = FileInfos[i];
    std::string folder = TargetFolder(fi, installFolder);
    std::string shown = fi.DisplayName.empty() ? fi.DestName : fi.DisplayName;
    if (IsOSUnsupported(fi.OSMask)) {
      Advance();
      continue;
    }
    if (fi.IsFolder != 0) {
      f_.SetText("lblinstallFolder", "フォルダを作成しています");
      tove_shell::ForceFolders(folder);
      SweepTemporaries(folder);
      Advance();
      continue;
    }
    SweepTemporaries(folder);
    std::string dest = folder + fi.DestName;
    std::string source = InstallerFolder + fi.SourceName;
    bool deferred = false;
    if (fi.AskOverwrite == 0 || !tove_shell::FileExists(dest)) {
      f_.SetText("lblinstallFolder", shown + "をインストールしています\n" + Slash(dest));
      deferred = InstallFile(source, dest, Settings.IgNoreTimeStamp);
    } else {
      int answer = all ? mrYes
                       : f_.MessageBox(shown + "は既に存在しますが上書きしてもよろしいですか", kSetupProductName,
                                       MsgKind::Information, mbYes | mbNo | mbAll);
      if (answer == mrAll) all = true;
      if (answer == mrYes || answer == mrAll) {
        f_.SetText("lblinstallFolder", shown + "を更新しています\n" + Slash(dest));
        // The answer stands for deleting the old file first: the new one
        // replaces it whatever the versions and dates say, but only once
        // it is completely copied.
        deferred = InstallFile(source, dest, true);
      }
    }
    if (deferred) RebootNeeded = true;
    if (fi.RegisterServer != 0) {
      // Registering with the system's registration tool has no meaning
      // here: the label is shown, nothing is run.
      f_.SetText("lblinstallFolder", shown + "をレジストリに登録しています");
    }
    StepPoint("file");
    Advance();
  }
}

void TfrmMainForm::DeletePackageFiles() {
  if (UninstallMode || Settings.PackegeMethod == 2) return;
  for (int i = 0; i < Settings.FileCount; ++i) tove_shell::DeleteFilePath(InstallerFolder + FileInfos[i].SourceName);
  if (!Settings.Logo.empty()) tove_shell::DeleteFilePath(InstallerFolder + Settings.Logo);
  tove_shell::DeleteFilePath(SetupFilePath);
}

void TfrmMainForm::SweepTemporaries(const std::string& folder) {
  std::string key = Slash(ExcludeTrailingDelimiter(folder));
  if (key.empty() || !swept_.insert(key).second) return;
  tove_shell::RemoveStaleTemporaries(key);
}
