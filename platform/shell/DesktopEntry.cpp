#include "platform/shell/DesktopEntry.h"

#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"

namespace tove_shell {
namespace {

// Escapes of a desktop-entry string value.
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of Exec, quoted when it holds a reserved character.
std::string QuoteArg(const std::string& a) {
  static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string body;
  bool quote = a.empty();
  for (char c : a) {
    if (kReserved.find(c) != std::string::npos || c == '=') quote = true;
    if (c == '%') {
      body += "%%";
    } else if (c == '"' || c == '`' || c == '$' || c == '\\') {
      body += '\\';
      body += c;
    } else {
      body += c;
    }
  }
  return quote ? "\"" + body + "\"" : body;
}

}  // namespace

std::string DesktopEntryText(const DesktopEntry& e) {
  std::string exec;
  for (const std::string& a : e.command) {
    if (!exec.empty()) exec += ' ';
    exec += QuoteArg(SjisToUtf8(a));
  }
  std::string t = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  t += "Name=" + EscapeValue(SjisToUtf8(e.name)) + "\n";
  if (!e.comment.empty()) t += "Comment=" + EscapeValue(SjisToUtf8(e.comment)) + "\n";
  t += "Exec=" + EscapeValue(exec) + "\n";
  if (!e.workFolder.empty()) t += "Path=" + EscapeValue(NativePath(e.workFolder)) + "\n";
  t += "Terminal=false\n";
  return t;
}

bool WriteDesktopEntry(const std::string& path, const DesktopEntry& e) {
  return WriteFileReplacing(path, DesktopEntryText(e));
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool inArg = false, inQuote = false;
  for (size_t i = 0; i < line.size();) {
    size_t n = SjisCharLen(line, i);
    char c = line[i];
    if (n == 1 && c == '"') {
      inQuote = !inQuote;
      inArg = true;
    } else if (n == 1 && !inQuote && (c == ' ' || c == '\t')) {
      if (inArg) out.push_back(cur);
      cur.clear();
      inArg = false;
    } else {
      cur.append(line, i, n);
      inArg = true;
    }
    i += n;
  }
  if (inArg) out.push_back(cur);
  return out;
}

}  // namespace tove_shell
