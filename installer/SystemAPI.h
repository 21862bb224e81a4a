// The installer's system services: well-known folders, shell folders for
// shortcuts, the folder and install macros of setup-file texts, the field
// splitter of setup-file values, file search, free space, running programs,
// file versions and shortcut files.
//
// Texts are Shift-JIS. Setup files separate folders with '\\'; folders of
// this system are Linux paths with '/'. Both mix freely in one text: every
// file operation turns '\\' into '/' on whole characters.
#pragma once

#include <cstdint>
#include <string>

class IForm;

// The form that pumps messages and asks questions for the routines below
// (none: nothing is pumped, and questions get Yes).
void SetUiForm(IForm* form);
IForm* UiForm();
void ProcessMessages();
int AskUser(const std::string& text, unsigned buttons);

int DriveNumber(const std::string& path);
std::string FreeSpaceText(const std::string& path);
std::string FreeSpaceTextOf(std::int64_t freeBytes);
// Free bytes for the path's file system (-1 when unknown); tests may
// replace the measurement.
std::int64_t DiskFreeBytes(const std::string& path);
void SetDiskFreeBytesSource(std::int64_t (*source)(const std::string& path));
// The folder that holds path's file system (the "drive" of a Linux path).
std::string DriveOf(const std::string& path);
std::string SearchFileFolder(const std::string& fileName);
std::string SearchFileInFolder(const std::string& folder, const std::string& fileName, bool recurse);
void RebootSystem();
void GetFileVersionWords(const std::string& fileName, int& major, int& minor, int& release, int& build);
std::int64_t GetFileDateTime(const std::string& fileName);
bool RunAndWait(const std::string& commandLine);
std::string GetSystemRootFolder();
std::string GetWindowsFolder();
std::string GetSystemFolder();
std::string GetDosCommandFolder();
std::string GetProgramFilesFolder();

bool ContainsText(const std::string& subText, const std::string& text);
std::string TextAfterSeparator(const std::string& text, char separator);
std::string ReplaceAllText(const std::string& text, const std::string& find, const std::string& replacement);
std::string GetField(const std::string& text, char separator, int index);
int GetIntField(const std::string& text, char separator, int defaultValue, int index);
// The setup file's number format: blanks, a sign, then decimal digits or
// hexadecimal after "$" or "0x". False when the text is not a number.
bool ParseSetupNumber(const std::string& text, std::int64_t& value, bool wide = false);

std::string GetCommonShellFolder(int kind);
std::string GetUserShellFolder(int kind);
std::string GetShellFolder(int kind);
// False when nothing could be started.
bool ShellExecuteFile(const std::string& fileName, const std::string& parameters, const std::string& folder,
                      int showCmd);
// The icon of a shortcut to target: an image file beside it named after it
// (or "icon"), else the desktop's icon name for programs.
std::string ShortcutIcon(const std::string& target);
// Whether a shortcut of that kind in that group goes into a sub-menu of the
// applications menu of its own (UpdateMenuGroup).
bool ShortcutMakesMenuGroup(int kind, const std::string& group);
// Writes a desktop entry (executable, with an icon and a description);
// returns its file ("" when none was written).
std::string CreateShortcut(const std::string& group, const std::string& name, const std::string& target,
                           const std::string& arguments, const std::string& workFolder,
                           const std::string& installFolder, int show, int kind);
// The file name a shortcut of that name gets (".desktop" in place of ".lnk").
extern const char* const kShortcutExtension;

std::string ExpandFolderMacro(const std::string& text);
std::string ExpandInstallMacros(const std::string& text, const std::string& installFolder);

// Small path helpers on whole characters: the file-name part after the
// last '\\', '/' or ':'; the folder part with its separator; a trailing
// separator added or removed.
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);
std::string IncludeTrailingDelimiter(const std::string& path);
std::string ExcludeTrailingDelimiter(const std::string& path);
// Index of the last whole-character c in s, or npos.
std::size_t LastCharPos(const std::string& s, char c);
std::size_t FirstCharPos(const std::string& s, char c, std::size_t from = 0);
