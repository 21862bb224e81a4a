// The named instances of the conversion copy, the keyed copy and the fills.
// Each is one instance of the shared walk over (source type, destination
// type, per-pixel operation); nothing here is written per pair by hand.
#include "toveSDK/kernels/BlitWalk.h"
#include "toveSDK/kernels/ConvertCopy.h"
#include "toveSDK/kernels/FillRect.h"
#include "toveSDK/kernels/KeyedCopy.h"

#define TOVE_DEFINE_CONVERT(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, ConvertArg, __VA_ARGS__)
TOVE_CONVERT_COPY_ROUTINES(TOVE_DEFINE_CONVERT)
TOVE_INLINE_COPY_ROUTINES(TOVE_DEFINE_CONVERT)
#undef TOVE_DEFINE_CONVERT
#define TOVE_DEFINE_KEYED(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, KeyArg, __VA_ARGS__)
TOVE_KEYED_COPY_ROUTINES(TOVE_DEFINE_KEYED)
#undef TOVE_DEFINE_KEYED

TOVE_FILL_ROUTINES(TOVE_DEFINE_IN_PLACE)
