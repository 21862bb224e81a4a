#include "game/save/FileReplace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/fs/Replace.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {

// What a game killed mid-write left beside path. The game is the only
// writer of its files (one copy runs at a time, and its writes of one file
// never overlap), so any such temporary is stale.
void RemoveLeftTemporaries(const std::string& path) {
  platform::fs::RemoveTemporariesOf(path);
  // Earlier builds wrote through the fixed name "<path>.tmp".
  const std::string old = path + ".tmp";
  struct stat st;
  if (::lstat(old.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(old.c_str());
}

}  // namespace

int ReplaceFileContents(const std::string& path, const void* bytes, std::size_t size, const char* who) {
  int err = 0;
  const platform::fs::ReplaceResult r = platform::fs::ReplaceFile(path, bytes, size, &err);
  RemoveLeftTemporaries(path);
  switch (r) {
    case platform::fs::ReplaceResult::kReplaced:
      return 0;
    case platform::fs::ReplaceResult::kWriteFailed:
      Err.Out("%s: %sの一時ファイルの書き込みに失敗 (%s)", who, path.c_str(), std::strerror(err));
      return 1;
    case platform::fs::ReplaceResult::kNotWritable:
      Err.Out("%s: %sに書き込めない (%s)", who, path.c_str(), std::strerror(err));
      return 2;
    case platform::fs::ReplaceResult::kRenameFailed:
      Err.Out("%s: %sへの置き換えに失敗 (%s)", who, path.c_str(), std::strerror(err));
      return 2;
    case platform::fs::ReplaceResult::kSyncFailed:
      break;
  }
  Err.Out("%s: %sのフォルダを書き出せない (%s)", who, path.c_str(), std::strerror(err));
  return 2;
}
