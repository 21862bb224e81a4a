// Where the shell's well-known folders are on Linux (XDG base directories).
// Every result is Shift-JIS with '/' separators and no trailing '/'.
#pragma once

#include <string>

namespace tove_shell {

std::string HomeFolder();        // $HOME
// A folder typed as a shell takes it: a leading "~" alone or before '/'
// is the home folder (HomeFolder), "~name" that user's home from the
// password database. Anything else, "~name" of no user among it, comes
// back unchanged.
std::string ExpandHome(const std::string& path);
std::string ConfigHome();        // $XDG_CONFIG_HOME, else ~/.config
std::string DataHome();          // $XDG_DATA_HOME, else ~/.local/share
// The desktop folder a user-dirs.dirs text names (UTF-8, home as given);
// empty when it names none.
std::string DesktopFromUserDirs(const std::string& text, const std::string& home);
std::string DesktopFolder();     // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
std::string ApplicationsFolder();  // the applications menu: DataHome/applications
std::string AutostartFolder();   // ConfigHome/autostart
std::string SendToFolder();      // no Linux meaning: a folder of ours, DataHome/tove-setup/sendto
// "Program Files": /opt for root, ~/.local/opt for a user.
std::string ProgramFilesFolder();
// Our stand-in for the Windows folder, where the shared uninstaller lives:
// ~/.local/lib/tove-setup; and its "System" folder below it.
std::string WindowsFolder();
std::string SystemFolder();

}  // namespace tove_shell
