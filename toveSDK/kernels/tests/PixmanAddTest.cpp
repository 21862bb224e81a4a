// Saturating ADD checked against an independent implementation: pixman's
// PIXMAN_OP_ADD on x8r8g8b8 and r5g6b5 is the same per-channel min(d + s,
// max) as our Add (for r5g6b5 pixman widens by bit replication, adds with
// saturation at 255 and keeps the top bits, which gives exactly the 5/6-bit
// saturated sum). Random pictures, whole and clipped.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "toveSDK/kernels/KernelTable.h"

namespace {

struct Picture {
  int w, h, bytes, stride;
  std::vector<std::uint32_t> mem;  // pixman wants 32-bit aligned rows
  SurfaceInfo info;
  pixman_image_t* image;
  Picture(int width, int height, int cell, pixman_format_code_t format, std::mt19937& rng)
      : w(width), h(height), bytes(cell), stride((width * cell + 3) & ~3),
        mem(static_cast<size_t>(stride / 4) * height) {
    for (auto& v : mem) v = rng();
    info.valid = true;
    info.pixels = reinterpret_cast<BYTE*>(mem.data());
    info.pitch = stride;
    info.rect = {0, 0, width, height};
    image = pixman_image_create_bits(format, width, height, mem.data(), stride);
  }
  Picture(const Picture&) = delete;
  ~Picture() { pixman_image_unref(image); }
  std::uint32_t Get(int x, int y) const {
    std::uint32_t v = 0;
    std::memcpy(&v, info.pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bytes, bytes);
    return v;
  }
};

void CheckAdd(int code, pixman_format_code_t format, int cell, std::uint32_t colourBits) {
  std::mt19937 rng(static_cast<unsigned>(code) * 77u);
  struct Place {
    int x, y, sx, sy, w, h;
  } places[] = {{0, 0, 0, 0, 53, 31}, {3, 5, 7, 2, 40, 20}, {1, 0, 0, 1, 9, 7}};
  for (const auto& pl : places) {
    Picture src(53, 31, cell, format, rng), ours(61, 37, cell, format, rng), theirs(61, 37, cell, format, rng);
    std::memcpy(theirs.mem.data(), ours.mem.data(), ours.mem.size() * 4);
    const RECT srcRect{pl.sx, pl.sy, pl.sx + pl.w, pl.sy + pl.h};
    FindBlitKernel(BlitOp::Add, code, code)->fn(&src.info, &ours.info, KernelArgs{}, pl.x, pl.y, &srcRect, nullptr,
                                                 nullptr);
    pixman_image_composite32(PIXMAN_OP_ADD, src.image, nullptr, theirs.image, pl.sx, pl.sy, 0, 0, pl.x, pl.y, pl.w,
                             pl.h);
    for (int y = 0; y < 37; ++y) {
      for (int x = 0; x < 61; ++x) {
        ASSERT_EQ(ours.Get(x, y) & colourBits, theirs.Get(x, y) & colourBits)
            << "at " << x << "," << y << " place " << pl.x << "," << pl.y;
      }
    }
  }
}

// The fourth byte of x8r8g8b8 is no colour: pixman and we write different
// things there (we keep the sum of the fourth bytes), so only colour counts.
TEST(KernelsAgainstPixman, AddXrgb8888) { CheckAdd(SURFACE_XRGB8888, PIXMAN_x8r8g8b8, 4, 0x00FFFFFF); }
TEST(KernelsAgainstPixman, AddRgb565) { CheckAdd(SURFACE_RGB565, PIXMAN_r5g6b5, 2, 0xFFFF); }

}  // namespace
