// The pixel loops of the software 32-bit picture (CDIB32): free functions
// over plain memory (pixels, pitch, size) and an already clipped blit set-up,
// in the two processor variants the picture chooses between.
//
// Pixels are 0xAARRGGBB. The two variants give the same pixels except where
// they always differed, and those differences are kept so a picture looks the
// same as it always did on each kind of processor:
//   Add, AddKeyed          P5: alpha (sA + dA) mod 256     MMX: min(255, sA + dA)
//   Sub, SubKeyed          P5: alpha (dA - sA) mod 256     MMX: max(0, dA - sA)
//   AlphaBlend             P5: wd = 255 - a (256 at a = 0) MMX: wd = 256 - ws
//   AddColor               P5: colour saturates, alpha wraps   MMX: all four bytes saturate
//   SubColor               P5: colour minus pixel (!), alpha wraps
//                          MMX: pixel minus colour, all four bytes saturate
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

// A picture's memory as the loops see it.
struct Dib32View {
  std::uint32_t* pixels = nullptr;  // top row
  int pitch = 0;                    // bytes from one row to the next
  int width = 0;
  int height = 0;

  std::uint32_t* Row(int y) const {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(pitch) * y);
  }
};

// The blit set-up: clipped rectangles and, for a stretched blit, the integer
// terms of the nearest-neighbour stepper (see CDIB32Base::SetupBlt).
struct Dib32Setup {
  RECT src{0, 0, 0, 0};
  RECT dst{0, 0, 0, 0};
  bool unscaled = true;
  int xError = 0, xRemainder = 0, xDivisor = 0, xStep = 0;
  int yError = 0, yRemainder = 0, yDivisor = 0, yStep = 0;
};

// The sixteen blit operations (each also has a mirrored form).
enum class Dib32Op : int {
  CopyKeyed,
  Copy,
  BlendHalfKeyed,
  BlendHalf,
  BlendKeyedRGB,
  BlendRGB,
  AddKeyed,
  Add,
  SubKeyed,
  Sub,
  CopyKeyedNoAlpha,
  CopyNoAlpha,
  AlphaBlendRGB,
  AlphaBlend,
  CopyKeyedKeepAlpha,
  CopyKeepAlpha,
};

// The variant picks the pixel rules (see the top of this file); both run
// their rows through SSE2/AVX2 registers where the processor has them and
// give exactly the bytes of their rules either way.
enum class Dib32Variant : int {
  P5,   // the plain 32-bit integer loops' rules
  MMX,  // the packed-lane (MMX) loops' rules
};

struct Dib32OpArgs {
  DWORD key = 0;       // the source's colour key
  DWORD dstRatio = 0;  // 0x00RRGGBB weights of the ratio blends
  DWORD srcRatio = 0;
};

// The blit set-up of a plain blit: the clipping and stepping of
// ClipBlitRect over the two pictures (rectangles are bounded by their
// pictures there). 0: something to draw; 1: nothing.
int Dib32SetupBlt(const Dib32View& dst, const Dib32View& src, int x, int y, const RECT* srcRect,
                  const SIZE* dstSize, const RECT* clip, Dib32Setup* out);

// The blit set-up of a mirrored blit (the source rectangle shown flipped left
// to right). Its stepper works with doubled terms and so samples the nearest
// source pixel where the plain one truncates: 2 columns stretched to 4 show
// 1, 1, 0, 0. A source rectangle reaching outside the source picture, or a
// clip reaching outside this one, is cut to the picture first.
int Dib32SetupBltMirror(const Dib32View& dst, const Dib32View& src, int x, int y, const RECT* srcRect,
                        const SIZE* dstSize, const RECT* clip, Dib32Setup* out);

// Runs one blit over a set-up that is already clipped to both pictures.
// `mirror` walks the source rectangle right to left (the set-up then comes
// from CDIB32Base::SetupBltMirror).
void Dib32Blt(Dib32Variant variant, Dib32Op op, const Dib32View& dst, const Dib32View& src,
              const Dib32Setup& setup, bool mirror, const Dib32OpArgs& args);

// Adds or subtracts a constant 0xAARRGGBB in place over the area (null = the
// whole picture), clamped to the picture. 0, or 1 when the area is empty or
// its right is left of its left.
int Dib32AddColor(Dib32Variant variant, const Dib32View& view, DWORD colour, const RECT* area);
int Dib32SubColor(Dib32Variant variant, const Dib32View& view, DWORD colour, const RECT* area);

// One pixel of an operation, for tests and for callers that draw single
// pixels: the result of drawing s onto d, or d unchanged when s is skipped
// by the key. AlphaBlendRGB takes its weights from the ratios as the loops do.
std::uint32_t Dib32Pixel(Dib32Variant variant, Dib32Op op, std::uint32_t s, std::uint32_t d, const Dib32OpArgs& args);
