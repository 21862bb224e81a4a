// Locked picture memory, blit clipping with its nearest-neighbour stepper,
// and the lookup tables of the pixel loops.
//
// Every software blit (the CFastPlane dispatch, the pixel kernels, CDIB32's
// loops) turns its blit arguments into one ClipRecord with ClipBlitRect and
// then walks it the same way:
//   unscaled: destination pixel (D.left + i, D.top + j) reads source pixel
//             (S.left + i, S.top + j);
//   scaled:   rows D.top..D.bottom-1, columns D.left..D.right-1; the source
//             column starts at S.left with the error at xError; after each
//             pixel column += xStep, error += xRemainder, and when the error
//             is then >= 0, column += 1 and error -= dstWidth. Rows alike.
// The stepping is kept as it always was: a 2-pixel source stretched to 4
// reads columns 0, 0, 0, 1 (not 0, 0, 1, 1).
#pragma once

#include <array>
#include <cstdint>

#include "base/WinTypes.h"

// Pixel-format code of a display-format plane. A code above 9 marks a plane
// with per-pixel alpha; 9 is not used. Multi-byte values are little-endian.
enum SurfaceType : int {
  SURFACE_NONE = 0,      // no surface
  SURFACE_UNKNOWN = 1,   // a surface whose format matches no row below
  SURFACE_PAL8 = 2,      // palette index
  SURFACE_RGB565 = 3,    // red 11-15, green 5-10, blue 0-4
  SURFACE_RGB555 = 4,    // red 10-14, green 5-9, blue 0-4, bit 15 unused
  SURFACE_RGB888 = 5,    // bytes blue, green, red
  SURFACE_BGR888 = 6,    // bytes red, green, blue
  SURFACE_XRGB8888 = 7,  // bytes blue, green, red, unused
  SURFACE_XBGR8888 = 8,  // bytes red, green, blue, unused
  SURFACE_ARGB4565 = 10, // RGB565 word, alpha 0..15 in byte 2, byte 3 unused
  SURFACE_ARGB4555 = 11, // RGB555 word, alpha 0..15 in byte 2, byte 3 unused
  SURFACE_ARGB8888 = 12, // bytes blue, green, red, alpha
  SURFACE_ABGR8888 = 13, // bytes red, green, blue, alpha
};

// Memory of a picture as the pixel loops read it.
struct SurfaceInfo {
  bool valid = false;       // the other fields describe usable memory
  BYTE* pixels = nullptr;   // first byte of the top row
  LONG pitch = 0;           // bytes from one row to the next (signed)
  RECT rect{0, 0, 0, 0};    // (0, 0, width, height)

  // out = the intersection of area (null = the whole surface) with rect.
  // The result may be empty (left >= right or top >= bottom).
  RECT* ClipRect(RECT* out, const RECT* area = nullptr) const;
};

struct ClipRecord {
  bool unscaled = false;     // destination size == source rectangle size
  RECT srcRect{0, 0, 0, 0};  // clipped source rectangle
  RECT dstRect{0, 0, 0, 0};  // clipped destination rectangle
  RECT clipRect{0, 0, 0, 0}; // the clip rectangle used
  // Scaled walk only (left unset when unscaled).
  int xError = 0;      // x error at the start of every row
  int xRemainder = 0;  // source width mod destination width
  int dstWidth = 0;    // unclipped destination width
  int xStep = 0;       // source width div destination width
  int yError = 0;
  int yRemainder = 0;
  int dstHeight = 0;
  int yStep = 0;
};

// Fills `out` from the blit convention. 0: something is left to draw;
// 1: nothing is (the record is then incomplete).
//
// Both rectangles are bounded by their pictures here, once a call: a source
// rectangle reaching outside the source picture is cut to it (unscaled, the
// destination moves with the cut so every pixel keeps its place), and a clip
// rectangle reaching outside the destination is cut to the destination. No
// caller's rectangle can make a loop read or write outside a buffer.
int ClipBlitRect(const SurfaceInfo* dst, const SurfaceInfo* src, int x, int y, ClipRecord* out,
                 const RECT* srcRect, const SIZE* dstSize, const RECT* clip);

// Lookup tables shared by every blend, scale and fade loop; built once by
// BuildScaleTables (the display manager's constructor), read-only afterwards.
// The first index is always the weight.
namespace ScaleTables {
extern BYTE MulTable[256][256];       // [a][v] = floor(a * v / 255)
extern BYTE InvMulTable[256][256];    // [a][v] = floor(v * (255 - a) / 255)
extern WORD Scale565Table[16][65536]; // [k][p] = RGB565 p, each channel c -> floor(c * k / 15)
extern WORD Scale555Table[16][65536]; // [k][p] = RGB555 p likewise, bit 15 ignored and cleared
}  // namespace ScaleTables

void BuildScaleTables();

// RGB555 colour (r << 10 | g << 5 | b) -> index of the nearest system
// palette entry; only read while the display has 8 bits a pixel.
extern BYTE PaletteIndexTable[32768];

// Rebuilds PaletteIndexTable from the current system palette (kept as it is
// when the display reports none).
void BuildPaletteIndexTable();
// The same from given entries: the lowest index wins on equal distance.
void BuildPaletteIndexTableFrom(const PALETTEENTRY* entries, int count);

// 256-entry alpha ramp indexed by a rule picture's blue channel.
using AlphaRamp = std::array<BYTE, 256>;

// Entries 0..low get `below`, low+1..high-1 the linear mix (truncated toward
// zero, clamped to 0..255), high..255 get `above` (also over the first range).
AlphaRamp BuildAlphaRamp(int low, int high, int below, int above);
