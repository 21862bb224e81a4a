// Fills: one raw value written into every pixel of the intersection of a
// rectangle (null = the whole picture) with the picture. Always 0.
#pragma once

#include <cstdint>

#include "toveSDK/kernels/KernelAdapt.h"
#include "toveSDK/kernels/PixelFormats.h"
#include "toveSDK/kernels/PixelOps.h"

// X(name, format, per-pixel operation built from the value):
//   FillRectPixels_BGR888: three-byte value;
//   FillRectPixels_XRGB8888: 32-bit value, also for XBGR8888, ARGB8888, ABGR8888;
//   FillRectPixels_ARGB4565: colour word (bits 0-15) and alpha byte (bits
//   16-23), also for ARGB4555;
//   the planes' own fills: 16-bit words (RGB565, RGB555) and RGB888.
#define TOVE_FILL_ROUTINES(X)                                                    \
  X(FillRectPixels_BGR888, BGR888, tove_pixel::FillValue<BGR888>)                \
  X(FillRectPixels_XRGB8888, XRGB8888, tove_pixel::FillValue<XRGB8888>)          \
  X(FillRectPixels_ARGB4565, ARGB4565, tove_pixel::FillValue<ARGB4565>)          \
  X(InlineFill_RGB565, RGB565, tove_pixel::FillValue<RGB565>)                    \
  X(InlineFill_RGB888, RGB888, tove_pixel::FillValue<RGB888>)

TOVE_FILL_ROUTINES(TOVE_DECLARE_IN_PLACE)
