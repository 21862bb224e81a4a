/*
 * Decodes PNG and JPEG file images into packed 0xAARRGGBB pixels. DecodePicture picks the decoder
 * by the leading signature bytes, and both decoders hold the size to the same limits before they
 * allocate the pixels. The libraries report fatal errors through callbacks that must not return,
 * so each decoder sets a jump point first; the callbacks jump back there to free the library's
 * state and return PICTURE_CORRUPT. *out receives the size and pixels only as the last step.
 */
#include "platform/image/Picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace {

bool SizeAccepted(std::int64_t w, std::int64_t h) {
  // Both sides are bounded before the product is taken; 16384 x 16384 still fails on the pixel
  // total.
  return w > 0 && h > 0 && w <= kPictureMaxSide && h <= kPictureMaxSide && w * h <= kPictureMaxPixels;
}

bool IsPng(const std::uint8_t* p, std::size_t n) {
  static const std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return n >= 8 && std::memcmp(p, kSig, 8) == 0;
}

bool IsJpeg(const std::uint8_t* p, std::size_t n) {
  return n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
}

struct JpegError {
  // Must stay first: JpegFail casts libjpeg's pointer to mgr back to the whole struct.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
// Warnings end here unrecorded, so damage libjpeg can recover from does not fail the decode.
void JpegQuiet(j_common_ptr, int) {}
void JpegNoMessage(j_common_ptr) {}

}  // namespace

namespace {

struct PngReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  // at never exceeds size, so the subtraction cannot wrap, while at + n might. png_error does not
  // return, so the copy is not reached.
  if (n > r->size - r->at) png_error(png, "cut short");
  std::memcpy(out, r->data + r->at, n);
  r->at += n;
}

void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Every chunk must lie inside the file image: libpng would otherwise
// allocate whatever a damaged length field claims before finding the file
// too short.
bool PngChunksFit(const std::uint8_t* p, std::size_t size) {
  std::size_t at = 8;
  while (at + 12 <= size) {
    const std::uint32_t length = static_cast<std::uint32_t>(p[at]) << 24 | static_cast<std::uint32_t>(p[at + 1]) << 16 |
                                 static_cast<std::uint32_t>(p[at + 2]) << 8 | p[at + 3];
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum. With size 100 and at
    // 33, up to 55 data bytes fit; the loop test keeps the subtraction from wrapping.
    if (length > size - at - 12) return false;
    if (std::memcmp(p + at + 4, "IEND", 4) == 0) return true;
    at += 12 + static_cast<std::size_t>(length);
  }
  return false;
}
void PngWarn(png_structp, png_const_charp) {}

}  // namespace

int DecodePng(const void* data, std::size_t size, DecodedPicture* out) {
  *out = DecodedPicture{};
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p == nullptr || !IsPng(p, size)) return PICTURE_NOT_RECOGNISED;
  if (!PngChunksFit(p, size)) return PICTURE_CORRUPT;

  // Everything the error jump may cross is made before setjmp.
  PngReader reader{p, size, 0};
  std::vector<std::uint32_t> pixels;
  std::vector<png_bytep> rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (png == nullptr) return PICTURE_CORRUPT;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return PICTURE_CORRUPT;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PICTURE_CORRUPT;
  }
  png_set_read_fn(png, &reader, PngRead);
  // These limits make png_read_info fail on an oversized side; SizeAccepted then adds the limit on
  // the total.
  png_set_user_limits(png, kPictureMaxSide, kPictureMaxSide);
  // No chunk of a picture file needs more than a few MB; a lying chunk
  // length must not make libpng allocate gigabytes.
  png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
  png_set_chunk_cache_max(png, 1000);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  if (!SizeAccepted(w, h)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PICTURE_CORRUPT;
  }
  // Whatever the stored form, read 8-bit blue, green, red, alpha: one
  // little-endian 0xAARRGGBB word a pixel, with alpha 255 where none is stored.
  png_set_expand(png);
  png_set_scale_16(png);  // 16-bit samples rounded, not cut
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Adds alpha 255 only where the picture has no alpha after expansion; stored alpha or palette
  // transparency is kept.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Applies the requests above, so it must follow them; only then does the row size describe the
  // converted pixels.
  png_read_update_info(png, info);
  // The row pointers lie w words apart, so a longer row would run into the next one, or past the
  // end at the last.
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) png_error(png, "unexpected row size");
  pixels.resize(static_cast<std::size_t>(w) * h);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y) * w);
  png_read_image(png, rows.data());
  // Reads the chunks after the pixels, where an error still refuses the whole picture.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->pixels = std::move(pixels);
  return PICTURE_OK;
}

int DecodeJpeg(const void* data, std::size_t size, DecodedPicture* out) {
  *out = DecodedPicture{};
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p == nullptr || !IsJpeg(p, size)) return PICTURE_NOT_RECOGNISED;

  // Everything the error jump may cross is made before setjmp.
  jpeg_decompress_struct info;
  JpegError err;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> row;
  // Zeroed so that jpeg_destroy_decompress finds no memory to free if creation fails early.
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegQuiet;
  err.mgr.output_message = JpegNoMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return PICTURE_CORRUPT;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<unsigned char*>(p), static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !SizeAccepted(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return PICTURE_CORRUPT;
  }
  // Has to sit between these calls: reading the header sets a default, and starting fixes the
  // choice. A stored form libjpeg cannot turn into RGB ends in JpegFail.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width);
  const int h = static_cast<int>(info.output_height);
  if (!SizeAccepted(w, h) || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return PICTURE_CORRUPT;
  }
  pixels.resize(static_cast<std::size_t>(w) * h);
  row.resize(static_cast<std::size_t>(w) * 3);
  while (info.output_scanline < info.output_height) {
    int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    std::uint32_t* o = pixels.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      o[x] = 0xFF000000u | (static_cast<std::uint32_t>(row[3 * x]) << 16) |
             (static_cast<std::uint32_t>(row[3 * x + 1]) << 8) | row[3 * x + 2];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out->width = w;
  out->height = h;
  out->pixels = std::move(pixels);
  return PICTURE_OK;
}

// Tests the signature only to choose; each decoder checks it again, as it can be called directly.
int DecodePicture(const void* data, std::size_t size, DecodedPicture* out) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p != nullptr && IsPng(p, size)) return DecodePng(data, size, out);
  if (p != nullptr && IsJpeg(p, size)) return DecodeJpeg(data, size, out);
  *out = DecodedPicture{};
  return PICTURE_NOT_RECOGNISED;
}

