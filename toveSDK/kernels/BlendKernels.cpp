// The named instances of the blend families: each one instance of the
// shared walk over (source type, destination type, per-pixel blend).
#include "toveSDK/kernels/Blend.h"
#include "toveSDK/kernels/BlitWalk.h"

#define TOVE_DEFINE_RATIO_BLEND(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, RatioArg, __VA_ARGS__)
TOVE_BLEND_RATIO_ROUTINES(TOVE_DEFINE_RATIO_BLEND)
#undef TOVE_DEFINE_RATIO_BLEND
#define TOVE_DEFINE_ALPHA_BLEND(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, ConvertArg, __VA_ARGS__)
TOVE_ALPHA_BLEND_ROUTINES(TOVE_DEFINE_ALPHA_BLEND)
#undef TOVE_DEFINE_ALPHA_BLEND
#define TOVE_DEFINE_KEYED_BLEND(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, KeyRatioArg, __VA_ARGS__)
TOVE_KEYED_BLEND_ROUTINES(TOVE_DEFINE_KEYED_BLEND)
#undef TOVE_DEFINE_KEYED_BLEND
