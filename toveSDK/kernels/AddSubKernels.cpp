// The named instances of the additive and subtractive copies.
#include "toveSDK/kernels/AddSub.h"
#include "toveSDK/kernels/BlitWalk.h"

// Expands four routine lists, handing each row's name, formats and per-pixel operation to
// TOVE_DEFINE_BLIT; the lists differ here only in the argument type added: ConvertArg, KeyArg,
// RatioArg or RatioKeyArg.
#define TOVE_DEFINE_SAT(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, ConvertArg, __VA_ARGS__)
// The definer ends in `...` because commas between an operation's template arguments split it into
// several macro arguments; __VA_ARGS__ passes them on with the commas intact.
TOVE_SAT_COPY_ROUTINES(TOVE_DEFINE_SAT)
#undef TOVE_DEFINE_SAT
#define TOVE_DEFINE_KEYED_SAT(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, KeyArg, __VA_ARGS__)
TOVE_KEYED_SAT_COPY_ROUTINES(TOVE_DEFINE_KEYED_SAT)
#undef TOVE_DEFINE_KEYED_SAT
#define TOVE_DEFINE_SAT_RATIO(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, RatioArg, __VA_ARGS__)
TOVE_SAT_RATIO_ROUTINES(TOVE_DEFINE_SAT_RATIO)
#undef TOVE_DEFINE_SAT_RATIO
#define TOVE_DEFINE_KEYED_SAT_RATIO(Name, Src, Dst, ...) TOVE_DEFINE_BLIT(Name, Src, Dst, RatioKeyArg, __VA_ARGS__)
TOVE_KEYED_SAT_RATIO_ROUTINES(TOVE_DEFINE_KEYED_SAT_RATIO)
#undef TOVE_DEFINE_KEYED_SAT_RATIO
