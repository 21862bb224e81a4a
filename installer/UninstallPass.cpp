#include "installer/MainForm.h"

#include <algorithm>

#include "installer/OwnFolders.h"
#include "installer/PassText.h"
#include "installer/RegAPI.h"
#include "installer/SetupFile.h"
#include "installer/StepPoint.h"
#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"
#include "platform/registry/Registry.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/Files.h"
#include "platform/shell/ShellFolders.h"

void TfrmMainForm::UninstallPass() {
  f_.SetEnabled("btnCancel", false);
  swept_.clear();
  TSetupIni installed;
  installed.LoadFromFile(SetupFilePath);
  std::string installFolder = ExcludeTrailingDelimiter(installed.ReadString("UnInstall", "InstalledFolder", ""));
  if (installFolder.empty()) {
    // Without its folder the pass could remove the shortcuts and the entry
    // but none of the installed files: refuse, so that nothing claims success.
    Fail(NoInstalledFolderText());
    return;
  }
  Settings.GroupName = installed.ReadString("UnInstall", "InstalledGroup", "");
  progressMax_ = Settings.StartMenuCount + Settings.RegistryCount + Settings.FileCount + Settings.DeleteKeyCount;
  progress_ = 0;
  f_.SetProgress("PrgAll", progressMax_, 0);

  f_.SetText("statProgress", "ファイルを削除しています");
  ProcessFiles(installFolder, true);
  f_.SetVisible("lblinstallFolder", false);
  if (Settings.RegistStartMenu && Settings.StartMenuCount > 0) {
    f_.SetText("statProgress", "スタートメニューのショートカットを削除しています");
    ProcessShortcuts(installFolder, Settings.GroupName, true);
  }
  f_.SetText("statProgress", "レジストリ情報の削除を行っています");
  if (Settings.Registry && Settings.RegistryCount > 0) ProcessRegistryItems(installFolder, true);
  if (UninstallRegistry) {
    for (int i = 0; i < Settings.DeleteKeyCount; ++i) {
      // An empty key (or one of separators only) would name the whole root.
      if (!DeleteRegistryKeys[i].Key.empty()) {
        RegistryDeleteKey(DeleteRegistryKeys[i].RootKey, DeleteRegistryKeys[i].Key);
        RegistryDeleteEmptyKeys(DeleteRegistryKeys[i].RootKey, DeleteRegistryKeys[i].Key);
      }
      StepPoint("remove-key");
      Advance();
    }
  }
  RemoveFileFolders(installFolder);
  RemoveUninstallMenuEntry();
  if (Settings.RegistStartMenu) RemoveShortcutFolders();
  f_.SetText("statProgress", "アンインストール情報の削除を行っています");
  std::string entry = !Settings.ProjectName.empty() ? Settings.ProjectName : Settings.SoftName;
  if (!entry.empty()) {
    RegistryDeleteKey(0, std::string(kUninstallKey) + "\\" + entry);
    RegistryDeleteEmptyKeys(0, std::string(kUninstallKey) + "\\" + entry);
  }
  StepPoint("remove-entry");
  // The setup file goes last of what it lists: a run killed before this
  // point is finished by running the same command again, which finds the
  // file and repeats the pass (every step passes over what is already gone).
  tove_shell::DeleteFilePath(SetupFilePath);
  StepPoint("remove-setup");
  FinishRemoval(installFolder);
  f_.SetText("lblInstallingMessage",
             Settings.SoftName + "のアンインストールが終了しました。完了ボタンをクリックしてください");
  if (DeleteFailed) {
    f_.SetText("lblinstallFolder", "※一部のファイル(フォルダ)は削除できませんでした");
    f_.SetVisible("lblinstallFolder", true);
  }
  f_.SetVisible("statProgress", false);
  f_.SetVisible("PrgAll", false);
  f_.SetText("btnNext", kFinishCaption);
  Step = 1;
  ExitCode = DeleteFailed ? 1 : 0;
}

namespace {
// Case-blind sort, then reversed: every folder before the folders holding it.
void SortDeepestFirst(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  std::reverse(list.begin(), list.end());
}
void AddOnce(std::vector<std::string>& list, const std::string& text) {
  std::string up = Upper(text);
  for (const std::string& t : list)
    if (Upper(t) == up) return;
  list.push_back(text);
}
}  // namespace

void TfrmMainForm::RemoveFileFolders(const std::string& installFolder) {
  f_.SetText("statProgress", "フォルダリストを生成しています");
  std::vector<std::string> list;
  for (int i = 0; i < Settings.FileCount; ++i) AddOnce(list, FileInfos[i].BaseFolder + "|" + FileInfos[i].SubFolder);
  std::size_t firstCount = list.size();
  for (std::size_t i = 0; i < firstCount; ++i) {
    std::string text = list[i];
    for (std::size_t at = 0; (at = FirstCharPos(text, '\\', at)) != std::string::npos; ++at) {
      if (at > 0) AddOnce(list, text.substr(0, at));
      f_.PumpMessages();
    }
  }
  SortDeepestFirst(list);
  Settings.DeleteFolderCount = 0;
  for (const std::string& t : list) {
    if (t == "|" || Settings.DeleteFolderCount >= kMaxDeleteFolders) continue;
    TDeleteFolder& d = DeleteFolders[Settings.DeleteFolderCount++];
    d.BaseFolder = GetField(t, '|', 1);
    d.SubFolder = UnescapeEquals(GetField(t, '|', 2));
  }
  f_.SetText("statProgress", "フォルダを削除しています");
  for (int i = 0; i < Settings.DeleteFolderCount; ++i) {
    const TDeleteFolder& d = DeleteFolders[i];
    std::string folder;
    if (ContainsText("%INSTALLDIR%", d.BaseFolder) || ContainsText("%SEARCHFILEDIR%", d.BaseFolder)) {
      if (installFolder.empty()) continue;
      folder = d.SubFolder.empty() ? installFolder : installFolder + "\\" + d.SubFolder;
    } else if (d.BaseFolder.empty()) {
      // Such rows install into the install folder itself: no folder of theirs.
      continue;
    } else {
      folder = ExpandFolderMacro(d.BaseFolder + "\\" + d.SubFolder);
    }
    if (folder.empty()) continue;
    SweepTemporaries(folder);
    tove_shell::RemoveEmptyFolder(ExcludeTrailingDelimiter(folder));
  }
  if (!installFolder.empty()) {
    SweepTemporaries(installFolder);
    tove_shell::RemoveEmptyFolder(installFolder);
  }
}

void TfrmMainForm::RemoveShortcutFolders() {
  f_.SetText("statProgress", "フォルダリストを生成しています");
  std::vector<std::string> list;
  for (int i = 0; i < Settings.StartMenuCount; ++i) {
    const TStartMenu& m = StartMenus[i];
    std::size_t cut = LastCharPos(m.Name, '\\');
    std::string sub = cut == std::string::npos ? std::string() : m.Name.substr(0, cut);
    std::string shell = ExcludeTrailingDelimiter(GetShellFolder(m.FolderKind));
    std::string rel;
    if (m.FolderKind != 0 && m.FolderKind != 3 && m.FolderKind != 4 && !Settings.GroupName.empty())
      rel += "\\" + Settings.GroupName;
    if (!sub.empty()) rel += "\\" + sub;
    // The candidates lie below the shell folder: never it, nor above it.
    for (std::size_t at = 1; (at = FirstCharPos(rel, '\\', at)) != std::string::npos; ++at)
      AddOnce(list, shell + rel.substr(0, at));
    if (!rel.empty() && rel != "\\") AddOnce(list, shell + rel);
  }
  SortDeepestFirst(list);
  f_.SetText("statProgress", "フォルダを削除しています");
  for (const std::string& folder : list) {
    SweepTemporaries(folder);
    tove_shell::RemoveEmptyFolder(folder);
  }
  if (!Settings.GroupName.empty()) {
    tove_shell::RemoveEmptyFolder(ProgramsFolder + "\\" + Settings.GroupName);
    tove_shell::UpdateMenuGroup(Settings.GroupName, [] { StepPoint("menu-file"); });
  }
}

namespace {
// Rows whose folder is the install folder or below it.
bool UsesInstallFolder(const TFileInfo& f) { return f.BaseFolder.empty() || ContainsText("%INSTALLDIR%", f.BaseFolder); }
}  // namespace

// The uninstall branch of ProcessFiles: the files, sparing shared and system files.
void TfrmMainForm::RemoveFiles(const std::string& installFolder) {
  std::vector<std::string> shared;
  for (const std::string& n : RegValueNames(RegRoot::LocalMachine, kSharedDllsKey)) shared.push_back(Upper(Slash(n)));
  std::string windows = Slash(GetWindowsFolder());
  std::string common = Slash(GetProgramFilesFolder() + "\\Common Files");
  bool allShared = false;
  for (int i = 0; i < Settings.FileCount; ++i) {
    const TFileInfo& fi = FileInfos[i];
    if (installFolder.empty() && UsesInstallFolder(fi)) {
      // No recorded install folder: never fall back to the top folder.
      Advance();
      continue;
    }
    std::string folder = TargetFolder(fi, installFolder);
    std::string file = folder + fi.DestName;
    std::string shown = fi.DisplayName.empty() ? fi.DestName : fi.DisplayName;
    bool underSystem = ContainsText(windows, Slash(folder)) || ContainsText(common, Slash(folder));
    std::string fileKey = Upper(Slash(file));
    bool isShared = std::find(shared.begin(), shared.end(), fileKey) != shared.end();
    bool remove = false;
    if (fi.IsFolder != 0 || fi.RegisterServer != 0 || fi.DestName.empty()) {
      remove = false;
    } else if (SFFileNoDelete) {
      remove = !underSystem && !isShared;
    } else if (!isShared) {
      remove = !underSystem ||
               !SystemFolderMessage ||
               f_.MessageBox(shown + "は共有ファイルである可能性があります。削除してもよろしいですか\n"
                                     "このファイルを使用しているアプリケーションが存在する場合もしくはわからない場合は「いいえ」を選択してください",
                             kSetupProductName, MsgKind::Information, mbYes | mbNo) == mrYes;
    } else {
      int answer = allShared ? mrAll
                             : f_.MessageBox(shown + " は共有ファイルです。削除してもよろしいですか。\n"
                                                     "使用しているアプリケーションが存在する場合やわからない場合は「いいえ」を選択してください",
                                             kSetupProductName, MsgKind::Information, mbYes | mbNo | mbAll);
      if (answer == mrAll) allShared = true;
      remove = answer == mrYes || answer == mrAll;
    }
    if (remove) {
      // A file that is already gone counts as deleted.
      if (!tove_shell::DeleteFilePath(file) && tove_shell::PathExists(file)) {
        DeleteFailed = true;
      } else if (isShared) {
        for (const std::string& n : RegValueNames(RegRoot::LocalMachine, kSharedDllsKey))
          if (Upper(Slash(n)) == fileKey) RegDeleteValue(RegRoot::LocalMachine, kSharedDllsKey, n);
        RegDeleteEmptyKeys(RegRoot::LocalMachine, kSharedDllsKey);
      }
    }
    SweepTemporaries(folder);
    tove_shell::RemoveEmptyFolder(ExcludeTrailingDelimiter(folder));
    StepPoint("remove-file");
    Advance();
  }
}

// What is left once the setup file is gone: its folder, the folders our
// layer made for the installations that are left empty (the registry
// store's among them, once the temporaries of killed rewrites are gone),
// and the shared uninstaller when no entry names it. Run again after a
// kill, this finishes the job: each folder goes on its own, whether the
// ones in it went in this run or in the killed one.
void TfrmMainForm::FinishRemoval(const std::string& installFolder) {
  if (!installFolder.empty()) {
    SweepTemporaries(installFolder);
    tove_shell::RemoveEmptyFolder(installFolder);
  }
  RegSweepStoreFolder();
  RemoveOwnFolders(ReadOwnFolders(), [] { StepPoint("remove-folder"); });
  RemoveSharedUninstaller();
}

void TfrmMainForm::RemoveSharedUninstaller() {
  // The shared copy serves every entry whose command starts it; it goes
  // with the last of them, and so do the list of our folders beside it and
  // the folders that held them. Nothing is left to run the uninstall again
  // after the program itself, so it goes first of the three: a run killed
  // before leaves it to finish the rest, and a list that outlives a kill is
  // taken over by the next install.
  std::string uninstaller = Slash(GetWindowsFolder()) + "/" + kSharedUninstallerName;
  for (const std::string& name : RegSubKeyNames(RegRoot::LocalMachine, kUninstallKey)) {
    std::string command = RegistryReadString(0, kUninstallKey, name, "UnInstallString", "");
    if (command == uninstaller || command.rfind(uninstaller + " ", 0) == 0) return;
  }
  if (!tove_shell::FileExists(uninstaller)) return;
  // The others had their turn before (FinishRemoval): the ones left to go
  // are the uninstaller's folder and the folders above it.
  const std::string folder = ExcludeTrailingDelimiter(ExtractFilePath(uninstaller));
  std::vector<std::string> holding;
  for (const std::string& f : ReadOwnFolders())
    if (folder == f || folder.compare(0, f.size() + 1, f + "/") == 0) holding.push_back(f);
  tove_shell::DeleteFilePath(uninstaller);
  tove_shell::DeleteFilePath(OwnFoldersFile());
  SweepTemporaries(folder);
  RemoveOwnFolders(holding);
}

bool TfrmMainForm::SetupFileStillRegistered(const std::string& setupFile) {
  std::string want = Upper(Slash(setupFile));
  for (const std::string& name : RegSubKeyNames(RegRoot::LocalMachine, kUninstallKey)) {
    std::string command = RegistryReadString(0, kUninstallKey, name, "UnInstallString", "");
    std::vector<std::string> args = tove_shell::SplitCommandLine(command);
    for (std::size_t i = 1; i < args.size(); ++i)
      if (Upper(Slash(args[i])) == want) return true;
  }
  return false;
}

void TfrmMainForm::RemoveUninstallMenuEntry() {
  std::string file = UninstallMenuEntryFile(ExcludeTrailingDelimiter(Settings.GroupName));
  if (file.empty()) return;
  if (tove_shell::FileExists(file)) tove_shell::DeleteFilePath(file);
  SweepTemporaries(ExtractFilePath(file));
  std::string group = ExcludeTrailingDelimiter(Settings.GroupName);
  if (!group.empty()) {
    tove_shell::RemoveEmptyFolder(ExcludeTrailingDelimiter(ExtractFilePath(file)));
    tove_shell::UpdateMenuGroup(group, [] { StepPoint("menu-file"); });
  }
  StepPoint("remove-menu");
}
