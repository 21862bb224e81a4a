// Colour-keyed copy: as the conversion copy, but a source pixel that
// matches the source's colour key leaves the destination pixel as it was.
// The key is compared as the source format says (PixelFormats.h keyMask):
// the 16-bit colour word, the low 24 bits, or the whole 32-bit word. The
// source alpha never decides whether a pixel is drawn.
#pragma once

#include "toveSDK/kernels/KernelAdapt.h"
#include "toveSDK/kernels/PixelFormats.h"
#include "toveSDK/kernels/PixelOps.h"

namespace tove_pixel {
template <class S, class D>
using KeyedConvert = Keyed<S, Convert<S, D>>;
template <class F>
using KeyedStraight = Keyed<F, Straight<F>>;
}  // namespace tove_pixel

// X(name, source type, destination type, per-pixel operation)
#define TOVE_KEYED_COPY_ROUTINES(X)                                                                                        \
  X(KeyedCopy_RGB565, RGB565, RGB565, tove_pixel::KeyedStraight<RGB565>)                                                   \
  X(KeyedCopy_RGB888, RGB888, RGB888, tove_pixel::KeyedStraight<RGB888>)                                                   \
  X(KeyedCopy_BGR888, BGR888, BGR888, tove_pixel::KeyedStraight<BGR888>)                                                   \
  X(KeyedCopy_XRGB8888, XRGB8888, XRGB8888, tove_pixel::KeyedStraight<XRGB8888>)                                           \
  X(KeyedCopy_ARGB4565, ARGB4565, ARGB4565, tove_pixel::KeyedStraight<ARGB4565>)                                           \
  X(KeyedCopy_ARGB8888, ARGB8888, ARGB8888, tove_pixel::KeyedStraight<ARGB8888>)                                           \
  X(KeyedCopy_RGB565_to_ARGB4565, RGB565, ARGB4565, tove_pixel::Keyed<RGB565, tove_pixel::WordOpaqueCell>)                 \
  X(KeyedCopy_RGB888_to_ARGB8888, RGB888, ARGB8888, tove_pixel::KeyedConvert<RGB888, ARGB8888>)                            \
  X(KeyedCopy_BGR888_to_ARGB8888, BGR888, ARGB8888, tove_pixel::KeyedConvert<BGR888, ARGB8888>)                            \
  X(KeyedCopy_XRGB8888_to_ARGB8888, XRGB8888, ARGB8888, tove_pixel::KeyedConvert<XRGB8888, ARGB8888>)                      \
  X(KeyedCopy_XBGR8888_to_ARGB8888, XBGR8888, ARGB8888, tove_pixel::KeyedConvert<XBGR8888, ARGB8888>)                      \
  X(KeyedCopy_RGB888_to_ABGR8888, RGB888, ABGR8888, tove_pixel::KeyedConvert<RGB888, ABGR8888>)                            \
  X(KeyedCopy_BGR888_to_ABGR8888, BGR888, ABGR8888, tove_pixel::KeyedConvert<BGR888, ABGR8888>)                            \
  X(KeyedCopy_XRGB8888_to_ABGR8888, XRGB8888, ABGR8888, tove_pixel::KeyedConvert<XRGB8888, ABGR8888>)                      \
  X(KeyedCopy_XBGR8888_to_ABGR8888, XBGR8888, ABGR8888, tove_pixel::KeyedConvert<XBGR8888, ABGR8888>)                      \
  X(KeyedCopy_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::KeyedConvert<ABGR8888, XBGR8888>)                      \
  X(InlineKeyedCopy_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::KeyedConvert<ARGB4565, RGB565>)                      \
  X(InlineKeyedCopy_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::KeyedConvert<ARGB4555, RGB555>) /* bit 15 cleared */ \
  X(InlineKeyedCopy_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::KeyedConvert<ARGB8888, RGB888>)                      \
  X(InlineKeyedCopy_ABGR8888_to_BGR888, ABGR8888, BGR888, tove_pixel::KeyedConvert<ABGR8888, BGR888>)                      \
  X(InlineKeyedCopy_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::KeyedConvert<ARGB8888, XRGB8888>)

#define TOVE_DECLARE_KEYED(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, KeyArg)
TOVE_KEYED_COPY_ROUTINES(TOVE_DECLARE_KEYED)
#undef TOVE_DECLARE_KEYED

// Pixel stores shared with other families: the three channel values.
inline void StorePixel_ARGB8888(BYTE* p, BYTE r, BYTE g, BYTE b) { p[0] = b, p[1] = g, p[2] = r, p[3] = 255; }
inline void StorePixel_ABGR8888(BYTE* p, BYTE r, BYTE g, BYTE b) { p[0] = r, p[1] = g, p[2] = b, p[3] = 255; }
inline void StorePixel_XBGR8888(BYTE* p, BYTE r, BYTE g, BYTE b) { p[0] = r, p[1] = g, p[2] = b, p[3] = 0; }
