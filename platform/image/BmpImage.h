// Our own reader of Windows BMP files (the "BM" file image as it lies in
// memory). Every offset, size and depth is checked against the file image
// before a single pixel is read, so a damaged or lying file is refused, never
// read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/wintypes.h"

// A BMP file image that passed every check; the pointers point into the
// caller's bytes, which must outlive it.
struct BmpImage {
  int width = 0;                 // pixels, > 0
  int height = 0;                // pixels, > 0 (the sign of the header is in topDown)
  bool topDown = false;          // negative header height: rows stored top row first
  int bitCount = 0;              // 1, 4, 8, 16, 24 or 32
  DWORD compression = BI_RGB;    // BI_RGB, BI_BITFIELDS, BI_RLE8 or BI_RLE4
  std::int32_t headerHeight = 0; // biHeight exactly as stored
  int headerSize = 0;            // 12, 40, 52, 56, 64, 108 or 124
  const std::uint8_t* bits = nullptr;  // first stored row (the bottom one unless topDown)
  std::size_t bitsSize = 0;      // bytes from bits to the end of the file image
  std::size_t stride = 0;        // bytes per stored row (uncompressed forms)
  const std::uint8_t* palette = nullptr;  // colour table (4 bytes B, G, R, 0 an entry; 3 for core headers)
  int paletteEntries = 0;        // entries present in the file image
  int paletteEntrySize = 4;
  DWORD masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha bit masks (16 and 32 bits)
};

// Result codes of BmpParse.
enum BmpResult : int {
  BMP_OK = 0,
  BMP_NOT_BMP = 1,       // too short for the two headers or no "BM"
  BMP_BAD_HEADER = 2,    // header size, planes, depth or compression not of a BMP we read
  BMP_BAD_SIZE = 3,      // width or height zero, or the picture too large
  BMP_BAD_OFFSET = 4,    // pixel bits or colour table outside the file image
};

// The largest picture we accept: 16384 pixels a side and 16 M pixels (64 MB) in all.
constexpr int kBmpMaxSide = 16384;
constexpr std::int64_t kBmpMaxPixels = 16ll * 1024 * 1024;

// Checks a BMP file image and describes it. Accepts the core (12-byte), info
// (40-byte) and later (52, 56, 64, 108, 124-byte) headers; 1, 4, 8, 16, 24 and
// 32 bits a pixel; BI_RGB, BI_BITFIELDS (16 and 32 bits), BI_RLE8 (8 bits)
// and BI_RLE4 (4 bits); rows bottom-up or, with a negative height, top-down.
int BmpParse(const void* data, std::size_t size, BmpImage* out);

// Decodes the whole picture into 32-bit pixels 0x00RRGGBB (alpha 0), top row
// first, rows pitchBytes apart. Palette indices beyond the colour table read
// as black; RLE runs that would leave the picture are cut. Returns 0, or 1 when
// the RLE stream ends early (the rest of the picture is then black).
int BmpDecode32(const BmpImage& bmp, std::uint32_t* dst, std::ptrdiff_t pitchBytes);

// Writes a 24-bit BI_RGB file image (40-byte header, rows bottom-up and
// 4-byte aligned, 72 dpi) of 0x00RRGGBB pixels given top row first, rows
// pitchPixels apart (0: the width). Empty for a size outside the limits.
std::vector<std::uint8_t> BmpEncode24(int width, int height, const std::uint32_t* pixels,
                                      std::ptrdiff_t pitchPixels = 0);
