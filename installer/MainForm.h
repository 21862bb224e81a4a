// The installer's one window: the install wizard and the uninstaller.
//
// The form's controls live on an IForm (GTK on screen, the scripted form in
// tests); this class holds the step machine of the Next and Back buttons
// (MainForm.cpp) and the passes over the setup file's tables: the install
// pass and the files (InstallPass.cpp), the shortcuts, registry values and
// uninstall entry both ways (SystemEntries.cpp), the uninstall pass and the
// removal of files and folders (UninstallPass.cpp).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "installer/BrowseDialog.h"

class IForm;
struct TFileInfo;

// The product name of the setup program itself.
extern const char* const kSetupProductName;
// The shared uninstaller's file name in the Windows folder.
extern const char* const kSharedUninstallerName;
// "Software\Microsoft\Windows\CurrentVersion\Uninstall" under HKEY_LOCAL_MACHINE.
extern const char* const kUninstallKey;

// The read-me's lines as its box lists them: cut at CR LF, CR or LF; a
// line break at the very end opens no empty line after it.
std::vector<std::string> ReadMeLines(const std::string& text);

class TfrmMainForm {
 public:
  explicit TfrmMainForm(IForm& form);

  // Creates the controls and binds the handlers.
  void BuildControls();
  void FormCreate();
  // arguments: the command line without the program; programFile: the
  // running program's own file.
  void FormActivate(const std::vector<std::string>& arguments, const std::string& programFile);

  void btnNextClick();
  void btnRetryClick();
  void btnCancelClick();
  void btnBrowseFolderClick();
  void edtFolderInputChange();
  void AnimateStart();
  void AnimateStop();

  // The install pass over the install folder (no trailing separator),
  // ending on the finish page.
  void InstallPass(const std::string& folder);
  void ProcessFiles(const std::string& installFolder, bool uninstall);
  void ProcessShortcuts(const std::string& installFolder, const std::string& group, bool uninstall);
  // False when a value could not be written (the pass stops there).
  bool ProcessRegistryItems(const std::string& installFolder, bool uninstall);
  void DeletePackageFiles();
  // False when the installed setup-file copy or the entry could not be
  // written (a message has said so; the installation is not registered).
  bool RegisterUninstall(const std::string& installFolder);
  void RemoveOldVersion();
  // False when a program could not be started (a message named it).
  bool RunFinishPrograms();
  void UninstallPass();
  // Deletes the shared uninstaller when no uninstall entry names it any
  // more, with the list of our own folders and the ones that held it.
  void RemoveSharedUninstaller();
  // The last steps of an uninstall, after its setup file is gone: the
  // install folder when empty, the folders our layer made that are left
  // empty (OwnFolders.h), the shared uninstaller when unused.
  void FinishRemoval(const std::string& installFolder);
  // Lists the folders the install pass into that folder and group is about
  // to make besides those of its setup file (OwnFolders.h): only for an
  // installation that registers its uninstall.
  void RecordOwnFolders(const std::string& installFolder, const std::string& group);
  // True when an uninstall entry's command names this setup file.
  static bool SetupFileStillRegistered(const std::string& setupFile);
  // The uninstaller's menu entry: "<SoftName>のアンインストール" in the
  // applications menu's group (empty: no entry for this setup file).
  static std::string UninstallMenuEntryName();
  static std::string UninstallMenuEntryFile(const std::string& group);
  void RemoveUninstallMenuEntry();
  // Where the finish text says the uninstaller's entry is ("「group」の「name」");
  // empty when none was made.
  std::string UninstallMenuEntry;

  // The folder a [File] row installs into, with a trailing separator.
  static std::string TargetFolder(const TFileInfo& f, const std::string& installFolder);

  bool UninstallMode = false;
  int Step = 0;
  std::string ProgramsFolder;
  std::string FoundFolder;
  bool DeleteFailed = false;
  bool RebootNeeded = false;
  bool PassFailed = false;
  // What the program's exit code says: 0 only after a finished install or
  // uninstall, or a cancel the user chose; 1 after any failure, and while
  // neither has happened.
  int ExitCode = 1;
  TBrowseDialog BrowseDialog;

 private:
  void Message(const std::string& text);
  void Advance();
  void InstallFiles(const std::string& installFolder);
  void RemoveFiles(const std::string& installFolder);
  void RemoveFileFolders(const std::string& installFolder);
  void RemoveShortcutFolders();
  // For each row of StartMenus, the FileInfos row its target names (the
  // first [File] key equal to it); -1 when none does.
  std::vector<int> ShortcutRows() const;
  bool ReadMeShown() const;
  void ShowFreeSpace(const std::string& folder);
  // The folder the folder page's edit names, "~" expanded (and then shown
  // in the edit; empty when the edit is); false after a message when it is
  // refused: a relative path, a U+FFFD that names no folder.
  bool AcceptFolder(std::string& folder);
  // Shows a failure and closes the window; the program ends with ExitCode 1.
  void Fail(const std::string& text);
  // Removes the temporaries a killed copy left in a folder the pass
  // touches (once per folder and run).
  void SweepTemporaries(const std::string& folder);
  std::set<std::string> swept_;

  IForm& f_;
  bool activated_ = false;
  bool hasArgument_ = false;
  int progress_ = 0;
  int progressMax_ = 0;
};
