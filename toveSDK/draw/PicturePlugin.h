// The picture decoder plug-in interface: a plug-in is a shared object at
// "spi/if" + the picture's suffix + ".spi" in the game folder that exports
// three C functions by these names. It may include only this header (and
// what it includes), so it needs nothing of ours at link time.
//
//   IsSupported(name, data): called with a null name and the first bytes of
//     the file image (at least 2048 of them); non-zero when it decodes it.
//   GetPictureInfo(buffer, length, flag, info): flag 1 means the buffer is
//     the file image in memory; fills in at least the width and height.
//   GetPicture(buffer, length, flag, info, bits, progress, user): decodes
//     the file image (flag 1); 0 on success, and then *info holds a
//     BITMAPINFO (header and colour table) and *bits the DIB's rows, both
//     allocated with LocalAlloc, which the caller frees with LocalFree.
#pragma once

#include <cstdint>

#include "platform/core/LocalMemory.h"

// The picture's description: left, top, width and height are its first
// four 32-bit fields.
struct PicturePluginInfo {
  std::int32_t left;
  std::int32_t top;
  std::int32_t width;
  std::int32_t height;
  std::uint16_t xDensity;
  std::uint16_t yDensity;
  std::int16_t colorDepth;
  HLOCAL text;  // optional text, allocated with LocalAlloc
};

using PicturePluginProgress = int (*)(int done, int total, std::intptr_t user);

extern "C" {
using PicturePluginIsSupported = int (*)(const char* name, const void* data);
using PicturePluginGetPictureInfo = int (*)(const char* buffer, long length, unsigned flag, PicturePluginInfo* info);
using PicturePluginGetPicture = int (*)(const char* buffer, long length, unsigned flag, HLOCAL* info, HLOCAL* bits,
                                        PicturePluginProgress progress, std::intptr_t user);
}
