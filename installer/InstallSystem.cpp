/*
 * Decides whether one file should replace its destination, and copies it. InstallFile applies the
 * existence, version and date tests, then hands over to CopyFileDeferred, which leaves its outcome
 * in the shared g_lastCopy. The return value only tells of a deferral, so read LastCopySucceeded
 * before the next call resets it.
 */
#include "installer/InstallSystem.h"

#include "installer/StepPoint.h"
#include "installer/SystemAPI.h"
#include "platform/dialog/Form.h"
#include "platform/shell/Files.h"

namespace {
bool g_lastCopy = false;
constexpr std::size_t kCopyBlock = 32768;
}  // namespace

bool LastCopySucceeded() { return g_lastCopy; }

bool IsNewerVersion(const std::string& source, const std::string& dest) {
  int s[4], d[4];
  GetFileVersionWords(source, s[0], s[1], s[2], s[3]);
  GetFileVersionWords(dest, d[0], d[1], d[2], d[3]);
  // Decided before the comparison, so a destination without version words loses even to a source
  // that has none either.
  if (d[0] == -1 && d[1] == -1 && d[2] == -1 && d[3] == -1) return true;
  for (int i = 0; i < 4; ++i)
    if (s[i] != d[i]) return s[i] > d[i];
  return false;
}

bool CopyFileDeferred(const std::string& source, const std::string& dest) {
  g_lastCopy = false;
  if (tove_shell::FileExists(dest) && tove_shell::IsReadOnlyFile(dest)) {
    // Declining looks the same to the caller as a failed copy: false, with g_lastCopy still false.
    if (AskUser(ExtractFileName(dest) + "は書き込み禁止です。上書きしますか", mbYes | mbNo) != mrYes) return false;
    tove_shell::ClearReadOnly(dest);
  }
  tove_shell::CopyResult r = tove_shell::CopyFileReplacing(source, dest, kCopyBlock, [] {
    ProcessMessages();
    // The temporary exists from the first block on: a kill here leaves it.
    StepPoint("copy-block");
  });
  g_lastCopy = r == tove_shell::CopyResult::Copied;
  return false;
}

bool InstallFile(const std::string& source, const std::string& dest, bool force) {
  g_lastCopy = false;
  if (!tove_shell::FileExists(source)) return false;
  // The old file is never deleted first: the copy replaces it only once the
  // new one is complete.
  if (!tove_shell::FileExists(dest)) {
    std::string folder = ExtractFilePath(dest);
    if (!folder.empty() && !tove_shell::FolderExists(folder)) tove_shell::ForceFolders(folder);
    return CopyFileDeferred(source, dest);
  }
  if (IsNewerVersion(source, dest)) return CopyFileDeferred(source, dest);
  if (force || GetFileDateTime(source) > GetFileDateTime(dest)) return CopyFileDeferred(source, dest);
  return false;
}
