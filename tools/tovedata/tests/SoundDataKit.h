// Shared by the sound and music tests of the data generator, on top of the
// generator test kit: the generated sound folder (the real tovedata program,
// run with the sound makers only, into a temporary folder removed at exit)
// and small file and shell helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/tovedata/tests/GeneratorTestKit.h"

namespace tove_sound_data_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFile(const std::string& path) {
  const std::string bytes = tove_generator_test::Slurp(path);
  return Bytes(bytes.begin(), bytes.end());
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

// The repository (the song sources, the test's Python reader).
inline std::string SourceDir() { return tove_generator_test::DataSource() + "/.."; }

// The generator's sound output: `<folder>/data/sound/...` and the logo
// chime, made once per test program. Empty when the generator failed.
inline const std::string& GeneratedRoot() {
  static tove_testing::TempGameFolder folder("tove-sounddata");
  static const std::string root = tove_generator_test::RunMakers(folder.Path() + "/a", "MakeSoundEffects MakeMusic")
                                      ? folder.Path() + "/a"
                                      : std::string();
  return root;
}

// Runs the sound makers into another folder (false with the log as a failure).
inline bool MakeSoundsInto(const std::string& out) {
  return tove_generator_test::RunMakers(out, "MakeSoundEffects MakeMusic");
}

}  // namespace tove_sound_data_test
