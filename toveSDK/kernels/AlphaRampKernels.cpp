// The named instances of the alpha-from-ramp family.
#include "toveSDK/kernels/AlphaRamp.h"
#include "toveSDK/kernels/BlitWalk.h"

#define TOVE_DEFINE_ALPHA_RAMP(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, RampArg, __VA_ARGS__)
TOVE_ALPHA_RAMP_ROUTINES(TOVE_DEFINE_ALPHA_RAMP)
#undef TOVE_DEFINE_ALPHA_RAMP
