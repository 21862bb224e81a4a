// Checks against ImageMagick's own `convert`, an independent reader and
// writer of pictures: it writes the files our decoders read, and its raw
// dump of a file is the expected pixels. Tests skip when it is missing:
//
//   if (!imagemagick::Available()) GTEST_SKIP() << "ImageMagick convert is not installed";
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/TempGameFolder.h"

namespace imagemagick {

inline bool Available() { return std::system("convert -version >/dev/null 2>&1") == 0; }

inline bool Run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// `convert`'s dump of a picture as 0x00RRGGBB (or 0xAARRGGBB with alpha)
// pixels, top row first.
inline std::vector<std::uint32_t> Dump(const std::string& file, bool alpha, const tove_testing::TempGameFolder& dir) {
  std::string raw = dir / "dump.raw";
  std::vector<std::uint32_t> px;
  if (!Run("convert '" + file + "' -depth 8 " + (alpha ? "rgba:'" : "rgb:'") + raw + "'")) return px;
  std::vector<std::uint8_t> b = ReadFile(raw);
  const std::size_t n = alpha ? 4 : 3;
  for (std::size_t i = 0; i + n <= b.size(); i += n) {
    std::uint32_t v = static_cast<std::uint32_t>(b[i]) << 16 | static_cast<std::uint32_t>(b[i + 1]) << 8 | b[i + 2];
    if (alpha) v |= static_cast<std::uint32_t>(b[i + 3]) << 24;
    px.push_back(v);
  }
  return px;
}

}  // namespace imagemagick
