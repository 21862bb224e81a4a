#include "installer/MainForm.h"

#include "installer/InstallSystem.h"
#include "installer/PassText.h"
#include "installer/SetupFile.h"
#include "installer/StepPoint.h"
#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"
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

  ProcessFiles(folder, false);
  f_.SetVisible("lblinstallFolder", false);
  f_.PumpMessages();
  if (Settings.RegistStartMenu && Settings.StartMenuCount > 0) {
    f_.SetText("statProgress", "スタートメニューの設定をしています");
    ProcessShortcuts(folder, ExcludeTrailingDelimiter(f_.Text("cmbGroupName")), false);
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
