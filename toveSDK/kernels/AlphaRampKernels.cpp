// The named instances of the alpha-from-ramp family.
#include "toveSDK/kernels/AlphaRamp.h"
#include "toveSDK/kernels/BlitWalk.h"

#define TOVE_DEFINE_ALPHA_RAMP(Name, Src, Dst, ...)                                                            \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, RampArg arg, int x, int y, const RECT* srcRect, \
           const SIZE* dstSize, const RECT* clip) {                                                           \
    return tove_pixel::BlitWalk<Src, Dst>(src, dst, __VA_ARGS__(arg.ramp), x, y, srcRect, dstSize, clip);     \
  }
TOVE_ALPHA_RAMP_ROUTINES(TOVE_DEFINE_ALPHA_RAMP)
#undef TOVE_DEFINE_ALPHA_RAMP
