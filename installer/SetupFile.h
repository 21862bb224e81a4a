// The setup file "UNINST.UIS": an INI text (Shift-JIS) naming the product,
// the wizard's texts and options, the files, shortcuts, registry values,
// keys to delete and programs to run; and the global records and
// fixed-capacity tables the installer fills from it once at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The INI text as the installer reads and rewrites it. Nothing is trimmed;
// section and key names compare without regard to the case of ASCII
// letters; the first section of a name and the first line of a key win.
class TSetupIni {
 public:
  void LoadFromText(const std::string& bytes);
  bool LoadFromFile(const std::string& path);
  // The text as it is written back: every section in memory order, a
  // blank line after each, CR LF line ends; comments and blank lines are gone.
  std::string Text() const;
  bool SaveToFile(const std::string& path) const;

  bool SectionExists(const std::string& section) const;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // The key of every line of the section in file order ("" for a line without "=").
  std::vector<std::string> ReadSection(const std::string& section) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  struct Section {
    std::string name;
    std::vector<std::string> lines;
  };
  const Section* Find(const std::string& name) const;
  const std::string* FindLine(const std::string& section, const std::string& key) const;
  std::vector<Section> sections_;
};

struct TLSSettings {
  std::string ProjectName, SoftName, License, Title, Folder, NonHitFolder, Logo;
  bool LogoStretch = true, LogoCenter = true, UnInstall = true;
  int PackegeMethod = 1;
  std::string GroupName;
  bool RegistStartMenu = false, CreateDesktop = false, CreateStartup = false, ConfirmationGroupAuto = true,
       Registry = false, IgNoreTimeStamp = false;
  int InstallVersion = 31, FileCount = 0, StartMenuCount = 0, RegistryCount = 0, DeleteKeyCount = 0,
      DeleteFolderCount = 0, RunProgramCount = 0, InstallSizeInt = 0;
  std::string InstallSize, ReadMe;
  bool ReadMeIsLicense = false, ShowReadMe = false, UninstallOldVersion = false, OVNotInstall = false,
       InstallBeforeRunProgram = false, RunProgram = false, ChangeMessage = false;
  std::string RunProgramMessage;
};

struct TSupportInfo {
  bool UseLicenseInfo = false;
  std::string Version, Publisher, URLInfoAbout, URLupdateInfo, HelpLink, HelpTelephon;
};

struct TFileInfo {
  std::string SourceName, DestName, BaseFolder, SubFolder, DisplayName;
  std::uint8_t AskOverwrite = 0, RegisterServer = 0;
  int IsFolder = 0, OSMask = 31;
};

struct TStartMenu {
  std::string Name, TargetFile, Arguments, WorkFolder;
  int FolderKind = 1, ShowMode = 0;
};

struct TRegistryItem {
  int RootKey = 2;
  std::string Key, SubKey, ValueName, Data;
  int ValueType = 0, DataSize = 4;
};

struct TDeleteRegistryKey {
  int RootKey = 2;
  std::string Key;
};

struct TDeleteFolder {
  std::string BaseFolder, SubFolder;
};

struct TRunProgram {
  std::string WorkFolder, FileName, Parameters;
  std::uint8_t Run = 0, NoAsk = 0;
  int ShowMode = 0;
};

// Table capacities; entries past them are not read.
constexpr int kMaxFiles = 1502, kMaxStartMenus = 52, kMaxRegistryItems = 202, kMaxDeleteKeys = 202,
              kMaxDeleteFolders = 1502, kMaxRunPrograms = 101;

extern TLSSettings Settings;
extern TSupportInfo SupportInfo;
extern bool UninstallRegistry, SFFileNoDelete, SystemFolderMessage;
extern bool ShowCopyright;  // the welcome page's fixed legal notice (NoCopyright2 = 0)
extern std::string SetupFilePath;
extern std::string InstallerFolder;  // with a trailing separator
extern bool AllShortcutsOutsideGroup;
extern std::array<TFileInfo, kMaxFiles> FileInfos;
extern std::array<TStartMenu, kMaxStartMenus> StartMenus;
extern std::array<TRegistryItem, kMaxRegistryItems> RegistryItems;
extern std::array<TDeleteRegistryKey, kMaxDeleteKeys> DeleteRegistryKeys;
extern std::array<TDeleteFolder, kMaxDeleteFolders> DeleteFolders;
extern std::array<TRunProgram, kMaxRunPrograms> RunPrograms;

// The setup file as read at start-up (the passes list its [File] keys).
extern TSetupIni LoadedSetup;

// Back to the state before any setup file was read.
void ResetSetupData();

// The setup file's name as packages ship it.
extern const char* const kSetupFileName;

// Chooses and reads the setup file: the argument when one is given
// (it must name an existing file), else InstallerFolder + "UNINST.UIS".
// False when no usable file exists; nothing is filled then.
bool ReadSetupFile(const std::string& argument, bool hasArgument);
// Fills the records and tables from setup-file text.
void ReadSetupText(const TSetupIni& ini);

// Why a setup file cannot drive its pass, as the message that says so; empty
// when it can. An install needs the [Install] section and at least one
// [File] row; an uninstall needs [UnInstall] InstalledFolder (without it no
// installed file could be found); for both no list section may hold more
// rows than its table (the message names the limit): rows past it would
// be dropped and the game installed or removed incomplete.
std::string SetupFileProblem(const TSetupIni& ini, bool uninstall);
// The message of an installed copy without its install folder.
std::string NoInstalledFolderText();

std::string UnescapeEquals(const std::string& text);

// The running system's bit of the operating-system mask. Linux counts as
// the newest kind the masks know (2: NT 5.0 and later).
int RunningOSBit();
void SetRunningOSBit(int bit);  // tests
bool IsOSUnsupported(int mask);
