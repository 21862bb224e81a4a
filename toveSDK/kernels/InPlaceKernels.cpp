// The named instances of the in-place effects.
#include "toveSDK/kernels/BlitWalk.h"
#include "toveSDK/kernels/InPlace.h"

#define TOVE_DEFINE_NEGATE(Name, F, ...)                                 \
  int Name(F, SurfaceInfo* pic, std::uint32_t, const RECT* area) {       \
    return tove_pixel::InPlaceWalk<F>(pic, __VA_ARGS__{}, area);         \
  }
TOVE_NEGATE_ROUTINES(TOVE_DEFINE_NEGATE)
#undef TOVE_DEFINE_NEGATE

// The cell size arrives as the value's bit pattern of a signed int.
#define TOVE_DEFINE_MOSAIC(Name, F)                                              \
  int Name(F, SurfaceInfo* pic, std::uint32_t value, const RECT* area) {         \
    return tove_pixel::MosaicWalk<F>(pic, static_cast<int>(value), area);        \
  }
TOVE_MOSAIC_ROUTINES(TOVE_DEFINE_MOSAIC)
#undef TOVE_DEFINE_MOSAIC

#define TOVE_DEFINE_VALUE_EFFECT(Name, F, ...)                           \
  int Name(F, SurfaceInfo* pic, std::uint32_t value, const RECT* area) { \
    return tove_pixel::InPlaceWalk<F>(pic, __VA_ARGS__(value), area);    \
  }
TOVE_VALUE_EFFECT_ROUTINES(TOVE_DEFINE_VALUE_EFFECT)
#undef TOVE_DEFINE_VALUE_EFFECT
