#include "installer/MainForm.h"

#include <unistd.h>

#include <algorithm>

#include "installer/InstallSystem.h"
#include "installer/RegAPI.h"
#include "installer/SetupFile.h"
#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Cp932.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/Files.h"

const char* const kSetupProductName = "ヴェルナセットアップ";
const char* const kSharedUninstallerName = "zvunin";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace {

const char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char kNext[] = "次へ(&N)";
const char kCancel[] = "キャンセル";
const char kAgree[] = "同意する";
const char kDisagree[] = "同意しない";
const char kFinish[] = "完了";

constexpr unsigned kNavy = 0x01000080u;
constexpr unsigned kWhite = 0x01FFFFFFu;
constexpr unsigned kBlack = 0x01000000u;

ControlSpec Spec(const char* name, const char* parent, ControlKind kind, int x, int y, int w, int h,
                 const std::string& text = {}, bool visible = true) {
  ControlSpec s;
  s.name = name;
  s.parent = parent;
  s.kind = kind;
  s.x = x;
  s.y = y;
  s.w = w;
  s.h = h;
  s.text = text;
  s.visible = visible;
  return s;
}

std::string Upper(const std::string& s) { return tove_shell::SjisUpper(s); }
std::string Slash(const std::string& s) { return tove_shell::SlashPath(s); }

}  // namespace

TfrmMainForm::TfrmMainForm(IForm& form) : f_(form) {
  BrowseDialog.Caption = "インストール先のフォルダを指定してください";
  BrowseDialog.Options = biReturnOnlyFSDirs | biStatusText;
}

void TfrmMainForm::BuildControls() {
  IForm& f = f_;
  f.SetCaption("アンインストーラ");
  ControlSpec logo = Spec("imgLogo", "", ControlKind::Image, 8, 8, 97, 241);
  f.AddControl(logo);

  auto panel = [&](const char* name, int x, int w, bool visible) {
    ControlSpec p = Spec(name, "", ControlKind::Panel, x, 0, w, 257, "", visible);
    p.background = kWhite;
    f.AddControl(p);
  };
  auto label = [&](const char* name, const char* parent, int x, int y, int w, int h, const std::string& text,
                   bool visible = true, bool wrap = true) {
    ControlSpec l = Spec(name, parent, ControlKind::Label, x, y, w, h, text, visible);
    l.wrap = wrap;
    return l;
  };

  panel("pnlWelCome", 112, 393, true);
  f.AddControl(label("statMessage", "pnlWelCome", 16, 16, 360, 84,
                     "インストールウィザードへようこそ。このウィザードはアプリケーションソフトをインストールするお手伝いをするプログラムです。表示されるメッセージに従ってインストール作業を進めてください。"));
  f.AddControl(label("Mes2", "pnlWelCome", 16, 104, 360, 36,
                     "「次へ」をクリックする前にすべてのアプリケーションを必ず終了させてください。"));
  f.AddControl(label("Mes3", "pnlWelCome", 16, 144, 360, 52,
                     "インストールを続ける場合は「次へ」のボタンをクリックしてください。インストールを途中で中止する場合は「キャンセル」ボタンをクリックしてください"));
  ControlSpec copyright = label("stCopyright", "pnlWelCome", 16, 200, 360, 30, "");
  copyright.sunken = true;
  copyright.foreground = kBlack;
  copyright.background = kWhite;
  f.AddControl(copyright);
  ControlSpec lic = label("statLicense", "pnlWelCome", 16, 236, 360, 16, "", true, false);
  lic.align = 1;
  f.AddControl(lic);

  panel("pnlReadMe", 0, 505, false);
  f.AddControl(label("Label2", "pnlReadMe", 8, 6, 488, 16, "お読みください (Page Downキーで続きを見ることができます)", true, false));
  ControlSpec memo = Spec("mmReadMe", "pnlReadMe", ControlKind::Memo, 8, 26, 488, 204);
  memo.monospace = true;
  f.AddControl(memo);
  f.AddControl(label("lblLicense", "pnlReadMe", 8, 234, 488, 20,
                     "ライセンス契約に同意しますか。同意はない場合はソフトをインストールすることはできません。", false));

  panel("pnlConfirmation", 112, 393, false);
  f.AddControl(label("statInstallFolder", "pnlConfirmation", 16, 16, 360, 96,
                     "インストール先のフォルダを指定してください。変更したい場合は「...」ボタンをクリックしてフォルダを指定するかまたは直接フォルダ名を入力してください。以下で指定したフォルダ内にさらにサブフォルダが作成される場合もあります"));
  f.AddControl(label("lblFolder", "pnlConfirmation", 16, 116, 240, 16, "インストール先フォルダ(&F)", true, false));
  f.AddControl(Spec("edtFolderInput", "pnlConfirmation", ControlKind::Edit, 16, 136, 320, 24));
  f.AddControl(Spec("btnBrowseFolder", "pnlConfirmation", ControlKind::Button, 340, 136, 36, 24, "..."));
  f.AddControl(label("lblDiskUse", "pnlConfirmation", 16, 170, 360, 16, "必要容量", true, false));
  f.AddControl(label("lblDiskFree", "pnlConfirmation", 16, 190, 360, 16, "", true, false));
  ControlSpec search = label("stSearchFile", "pnlConfirmation", 16, 212, 300, 36,
                             "インストールされている旧バージョンを検索しています。しばらくお待ちください。", false);
  search.bold = true;
  f.AddControl(search);
  f.AddControl(Spec("Animate", "pnlConfirmation", ControlKind::Animation, 324, 212, 52, 36, "", false));

  panel("pnlShortCut", 112, 393, false);
  f.AddControl(label("Label4", "pnlShortCut", 16, 16, 360, 96,
                     "スタートメニューにショートカットを作成するグループを指定してください。リストから選択して既存のグループに追加することもできます。リストにない場合は直接グループ名を入力するとグループを新しく作成します"));
  f.AddControl(Spec("cmbGroupName", "pnlShortCut", ControlKind::ComboBox, 16, 116, 360, 24));
  f.AddControl(Spec("cbCreateDesktopIcon", "pnlShortCut", ControlKind::CheckBox, 16, 152, 360, 20,
                    "デスクトップにショートカットを作成する(&D)"));
  f.AddControl(Spec("cbCreateStartupIcon", "pnlShortCut", ControlKind::CheckBox, 16, 176, 360, 20,
                    "スタートアップにショートカットを作成する(&S)"));

  panel("pnlDisposition", 112, 393, false);
  ControlSpec msg = label("lblInstallingMessage", "pnlDisposition", 16, 16, 360, 72,
                          "現在インストール作業を行っています。作業が完了するまでしばらくの間お待ちください。");
  msg.bold = true;
  f.AddControl(msg);
  f.AddControl(label("lblinstallFolder", "pnlDisposition", 16, 92, 360, 44, "", false));
  f.AddControl(Spec("PrgAll", "pnlDisposition", ControlKind::ProgressBar, 16, 142, 360, 18, "", false));
  ControlSpec prog = label("statProgress", "pnlDisposition", 16, 166, 360, 16,
                           "ファイルのインストールを行っています。・・・", false, false);
  prog.align = 2;
  f.AddControl(prog);
  f.AddControl(Spec("cbRunProgram", "pnlDisposition", ControlKind::CheckBox, 16, 194, 360, 20,
                    "プログラムを実行する(&R)", false));
  ControlSpec reboot = Spec("cbReboot", "pnlDisposition", ControlKind::CheckBox, 16, 218, 360, 20,
                            "更新を反映するため再起動する(&R)", false);
  reboot.checked = true;
  f.AddControl(reboot);

  f.AddControl(Spec("pnlBorder", "", ControlKind::Bevel, 0, 257, 502, 2));
  ControlSpec bar = Spec("Panel1", "", ControlKind::Panel, 0, 259, 502, 36);
  bar.background = kNavy;
  f.AddControl(bar);
  ControlSpec product = label("lblLogo", "Panel1", 8, 10, 160, 16, kSetupProductName, true, false);
  product.enabled = false;
  product.foreground = kWhite;
  product.fontSize = 11;
  f.AddControl(product);
  f.AddControl(Spec("btnRetry", "Panel1", ControlKind::Button, 246, 2, 80, 32, "戻る(&R)", false));
  f.AddControl(Spec("btnNext", "Panel1", ControlKind::Button, 330, 2, 80, 32, kNext));
  f.AddControl(Spec("btnCancel", "Panel1", ControlKind::Button, 414, 2, 80, 32, kCancel));
  f.SetCancelButton("btnCancel");

  f.OnClick("btnNext", [this] { btnNextClick(); });
  f.OnClick("btnRetry", [this] { btnRetryClick(); });
  f.OnClick("btnCancel", [this] { btnCancelClick(); });
  f.OnClick("btnBrowseFolder", [this] { btnBrowseFolderClick(); });
  f.OnChange("edtFolderInput", [this] { edtFolderInputChange(); });
}

void TfrmMainForm::FormCreate() {
  DeleteFailed = false;
  RebootNeeded = false;
  AllShortcutsOutsideGroup = true;
}

void TfrmMainForm::Message(const std::string& text) { f_.MessageBox(text, kSetupProductName, MsgKind::Information, mbOK); }

void TfrmMainForm::FormActivate(const std::vector<std::string>& arguments, const std::string& programFile) {
  if (activated_) return;
  activated_ = true;
  SetUiForm(&f_);
  UninstallMode = false;
  InstallerFolder = IncludeTrailingDelimiter(ExtractFilePath(programFile).empty() ? std::string("./")
                                                                                   : ExtractFilePath(programFile));
  if (::chdir(tove_shell::NativePath(InstallerFolder).c_str()) != 0) {
    // The package files are named from InstallerFolder, never from the current folder.
  }
  ProgramsFolder = ExcludeTrailingDelimiter(GetShellFolder(1));
  hasArgument_ = !arguments.empty();

  if (!ReadSetupFile(hasArgument_ ? arguments[0] : std::string(), hasArgument_)) {
    if (hasArgument_) {
      Message("アンインストール情報ファイルが存在しません。");
    } else {
      Message(std::string("このプログラムは") + kSetupProductName + "のアンインストーラプログラムです。\n削除すると" +
              kSetupProductName + "でインストールしたアプリケーションがアンインストールできなくなります。");
    }
    f_.Close();
    return;
  }

  if (hasArgument_) {
    f_.SetCaption(Settings.SoftName + "アンインストール");
    f_.SetText("lblInstallingMessage", Settings.SoftName +
                                           "のアンインストールを開始します。作業を継続する場合には「次へ」をクリックしてください");
    UninstallMode = true;
    f_.SetVisible("pnlWelCome", false);
    f_.SetVisible("pnlDisposition", true);
  } else {
    if (IsOSUnsupported(Settings.InstallVersion)) {
      f_.MessageBox(Settings.SoftName + "は現在稼働中のOSをサポートしていません\n" +
                        "このOSに対応しているバージョンを使用するか配布元に動作環境を問い合わせてください\n" +
                        "インストール作業を中止します",
                    "互換性に関する警告", MsgKind::Warning, mbOK);
      f_.Close();
      return;
    }
    if (Settings.OVNotInstall) {
      bool found = false;
      for (const std::string& name : {Settings.SoftName, Settings.ProjectName})
        if (!found && !name.empty() && RegistryKeyExists(0, std::string(kUninstallKey) + "\\" + name)) found = true;
      if (found) {
        Message("旧バージョンがインストールされています。\n最初に" + Settings.SoftName +
                "をアンインストールしてから再度行ってください");
        f_.Close();
        return;
      }
    }
    f_.SetCaption(Settings.Title);
    f_.SetText("lblDiskUse", Settings.InstallSize);
    f_.SetText("statLicense", Settings.License);
    f_.SetText("statMessage", Settings.SoftName + f_.Text("statMessage"));
    f_.SetVisible("stCopyright", ShowCopyright);
    f_.SetPictureMode("imgLogo", Settings.LogoStretch, Settings.LogoCenter);
    f_.SetChecked("cbCreateDesktopIcon", Settings.CreateDesktop);
    f_.SetVisible("cbCreateDesktopIcon", Settings.CreateDesktop);
    f_.SetChecked("cbCreateStartupIcon", Settings.CreateStartup);
    f_.SetVisible("cbCreateStartupIcon", Settings.CreateStartup);
    if (Settings.ChangeMessage) f_.SetText("cbRunProgram", Settings.RunProgramMessage);
    if (!Settings.Logo.empty()) f_.LoadPicture("imgLogo", InstallerFolder + Settings.Logo);
    // The group list: the proposed group, then the names without extension
    // (folders included) in the programs folder, in the order found.
    std::vector<std::string> groups{Settings.GroupName};
    for (const tove_shell::FolderEntry& e : tove_shell::ListFolder(ProgramsFolder))
      if (e.name.find('.') == std::string::npos) groups.push_back(e.name);
    f_.SetItems("cmbGroupName", groups);
    f_.SetText("cmbGroupName", groups.front());
  }
  Step = 0;
}

bool TfrmMainForm::ReadMeShown() const {
  return Settings.ShowReadMe && !Settings.ReadMe.empty() && tove_shell::FileExists(InstallerFolder + Settings.ReadMe);
}

void TfrmMainForm::btnNextClick() {
  f_.SetVisible("statProgress", true);
  f_.SetVisible("PrgAll", true);
  f_.SetVisible("lblinstallFolder", true);

  if (UninstallMode) {
    if (Step == 0) {
      UninstallPass();
    } else {
      f_.Close();
    }
    return;
  }

  switch (Step) {
    case 0:
      f_.SetVisible("btnRetry", true);
      f_.SetVisible("pnlWelCome", false);
      Step = 1;
      if (ReadMeShown()) {
        f_.SetVisible("pnlReadMe", true);
        std::string text;
        tove_shell::ReadWholeFile(InstallerFolder + Settings.ReadMe, text);
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at <= text.size()) {
          std::size_t end = text.find_first_of("\r\n", at);
          if (end == std::string::npos) end = text.size();
          lines.push_back(text.substr(at, end - at));
          if (end == text.size()) break;
          at = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
          if (at == text.size()) break;
        }
        f_.SetItems("mmReadMe", lines);
        f_.SetFocus("mmReadMe");
        if (Settings.ReadMeIsLicense) {
          f_.SetVisible("lblLicense", true);
          f_.SetText("btnNext", kAgree);
          f_.SetText("btnCancel", kDisagree);
        }
      } else {
        btnNextClick();
      }
      break;

    case 1:
      Step = 2;
      if (Settings.UninstallOldVersion) RemoveOldVersion();
      f_.SetText("btnNext", kNext);
      f_.SetText("btnCancel", kCancel);
      f_.SetVisible("pnlReadMe", false);
      f_.SetVisible("pnlConfirmation", true);
      if (ContainsText("%SearchFileDir%", Settings.Folder)) {
        f_.SetVisible("Animate", true);
        AnimateStart();
        FoundFolder = ExpandFolderMacro(Settings.Folder);
        if (FoundFolder.empty()) FoundFolder = ExpandFolderMacro(Settings.NonHitFolder);
        AnimateStop();
        f_.SetVisible("Animate", false);
      } else {
        FoundFolder = ExpandFolderMacro(Settings.Folder);
      }
      // Shown with Linux separators: the folder is the user's to read and edit.
      FoundFolder = Slash(FoundFolder);
      f_.SetText("lblDiskFree", DriveOf(FoundFolder) + "ドライブの空き容量 :" + FreeSpaceText(FoundFolder));
      f_.SetText("edtFolderInput", FoundFolder);
      edtFolderInputChange();
      break;

    case 2: {
      std::string folder = f_.Text("edtFolderInput");
      std::int64_t free = DiskFreeBytes(folder.empty() ? std::string(".") : folder);
      if (free / 1024 <= Settings.InstallSizeInt) {
        Message("指定されたドライブ（フォルダ）には" + Settings.SoftName +
                "をインストールできるだけの空き容量がありません\n再度指定し直してください");
        break;
      }
      if (folder.empty()) {
        Message("インストール先のフォルダが指定されていません。指定してください");
        break;
      }
      Step = 3;
      f_.SetVisible("pnlConfirmation", false);
      if (Settings.ConfirmationGroupAuto && Settings.RegistStartMenu && !AllShortcutsOutsideGroup) {
        f_.SetVisible("pnlShortCut", true);
      } else {
        btnNextClick();
      }
      break;
    }

    case 3: {
      std::string edit = f_.Text("edtFolderInput");
      if (!tove_shell::FolderExists(edit)) {
        if (f_.MessageBox("指定されたフォルダが存在しません。作成しますか", kSetupProductName, MsgKind::Information,
                          mbYes | mbNo) != mrYes) {
          Message("インストールを中断します。「OK」をクリックしてください");
          DeletePackageFiles();
          f_.Close();
          return;
        }
      }
      Step = 4;
      progressMax_ = Settings.StartMenuCount + Settings.RegistryCount + Settings.FileCount;
      progress_ = 0;
      f_.SetProgress("PrgAll", progressMax_, 0);
      std::string folder = ExcludeTrailingDelimiter(edit);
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
        RegisterUninstall(folder);
        registered = true;
      }
      if (PassFailed) {
        f_.SetText("lblInstallingMessage", "インストールを中断しました。完了ボタンをクリックしてください");
      } else {
        std::string done = "インストールが完了しました。完了ボタンをクリックしてください";
        if (registered) done += "\n\nアプリケーションを削除する場合は「アプリケーションの追加と削除」から行ってください";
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
      f_.SetText("btnNext", kFinish);
      break;
    }

    case 4:
      if (PassFailed) {
        // Keep the package for another try; run nothing of a half install.
        f_.Close();
        return;
      }
      DeletePackageFiles();
      if (f_.Visible("cbReboot") && f_.Checked("cbReboot")) {
        RebootSystem();
        Message("更新はすでに反映されています。再起動の必要はありません");
        f_.Close();
      } else {
        RunFinishPrograms();
        f_.Close();
      }
      break;
  }
}

void TfrmMainForm::btnRetryClick() {
  switch (Step) {
    case 1:
      f_.SetText("btnNext", kNext);
      f_.SetText("btnCancel", kCancel);
      f_.SetVisible("pnlReadMe", false);
      f_.SetVisible("pnlWelCome", true);
      f_.SetVisible("btnRetry", false);
      Step = 0;
      break;
    case 2:
      Step = 1;
      f_.SetVisible("pnlConfirmation", false);
      if (ReadMeShown()) {
        if (Settings.ReadMeIsLicense) {
          f_.SetText("btnNext", kAgree);
          f_.SetText("btnCancel", kDisagree);
        }
        f_.SetVisible("pnlReadMe", true);
      } else {
        btnRetryClick();
      }
      break;
    case 3:
      Step = 2;
      f_.SetVisible("pnlShortCut", false);
      f_.SetVisible("pnlConfirmation", true);
      break;
  }
}

void TfrmMainForm::btnCancelClick() {
  if (f_.MessageBox("作業が完了していませんが中断しますか。", kSetupProductName, MsgKind::Information, mbYes | mbNo) ==
      mrYes) {
    DeletePackageFiles();
    f_.Close();
  }
}

void TfrmMainForm::btnBrowseFolderClick() {
  if (!BrowseDialog.Execute(f_)) return;
  f_.SetText("edtFolderInput", BrowseDialog.Directory);
  edtFolderInputChange();
  f_.SetText("lblDiskFree",
             DriveOf(BrowseDialog.Directory) + "ドライブの空き容量 :" + FreeSpaceText(BrowseDialog.Directory));
}

void TfrmMainForm::edtFolderInputChange() { f_.SetEnabled("btnNext", !f_.Text("edtFolderInput").empty()); }

void TfrmMainForm::AnimateStart() {
  for (const char* c : {"btnNext", "btnRetry", "btnCancel", "lblFolder", "edtFolderInput", "btnBrowseFolder"})
    f_.SetEnabled(c, false);
  f_.SetVisible("lblDiskUse", false);
  f_.SetVisible("stSearchFile", true);
  f_.PumpMessages();
}

void TfrmMainForm::AnimateStop() {
  for (const char* c : {"btnNext", "btnRetry", "btnCancel", "lblFolder", "edtFolderInput", "btnBrowseFolder"})
    f_.SetEnabled(c, true);
  f_.SetVisible("lblDiskUse", true);
  f_.SetVisible("stSearchFile", false);
}

void TfrmMainForm::Advance() {
  ++progress_;
  f_.SetProgress("PrgAll", progressMax_, progress_);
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

namespace {
// Rows whose folder is the install folder or below it.
bool UsesInstallFolder(const TFileInfo& f) { return f.BaseFolder.empty() || ContainsText("%INSTALLDIR%", f.BaseFolder); }
}  // namespace

void TfrmMainForm::ProcessFiles(const std::string& installFolder, bool uninstall) {
  if (!uninstall) {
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
        Advance();
        continue;
      }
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
      Advance();
    }
    return;
  }

  // Uninstall: the files, sparing shared and system files.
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
      }
    }
    tove_shell::RemoveEmptyFolder(ExcludeTrailingDelimiter(folder));
    Advance();
  }
}

void TfrmMainForm::ProcessShortcuts(const std::string& installFolder, const std::string& group, bool uninstall) {
  std::vector<std::string> keys = LoadedSetup.ReadSection("File");
  for (std::string& k : keys) k = Upper(k);
  int count = std::min<int>(static_cast<int>(keys.size()), Settings.FileCount);
  for (int i = 0; i < Settings.StartMenuCount; ++i) {
    TStartMenu& m = StartMenus[i];
    int match = -1;
    for (int k = 0; k < count; ++k)
      if (keys[k] == m.TargetFile) {
        match = k;
        break;
      }
    if (match < 0) continue;
    if (!uninstall) {
      const TFileInfo& fi = FileInfos[match];
      std::string target = TargetFolder(fi, installFolder) + fi.DestName;
      m.Arguments = ExpandInstallMacros(m.Arguments, installFolder);
      if (tove_shell::FileExists(target)) {
        bool make = (m.FolderKind == 0 && f_.Checked("cbCreateDesktopIcon")) || (m.FolderKind >= 1 && m.FolderKind <= 9);
        if (make)
          CreateShortcut(group, m.Name, target, m.Arguments, m.WorkFolder, installFolder, m.ShowMode, m.FolderKind);
      }
    } else {
      std::string base = GetShellFolder(m.FolderKind);
      if (m.FolderKind != 0 && m.FolderKind != 3 && m.FolderKind != 4 && !group.empty()) base += "\\" + group;
      std::string file = base + "\\" + m.Name + kShortcutExtension;
      if (tove_shell::FileExists(file)) tove_shell::DeleteFilePath(file);
    }
    Advance();
  }
}

bool TfrmMainForm::ProcessRegistryItems(const std::string& installFolder, bool uninstall) {
  for (int i = 0; i < Settings.RegistryCount; ++i) {
    const TRegistryItem& r = RegistryItems[i];
    if (uninstall) {
      RegistryDeleteValue(r.RootKey, r.Key + "\\" + r.SubKey, r.ValueName);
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
    Advance();
  }
  return true;
}

void TfrmMainForm::DeletePackageFiles() {
  if (UninstallMode || Settings.PackegeMethod == 2) return;
  for (int i = 0; i < Settings.FileCount; ++i) tove_shell::DeleteFilePath(InstallerFolder + FileInfos[i].SourceName);
  if (!Settings.Logo.empty()) tove_shell::DeleteFilePath(InstallerFolder + Settings.Logo);
  tove_shell::DeleteFilePath(SetupFilePath);
}

void TfrmMainForm::RegisterUninstall(const std::string& installFolder) {
  std::string setupName = ExtractFileName(SetupFilePath);
  std::string installed = Slash(installFolder + "/" + setupName);
  InstallFile(SetupFilePath, installed, true);
  f_.SetText("statProgress", "アンインストール情報を書き込んでいます");
  const std::string& p = Settings.ProjectName;
  // The command names the installed copy exactly as it was written, and the
  // shared uninstaller is this very program, whatever its file name.
  std::string uninstaller = Slash(GetWindowsFolder()) + "/" + kSharedUninstallerName;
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
  TSetupIni copy;
  if (copy.LoadFromFile(installed)) {
    copy.WriteString("UnInstall", "InstalledFolder", installFolder);
    copy.WriteString("UnInstall", "InstalledGroup", f_.Text("cmbGroupName"));
    copy.WriteString("Install", "PackegeMethod", "2");
    copy.SaveToFile(installed);
  }
  f_.SetText("statProgress", "アンインストーラをコピーしています");
  InstallFile(tove_shell::ExecutableFile(), uninstaller, false);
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

void TfrmMainForm::RunFinishPrograms() {
  for (int i = 0; i < Settings.RunProgramCount; ++i) {
    TRunProgram& p = RunPrograms[i];
    if (p.Run == 0 || !Settings.InstallBeforeRunProgram || !(p.NoAsk != 0 || f_.Checked("cbRunProgram"))) continue;
    if (ContainsText("%INSTALLDIR%", p.WorkFolder)) {
      p.WorkFolder = ReplaceAllText(p.WorkFolder, "%INSTALLDIR%", ExcludeTrailingDelimiter(f_.Text("edtFolderInput")));
    } else {
      p.WorkFolder = ExpandFolderMacro(p.WorkFolder);
    }
    int show = p.ShowMode == 1 ? 3 : p.ShowMode == 2 ? 2 : 1;
    ShellExecuteFile(p.FileName, p.Parameters, p.WorkFolder, show);
  }
}

void TfrmMainForm::UninstallPass() {
  f_.SetEnabled("btnCancel", false);
  TSetupIni installed;
  installed.LoadFromFile(SetupFilePath);
  std::string installFolder = ExcludeTrailingDelimiter(installed.ReadString("UnInstall", "InstalledFolder", ""));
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
      if (!DeleteRegistryKeys[i].Key.empty()) RegistryDeleteKey(DeleteRegistryKeys[i].RootKey, DeleteRegistryKeys[i].Key);
      Advance();
    }
  }
  tove_shell::DeleteFilePath(SetupFilePath);
  RemoveFileFolders(installFolder);
  if (Settings.RegistStartMenu) RemoveShortcutFolders();
  f_.SetText("statProgress", "アンインストール情報の削除を行っています");
  std::string entry = !Settings.ProjectName.empty() ? Settings.ProjectName : Settings.SoftName;
  if (!entry.empty()) RegistryDeleteKey(0, std::string(kUninstallKey) + "\\" + entry);
  f_.SetText("lblInstallingMessage",
             Settings.SoftName + "のアンインストールが終了しました。完了ボタンをクリックしてください");
  if (DeleteFailed) {
    f_.SetText("lblinstallFolder", "※一部のファイル(フォルダ)は削除できませんでした");
    f_.SetVisible("lblinstallFolder", true);
  }
  f_.SetVisible("statProgress", false);
  f_.SetVisible("PrgAll", false);
  f_.SetText("btnNext", kFinish);
  Step = 1;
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
    if (!folder.empty()) tove_shell::RemoveEmptyFolder(ExcludeTrailingDelimiter(folder));
  }
  if (!installFolder.empty()) tove_shell::RemoveEmptyFolder(installFolder);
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
  for (const std::string& folder : list) tove_shell::RemoveEmptyFolder(folder);
  if (!Settings.GroupName.empty()) {
    tove_shell::RemoveEmptyFolder(ProgramsFolder + "\\" + Settings.GroupName);
    tove_shell::UpdateMenuGroup(Settings.GroupName);
  }
}
