// Fills: one raw value written into every pixel of the intersection of a
// rectangle (null = the whole picture) with the picture. Always 0.
#pragma once

#include <cstdint>

#include "toveSDK/kernels/KernelAdapt.h"
#include "toveSDK/kernels/PixelFormats.h"

// Three-byte value.
int FillRectPixels_BGR888(BGR888, SurfaceInfo* dst, std::uint32_t value, const RECT* area = nullptr);
// 32-bit value; also for XBGR8888, ARGB8888, ABGR8888.
int FillRectPixels_XRGB8888(XRGB8888, SurfaceInfo* dst, std::uint32_t value, const RECT* area = nullptr);
// Colour word (bits 0-15) and alpha byte (bits 16-23); also for ARGB4555.
int FillRectPixels_ARGB4565(ARGB4565, SurfaceInfo* dst, std::uint32_t value, const RECT* area = nullptr);
// The planes' own fills: 16-bit words (RGB565, RGB555) and RGB888.
int InlineFill_RGB565(RGB565, SurfaceInfo* dst, std::uint32_t value, const RECT* area = nullptr);
int InlineFill_RGB888(RGB888, SurfaceInfo* dst, std::uint32_t value, const RECT* area = nullptr);
