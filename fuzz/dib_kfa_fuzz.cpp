// Fuzz harness: alpha pictures ("kfa": header, then pixels as they are or
// LZSS-packed) through the software picture's reader.
#include <cstddef>
#include <cstdint>

#include "toveSDK/draw/DIB32.h"
#include "toveSDK/frame/COM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CDIB32* picture = new CDIB32;
  CDIB32Base* impl = picture->GetDIB32BasePtr();
  if (impl == nullptr) return 0;
  if (impl->LoadAlphaImageFromMemory(data, size) == 0) {
    int w = 0, h = 0;
    impl->GetSize(&w, &h);
    // Touch the last pixel: the surface must be as large as it says.
    if (w > 0 && h > 0) (void)impl->GetPixel(w - 1, h - 1);
  }
  impl->Release();
  return 0;
}
