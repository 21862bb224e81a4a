// Shared helpers of the software-picture tests: pictures filled from a
// list of pixels, a processor type forced for the life of a scope, and a
// private data folder that CFile reads relative names from (the kit's
// temporary game folder, entered for each test).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/TempGameFolder.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/frame/COM.h"

namespace dibtest {

// Forces GetProcessorType() for a scope (1..4), then returns to the probe.
class ProcessorType {
 public:
  explicit ProcessorType(int type) { SetProcessorTypeOverride(type); }
  ~ProcessorType() { SetProcessorTypeOverride(0); }
};

inline CDIB32Base* Impl(CDIB32& d) { return d.GetDIB32BasePtr(); }

// A w x h picture holding `px` (row by row), or all `fill`.
inline void Fill(CDIB32& d, int w, int h, const std::vector<std::uint32_t>& px, std::uint32_t fill = 0) {
  ASSERT_EQ(d.CreateSurface(w, h, false), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * w + x;
      Impl(d)->GetRow(y)[x] = i < px.size() ? px[i] : fill;
    }
}

inline std::vector<std::uint32_t> Pixels(CDIB32& d) {
  int w, h;
  d.GetSize(&w, &h);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(Impl(d)->GetPixel(x, y));
  return out;
}

// An alpha picture file ("kfa"): the 24-byte header (width, height, packed
// flag, byte count of the pixel data at 4, 8, 12, 16), then `data`.
inline std::vector<std::uint8_t> Kfa(std::int32_t w, std::int32_t h, std::uint32_t packed, std::uint32_t count,
                                     const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> f(24 + data.size(), 0);
  std::copy(data.begin(), data.end(), f.begin() + 24);
  auto put = [&f](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(4, static_cast<std::uint32_t>(w));
  put(8, static_cast<std::uint32_t>(h));
  put(12, packed);
  put(16, count);
  return f;
}

// 0xAARRGGBB pixels as the little-endian bytes a picture stores.
inline std::vector<std::uint8_t> PixelBytes(const std::vector<std::uint32_t>& px) {
  std::vector<std::uint8_t> b;
  for (std::uint32_t p : px)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(p >> (8 * i)));
  return b;
}

// A private folder made the current folder (of CFile too) for the test.
class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Enter(); }
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) { folder_.Write(name, bytes); }
  std::string Native(const std::string& name) const { return folder_ / name; }

  tove_testing::TempGameFolder folder_{"tove-dib"};
};

}  // namespace dibtest
