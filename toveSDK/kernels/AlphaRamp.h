// Alpha from a ramp: the alpha of every destination pixel becomes the ramp
// entry that the blue channel of its source (rule) pixel picks; the colour
// of the destination is not touched.
//   index: 16-bit rule formats blue * 8 (0..248), byte formats the blue byte;
//   4-bit-alpha destinations: byte 2 = entry >> 4 (upper four bits 0);
//   ARGB8888/ABGR8888: byte 3 = entry.
// The ramp arrives by value (RampArg), so every routine reads its own copy.
#pragma once

#include <cstdint>

#include "toveSDK/kernels/KernelAdapt.h"
#include "toveSDK/kernels/PixelFormats.h"

namespace tove_pixel {

template <class S, class D>
struct AlphaFromRampOp {
  const BYTE* ramp;
  explicit AlphaFromRampOp(const BYTE* r) : ramp(r) {}
  void operator()(BYTE* d, const BYTE* s) const {
    const BYTE a = ramp[S::Load(s).b & 0xFF];
    if constexpr (D::alphaBits == 4) d[2] = static_cast<BYTE>(a >> 4);
    else d[3] = a;
  }
};

}  // namespace tove_pixel

// X(name, rule type, destination type, per-pixel operation)
#define TOVE_ALPHA_RAMP_ROUTINES(X)                                                                          \
  X(AlphaFromRamp_ARGB4565, ARGB4565, ARGB4565, tove_pixel::AlphaFromRampOp<ARGB4565, ARGB4565>)             \
  X(AlphaFromRamp_RGB555_to_ARGB4555, RGB555, ARGB4555, tove_pixel::AlphaFromRampOp<RGB555, ARGB4555>)       \
  X(AlphaFromRamp_RGB888_to_ARGB8888, RGB888, ARGB8888, tove_pixel::AlphaFromRampOp<RGB888, ARGB8888>)       \
  X(AlphaFromRamp_XRGB8888_to_ARGB8888, XRGB8888, ARGB8888,                                                  \
    tove_pixel::AlphaFromRampOp<XRGB8888, ARGB8888>)                                                         \
  X(AlphaFromRamp_BGR888_to_ABGR8888, BGR888, ABGR8888, tove_pixel::AlphaFromRampOp<BGR888, ABGR8888>)       \
  X(AlphaFromRamp_XBGR8888_to_ABGR8888, XBGR8888, ABGR8888,                                                  \
    tove_pixel::AlphaFromRampOp<XBGR8888, ABGR8888>)                                                         \
  X(InlineAlphaFromRamp_RGB565_to_ARGB4565, RGB565, ARGB4565, tove_pixel::AlphaFromRampOp<RGB565, ARGB4565>)

#define TOVE_DECLARE_ALPHA_RAMP(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, RampArg)
TOVE_ALPHA_RAMP_ROUTINES(TOVE_DECLARE_ALPHA_RAMP)
#undef TOVE_DECLARE_ALPHA_RAMP
