// The named instances of the blend families: each one instance of the
// shared walk over (source type, destination type, per-pixel blend).
#include "toveSDK/kernels/Blend.h"
#include "toveSDK/kernels/BlitWalk.h"

#define TOVE_DEFINE_RATIO_BLEND(Name, Src, Dst, ...)                                                           \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, RatioArg arg, int x, int y, const RECT* srcRect, \
           const SIZE* dstSize, const RECT* clip) {                                                            \
    return tove_pixel::BlitWalk<Src, Dst>(src, dst, __VA_ARGS__(arg.ratio), x, y, srcRect, dstSize, clip);     \
  }
TOVE_BLEND_RATIO_ROUTINES(TOVE_DEFINE_RATIO_BLEND)
#undef TOVE_DEFINE_RATIO_BLEND

#define TOVE_DEFINE_ALPHA_BLEND(Name, Src, Dst, ...)                                                             \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, ConvertArg, int x, int y, const RECT* srcRect,     \
           const SIZE* dstSize, const RECT* clip) {                                                              \
    return tove_pixel::BlitWalk<Src, Dst>(src, dst, __VA_ARGS__{}, x, y, srcRect, dstSize, clip);                \
  }
TOVE_ALPHA_BLEND_ROUTINES(TOVE_DEFINE_ALPHA_BLEND)
#undef TOVE_DEFINE_ALPHA_BLEND

#define TOVE_DEFINE_KEYED_BLEND(Name, Src, Dst, ...)                                                               \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, KeyRatioArg arg, int x, int y, const RECT* srcRect, \
           const SIZE* dstSize, const RECT* clip) {                                                                \
    return tove_pixel::BlitWalk<Src, Dst>(src, dst, __VA_ARGS__(arg.key, arg.ratio), x, y, srcRect, dstSize, clip); \
  }
TOVE_KEYED_BLEND_ROUTINES(TOVE_DEFINE_KEYED_BLEND)
#undef TOVE_DEFINE_KEYED_BLEND
