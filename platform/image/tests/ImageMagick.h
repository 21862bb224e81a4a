// Helpers for tests that check our decoders against ImageMagick's own
// `convert`: it writes the files, and its raw dump is the expected pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace imagemagick {

inline bool Available() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// A private temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tove-image-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

 private:
  std::string path_;
};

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
inline std::vector<std::uint32_t> Dump(const std::string& file, bool alpha, const TempDir& dir) {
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
