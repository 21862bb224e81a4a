// Shortcuts as freedesktop.org desktop entries (".desktop" files).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tove_shell {

struct DesktopEntry {
  std::string name;                  // Shift-JIS; the entry's Name
  std::string comment;               // Shift-JIS; empty: none
  std::vector<std::string> command;  // program and its arguments, Shift-JIS
  std::string workFolder;            // Shift-JIS; empty: none
  std::string icon;                  // Shift-JIS: an icon file's path or a theme icon's name; empty: none
};

// The text of the entry (UTF-8, as the format requires). The command is
// quoted by the Exec rules: arguments with reserved characters go in
// double quotes with '"', '`', '$' and '\\' escaped, '%' doubled, and the
// whole value escaped once more as a desktop-entry string.
std::string DesktopEntryText(const DesktopEntry& e);
// Writes the entry through a temporary file and rename; the folder must
// exist. The file is executable: desktops start only launchers that are.
bool WriteDesktopEntry(const std::string& path, const DesktopEntry& e);

// The applications menu shows the entries below ApplicationsFolder()/group
// as a sub-menu named after the group: a merged menu file in
// ConfigHome()/menus/applications-merged and a directory entry in
// DataHome()/desktop-directories, both rewritten from the entries the
// folder holds, and both removed when it holds none. Their folders are
// made when missing and never removed here: a user may have had them
// before (the installer removes the ones its install made). Temporaries a
// killed rewrite left in the two folders go first. False when a file could
// not be written. `step` (when given) runs wherever a kill would leave the
// work half done: while a file's new text sits in its temporary, and after
// each file deleted.
bool UpdateMenuGroup(const std::string& group, const std::function<void()>& step = {});
// The two files of a group's sub-menu (Shift-JIS paths).
std::string MenuGroupFile(const std::string& group);
std::string MenuGroupDirectoryFile(const std::string& group);
// The two folders those files go in (Shift-JIS paths).
std::vector<std::string> MenuGroupFolders();

// Splits a command line into its arguments the way Windows programs do for
// their own command lines, without escape characters: blanks separate,
// double quotes group (and are removed). Backslashes are plain characters
// (they separate folders). Double-byte characters are kept whole.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace tove_shell
