/*
 * Works out the user's standard folders from the environment, the password database and
 * user-dirs.dirs. The helpers and DesktopFromUserDirs handle native bytes; the folder functions
 * convert a finished path once with SjisPath, or append ASCII names to one already converted.
 * Nothing is created here, so a returned folder may not exist yet.
 */
#include "platform/shell/ShellFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"

namespace tove_shell {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // A relative value is ignored like an unset one.
  return (v && v[0] == '/') ? std::string(v) : fallback;
}

// A non-empty HOME wins over the password database, and "/tmp" is the last resort.
std::string NativeHome() {
  const char* h = std::getenv("HOME");
  if (h && h[0]) return h;
  if (struct passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
  return "/tmp";
}

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == '/' && s.size() > 1) s.pop_back();
  return s;
}

}  // namespace

std::string HomeFolder() { return SjisPath(Trim(NativeHome())); }

std::string ExpandHome(const std::string& path) {
  if (path.empty() || path[0] != '~') return path;
  // '/' is ASCII and no trail byte of a character: the first one ends the
  // user's name.
  const size_t slash = path.find('/');
  // "~name/x" has its slash at 5, so four characters from index 1 are the name; "~/x" has it at 1
  // and leaves the name empty.
  const std::string name = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string home;
  if (name.empty()) {
    home = HomeFolder();
  } else {
    struct passwd* pw = ::getpwnam(PathToNative(name).c_str());
    if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/') return path;
    // getpwnam's result lies in static storage, so it is copied before any other password lookup.
    home = SjisPath(Trim(pw->pw_dir));
  }
  if (slash == std::string::npos) return home;
  // A home of "/" is dropped, since the rest begins with '/' and would give "//x".
  return (home == "/" ? std::string() : home) + path.substr(slash);
}
std::string ConfigHome() { return SjisPath(Trim(EnvOr("XDG_CONFIG_HOME", NativeHome() + "/.config"))); }
std::string DataHome() { return SjisPath(Trim(EnvOr("XDG_DATA_HOME", NativeHome() + "/.local/share"))); }

std::string DesktopFromUserDirs(const std::string& text, const std::string& home) {
  // Shell-style lines: XDG_DESKTOP_DIR="$HOME/Desktop". The first line of
  // the key that names an absolute folder wins.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::string key = "XDG_DESKTOP_DIR=\"";
    // The key includes the opening quote and must start the line, so commented-out lines are
    // passed over.
    if (line.compare(0, key.size(), key) != 0) continue;
    size_t close = line.find('"', key.size());
    if (close == std::string::npos) continue;
    std::string v = line.substr(key.size(), close - key.size());
    // "$HOME" is five characters: with home "/home/u", "$HOME/Desktop" becomes "/home/u/Desktop".
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  return {};
}

std::string DesktopFolder() {
  std::string text;
  std::string home = NativeHome();
  // ReadWholeFile takes a Shift-JIS path, which ConfigHome gives, but the text read stays in
  // native bytes until the result is converted.
  if (ReadWholeFile(ConfigHome() + "/user-dirs.dirs", text)) {
    std::string v = DesktopFromUserDirs(text, home);
    if (!v.empty()) return SjisPath(Trim(v));
  }
  return SjisPath(Trim(home) + "/Desktop");
}

std::string ApplicationsFolder() { return DataHome() + "/applications"; }
std::string AutostartFolder() { return ConfigHome() + "/autostart"; }
std::string SendToFolder() { return DataHome() + "/tove-setup/sendto"; }

std::string ProgramFilesFolder() {
  // The real user ID decides, not the effective one.
  if (::getuid() == 0) return "/opt";
  return SjisPath(Trim(NativeHome()) + "/.local/opt");
}

// Hangs directly off the home folder, so XDG_DATA_HOME does not move it.
std::string WindowsFolder() { return SjisPath(Trim(NativeHome()) + "/.local/lib/tove-setup"); }
std::string SystemFolder() { return WindowsFolder() + "/system"; }

}  // namespace tove_shell
