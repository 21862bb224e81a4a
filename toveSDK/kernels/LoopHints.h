// Loop hints the pixel loops share, spelled for each compiler.
#pragma once

// The loop that follows has no dependence between its iterations (its rows
// do not overlap), so the compiler may vectorise it without checking. Clang
// has no hint that only allows this (its own forces vectorising, which a
// sanitizer build cannot do); it vectorises with its run-time overlap check.
#if defined(__clang__)
#define TOVE_INDEPENDENT_ITERATIONS
#else
#define TOVE_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#endif
