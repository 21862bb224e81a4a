// The kernels beside SDL2's own blitter: where both do exactly the same
// operation unscaled (narrowing conversions, keyed copy, fill), the pixels
// must be equal bit for bit on random pictures.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "toveSDK/kernels/KernelTable.h"

namespace {

// A packed picture that both sides can work on: info describes mem to the kernels, Wrap describes
// it to SDL. Since info holds a raw pointer into mem, a copied Pic would still point at the
// original's pixels, and mem must not be resized.
struct Pic {
  int w, h, bytes;
  std::vector<BYTE> mem;
  SurfaceInfo info;
  Pic(int width, int height, int cell) : w(width), h(height), bytes(cell), mem(static_cast<size_t>(width) * height * cell) {
    info.valid = true;
    info.pixels = mem.data();
    info.pitch = width * cell;
    info.rect = {0, 0, width, height};
  }
  // The SDL surface borrows mem, so SDL_FreeSurface leaves the pixels in place for the comparison,
  // and the Pic must outlive the surface.
  SDL_Surface* Wrap(Uint32 format) {
    return SDL_CreateRGBSurfaceWithFormatFrom(mem.data(), w, h, bytes * 8, w * bytes, format);
  }
};

// One conversion described twice: src and dst are the codes for the kernel lookup, sdlSrc and
// sdlDst the matching SDL formats. The byte counts must fit both.
struct PeerCase {
  const char* name;
  int src, dst;
  int srcBytes, dstBytes;
  Uint32 sdlSrc, sdlDst;
};

TEST(KernelPeers, NarrowingConversionsMatchSdl) {
  // SDL names its 24-bit formats by byte order in memory, so the kernels' RGB888 pairs with BGR24,
  // blue first.
  const PeerCase cases[] = {
      {"XRGB8888 -> RGB565", 7, 3, 4, 2, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB565},
      {"XRGB8888 -> RGB555", 7, 4, 4, 2, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB555},
      {"XBGR8888 -> RGB565", 8, 3, 4, 2, SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_RGB565},
      {"XRGB8888 -> RGB888 bytes", 7, 5, 4, 3, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR24},
      {"XRGB8888 -> BGR888 bytes", 7, 6, 4, 3, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB24},
      {"ARGB8888 -> RGB565 (alpha dropped)", 12, 3, 4, 2, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB565},
      {"ABGR8888 -> RGB555 (alpha dropped)", 13, 4, 4, 2, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGB555},
  };
  // The fixed seed gives the same pictures on each run, so a mismatch can be reproduced.
  std::mt19937 rng(99);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pic src(37, 23, c.srcBytes), ours(37, 23, c.dstBytes), theirs(37, 23, c.dstBytes);
    for (auto& b : src.mem) b = static_cast<BYTE>(rng());
    const BlitKernelEntry* row = FindBlitKernel(BlitOp::Copy, c.src, c.dst);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->fn(&src.info, &ours.info, KernelArgs{}, 0, 0, nullptr, nullptr, nullptr), 0);
    SDL_Surface* s = src.Wrap(c.sdlSrc);
    SDL_Surface* d = theirs.Wrap(c.sdlDst);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(d, nullptr);
    // SDL turns blending on for surfaces with an alpha channel; without this the ARGB and ABGR
    // cases would blend instead of dropping alpha.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    ASSERT_EQ(SDL_BlitSurface(s, nullptr, d, nullptr), 0);
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
    EXPECT_EQ(ours.mem, theirs.mem);
  }
}

TEST(KernelPeers, KeyedCopyMatchesSdlColorKey) {
  std::mt19937 rng(5);
  for (auto [code, bytes, fmt] : {std::tuple{3, 2, SDL_PIXELFORMAT_RGB565}, std::tuple{7, 4, SDL_PIXELFORMAT_RGB888}}) {
    Pic src(41, 19, bytes), ours(41, 19, bytes), theirs(41, 19, bytes);
    // Few colours so the key occurs often.
    const std::uint32_t key = bytes == 2 ? 0xF81F : 0x00FF00FF;
    for (int i = 0; i < 41 * 19; ++i) {
      // About a third of the pixels get the key. A random value that happens to equal it does no
      // harm, as both sides read the same source.
      std::uint32_t v = (rng() % 3 == 0) ? key : (rng() & (bytes == 2 ? 0xFFFF : 0x00FFFFFF));
      std::memcpy(&src.mem[static_cast<size_t>(i) * bytes], &v, bytes);
    }
    for (auto& b : ours.mem) b = static_cast<BYTE>(rng());
    // Keyed pixels leave the destination as it was, so both must start from the same background;
    // its random content reveals a skipped pixel that was written after all.
    theirs.mem = ours.mem;
    KernelArgs a;
    a.key = key;
    ASSERT_EQ(FindBlitKernel(BlitOp::CopyKeyed, code, code)->fn(&src.info, &ours.info, a, 0, 0, nullptr, nullptr, nullptr), 0);
    SDL_Surface* s = src.Wrap(fmt);
    SDL_Surface* d = theirs.Wrap(fmt);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_SetColorKey(s, SDL_TRUE, key);
    ASSERT_EQ(SDL_BlitSurface(s, nullptr, d, nullptr), 0);
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
    if (bytes == 4) {
      // SDL writes the unused byte of XRGB8888 destinations itself; compare
      // the colour bytes only.
      for (size_t i = 3; i < ours.mem.size(); i += 4) ours.mem[i] = theirs.mem[i] = 0;
    }
    EXPECT_EQ(ours.mem, theirs.mem) << code;
  }
}

TEST(KernelPeers, FillMatchesSdlFillRect) {
  for (auto [code, bytes, fmt, value] : {std::tuple{3, 2, SDL_PIXELFORMAT_RGB565, 0x1234u},
                                         std::tuple{7, 4, SDL_PIXELFORMAT_RGB888, 0x00ABCDEFu}}) {
    Pic ours(33, 17, bytes), theirs(33, 17, bytes);
    // RECT holds exclusive right and bottom edges where SDL_Rect holds a size: 30 - 3 = 27 wide
    // and 15 - 2 = 13 high. The area stops short of every border of the 33 x 17 picture, so a
    // write outside it shows up in the comparison.
    RECT area{3, 2, 30, 15};
    KernelArgs a;
    a.value = value;
    ASSERT_EQ(FindInPlaceKernel(InPlaceOp::Clear, code)->fn(&ours.info, a, &area), 0);
    SDL_Surface* d = theirs.Wrap(fmt);
    SDL_Rect r{3, 2, 27, 13};
    ASSERT_EQ(SDL_FillRect(d, &r, value), 0);
    SDL_FreeSurface(d);
    EXPECT_EQ(ours.mem, theirs.mem) << code;
  }
}

}  // namespace
