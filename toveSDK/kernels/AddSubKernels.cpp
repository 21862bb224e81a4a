// The named instances of the additive and subtractive copies.
#include "toveSDK/kernels/AddSub.h"
#include "toveSDK/kernels/BlitWalk.h"

#define TOVE_DEFINE_SAT(Name, Src, Dst, ...)                                                                    \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, ConvertArg, int x, int y, const RECT* srcRect,    \
           const SIZE* dstSize, const RECT* clip) {                                                             \
    return tove_pixel::BlitWalk<Src, Dst>(src, dst, __VA_ARGS__{}, x, y, srcRect, dstSize, clip);               \
  }
TOVE_SAT_COPY_ROUTINES(TOVE_DEFINE_SAT)
#undef TOVE_DEFINE_SAT

#define TOVE_DEFINE_KEYED_SAT(Name, Src, Dst, ...)                                                              \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, KeyArg arg, int x, int y, const RECT* srcRect,   \
           const SIZE* dstSize, const RECT* clip) {                                                             \
    return tove_pixel::BlitWalk<Src, Dst>(src, dst, __VA_ARGS__(arg.key), x, y, srcRect, dstSize, clip);        \
  }
TOVE_KEYED_SAT_COPY_ROUTINES(TOVE_DEFINE_KEYED_SAT)
#undef TOVE_DEFINE_KEYED_SAT

#define TOVE_DEFINE_SAT_RATIO(Name, Src, Dst, ...)                                                             \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, RatioArg arg, int x, int y, const RECT* srcRect, \
           const SIZE* dstSize, const RECT* clip) {                                                            \
    return tove_pixel::BlitWalk<Src, Dst>(src, dst, __VA_ARGS__(arg.ratio), x, y, srcRect, dstSize, clip);     \
  }
TOVE_SAT_RATIO_ROUTINES(TOVE_DEFINE_SAT_RATIO)
#undef TOVE_DEFINE_SAT_RATIO

#define TOVE_DEFINE_KEYED_SAT_RATIO(Name, Src, Dst, ...)                                                          \
  int Name(Src, const SurfaceInfo* src, Dst, SurfaceInfo* dst, RatioKeyArg arg, int x, int y, const RECT* srcRect, \
           const SIZE* dstSize, const RECT* clip) {                                                               \
    const RatioKeyArg a = arg;                                                                                    \
    return tove_pixel::BlitWalk<Src, Dst>(src, dst, __VA_ARGS__(a.key, a.ratio), x, y, srcRect, dstSize, clip);   \
  }
TOVE_KEYED_SAT_RATIO_ROUTINES(TOVE_DEFINE_KEYED_SAT_RATIO)
#undef TOVE_DEFINE_KEYED_SAT_RATIO
