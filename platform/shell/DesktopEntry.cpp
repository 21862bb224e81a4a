#include "platform/shell/DesktopEntry.h"

#include "platform/shell/Cp932.h"
#include "platform/shell/Files.h"
#include "platform/shell/ShellFolders.h"

namespace tove_shell {
namespace {

std::string ExtractFolder(const std::string& path) { return path.substr(0, path.rfind('/')); }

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
    exec += QuoteArg(PathToNative(a));
  }
  std::string t = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  t += "Name=" + EscapeValue(SjisToUtf8(e.name)) + "\n";
  if (!e.comment.empty()) t += "Comment=" + EscapeValue(SjisToUtf8(e.comment)) + "\n";
  t += "Exec=" + EscapeValue(exec) + "\n";
  if (!e.workFolder.empty()) t += "Path=" + EscapeValue(NativePath(e.workFolder)) + "\n";
  if (!e.icon.empty()) t += "Icon=" + EscapeValue(NativePath(e.icon)) + "\n";
  t += "Terminal=false\n";
  return t;
}

bool WriteDesktopEntry(const std::string& path, const DesktopEntry& e) {
  // The format is UTF-8: an entry that would name a path without a UTF-8
  // form is not written at all.
  const std::string text = DesktopEntryText(e);
  if (!IsUtf8(text)) return false;
  return WriteFileReplacing(path, text) && SetExecutable(path);
}

namespace {

std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// File names of ours for a group: "tove-" and the bytes of the group's
// folder name in hex.
std::string TrimGroup(const std::string& group) {
  std::string g = SlashPath(group);
  while (!g.empty() && g.back() == '/') g.pop_back();
  return g;
}

std::string GroupStem(const std::string& group) {
  static const char d[] = "0123456789abcdef";
  std::string stem = "tove-";
  for (unsigned char c : PathToNative(TrimGroup(group))) {
    stem += d[c >> 4];
    stem += d[c & 15];
  }
  return stem;
}

// Desktop-file ids of the entries below folder: the path below the
// applications folder with '/' turned into '-'.
void CollectIds(const std::string& folder, const std::string& idPrefix, std::vector<std::string>& ids) {
  for (const FolderEntry& e : ListFolder(folder)) {
    std::string utf8 = PathToNative(e.name);  // the file's own name
    if (e.isFolder) {
      CollectIds(folder + "/" + e.name, idPrefix + utf8 + "-", ids);
    } else if (utf8.size() > 8 && utf8.compare(utf8.size() - 8, 8, ".desktop") == 0) {
      ids.push_back(idPrefix + utf8);
    }
  }
}

}  // namespace

std::string MenuGroupFile(const std::string& group) {
  return ConfigHome() + "/menus/applications-merged/" + GroupStem(group) + ".menu";
}
std::string MenuGroupDirectoryFile(const std::string& group) {
  return DataHome() + "/desktop-directories/" + GroupStem(group) + ".directory";
}
std::vector<std::string> MenuGroupFolders() {
  return {ExtractFolder(MenuGroupFile("")), ExtractFolder(MenuGroupDirectoryFile(""))};
}

bool UpdateMenuGroup(const std::string& groupIn, const std::function<void()>& step) {
  // "Group" and "Group\\" are one group (the group box may keep a separator).
  std::string group = TrimGroup(groupIn);
  if (group.empty()) return true;
  std::string folder = ApplicationsFolder() + "/" + group;
  std::vector<std::string> ids;
  CollectIds(folder, PathToNative(group) + "-", ids);
  // Sub-folders of the group give ids with their own '-': the ids above.
  for (std::string& id : ids)
    for (char& c : id)
      if (c == '/') c = '-';
  std::string menu = MenuGroupFile(group), directory = MenuGroupDirectoryFile(group);
  // A run killed while it rewrote one of the files left its temporary
  // beside it: it goes first, either way, so that the folders can go too.
  RemoveStaleTemporaries(ExtractFolder(menu));
  RemoveStaleTemporaries(ExtractFolder(directory));
  if (ids.empty()) {
    // The folders stay: they may be the user's (MenuGroupFolders).
    for (const std::string& file : {menu, directory})
      if (DeleteFilePath(file) && step) step();
    return true;
  }
  std::string name = XmlEscape(SjisToUtf8(group));
  std::string xml =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" + name + "</Name>\n"
      "    <Directory>" + GroupStem(group) + ".directory</Directory>\n    <Include>\n";
  for (const std::string& id : ids) xml += "      <Filename>" + XmlEscape(id) + "</Filename>\n";
  xml += "    </Include>\n  </Menu>\n</Menu>\n";
  std::string entry = "[Desktop Entry]\nType=Directory\nName=" + EscapeValue(SjisToUtf8(group)) + "\n";
  return ForceFolders(ExtractFolder(menu)) && ForceFolders(ExtractFolder(directory)) &&
         WriteFileReplacing(menu, xml, step) && WriteFileReplacing(directory, entry, step);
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
