#include "installer/MainForm.h"

#include <algorithm>

#include "installer/InstallSystem.h"
#include "installer/PassText.h"
#include "installer/RegAPI.h"
#include "installer/SetupFile.h"
#include "installer/StepPoint.h"
#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/Files.h"

// The shortcuts and registry values of the setup file, both ways; the
// uninstall entry; the older installation removed before the folder page;
// the programs started at the finish.

std::vector<int> TfrmMainForm::ShortcutRows() const {
  std::vector<std::string> keys = LoadedSetup.ReadSection("File");
  for (std::string& k : keys) k = Upper(k);
  int count = std::min<int>(static_cast<int>(keys.size()), Settings.FileCount);
  std::vector<int> rows(static_cast<std::size_t>(std::max(Settings.StartMenuCount, 0)), -1);
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int k = 0; k < count; ++k)
      if (keys[k] == StartMenus[i].TargetFile) {
        rows[i] = k;
        break;
      }
  return rows;
}

void TfrmMainForm::ProcessShortcuts(const std::string& installFolder, const std::string& group, bool uninstall) {
  const std::vector<int> rows = ShortcutRows();
  for (int i = 0; i < Settings.StartMenuCount; ++i) {
    TStartMenu& m = StartMenus[i];
    int match = rows[i];
    if (match < 0) continue;
    if (!uninstall) {
      const TFileInfo& fi = FileInfos[match];
      std::string target = TargetFolder(fi, installFolder) + fi.DestName;
      m.Arguments = ExpandInstallMacros(m.Arguments, installFolder);
      if (tove_shell::FileExists(target)) {
        bool make = (m.FolderKind == 0 && f_.Checked("cbCreateDesktopIcon")) || (m.FolderKind >= 1 && m.FolderKind <= 9);
        if (make) {
          std::string file =
              CreateShortcut(group, m.Name, target, m.Arguments, m.WorkFolder, installFolder, m.ShowMode, m.FolderKind);
          if (!file.empty()) SweepTemporaries(ExtractFilePath(file));
          StepPoint("shortcut");
        }
      }
    } else {
      std::string base = GetShellFolder(m.FolderKind);
      if (m.FolderKind != 0 && m.FolderKind != 3 && m.FolderKind != 4 && !group.empty()) base += "\\" + group;
      std::string file = base + "\\" + m.Name + kShortcutExtension;
      if (tove_shell::FileExists(file)) tove_shell::DeleteFilePath(file);
      SweepTemporaries(ExtractFilePath(file));
      StepPoint("remove-shortcut");
    }
    Advance();
  }
}

bool TfrmMainForm::ProcessRegistryItems(const std::string& installFolder, bool uninstall) {
  for (int i = 0; i < Settings.RegistryCount; ++i) {
    const TRegistryItem& r = RegistryItems[i];
    if (uninstall) {
      RegistryDeleteValue(r.RootKey, r.Key + "\\" + r.SubKey, r.ValueName);
      RegistryDeleteEmptyKeys(r.RootKey, r.Key + "\\" + r.SubKey);
      StepPoint("remove-value");
      Advance();
      continue;
    }
    try {
      std::int64_t n = 0;
      auto number = [&](bool wide) {
        if (!ParseSetupNumber(r.Data, n, wide)) throw ERegistryError("'" + r.Data + "' は有効な整数値ではありません");
      };
      switch (r.ValueType) {
        case 0:
          RegistryWriteString(r.RootKey, r.Key, r.SubKey, r.ValueName, ExpandInstallMacros(r.Data, installFolder));
          break;
        case 1:
          number(true);
          RegistryWriteInteger(r.RootKey, r.Key, r.SubKey, r.ValueName, static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
          break;
        case 2:
          number(true);
          RegistryWriteBinaryInteger(r.RootKey, r.Key, r.SubKey, r.ValueName,
                                     static_cast<std::int32_t>(static_cast<std::uint32_t>(n)), r.DataSize);
          break;
        case 3:
          number(false);
          RegistryWriteBool(r.RootKey, r.Key, r.SubKey, r.ValueName, static_cast<std::uint8_t>(n));
          break;
        case 4: {
          // DataSize bytes of the text; past its end, zero bytes.
          std::string text = ExpandInstallMacros(r.Data, installFolder);
          std::string bytes(r.DataSize > 0 ? static_cast<std::size_t>(r.DataSize) : 0, '\0');
          std::copy_n(text.begin(), std::min(bytes.size(), text.size()), bytes.begin());
          RegistryWriteBinary(r.RootKey, r.Key, r.SubKey, r.ValueName, bytes.data(), static_cast<int>(bytes.size()));
          break;
        }
        default:
          break;
      }
    } catch (const ERegistryError& e) {
      f_.MessageBox(e.what(), kSetupProductName, MsgKind::Error, mbOK);
      return false;
    }
    StepPoint("registry");
    Advance();
  }
  return true;
}

bool TfrmMainForm::RegisterUninstall(const std::string& installFolder) {
  std::string setupName = ExtractFileName(SetupFilePath);
  std::string installed = Slash(installFolder + "/" + setupName);
  // The installed copy goes from one complete state to the next: the
  // package's setup file with its [UnInstall] keys is written whole to a
  // temporary and renamed over the old copy, before the entry that names it.
  // A kill at any moment leaves the old copy or the new one, never a copy
  // without its keys (whose uninstall would leave every file behind).
  TSetupIni copy;
  bool written = copy.LoadFromFile(SetupFilePath);
  if (written) {
    copy.WriteString("UnInstall", "InstalledFolder", installFolder);
    copy.WriteString("UnInstall", "InstalledGroup", f_.Text("cmbGroupName"));
    copy.WriteString("Install", "PackegeMethod", "2");
    tove_shell::ForceFolders(installFolder);
    SweepTemporaries(installFolder);
    written = copy.SaveToFile(installed);
  }
  if (!written) {
    f_.MessageBox("アンインストール情報ファイル " + installed + " を書き込めませんでした", kSetupProductName,
                  MsgKind::Error, mbOK);
    return false;
  }
  StepPoint("setup-copy");
  f_.SetText("statProgress", "アンインストール情報を書き込んでいます");
  const std::string& p = Settings.ProjectName;
  // The command names the installed copy exactly as it was written, and the
  // shared uninstaller is this very program, whatever its file name.
  std::string uninstaller = Slash(GetWindowsFolder()) + "/" + kSharedUninstallerName;
  try {
    RegistryWriteString(0, kUninstallKey, p, "DisplayName", Settings.SoftName);
    RegistryWriteString(0, kUninstallKey, p, "UnInstallString", uninstaller + " \"" + installed + "\"");
    if (SupportInfo.UseLicenseInfo) {
      RegistryWriteString(0, kUninstallKey, p, "InstallLocation", Slash(installFolder));
      RegistryWriteString(0, kUninstallKey, p, "DisplayVersion", SupportInfo.Version);
      RegistryWriteString(0, kUninstallKey, p, "HelpLink", SupportInfo.HelpLink);
      RegistryWriteString(0, kUninstallKey, p, "HelpTelephon", SupportInfo.HelpTelephon);
      RegistryWriteString(0, kUninstallKey, p, "URLInfoAbout", SupportInfo.URLInfoAbout);
      RegistryWriteString(0, kUninstallKey, p, "URLUpdateInfo", SupportInfo.URLupdateInfo);
      RegistryWriteString(0, kUninstallKey, p, "Publisher", SupportInfo.Publisher);
    }
  } catch (const ERegistryError& e) {
    f_.MessageBox(e.what(), kSetupProductName, MsgKind::Error, mbOK);
    return false;
  }
  StepPoint("entry");
  f_.SetText("statProgress", "アンインストーラをコピーしています");
  SweepTemporaries(ExtractFilePath(uninstaller));
  InstallFile(tove_shell::ExecutableFile(), uninstaller, false);
  StepPoint("uninstaller");
  // A menu entry beside the game's starts the uninstaller: a Linux desktop
  // has no list of installed programs to remove them from.
  std::string group = ExcludeTrailingDelimiter(f_.Text("cmbGroupName"));
  std::string name = UninstallMenuEntryName();
  UninstallMenuEntry.clear();
  if (!name.empty() && !CreateShortcut(group, name, uninstaller, "\"" + installed + "\"", "", installFolder, 0, 1).empty())
    UninstallMenuEntry = group.empty() ? "「" + name + "」" : "「" + group + "」の「" + name + "」";
  StepPoint("uninstall-menu");
  return true;
}

std::string TfrmMainForm::UninstallMenuEntryName() {
  // The name splits into folders at a backslash: such a name makes no entry.
  if (Settings.SoftName.empty() || FirstCharPos(Settings.SoftName, '\\') != std::string::npos) return {};
  return Settings.SoftName + "のアンインストール";
}

std::string TfrmMainForm::UninstallMenuEntryFile(const std::string& group) {
  std::string name = UninstallMenuEntryName();
  if (name.empty()) return {};
  std::string base = GetShellFolder(1);
  if (!group.empty()) base += "\\" + group;
  return base + "\\" + name + kShortcutExtension;
}

void TfrmMainForm::RemoveOldVersion() {
  std::string found;
  for (const std::string& name : {Settings.SoftName, Settings.ProjectName})
    if (found.empty() && !name.empty() && RegistryKeyExists(0, std::string(kUninstallKey) + "\\" + name)) found = name;
  if (found.empty()) return;
  std::string command = RegistryReadString(0, kUninstallKey, found, "UnInstallString", "");
  if (command.empty()) return;
  Message("旧バージョンがインストールされています。アンインストールします");
  for (const char* b : {"btnNext", "btnCancel", "btnRetry"}) f_.SetEnabled(b, false);
  RunAndWait(command);
  for (const char* b : {"btnNext", "btnCancel", "btnRetry"}) f_.SetEnabled(b, true);
}

bool TfrmMainForm::RunFinishPrograms() {
  bool allStarted = true;
  std::string installFolder = ExcludeTrailingDelimiter(f_.Text("edtFolderInput"));
  for (int i = 0; i < Settings.RunProgramCount; ++i) {
    TRunProgram& p = RunPrograms[i];
    if (p.Run == 0 || !Settings.InstallBeforeRunProgram || !(p.NoAsk != 0 || f_.Checked("cbRunProgram"))) continue;
    if (ContainsText("%INSTALLDIR%", p.WorkFolder)) {
      p.WorkFolder = ReplaceAllText(p.WorkFolder, "%INSTALLDIR%", installFolder);
    } else {
      p.WorkFolder = ExpandFolderMacro(p.WorkFolder);
    }
    int show = p.ShowMode == 1 ? 3 : p.ShowMode == 2 ? 2 : 1;
    // A relative name is the file in the work folder, else in the install
    // folder, never one the current folder (the package's, when it is kept)
    // or the PATH happens to hold; a name found in neither goes as it is
    // (a command or an address for the desktop to open).
    std::string file = p.FileName;
    if (!file.empty() && file[0] != '/' && file[0] != '\\') {
      for (const std::string& folder : {p.WorkFolder, installFolder}) {
        if (folder.empty()) continue;
        std::string candidate = Slash(IncludeTrailingDelimiter(folder) + file);
        if (tove_shell::FileExists(candidate)) {
          file = candidate;
          break;
        }
      }
    }
    if (!ShellExecuteFile(file, p.Parameters, p.WorkFolder, show)) {
      f_.MessageBox(p.FileName + " を実行できませんでした", kSetupProductName, MsgKind::Error, mbOK);
      allStarted = false;
    }
  }
  return allStarted;
}
