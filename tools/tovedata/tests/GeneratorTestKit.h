// Shared by the data generator's tests: runs the real tovedata program (only
// the named makers) into a folder of the test (the kit's temporary game
// folder), and reads the 24-bit BMPs it writes back as pixels.
//
// The program and the data sources: a test target may pass them as
// TOVEDATA_PROGRAM and TOVE_DATA_SOURCE; otherwise they are found below
// TOVE_BINARY_DIR and TOVE_SOURCE_DIR, which every tove_test sets.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/TempGameFolder.h"

namespace tove_generator_test {

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Program() {
#ifdef TOVEDATA_PROGRAM
  return TOVEDATA_PROGRAM;
#else
  const char* binary = std::getenv("TOVE_BINARY_DIR");
  return binary ? std::string(binary) + "/tools/tovedata/tovedata" : std::string("tovedata");
#endif
}

// The repository's data folder (the generator's sources).
inline std::string DataSource() {
#ifdef TOVE_DATA_SOURCE
  return TOVE_DATA_SOURCE;
#else
  const char* source = std::getenv("TOVE_SOURCE_DIR");
  return source ? std::string(source) + "/data" : std::string("data");
#endif
}

// Runs the makers (names separated by spaces) into the folder out, their
// messages into out + ".log"; false, with the log as a test failure, when
// the program fails.
inline bool RunMakers(const std::string& out, const std::string& makers) {
  const std::string command = "timeout 60 '" + Program() + "' '" + out + "' '" + DataSource() + "' " + makers +
                              " >'" + out + ".log' 2>&1";
  const int rc = std::system(command.c_str());
  const bool ok = WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
  EXPECT_TRUE(ok) << command << "\n" << Slurp(out + ".log");
  return ok;
}

// A decoded picture, top row first, pixels 0xRRGGBB.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A 24-bit BI_RGB BMP (bottom-up rows), as the generator writes them; false
// with the reason otherwise.
inline bool DecodeBmp(const std::string& bytes, Picture& picture, std::string& why) {
  auto u16 = [&](std::size_t at) { return unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8; };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return why = "not a BMP", false;
  const int width = static_cast<int>(u32(18)), height = static_cast<int>(u32(22));
  if (u32(14) != 40 || u16(28) != 24 || u32(30) != 0) return why = "not a 24-bit BI_RGB picture", false;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return why = "bad size", false;
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
  const std::size_t offset = u32(10);
  if (offset + stride * height > bytes.size()) return why = "short pixel data", false;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const char* row = bytes.data() + offset + stride * (height - 1 - y);  // bottom-up
    for (int x = 0; x < width; ++x)
      picture.pixels[static_cast<std::size_t>(y) * width + x] = std::uint32_t(std::uint8_t(row[3 * x + 2])) << 16 |
                                                                 std::uint32_t(std::uint8_t(row[3 * x + 1])) << 8 |
                                                                 std::uint8_t(row[3 * x]);
  }
  return true;
}

// The picture folder/name (a generated path such as "data/etc/font.bmp");
// an empty picture and a test failure when it is missing or unreadable.
inline Picture LoadPicture(const std::string& folder, const std::string& name) {
  Picture picture;
  std::string why;
  if (!DecodeBmp(Slurp(std::filesystem::path(folder) / name), picture, why)) ADD_FAILURE() << name << ": " << why;
  return picture;
}

}  // namespace tove_generator_test
