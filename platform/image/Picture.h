// Pictures in the other file formats the game may meet (PNG and JPEG), decoded
// with libpng and libjpeg. This stands where the Windows version handed any
// non-BMP file to the system's OLE picture loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decoded picture: width × height pixels 0xAARRGGBB, top row first, rows
// packed. JPEG pictures are opaque (alpha 255); PNG keeps its alpha.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

enum PictureResult : int {
  PICTURE_OK = 0,
  PICTURE_NOT_RECOGNISED = 1,  // neither PNG nor JPEG
  PICTURE_CORRUPT = 2,         // the signature matched but the data did not decode
};

// Largest picture decoded: 16384 pixels a side, 16 M pixels (64 MB) in all.
constexpr int kPictureMaxSide = 16384;
constexpr std::int64_t kPictureMaxPixels = 16ll * 1024 * 1024;

// Decodes a PNG or JPEG file image. On any failure *out is left empty.
int DecodePicture(const void* data, std::size_t size, DecodedPicture* out);
int DecodePng(const void* data, std::size_t size, DecodedPicture* out);
int DecodeJpeg(const void* data, std::size_t size, DecodedPicture* out);
