// Shared by the sound tests: a temporary working folder filled by real tools
// (sox, lame, mpg123), and the kit's manual output clock to hear what plays.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/SoundOutput.h"
#include "testing/ManualSoundClock.h"
#include "testing/TempGameFolder.h"

namespace tove_sound_test {

// Every sound test hears the output through the manual clock.
inline tove_testing::ManualSoundClock g_sound;
using tove_testing::Left;

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A fresh folder that is also the current folder (sound names are relative
// program paths), removed with the fixture.
class SoundFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Enter(); }

  void Sh(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

  // A rising tone over a steady one, so no two stretches look alike.
  std::string Wave(const std::string& name, const std::string& options, int rate, int channels, double seconds = 0.3) {
    Sh("sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + options + " '" + name +
       "' synth " + std::to_string(seconds) + " sine 300-900 sine 440 vol 0.5");
    return name;
  }
  Bytes SoxRaw(const std::string& file, const std::string& encoding) {
    Sh("sox -q '" + file + "' -t raw " + encoding + " '" + file + ".raw'");
    return ReadFile(file + ".raw");
  }
  Bytes Mpg123Raw(const std::string& mp3) {
    Sh("mpg123 -q -s '" + mp3 + "' > '" + mp3 + ".raw'");
    return ReadFile(mp3 + ".raw");
  }

  tove_testing::TempGameFolder folder_{"tove-sound"};
};

// Renders frames of the manual clock.
inline std::vector<std::int16_t> Render(int frames) { return g_sound.Render(frames); }

inline std::vector<std::int16_t> Samples16(const Bytes& b) {
  std::vector<std::int16_t> s(b.size() / 2);
  std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

// The largest difference between two runs of 16-bit samples (over the
// shorter one); sizes are compared by the caller. The mpg123 program and the
// library may round a sample differently by one step.
inline int MaxDiff(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
    std::int16_t x, y;
    std::memcpy(&x, &a[i], 2);
    std::memcpy(&y, &b[i], 2);
    worst = std::max(worst, std::abs(x - y));
  }
  return worst;
}

}  // namespace tove_sound_test
