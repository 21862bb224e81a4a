#include "installer/MainForm.h"

#include "installer/BuiltInLogo.h"
#include "installer/PassText.h"
#include "installer/RegAPI.h"
#include "installer/SetupFile.h"
#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"
#include "platform/fs/Path.h"
#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"
#include "platform/shell/ShellFolders.h"

const char* const kSetupProductName = "ヴェルナセットアップ";
const char* const kSharedUninstallerName = "zvunin";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace {

const char kNext[] = "次へ(&N)";
const char kCancel[] = "キャンセル";
const char kAgree[] = "同意する";
const char kDisagree[] = "同意しない";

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

}  // namespace

TfrmMainForm::TfrmMainForm(IForm& form) : f_(form) {
  BrowseDialog.Caption = "インストール先のフォルダを指定してください";
  BrowseDialog.Options = biReturnOnlyFSDirs | biStatusText;
}

void TfrmMainForm::BuildControls() {
  IForm& f = f_;
  f.SetCaption("アンインストーラ");
  // A dialog border without title-bar buttons; where a window manager shows
  // a close box all the same, it is the wizard's own Cancel.
  f.SetTitleBarButtons(false);
  f.SetFormColor(kNavy & 0xFFFFFFu);
  ControlSpec logo = Spec("imgLogo", "", ControlKind::Image, 8, 8, 97, 241);
  f.AddControl(logo);
  f.SetPictureData("imgLogo", BuiltInLogo());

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
  memo.wrap = true;  // the read-me's long lines wrap inside the box
  f.AddControl(memo);
  f.AddControl(label("lblLicense", "pnlReadMe", 8, 234, 488, 20,
                     "ライセンス契約に同意しますか。同意はない場合はソフトをインストールすることはできません。", false));

  panel("pnlConfirmation", 112, 393, false);
  f.AddControl(label("statInstallFolder", "pnlConfirmation", 16, 16, 360, 96,
                     "インストール先のフォルダを指定してください。変更したい場合は「...」ボタンをクリックしてフォルダを指定するかまたは直接フォルダ名を入力してください。以下で指定したフォルダ内にさらにサブフォルダが作成される場合もあります"));
  f.AddControl(label("lblFolder", "pnlConfirmation", 16, 116, 240, 16, "インストール先フォルダ(&F)", true, false));
  ControlSpec folderInput = Spec("edtFolderInput", "pnlConfirmation", ControlKind::Edit, 16, 136, 320, 24);
  folderInput.path = true;  // typed folders keep every byte
  f.AddControl(folderInput);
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
  f.SetCloseBoxButton("btnCancel");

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
  hasArgument_ = !arguments.empty();
  std::string argument;
  if (hasArgument_) {
    // The argument comes with its quotation marks removed; a relative path
    // names a file from the folder the program was started in, so it is
    // made absolute before the current folder changes.
    argument = arguments[0];
    if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
      argument = argument.substr(1, argument.size() - 2);
    if (!argument.empty()) argument = tove_shell::AbsolutePath(argument);
  }
  // The package files are named from InstallerFolder, never from the
  // current folder: a folder that cannot be entered changes nothing.
  platform::fs::SetCurrentDirectory(InstallerFolder);
  ProgramsFolder = ExcludeTrailingDelimiter(GetShellFolder(1));

  if (!ReadSetupFile(argument, hasArgument_)) {
    if (hasArgument_) {
      // The uninstall deletes its setup file after the uninstall entry that
      // names it: a missing file that no entry names is an uninstall that
      // has finished, perhaps killed just after the file went. What it
      // leaves (its empty folder, the unused shared uninstaller) goes now,
      // and the run counts as done.
      bool finished = !argument.empty() && !tove_shell::PathExists(argument) && !SetupFileStillRegistered(argument);
      if (finished) {
        swept_.clear();
        FinishRemoval(ExcludeTrailingDelimiter(ExtractFilePath(argument)));
      }
      Fail("アンインストール情報ファイルが存在しません。");
      if (finished) ExitCode = 0;
    } else {
      Fail(std::string("このプログラムは") + kSetupProductName + "のアンインストーラプログラムです。\n削除すると" +
           kSetupProductName + "でインストールしたアプリケーションがアンインストールできなくなります。");
    }
    return;
  }
  // A file that lacks what its pass needs is refused before anything is
  // changed or deleted.
  std::string problem = SetupFileProblem(LoadedSetup, hasArgument_);
  if (!problem.empty()) {
    Fail(problem);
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
        Fail("旧バージョンがインストールされています。\n最初に" + Settings.SoftName +
             "をアンインストールしてから再度行ってください");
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
    // The setup file's picture replaces the built-in logo (which stays
    // when the file cannot be loaded).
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

std::vector<std::string> ReadMeLines(const std::string& text) {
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
  return lines;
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
        f_.SetItems("mmReadMe", ReadMeLines(text));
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
      ShowFreeSpace(FoundFolder);
      f_.SetText("edtFolderInput", FoundFolder);
      edtFolderInputChange();
      break;

    case 2: {
      std::string folder;
      if (!AcceptFolder(folder)) break;  // a message said why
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
      // Menu and desktop entries are UTF-8 text: a folder they would name
      // whose name is no UTF-8 cannot go in one. Nothing is installed then,
      // rather than entries that start nothing.
      if (Settings.StartMenuCount > 0 || !UninstallMenuEntryName().empty()) {
        const std::string home = GetWindowsFolder();  // the shared uninstaller's
        const bool own = !tove_shell::PathHasUtf8Form(folder);
        if (own || !tove_shell::PathHasUtf8Form(home)) {
          Message((own ? folder : home) + " の名前はUTF-8の文字ではないため、メニューやデスクトップの項目に書けません。\n" +
                  (own ? "UTF-8の名前のフォルダを指定してください" : "UTF-8の名前のホームフォルダでインストールしてください"));
          break;
        }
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
          ExitCode = 0;  // the user's own choice
          f_.Close();
          return;
        }
      }
      InstallPass(ExcludeTrailingDelimiter(edit));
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
        ExitCode = 0;
        f_.Close();
      } else {
        ExitCode = RunFinishPrograms() ? 0 : 1;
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
    ExitCode = 0;  // the user's own choice
    f_.Close();
  }
}

void TfrmMainForm::Fail(const std::string& text) {
  Message(text);
  ExitCode = 1;
  f_.Close();
}

void TfrmMainForm::btnBrowseFolderClick() {
  // The dialog opens at the folder the page proposes now (the edit's text,
  // typed or chosen), not at an empty view of recent files.
  BrowseDialog.Directory = f_.Text("edtFolderInput");
  if (!BrowseDialog.Execute(f_)) return;
  f_.SetText("edtFolderInput", BrowseDialog.Directory);
  edtFolderInputChange();
  ShowFreeSpace(BrowseDialog.Directory);
}

void TfrmMainForm::ShowFreeSpace(const std::string& folder) {
  f_.SetText("lblDiskFree", DriveOf(folder) + "ドライブの空き容量 :" + FreeSpaceText(folder));
}

bool TfrmMainForm::AcceptFolder(std::string& folder) {
  const std::string typed = f_.Text("edtFolderInput");
  // "~" is the home folder, as in a shell and GTK's own location bar.
  folder = tove_shell::ExpandHome(typed);
  if (folder.empty()) return true;
  // Any other relative path would name a folder from the installer's
  // current folder, the package's, which the user neither sees nor means:
  // only a full path is taken.
  if (folder[0] != '/') {
    Message(folder + " はフルパスではありません。\n「/」で始まるフルパスでインストール先のフォルダを指定してください");
    return false;
  }
  // The user sees where the install goes, and the checks below and the
  // pass take that folder.
  if (folder != typed) {
    f_.SetText("edtFolderInput", folder);
    edtFolderInputChange();
    ShowFreeSpace(folder);
  }
  // A byte of a name that is no UTF-8 shows as U+FFFD; a path edit keeps
  // the real bytes as long as the user leaves it alone. A U+FFFD typed (or
  // left in a path the user edited) names a folder of that character only,
  // never the one shown: taken only when such a folder exists.
  const std::string native = tove_shell::PathToNative(folder);
  const std::size_t mark = native.rfind("\xEF\xBF\xBD");
  if (mark != std::string::npos) {
    const std::size_t end = native.find('/', mark);
    if (!tove_shell::FolderExists(tove_shell::SjisPath(native.substr(0, end)))) {
      Message(folder + " の名前には、表示できない文字の代わりに表示される文字が含まれています。\n"
                       "「...」ボタンでフォルダを選ぶか、名前を入力し直してください");
      return false;
    }
  }
  return true;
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
