/*
 * Gives the installer its text, folder, shortcut and macro routines on top of the platform's shell
 * functions. Text is walked by whole Shift-JIS characters, so LastCharPos and FirstCharPos find
 * true separators; GetField, ExtractFileName and the macro code are built on them.
 * ExpandFolderMacro and ExpandInstallMacros put folders into setup-file text, and CreateShortcut
 * uses the first of them for a desktop entry. Program and shell folders come from the registry
 * when it names them, else from the platform. The form and the free-space source are pointers kept
 * here that may be null, and the code does without them then.
 */
#include "installer/SystemAPI.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "installer/RegAPI.h"
#include "installer/SetupFile.h"
#include "installer/StepPoint.h"
#include "platform/dialog/Form.h"
#include "platform/shell/Cp932.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/FileVersion.h"
#include "platform/shell/Files.h"
#include "platform/shell/ShellFolders.h"
#include "platform/shell/Spawn.h"

using tove_shell::SjisCharLen;
using tove_shell::SjisUpper;

const char* const kShortcutExtension = ".desktop";

namespace {
// Not owned: whoever sets it must set null before the form goes away, as ProcessMessages is called
// from inside long loops.
IForm* g_form = nullptr;
}  // namespace

void SetUiForm(IForm* form) { g_form = form; }
IForm* UiForm() { return g_form; }
void ProcessMessages() {
  if (g_form) g_form->PumpMessages();
}
int AskUser(const std::string& text, unsigned buttons) {
  // Without a form a question counts as agreed to: mrYes when a Yes button was asked for, else
  // mrOK.
  if (!g_form) return (buttons & mbYes) ? mrYes : mrOK;
  return g_form->MessageBox(text, "", MsgKind::Information, buttons);
}

// --- text helpers ------------------------------------------------------------

std::size_t LastCharPos(const std::string& s, char c) {
  // A plain search from the end could stop inside a character: the second byte of some Shift-JIS
  // pairs, such as 0x83 0x5C, equals '\'.
  std::size_t found = std::string::npos;
  for (std::size_t i = 0; i < s.size(); i += SjisCharLen(s, i))
    if (SjisCharLen(s, i) == 1 && s[i] == c) found = i;
  return found;
}

std::size_t FirstCharPos(const std::string& s, char c, std::size_t from) {
  // The walk starts at 0 and not at from, because character boundaries are only known from the
  // start of the text.
  for (std::size_t i = 0; i < s.size(); i += SjisCharLen(s, i))
    if (i >= from && SjisCharLen(s, i) == 1 && s[i] == c) return i;
  return std::string::npos;
}

namespace {
// Position of sub in text (upper-cased copies), starting on a character
// boundary at or after from.
std::size_t FindUpper(const std::string& text, const std::string& sub, std::size_t from) {
  if (sub.empty() || sub.size() > text.size()) return std::string::npos;
  for (std::size_t i = 0; i + sub.size() <= text.size(); i += SjisCharLen(text, i))
    if (i >= from && text.compare(i, sub.size(), sub) == 0) return i;
  return std::string::npos;
}
}  // namespace

bool ContainsText(const std::string& subText, const std::string& text) {
  if (text.empty()) return false;
  if (subText.empty()) return true;
  return FindUpper(SjisUpper(text), SjisUpper(subText), 0) != std::string::npos;
}

std::string TextAfterSeparator(const std::string& text, char separator) {
  std::size_t at = FirstCharPos(text, separator);
  return at == std::string::npos ? text : text.substr(at + 1);
}

std::string ReplaceAllText(const std::string& text, const std::string& find, const std::string& replacement) {
  if (find.empty()) return text;
  // Hits are found in the upper-cased copy and cut from the original at the same offsets, which
  // works because upper-casing keeps the length.
  std::string upText = SjisUpper(text), upFind = SjisUpper(find);
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t hit = FindUpper(upText, upFind, at);
    if (hit == std::string::npos) break;
    out.append(text, at, hit - at);
    out += replacement;
    // Going on after the hit in the source text means a replacement that itself contains find is
    // not replaced again. For "%X%" in "a%X%b" the hit is 1 and the next search starts at 4.
    at = hit + find.size();
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::string GetField(const std::string& text, char separator, int index) {
  // Fields count from 1: in "a||c" field 2 is empty and field 3 is "c". A field past the last also
  // gives an empty text, so the two cannot be told apart.
  if (index < 1) return {};
  std::size_t start = 0;
  for (int i = 1; i < index; ++i) {
    std::size_t at = FirstCharPos(text, separator, start);
    if (at == std::string::npos) return {};
    start = at + 1;
  }
  std::size_t end = FirstCharPos(text, separator, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool ParseSetupNumber(const std::string& text, std::int64_t& value, bool wide) {
  // Takes leading spaces, one sign, then "$" or "0x" for hexadecimal, then digits to the very end;
  // "-$10" is -16, while "12 " fails. value is untouched on failure.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  unsigned __int128 v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Checked after each digit, so v stays small enough for 128 bits however long the text is; the
    // exact limit is applied below.
    if (v > (static_cast<unsigned __int128>(1) << 64)) return false;
  }
  // Decimal numbers must fit the signed width; hexadecimal ones may use all
  // its bits (so $FFFFFFFF is -1 as a 32-bit number).
  using u128 = unsigned __int128;
  u128 limit;
  if (wide) limit = base == 16 ? u128(UINT64_MAX) : u128(INT64_MAX) + (negative ? 1 : 0);
  else limit = base == 16 ? u128(UINT32_MAX) : u128(INT32_MAX) + (negative ? 1 : 0);
  if (v > limit) return false;
  std::uint64_t bits = static_cast<std::uint64_t>(v);
  // Negated as unsigned, where wrapping is defined, so the lowest number of the signed range
  // causes no overflow.
  if (negative) bits = 0 - bits;
  // The narrow case goes through 32 bits to spread the sign: $FFFFFFFF becomes -1 and not
  // 4294967295.
  value = wide ? static_cast<std::int64_t>(bits) : static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
  return true;
}

int GetIntField(const std::string& text, char separator, int defaultValue, int index) {
  std::int64_t v;
  std::string f = GetField(text, separator, index);
  // The default covers a missing, empty or unreadable field; a written "0" stays 0.
  if (f.empty() || !ParseSetupNumber(f, v)) return defaultValue;
  return static_cast<int>(v);
}

std::string ExtractFileName(const std::string& path) {
  std::size_t cut = std::string::npos;
  for (char c : {'\\', '/', ':'}) {
    std::size_t at = LastCharPos(path, c);
    // npos is the largest size, so a first hit has to be taken without the comparison. The
    // rightmost of the three separators wins: "C:game.exe" gives "game.exe".
    if (at != std::string::npos && (cut == std::string::npos || at > cut)) cut = at;
  }
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExtractFilePath(const std::string& path) {
  return path.substr(0, path.size() - ExtractFileName(path).size());
}

namespace {
bool EndsWithDelimiter(const std::string& path) {
  if (path.empty()) return false;
  std::size_t last = 0;
  for (std::size_t i = 0; i < path.size(); i += SjisCharLen(path, i)) last = i;
  return SjisCharLen(path, last) == 1 && (path[last] == '\\' || path[last] == '/');
}
}  // namespace

std::string IncludeTrailingDelimiter(const std::string& path) {
  return EndsWithDelimiter(path) ? path : path + "\\";
}
std::string ExcludeTrailingDelimiter(const std::string& path) {
  // "/" alone stays: it is the top of the file system, not a delimiter.
  return (EndsWithDelimiter(path) && path.size() > 1) ? path.substr(0, path.size() - 1) : path;
}

// --- folders ---------------------------------------------------------------

int DriveNumber(const std::string& path) {
  if (path.empty()) return 0;
  char c = path[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // "C:\x" gives 3 and "/home" gives 0. No colon is asked for, so "game" gives 7.
  return (c >= 'A' && c <= 'Z') ? c - 'A' + 1 : 0;
}

std::string FreeSpaceTextOf(std::int64_t n) {
  if (n < 0) return "Unknown Disk Free Size";
  // Each unit starts at 1024 of itself and is rounded down: 1073741824 gives "1024MB", 1048576
  // gives "1024KB", and 1048575 is still shown in bytes.
  if (n >= 1073741824LL) return std::to_string(n / 1048576) + "MB";
  if (n >= 1048576LL) return std::to_string(n / 1024) + "KB";
  return std::to_string(n) + "byte";
}

// Linux has no drives: the free space is that of the file system that holds
// the path (or its nearest existing parent).
namespace {
std::int64_t (*g_freeSource)(const std::string&) = nullptr;
}
void SetDiskFreeBytesSource(std::int64_t (*source)(const std::string& path)) { g_freeSource = source; }
std::int64_t DiskFreeBytes(const std::string& path) {
  std::string p = path.empty() ? std::string(".") : path;
  return g_freeSource ? g_freeSource(p) : tove_shell::FreeBytes(p);
}
std::string FreeSpaceText(const std::string& path) { return FreeSpaceTextOf(DiskFreeBytes(path)); }

std::string DriveOf(const std::string& path) { return tove_shell::MountPointOf(path.empty() ? "." : path); }

std::string GetWindowsFolder() { return tove_shell::WindowsFolder(); }
std::string GetSystemFolder() { return tove_shell::SystemFolder(); }
std::string GetDosCommandFolder() { return GetWindowsFolder(); }
std::string GetSystemRootFolder() { return "/"; }

std::string GetProgramFilesFolder() {
  std::string v = RegistryReadString(0, "Software\\Microsoft\\Windows", "CurrentVersion", "ProgramFilesDir", "");
  return v.empty() ? tove_shell::ProgramFilesFolder() : v;
}

// Returns the folder that holds the file, not the file's path, or an empty text. The search goes
// depth first, and each folder is tested before its sub-folders.
std::string SearchFileInFolder(const std::string& folder, const std::string& fileName, bool recurse) {
  std::string f = ExcludeTrailingDelimiter(folder);
  if (!recurse) return tove_shell::FileExists(f + "\\" + fileName) ? f : std::string();
  std::vector<std::string> subs;
  for (const tove_shell::FolderEntry& e : tove_shell::ListFolder(f)) {
    // Linked folders are not entered: a link to a parent would never end.
    if (!e.isFolder || e.hidden || e.link) continue;
    std::string up = SjisUpper(e.name);
    if (up == "DLLCACHE" || up == "TEMP" || up == "SERVICEPACK") continue;
    subs.push_back(e.name);
  }
  if (tove_shell::FileExists(f + "\\" + fileName)) return f;
  for (const std::string& s : subs) {
    ProcessMessages();
    std::string r = SearchFileInFolder(f + "/" + s, fileName, true);
    if (!r.empty()) return r;
  }
  return {};
}

std::string SearchFileFolder(const std::string& fileName) {
  for (const std::string& root : {GetWindowsFolder(), GetSystemFolder(), GetProgramFilesFolder()}) {
    if (root.empty()) continue;
    std::string r = SearchFileInFolder(root, fileName, true);
    if (!r.empty()) return r;
  }
  return {};
}

void RebootSystem() {
  // Files in use are replaced by renaming at once (see CopyFileDeferred), so
  // nothing waits for a restart and the machine is never restarted.
}

void GetFileVersionWords(const std::string& fileName, int& major, int& minor, int& release, int& build) {
  std::uint16_t w[4];
  if (!tove_shell::ReadPEFileVersion(fileName, w)) {
    major = minor = release = build = -1;
    return;
  }
  major = w[0];
  minor = w[1];
  release = w[2];
  build = w[3];
}

std::int64_t GetFileDateTime(const std::string& fileName) { return tove_shell::FileWriteTime(fileName); }

bool RunAndWait(const std::string& commandLine) {
  return tove_shell::RunAndWait(tove_shell::SplitCommandLine(commandLine), [] { ProcessMessages(); });
}

// --- shell folders ---------------------------------------------------------

std::string GetUserShellFolder(int kind) {
  // Kind 0 is the desktop, 1 the programs menu, 3 startup and 4 send-to; any other kind is the
  // start menu. The registry's entry wins over the platform's folder.
  const char* name = kind == 0 ? "Desktop" : kind == 1 ? "Programs" : kind == 3 ? "Startup" : kind == 4 ? "Send to" : "Start Menu";
  std::string v = RegistryReadString(2, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", "Shell Folders", name, "");
  if (!v.empty()) return v;
  switch (kind) {
    case 0: return tove_shell::DesktopFolder();
    case 3: return tove_shell::AutostartFolder();
    case 4: return tove_shell::SendToFolder();
    default: return tove_shell::ApplicationsFolder();  // the programs menu is the start menu
  }
}

std::string GetCommonShellFolder(int kind) {
  // Send-to has no common folder here. For the other kinds the order is the machine's registry
  // entry, then the user's, then the platform's folder.
  if (kind == 4) return GetUserShellFolder(4);
  const char* name = kind == 0 ? "Common Desktop" : kind == 1 ? "Common Programs" : kind == 3 ? "Common Startup" : "Common Start Menu";
  std::string v = RegistryReadString(0, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", "Shell Folders", name, "");
  return v.empty() ? GetUserShellFolder(kind) : v;
}

std::string GetShellFolder(int kind) { return GetCommonShellFolder(kind); }

bool ShellExecuteFile(const std::string& fileName, const std::string& parameters, const std::string& folder, int) {
  return tove_shell::OpenWithDefault(fileName, parameters, folder);
}

std::string ShortcutIcon(const std::string& target) {
  // The icon installed with the program: the target's own name with an
  // image extension, else the folder's "icon" picture; else the desktop's
  // icon for programs.
  std::string folder = ExtractFilePath(target);
  std::string name = ExtractFileName(target);
  std::size_t dot = LastCharPos(name, '.');
  // For "game.exe" the stem is "game", so game.png, game.svg and game.xpm are tried before
  // icon.png. A name whose only dot comes first, such as ".run", is kept whole.
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  for (const std::string& base : {stem, std::string("icon")})
    for (const char* ext : {".png", ".svg", ".xpm"}) {
      std::string candidate = tove_shell::SlashPath(folder + base + ext);
      // The files are looked for now, so a picture must be installed before its shortcut is made.
      if (tove_shell::FileExists(candidate)) return candidate;
    }
  return "application-x-executable";
}

std::string CreateShortcut(const std::string& group, const std::string& name, const std::string& target,
                           const std::string& arguments, const std::string& workFolder,
                           const std::string& installFolder, int /*show: no meaning for desktop entries*/, int kind) {
  tove_shell::DesktopEntry e;
  e.command.push_back(tove_shell::SlashPath(target));
  for (const std::string& a : tove_shell::SplitCommandLine(arguments)) e.command.push_back(a);
  if (workFolder.empty()) {
    e.workFolder = ExcludeTrailingDelimiter(ExtractFilePath(target));
  } else if (ContainsText("%InstallDir%", workFolder)) {
    // ExpandFolderMacro does not know this macro and would return only the text after the first
    // separator, so it is handled here.
    e.workFolder = ExcludeTrailingDelimiter(ReplaceAllText(workFolder, "%InstallDir%", installFolder));
  } else {
    e.workFolder = ExcludeTrailingDelimiter(ExpandFolderMacro(workFolder + "\\"));
  }
  e.workFolder = tove_shell::SlashPath(e.workFolder);
  // A name may carry sub-folders: "Docs\Manual" shows as Manual and lies in the folder Docs under
  // the base.
  std::size_t cut = LastCharPos(name, '\\');
  std::string shown = cut == std::string::npos ? name : name.substr(cut + 1);
  e.name = shown;
  // The description says what the entry does, not its name again.
  e.comment = (Settings.SoftName.empty() || Settings.SoftName == shown ? shown : Settings.SoftName + ": " + shown) +
              "を起動します";
  e.icon = ShortcutIcon(target);
  std::string base = GetShellFolder(kind);
  // The same kinds as in ShortcutMakesMenuGroup and in ReadSetupText's AllShortcutsOutsideGroup
  // test; the three have to change together.
  if (kind != 0 && kind != 3 && kind != 4 && !group.empty()) base += "\\" + group;
  std::string folder = cut == std::string::npos ? base : base + "\\" + name.substr(0, cut);
  if (!tove_shell::ForceFolders(folder)) return {};
  std::string file = folder + "\\" + shown + kShortcutExtension;
  if (!tove_shell::WriteDesktopEntry(file, e)) return {};
  if (ShortcutMakesMenuGroup(kind, group)) tove_shell::UpdateMenuGroup(group, [] { StepPoint("menu-file"); });
  return file;
}

// A group in the applications menu becomes a sub-menu of its own.
bool ShortcutMakesMenuGroup(int kind, const std::string& group) {
  // True only when the programs folder is the platform's own applications folder; a registry entry
  // that points elsewhere makes it false. The trailing delimiter is taken off first so that it
  // cannot spoil the comparison.
  return kind != 0 && kind != 3 && kind != 4 && !group.empty() &&
         tove_shell::SlashPath(ExcludeTrailingDelimiter(GetShellFolder(kind))) == tove_shell::ApplicationsFolder();
}

// --- macros ------------------------------------------------------------------

std::string ExpandFolderMacro(const std::string& text) {
  // The part after the first '\' serves the search and registry macros, and is the whole result
  // when no macro is known: "x\y" gives "y".
  std::string rest = TextAfterSeparator(text, '\\');
  struct Macro {
    const char* name;
    std::string (*folder)();
  };
  // Tried in this order, and the first one found decides: another macro in the same text is left
  // as it is.
  static const Macro kMacros[] = {
      {"%WINDIR%", GetWindowsFolder},
      {"%SYSTEMDIR%", GetSystemFolder},
      {"%PROGRAMFILESDIR%", GetProgramFilesFolder},
      {"%DOSCOMMANDDIR%", GetDosCommandFolder},
      // The "drive" of a Linux path is the top "/": without its separator, nothing.
      {"%SYSTEMROOTDIR%", [] { return std::string(); }},
  };
  for (const Macro& m : kMacros)
    if (ContainsText(m.name, text)) return ReplaceAllText(text, m.name, m.folder());
  if (ContainsText("%SEARCHFILEDIR%", text)) return SearchFileFolder(rest);
  if (ContainsText("%REGISTRY%", text)) {
    // "%REGISTRY%\HKEY_CURRENT_USER\Software\Maker\Game\Dir" reads value Dir of sub-key Game under
    // key Software\Maker with root 2, the same cut from the end as in ReadSetupText.
    std::size_t first = FirstCharPos(rest, '\\');
    std::string rootName = first == std::string::npos ? rest : rest.substr(0, first);
    std::string remainder = first == std::string::npos ? std::string() : rest.substr(first + 1);
    std::size_t last = LastCharPos(remainder, '\\');
    std::string valueName = last == std::string::npos ? remainder : remainder.substr(last + 1);
    std::string before = last == std::string::npos ? std::string() : remainder.substr(0, last);
    std::size_t mid = LastCharPos(before, '\\');
    std::string subKey = mid == std::string::npos ? before : before.substr(mid + 1);
    std::string key = mid == std::string::npos ? std::string() : before.substr(0, mid);
    // A root name that matches none of the three becomes 3, not the 2 that a setup row without a
    // root number gets.
    int root = ContainsText("HKEY_LOCAL_MACHINE", rootName)  ? 0
               : ContainsText("HKEY_CLASSES_ROOT", rootName) ? 1
               : ContainsText("HKEY_CURRENT_USER", rootName) ? 2
                                                             : 3;
    return RegistryReadString(root, key, subKey, valueName, "");
  }
  return rest;
}

namespace {
std::string NowText(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // strftime leaves the buffer undefined when the text does not fit, so a longer format needs a
  // larger buffer. "%-H" is a GNU extension that drops the leading zero, as in "9:05:07".
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}
bool IsMidnight() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0;
}
}  // namespace

std::string ExpandInstallMacros(const std::string& text, const std::string& installFolder) {
  // The system's short date is "yyyy/mm/dd" and its long time "h:mm:ss";
  // "%INSTALLTIME%" gives the time alone (no base date in front).
  std::string t = text;
  // Each line works on the result of the one before, so a macro inside the install folder's text
  // is expanded too if its line comes later. Unlike ExpandFolderMacro, this replaces each macro it
  // knows and leaves an unknown one in place.
  if (ContainsText("%INSTALLDIR%", t)) t = ReplaceAllText(t, "%INSTALLDIR%", installFolder);
  if (ContainsText("%INSTALLTIME%", t)) t = ReplaceAllText(t, "%INSTALLTIME%", NowText("%-H:%M:%S"));
  if (ContainsText("%INSTALLDATETIME%", t))
    t = ReplaceAllText(t, "%INSTALLDATETIME%", IsMidnight() ? NowText("%Y/%m/%d") : NowText("%Y/%m/%d %-H:%M:%S"));
  // The closing '%' keeps this from matching the start of %INSTALLDATETIME%, so the order of the
  // two does not matter.
  if (ContainsText("%INSTALLDATE%", t)) t = ReplaceAllText(t, "%INSTALLDATE%", NowText("%Y/%m/%d"));
  if (ContainsText("%PROGRAMFILESDIR%", t)) t = ReplaceAllText(t, "%PROGRAMFILESDIR%", GetProgramFilesFolder());
  if (ContainsText("%WINDIR%", t)) t = ReplaceAllText(t, "%WINDIR%", GetWindowsFolder());
  if (ContainsText("%SYSTEMDIR%", t)) t = ReplaceAllText(t, "%SYSTEMDIR%", GetSystemFolder());
  return t;
}
