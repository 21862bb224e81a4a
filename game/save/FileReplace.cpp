#include "game/save/FileReplace.h"

#include <cstring>

#include "platform/fs/Replace.h"
#include "toveSDK/frame/ErrorLog.h"

int ReplaceFileContents(const std::string& path, const void* bytes, std::size_t size, const char* who) {
  int err = 0;
  const platform::fs::ReplaceResult r = platform::fs::ReplaceFile(path, bytes, size, path + ".tmp", &err);
  switch (r) {
    case platform::fs::ReplaceResult::kReplaced:
      return 0;
    case platform::fs::ReplaceResult::kWriteFailed:
      Err.Out("%s: %s.tmpの書き込みに失敗 (%s)", who, path.c_str(), std::strerror(err));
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
