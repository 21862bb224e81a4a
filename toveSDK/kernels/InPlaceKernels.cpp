// The named instances of the in-place effects.
#include "toveSDK/kernels/BlitWalk.h"
#include "toveSDK/kernels/InPlace.h"

// The cell size arrives as the value's bit pattern of a signed int.
#define TOVE_DEFINE_MOSAIC(Name, F)                                              \
  int Name(F, SurfaceInfo* pic, std::uint32_t value, const RECT* area) {         \
    return tove_pixel::MosaicWalk<F>(pic, static_cast<int>(value), area);        \
  }
TOVE_MOSAIC_ROUTINES(TOVE_DEFINE_MOSAIC)
#undef TOVE_DEFINE_MOSAIC

TOVE_NEGATE_ROUTINES(TOVE_DEFINE_IN_PLACE)
TOVE_VALUE_EFFECT_ROUTINES(TOVE_DEFINE_IN_PLACE)
