// A picture in plain memory for the kernel tests: any cell size, a pitch
// with slack at the end of each row so row steps are exercised.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "toveSDK/kernels/SurfaceInfo.h"

// Owns its cells, and info.pixels points into memory, so anything that reallocates the vector must
// set the pointer again. pitch is declared before memory because the constructor sizes memory from
// it: 9 two-byte cells give 9 * 2 + 4 = 22 bytes a row.
struct TestPicture {
  int width, height, bytes, pitch;
  std::vector<BYTE> memory;
  SurfaceInfo info;

  TestPicture(int w, int h, int cellBytes, BYTE fill = 0)
      : width(w), height(h), bytes(cellBytes), pitch(w * cellBytes + 4), memory(static_cast<size_t>(pitch) * h, fill) {
    info.valid = true;
    info.pixels = memory.data();
    info.pitch = pitch;
    info.rect = {0, 0, w, h};
  }
  // Points info at the copy's own buffer; a memberwise copy would leave it on the cells of o.
  TestPicture(const TestPicture& o) : width(o.width), height(o.height), bytes(o.bytes), pitch(o.pitch), memory(o.memory), info(o.info) {
    info.pixels = memory.data();
  }
  BYTE* At(int x, int y) { return memory.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes; }
  const BYTE* At(int x, int y) const { return memory.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes; }
  // Starts from 0 so that the bytes a narrow cell lacks read as zero.
  std::uint32_t Get(int x, int y) const {
    std::uint32_t v = 0;
    std::memcpy(&v, At(x, y), bytes);
    return v;
  }
  void Set(int x, int y, std::uint32_t v) { std::memcpy(At(x, y), &v, bytes); }
  void Randomize(std::mt19937& rng) {
    for (auto& b : memory) b = static_cast<BYTE>(rng());
  }
};

inline int CellBytes(int code) {
  switch (code) {
    case 2: return 1;
    case 3: case 4: return 2;
    case 5: case 6: return 3;
    default: return 4;
  }
}
