// Fixtures of the view and dungeon loop tests: pictures written as 24-bit
// BMP files, small floors written as floor map files, and the pictures
// the tests expect, composed here from the fixtures' own colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tove_view_test {

using Colour = std::uint32_t;  // 0x00RRGGBB

// A w x h picture file (24-bit, bottom-up rows) of colour(x, y), made with
// its folders; the path relative to the current folder.
inline std::string WriteBmp(const std::string& path, int w, int h, const std::function<Colour(int, int)>& colour) {
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  const int row = (w * 3 + 3) & ~3;
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * h);
  std::vector<unsigned char> b(size, 0);
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<std::uint32_t>(row * h));
  for (int y = 0; y < h; ++y) {
    unsigned char* out = &b[54 + static_cast<size_t>(h - 1 - y) * row];
    for (int x = 0; x < w; ++x) {
      const Colour c = colour(x, y);
      out[3 * x] = static_cast<unsigned char>(c);
      out[3 * x + 1] = static_cast<unsigned char>(c >> 8);
      out[3 * x + 2] = static_cast<unsigned char>(c >> 16);
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return path;
}

inline std::string WriteUniform(const std::string& path, int w, int h, Colour c) {
  return WriteBmp(path, w, h, [c](int, int) { return c; });
}

// A pattern without black (no pixel is the colour key): red by column,
// green by row.
inline Colour Pattern(int x, int y) { return static_cast<Colour>((16 + x) << 16 | (16 + y) << 8 | 0x80); }

// A floor: cells with a wall kind per side and an event number; the
// header lines come before the grid.
struct Floor {
  int w, h;
  std::vector<std::uint32_t> cells;
  Floor(int width, int height) : w(width), h(height), cells(static_cast<size_t>(width) * height, 0) {}
  // side: 0 north, 1 east, 2 south, 3 west.
  void wall(int x, int y, int side, int kind) { cells[x + y * w] |= static_cast<std::uint32_t>(kind) << (4 * side); }
  void event(int x, int y, int number) { cells[x + y * w] |= static_cast<std::uint32_t>(number) << 16; }
  std::string write(const std::string& path, const std::string& header) const {
    std::string text = "Size=" + std::to_string(w) + "," + std::to_string(h) + "\n" + header + "[MapData]\n";
    char hex[9];
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::snprintf(hex, sizeof hex, "%08X", cells[x + y * w]);
        text += hex;
      }
      text += "\n";
    }
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// An expected 180 x 180 view.
struct ViewPicture {
  std::vector<Colour> px = std::vector<Colour>(180 * 180, 0);
  explicit ViewPicture(Colour fill) { px.assign(px.size(), fill); }
  Colour& at(int x, int y) { return px[x + y * 180]; }
  // colour(i, j) over the rectangle at (x, y), cut to the view.
  void put(int x, int y, int w, int h, const std::function<Colour(int, int)>& colour) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (x + i >= 0 && x + i < 180 && y + j >= 0 && y + j < 180) at(x + i, y + j) = colour(i, j);
  }
  // A colour added per channel with saturation over the rectangle.
  void add(int x, int y, int w, int h, Colour c) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        if (x + i < 0 || x + i >= 180 || y + j < 0 || y + j >= 180) continue;
        Colour& p = at(x + i, y + j);
        Colour out = 0;
        for (int s = 0; s < 24; s += 8) {
          const unsigned v = ((p >> s) & 255) + ((c >> s) & 255);
          out |= static_cast<Colour>(v > 255 ? 255 : v) << s;
        }
        p = out;
      }
  }
};

inline Colour Half(Colour c) { return (c >> 1) & 0x7F7F7F; }

}  // namespace tove_view_test
