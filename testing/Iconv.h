// Checks against iconv, the independent converter of Shift-JIS (CP932)
// text, and byte strings shown readably in failure messages.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "testing/TempGameFolder.h"

namespace tove_testing {

// Runs `iconv -f from -t to` over the bytes and gives its output; throws
// when iconv cannot be run or reports an error.
inline std::string Iconv(const std::string& bytes, const char* from, const char* to) {
  std::string path = TemporaryPath("tove_iconv_XXXXXX");
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("iconv: no temporary file");
  close(fd);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const std::string command = std::string("iconv -f ") + from + " -t " + to + " '" + path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pipe ? pclose(pipe) : -1;
  unlink(path.c_str());
  if (status != 0) throw std::runtime_error("iconv failed: " + command);
  return out;
}

// "83 5C 41 " for the bytes of "ソA".
inline std::string HexBytes(std::string_view bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

}  // namespace tove_testing
