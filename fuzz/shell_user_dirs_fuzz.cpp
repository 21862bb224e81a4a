// user-dirs.dirs is the user's file, written by tools or by hand: any bytes
// must name an absolute desktop folder or none.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shell/ShellFolders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* home : {"/home/user", ""}) {
    const std::string v = tove_shell::DesktopFromUserDirs(text, home);
    if (!v.empty() && v[0] != '/') std::abort();
    if (v.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
