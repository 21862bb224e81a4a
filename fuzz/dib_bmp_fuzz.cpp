// Fuzz harness: BMP file images through our reader and the picture loader
// (check, decode, straight 24-bit copy, drawing into a DIB section).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/image/BmpImage.h"
#include "toveSDK/draw/PictureLoader.h"
#include "toveSDK/frame/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BmpImage bmp;
  if (BmpParse(data, size, &bmp) == BMP_OK && static_cast<std::int64_t>(bmp.width) * bmp.height <= (1 << 20)) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(bmp.width) * bmp.height);
    BmpDecode32(bmp, px.data(), bmp.width * 4);
  }

  CFile file;
  if (file.SetMemoryImage(data, static_cast<DWORD>(size)) != 0) return 0;
  CGraphicLoader loader;
  if (loader.Load(&file) != 0) return 0;
  int w = 0, h = 0;
  if (loader.GetSize(&w, &h) != 0 || w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > (1 << 20)) return 0;
  PALETTEENTRY pal[256];
  loader.GetPalette(pal);
  CDIBitmap bitmap;
  if (bitmap.Create(w, h, 32) != 0) return 0;
  if (loader.GetBits32(static_cast<DWORD*>(bitmap.GetBits()), w * 4) != 0) loader.Draw(bitmap.GetDC());
  return 0;
}
