#include "game/save/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "toveSDK/frame/ErrorLog.h"

int ReplaceFileContents(const std::string& path, const void* bytes, std::size_t size, const char* who) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
      out.flush();
    }
    if (!out) {
      const int err = errno;
      out.close();
      std::remove(temporary.c_str());
      Err.Out("%s: %sの書き込みに失敗 (%s)", who, temporary.c_str(), std::strerror(err));
      return 1;
    }
    out.close();
    if (!out) {
      const int err = errno;
      std::remove(temporary.c_str());
      Err.Out("%s: %sの書き込みに失敗 (%s)", who, temporary.c_str(), std::strerror(err));
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    std::remove(temporary.c_str());
    Err.Out("%s: %sへの置き換えに失敗 (%s)", who, path.c_str(), std::strerror(err));
    return 2;
  }
  return 0;
}
