// Fuzz harness: PNG and JPEG file images through libpng and libjpeg.
#include <cstddef>
#include <cstdint>

#include "platform/image/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedPicture picture;
  DecodePicture(data, size, &picture);
  return 0;
}
