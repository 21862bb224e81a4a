// Shared by the sound and music tests of the data generator: the generated
// sound folder (the real tovedata program, run with the sound makers only,
// into a temporary folder removed at exit) and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sounddata {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Runs a shell command and returns what it printed (stdout); `status` gets its exit code.
inline std::string Capture(const std::string& command, int* status = nullptr) {
  std::string text;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    const int rc = ::pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  } else if (status) {
    *status = -1;
  }
  return text;
}

inline std::string SourceDir() {
  const char* dir = std::getenv("TOVE_SOURCE_DIR");
  return dir ? dir : TOVE_SOURCE_FALLBACK;
}

// A temporary folder made on first use and removed when the program ends.
class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/tove-sounddata-XXXXXX";
    if (::mkdtemp(name)) m_path = name;
  }
  ~TempFolder() {
    if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// The generator's sound output: `<folder>/data/sound/...` and the logo
// chime, made once per test program. Empty when the generator failed.
inline const std::string& GeneratedRoot() {
  static TempFolder folder;
  static const std::string root = [] {
    const std::string command = std::string("'") + TOVEDATA_PROGRAM + "' '" + folder.Path() + "/a' '" + SourceDir() +
                                "/data' MakeSoundEffects MakeMusic >/dev/null";
    return std::system(command.c_str()) == 0 ? folder.Path() + "/a" : std::string();
  }();
  return root;
}

}  // namespace sounddata
