/*
 * Keeps a text file of folders and removes the listed ones that are empty. UpdateOwnFolders reads
 * the old list, drops folders that have vanished, adds those missing at or above the bases and
 * writes the result back. It has to run before the caller makes those folders, since one that
 * already exists is not added. Paths stay Shift-JIS with '/' in memory and are converted only at
 * the file.
 */
#include "installer/OwnFolders.h"

#include <algorithm>

#include "installer/MainForm.h"
#include "installer/PassText.h"
#include "installer/SystemAPI.h"
#include "platform/shell/Files.h"

namespace {

// One spelling per folder: '/' between the elements, none at the end.
std::string OwnFolderSpelling(const std::string& path) {
  std::string p = Slash(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// ('/' is never the second byte of a double-byte character.)
std::string FolderAbove(const std::string& folder) {
  std::size_t cut = folder.rfind('/');
  return cut == 0 || cut == std::string::npos ? std::string("/") : folder.substr(0, cut);
}

void ListOnce(std::vector<std::string>& list, const std::string& folder) {
  if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
}

// The folder and its parents, as far up as they are missing.
void ListMissing(std::vector<std::string>& list, const std::string& base) {
  std::string f = OwnFolderSpelling(base);
  if (f.empty() || f[0] != '/') return;
  // With /home present and /home/a missing, the base /home/a/b lists /home/a/b, then /home/a, and
  // stops at /home. The root itself is never listed.
  for (; f.size() > 1 && !tove_shell::PathExists(f); f = FolderAbove(f)) ListOnce(list, f);
}

}  // namespace

std::string OwnFoldersFile() { return Slash(GetWindowsFolder()) + "/" + kSharedUninstallerName + ".folders"; }

std::vector<std::string> ReadOwnFolders() {
  std::vector<std::string> list;
  std::string text;
  if (!tove_shell::ReadWholeFile(OwnFoldersFile(), text)) return list;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Lines that do not start with '/' are skipped, and a repeated folder keeps its first place.
    if (!line.empty() && line[0] == '/') ListOnce(list, OwnFolderSpelling(tove_shell::SjisPath(line)));
  }
  return list;
}

bool UpdateOwnFolders(const std::vector<std::string>& bases) {
  const std::string file = OwnFoldersFile();
  const std::vector<std::string> old = ReadOwnFolders();
  std::vector<std::string> list;
  for (const std::string& f : old)
    if (tove_shell::FolderExists(f)) ListOnce(list, f);
  for (const std::string& b : bases) ListMissing(list, b);
  // Has to follow the bases: the list's own folder joins only a list that holds something, or it
  // would keep an otherwise empty list alive. It also has to come before ForceFolders below makes
  // that folder.
  if (!list.empty()) ListMissing(list, FolderAbove(file));
  const bool present = tove_shell::FileExists(file);
  if (list == old && (present || list.empty())) return false;
  if (list.empty()) return tove_shell::DeleteFilePath(file);
  std::string text;
  // A folder with a line break in its name would read back as two lines, so it is left out.
  for (const std::string& f : list)
    if (f.find('\n') == std::string::npos) text += tove_shell::NativePath(f) + "\n";
  return tove_shell::ForceFolders(FolderAbove(file)) && tove_shell::WriteFileReplacing(file, text);
}

void RemoveOwnFolders(std::vector<std::string> folders, const std::function<void()>& removed) {
  // Reversed order puts every folder before the folders that hold it.
  std::sort(folders.rbegin(), folders.rend());
  // Removing /a/b first can leave /a empty, so that /a goes in the same pass.
  for (const std::string& f : folders)
    if (tove_shell::RemoveEmptyFolder(f) && removed) removed();
}
