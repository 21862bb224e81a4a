/*
 * Turns the setup file's INI text into the global records and tables of the installer.
 * ReadSetupFile picks the path, TSetupIni cuts the text into sections of raw lines, a copy is kept
 * in LoadedSetup, and ReadSetupText looks up the values and splits the list rows at '|'. The
 * counts in Settings say how many rows of each table are in use, so ResetSetupData needs them
 * intact to empty those rows. SetupFileProblem judges a TSetupIni by itself and changes no global.
 */
#include "installer/SetupFile.h"

#include <algorithm>
#include <string_view>

#include "installer/SystemAPI.h"
#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"

using tove_shell::SjisCharLen;
using tove_shell::SjisUpper;

TLSSettings Settings;
TSupportInfo SupportInfo;
bool UninstallRegistry = false, SFFileNoDelete = true, SystemFolderMessage = false;
bool ShowCopyright = true;
std::string SetupFilePath;
std::string InstallerFolder;
bool AllShortcutsOutsideGroup = true;
std::array<TFileInfo, kMaxFiles> FileInfos;
std::array<TStartMenu, kMaxStartMenus> StartMenus;
std::array<TRegistryItem, kMaxRegistryItems> RegistryItems;
std::array<TDeleteRegistryKey, kMaxDeleteKeys> DeleteRegistryKeys;
std::array<TDeleteFolder, kMaxDeleteFolders> DeleteFolders;
std::array<TRunProgram, kMaxRunPrograms> RunPrograms;
TSetupIni LoadedSetup;

const char* const kSetupFileName = "UNINST.UIS";

namespace {
int g_osBit = 2;

// Walks from the start, since the second byte of a Shift-JIS pair can equal an ASCII character: a
// line whose last character ends in byte 0x5D does not end in ']'.
bool LastCharIs(const std::string& s, char c) {
  if (s.empty()) return false;
  std::size_t last = 0;
  for (std::size_t i = 0; i < s.size(); i += SjisCharLen(s, i)) last = i;
  return SjisCharLen(s, last) == 1 && s[last] == c;
}

// The first '=' that is a character of its own (a second byte may be 0x3D).
std::size_t EqualsAt(const std::string& line) { return platform::fs::FindChars(line, "="); }

std::string KeyOf(const std::string& line) {
  std::size_t eq = EqualsAt(line);
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}
bool HasKey(const std::string& line) { return EqualsAt(line) != std::string::npos; }
}  // namespace

// --- the INI text --------------------------------------------------------------

void TSetupIni::LoadFromText(const std::string& bytesIn) {
  sections_.clear();
  std::string bytes = bytesIn.substr(0, bytesIn.find('\0'));
  // Points into sections_, whose push_back may move the elements, so it is set anew after each
  // one.
  Section* cur = nullptr;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
    if (line.empty() || line[0] == ';') continue;
    // "[File]" is six bytes and names "File"; "[]" opens a section with an empty name. With a
    // space after the bracket the line is no header and joins the section above it.
    if (line[0] == '[' && line.size() >= 2 && LastCharIs(line, ']')) {
      sections_.push_back(Section{line.substr(1, line.size() - 2), {}});
      cur = &sections_.back();
      continue;
    }
    // Lines ahead of the first header belong to no section and are dropped.
    if (cur) cur->lines.push_back(line);
  }
}

// When the file cannot be read, the sections held before stay as they were.
bool TSetupIni::LoadFromFile(const std::string& path) {
  std::string bytes;
  if (!tove_shell::ReadWholeFile(path, bytes)) return false;
  LoadFromText(bytes);
  return true;
}

std::string TSetupIni::Text() const {
  std::string t;
  for (const Section& s : sections_) {
    t += "[" + s.name + "]\r\n";
    for (const std::string& l : s.lines) t += l + "\r\n";
    t += "\r\n";
  }
  return t;
}

bool TSetupIni::SaveToFile(const std::string& path) const { return tove_shell::WriteFileReplacing(path, Text()); }

// The pointer lasts only until sections_ changes: a load, or a WriteString that adds a section,
// may leave it dangling.
const TSetupIni::Section* TSetupIni::Find(const std::string& name) const {
  std::string up = SjisUpper(name);
  for (const Section& s : sections_)
    if (SjisUpper(s.name) == up) return &s;
  return nullptr;
}

bool TSetupIni::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

const std::string* TSetupIni::FindLine(const std::string& section, const std::string& key) const {
  const Section* s = Find(section);
  // An empty key is never found, so a line that starts with '=' cannot be looked up.
  if (!s || key.empty()) return nullptr;
  std::string up = SjisUpper(key);
  // Upper-casing keeps the length, so only keys of the key's length are
  // compared: a lookup no longer copies every line of a long section.
  for (const std::string& l : s->lines) {
    const std::size_t eq = EqualsAt(l);
    // A line without '=' gives npos here, which no key length equals. For "Title" only lines with
    // '=' at offset 5 are upper-cased and compared.
    if (eq == up.size() && SjisUpper(std::string_view(l).substr(0, eq)) == up) return &l;
  }
  return nullptr;
}

std::string TSetupIni::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  const std::string* l = FindLine(section, key);
  // The value runs from the first '=' to the line's end: "A=b=c" gives "b=c". A line "A=" gives an
  // empty text, not def.
  return l ? l->substr(EqualsAt(*l) + 1) : def;
}

int TSetupIni::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::string* l = FindLine(section, key);
  std::int64_t v;
  // def also stands in for text that is no number, such as an empty value or "5 " with its
  // trailing space.
  if (!l || !ParseSetupNumber(l->substr(EqualsAt(*l) + 1), v)) return def;
  return static_cast<int>(v);
}

// Every number but 0 is true, -1 included; words such as "yes" do not parse and give def.
bool TSetupIni::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::string> TSetupIni::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section))
    for (const std::string& l : s->lines) keys.push_back(KeyOf(l));
  return keys;
}

// Changes the first line of the key in place, in the spelling given here, or appends one; a
// missing section is added at the end. The key must hold no '=' and no text a line break, or the
// file would read back differently.
void TSetupIni::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  std::string upSec = SjisUpper(section), upKey = SjisUpper(key);
  Section* s = nullptr;
  for (Section& c : sections_)
    if (SjisUpper(c.name) == upSec) {
      s = &c;
      break;
    }
  if (!s) {
    sections_.push_back(Section{section, {}});
    s = &sections_.back();
  }
  for (std::string& l : s->lines)
    if (HasKey(l) && SjisUpper(KeyOf(l)) == upKey) {
      l = key + "=" + value;
      return;
    }
  s->lines.push_back(key + "=" + value);
}

// --- the records -----------------------------------------------------------------

std::string UnescapeEquals(const std::string& text) {
  // A key ends at its first '=', so '?' stands for it in names: "a?b.txt" becomes "a=b.txt". The
  // length stays the same, so the walk by characters holds while out is edited.
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); i += SjisCharLen(out, i))
    if (out[i] == '?' && SjisCharLen(out, i) == 1) out[i] = '=';
  return out;
}

int RunningOSBit() { return g_osBit; }
void SetRunningOSBit(int bit) { g_osBit = bit; }

// 31 has all five bits and fits whatever bit is set; 0 and numbers outside 1 to 31 fit nothing.
// With the bit 2, mask 6 is supported (6 & 2 = 2) and mask 5 is not (5 & 2 = 0).
bool IsOSUnsupported(int mask) {
  if (mask == 31) return false;
  if (mask <= 0 || mask >= 32) return true;
  return (mask & g_osBit) == 0;
}

namespace {
// Empties the first `count` rows of a table. Rows past a table's count are
// never read: every pass walks its table up to the count, and every reader
// writes a row whole before it counts it.
template <class Row, std::size_t N>
void ClearRows(std::array<Row, N>& rows, int count) {
  // The clamp keeps a count outside 0 to N from writing past the table.
  std::fill_n(rows.begin(), std::clamp<int>(count, 0, static_cast<int>(N)), Row());
}
}  // namespace

void ResetSetupData() {
  // The rows in use, by the counts before they are reset: a reset stays
  // cheap however large the tables are.
  ClearRows(FileInfos, Settings.FileCount);
  ClearRows(StartMenus, Settings.StartMenuCount);
  ClearRows(RegistryItems, Settings.RegistryCount);
  ClearRows(DeleteRegistryKeys, Settings.DeleteKeyCount);
  ClearRows(DeleteFolders, Settings.DeleteFolderCount);
  ClearRows(RunPrograms, Settings.RunProgramCount);
  Settings = TLSSettings();
  SupportInfo = TSupportInfo();
  UninstallRegistry = false;
  SFFileNoDelete = true;
  SystemFolderMessage = false;
  ShowCopyright = true;
  SetupFilePath.clear();
  AllShortcutsOutsideGroup = true;
  LoadedSetup = TSetupIni();
}

// Scalars are set whether or not the file has them, by way of the defaults.
// AllShortcutsOutsideGroup is only ever cleared here, so ResetSetupData has to run before a second
// file is read. DeleteFolders is not filled here.
void ReadSetupText(const TSetupIni& ini) {
  const char* I = "Install";
  TLSSettings& s = Settings;
  s.SoftName = ini.ReadString(I, "SoftName", "");
  s.Title = ini.ReadString(I, "Title", "インストーラへようこそ");
  s.License = ini.ReadString(I, "License", "");
  SupportInfo.Version = ini.ReadString(I, "Version", "");
  s.Folder = ini.ReadString(I, "Folder", "");
  s.NonHitFolder = ini.ReadString(I, "NonHitFolder", "");
  s.InstallSize = ini.ReadString(I, "InstallSize", "");
  s.InstallSizeInt = ini.ReadInteger(I, "InstallSizeInt", 0);
  ShowCopyright = !ini.ReadBool(I, "NoCopyright2", false);
  s.Logo = ini.ReadString(I, "Logo", "");
  s.LogoStretch = !ini.ReadBool(I, "LogoNoResize", false);
  s.LogoCenter = !ini.ReadBool(I, "LogoNoCenter", false);
  s.GroupName = ini.ReadString(I, "GroupName", "");
  s.RegistStartMenu = ini.ReadBool(I, "RegistStartMenu", false);
  s.CreateDesktop = ini.ReadBool(I, "CreateDesktop", false);
  s.CreateStartup = ini.ReadBool(I, "CreateStartup", false);
  s.ConfirmationGroupAuto = ini.ReadBool(I, "ConfirmationGroupAuto", true);
  s.Registry = ini.ReadBool(I, "Registry", false);
  s.ProjectName = ini.ReadString(I, "ProjectName", "");
  s.UnInstall = ini.ReadBool(I, "UnInstall", true);
  s.UninstallOldVersion = ini.ReadBool(I, "UninstallOldVersion", false);
  s.OVNotInstall = ini.ReadBool(I, "OVNotInstall", false);
  s.ReadMe = ini.ReadString(I, "ReadMe", "");
  s.ReadMeIsLicense = ini.ReadBool(I, "ReadMeIsLicense", false);
  s.ShowReadMe = ini.ReadBool(I, "ShowReadMe", false);
  s.InstallVersion = ini.ReadInteger(I, "InstallVersion", 31);
  s.IgNoreTimeStamp = ini.ReadBool(I, "IgNoreTimeStamp", false);
  s.PackegeMethod = ini.ReadInteger(I, "PackegeMethod", 1);
  s.InstallBeforeRunProgram = ini.ReadBool(I, "InstallBeforeRunProgram", false);
  s.RunProgram = ini.ReadBool(I, "RunProgram", false);
  s.ChangeMessage = ini.ReadBool(I, "ChangeMessage", false);
  s.RunProgramMessage = ini.ReadString(I, "RunProgramMessage", "プログラムの実行(&R)");

  const char* L = "LicenseInfo";
  SupportInfo.UseLicenseInfo = ini.ReadBool(L, "UseLicenseInfo", false);
  SupportInfo.Publisher = ini.ReadString(L, "Publisher", "");
  SupportInfo.URLInfoAbout = ini.ReadString(L, "URLInfoAbout", "");
  SupportInfo.URLupdateInfo = ini.ReadString(L, "URLupdateInfo", "");
  SupportInfo.HelpLink = ini.ReadString(L, "HelpLink", "");
  SupportInfo.HelpTelephon = ini.ReadString(L, "HelpTelephon", "");

  UninstallRegistry = ini.ReadBool("UnInstallOption", "Registry", false);
  SFFileNoDelete = ini.ReadBool("UnInstallOption", "SFFileNoDelete", true);
  SystemFolderMessage = ini.ReadBool("UnInstallOption", "SystemFolderMessage", false);

  // The list sections: one entry per line, its value looked up by its key.
  auto entries = [&](const char* section, int capacity, const char* def) {
    // Values keep the order and positions of ReadSection, so values[i] belongs to keys[i]. Since
    // each is looked up by key, two lines with the same key both get the first line's value.
    std::vector<std::string> values;
    for (const std::string& key : ini.ReadSection(section)) {
      // Stopping at the capacity keeps the loops below inside their arrays; SetupFileProblem
      // reports a section with more rows.
      if (static_cast<int>(values.size()) >= capacity) break;
      // A line without a key still takes up a row: def has only empty fields, so its numbers
      // become the defaults given to GetIntField.
      values.push_back(key.empty() ? std::string(def) : ini.ReadString(section, key, def));
    }
    return values;
  };

  std::vector<std::string> keys = ini.ReadSection("File");
  std::vector<std::string> values = entries("File", kMaxFiles, "|||");
  s.FileCount = static_cast<int>(values.size());
  for (int i = 0; i < s.FileCount; ++i) {
    ProcessMessages();
    const std::string& v = values[i];
    TFileInfo& f = FileInfos[i];
    f = TFileInfo();
    f.SourceName = ExtractFileName(UnescapeEquals(keys[i]));
    // A row "X|sub|1|Doc|0|0|6|b.txt" gives base folder X, sub-folder sub, AskOverwrite 1, display
    // name Doc, IsFolder 0, RegisterServer 0, mask 6 and target name b.txt.
    f.BaseFolder = GetField(v, '|', 1);
    f.SubFolder = UnescapeEquals(GetField(v, '|', 2));
    f.AskOverwrite = static_cast<std::uint8_t>(GetIntField(v, '|', 0, 3));
    f.DisplayName = GetField(v, '|', 4);
    f.IsFolder = GetIntField(v, '|', 0, 5);
    f.RegisterServer = static_cast<std::uint8_t>(GetIntField(v, '|', 0, 6));
    // Rows with no seventh field get 31, which IsOSUnsupported accepts on every system.
    f.OSMask = GetIntField(v, '|', 31, 7);
    f.DestName = UnescapeEquals(GetField(v, '|', 8));
    if (f.DestName.empty()) f.DestName = f.SourceName;
  }

  values = entries("StartMenuItem", kMaxStartMenus, "||||");
  s.StartMenuCount = static_cast<int>(values.size());
  for (int i = 0; i < s.StartMenuCount; ++i) {
    ProcessMessages();
    const std::string& v = values[i];
    TStartMenu& m = StartMenus[i];
    m = TStartMenu();
    m.Name = GetField(v, '|', 1);
    // Stored as a bare name in capitals, "bin\game.exe" as "GAME.EXE", so whatever is compared
    // with it must go through SjisUpper too.
    m.TargetFile = SjisUpper(ExtractFileName(UnescapeEquals(GetField(v, '|', 2))));
    m.Arguments = GetField(v, '|', 3);
    m.FolderKind = GetIntField(v, '|', 1, 4);
    m.ShowMode = GetIntField(v, '|', 0, 5);
    m.WorkFolder = UnescapeEquals(GetField(v, '|', 6));
    // Kinds 0, 3 and 4 are the desktop, startup and send-to folders, where CreateShortcut adds no
    // group folder. One entry of another kind is enough to clear the flag.
    if (m.FolderKind != 0 && m.FolderKind != 3 && m.FolderKind != 4) AllShortcutsOutsideGroup = false;
  }

  values = entries("Registry", kMaxRegistryItems, "||||");
  s.RegistryCount = static_cast<int>(values.size());
  for (int i = 0; i < s.RegistryCount; ++i) {
    ProcessMessages();
    const std::string& v = values[i];
    TRegistryItem& r = RegistryItems[i];
    r = TRegistryItem();
    r.Data = GetField(v, '|', 1);
    // The path is cut from its end: "Software\Maker\Game\Level" gives value name Level, sub-key
    // Game and key Software\Maker. "Game\Level" leaves the key empty, and a path ending in '\'
    // gives an empty value name.
    std::string path = GetField(v, '|', 2);
    std::size_t last = LastCharPos(path, '\\');
    r.ValueName = last == std::string::npos ? path : path.substr(last + 1);
    std::string before = last == std::string::npos ? std::string() : path.substr(0, last);
    std::size_t mid = LastCharPos(before, '\\');
    r.SubKey = mid == std::string::npos ? before : before.substr(mid + 1);
    r.Key = mid == std::string::npos ? std::string() : before.substr(0, mid);
    r.RootKey = GetIntField(v, '|', 2, 3);
    r.ValueType = GetIntField(v, '|', 0, 4);
    r.DataSize = GetIntField(v, '|', 4, 5);
  }

  values = entries("DeleteKey", kMaxDeleteKeys, "|");
  s.DeleteKeyCount = static_cast<int>(values.size());
  for (int i = 0; i < s.DeleteKeyCount; ++i) {
    ProcessMessages();
    TDeleteRegistryKey& d = DeleteRegistryKeys[i];
    d.RootKey = GetIntField(values[i], '|', 2, 1);
    d.Key = GetField(UnescapeEquals(values[i]), '|', 2);
  }

  values = entries("RunProgram", kMaxRunPrograms, "");
  s.RunProgramCount = static_cast<int>(values.size());
  for (int i = 0; i < s.RunProgramCount; ++i) {
    ProcessMessages();
    std::string v = UnescapeEquals(values[i]);
    TRunProgram& p = RunPrograms[i];
    p.WorkFolder = GetField(v, '|', 1);
    p.FileName = GetField(v, '|', 2);
    p.Parameters = GetField(v, '|', 3);
    p.Run = static_cast<std::uint8_t>(GetIntField(v, '|', 0, 4));
    p.NoAsk = static_cast<std::uint8_t>(GetIntField(v, '|', 0, 5));
    p.ShowMode = GetIntField(v, '|', 0, 6);
  }
}

std::string NoInstalledFolderText() {
  return "アンインストール情報ファイルにインストール先のフォルダ ([UnInstall] InstalledFolder) がありません。\n"
         "アンインストールを中止します";
}

std::string SetupFileProblem(const TSetupIni& ini, bool uninstall) {
  const std::string stop = uninstall ? "アンインストールを中止します" : "インストールを中止します";
  if (!ini.SectionExists("Install")) return "セットアップファイルに [Install] セクションがありません。\n" + stop;
  struct Table {
    const char* section;
    int capacity;
  };
  // These limits have to match the capacities ReadSetupText passes to entries, or rows could be
  // dropped without a message.
  static const Table kTables[] = {{"File", kMaxFiles},           {"StartMenuItem", kMaxStartMenus},
                                  {"Registry", kMaxRegistryItems}, {"DeleteKey", kMaxDeleteKeys},
                                  {"RunProgram", kMaxRunPrograms}};
  for (const Table& t : kTables) {
    // Counts every kept line, with or without '=', because entries gives each a row. 1502 [File]
    // rows pass; 1503 do not.
    std::size_t rows = ini.ReadSection(t.section).size();
    if (rows > static_cast<std::size_t>(t.capacity))
      return std::string("セットアップファイルの [") + t.section + "] セクションには " + std::to_string(t.capacity) +
             " 行までしか書けません (" + std::to_string(rows) + " 行あります)。\n" + stop;
  }
  if (uninstall) {
    if (ini.ReadString("UnInstall", "InstalledFolder", "").empty()) return NoInstalledFolderText();
  } else if (ini.ReadSection("File").empty()) {
    return "セットアップファイルの [File] セクションにインストールするファイルがありません。\n" + stop;
  }
  return {};
}

bool ReadSetupFile(const std::string& argumentIn, bool hasArgument) {
  std::string argument = argumentIn;
  // The argument comes with its quotation marks removed.
  if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
    argument = argument.substr(1, argument.size() - 2);
  std::string beside = InstallerFolder + kSetupFileName;
  // An argument wins even when a file lies beside the installer, and a named file that does not
  // exist is a failure with no fall-back.
  if (!tove_shell::FileExists(beside) || hasArgument) {
    if (!hasArgument || !tove_shell::FileExists(argument)) return false;
  }
  std::string path = hasArgument ? argument : beside;
  TSetupIni ini;
  if (!ini.LoadFromFile(path)) return false;
  // The globals change only from here on, so a failed load leaves them as they were.
  SetupFilePath = path;
  LoadedSetup = ini;
  ReadSetupText(ini);
  return true;
}
