// What the form's files share: the Next button's finish caption, the
// shared-file key, and the two text forms the passes compare paths in.
#pragma once

#include <string>

#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"

inline constexpr char kFinishCaption[] = "完了";
// "Software\Microsoft\Windows\CurrentVersion\SharedDLLs" under HKEY_LOCAL_MACHINE.
inline constexpr char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Case-blind keys: ASCII letters upper-cased on whole characters.
inline std::string Upper(const std::string& s) { return tove_shell::SjisUpper(s); }
// Linux separators on whole characters.
inline std::string Slash(const std::string& s) { return tove_shell::SlashPath(s); }
