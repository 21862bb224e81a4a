// Loop hints the pixel loops share, spelled for each compiler.
#pragma once

// The loop that follows has no dependence between its iterations (its rows
// do not overlap), so the compiler may vectorise it without checking.
#if defined(__clang__)
#define TOVE_INDEPENDENT_ITERATIONS _Pragma("clang loop vectorize(assume_safety)")
#else
#define TOVE_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#endif
