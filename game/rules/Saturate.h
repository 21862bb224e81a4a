// Values of the rules come from definition files, save files and network
// peers: sums and products of them are taken in 64 bits and pinned to the
// int range where they are stored, so absurd data never wraps around.
#pragma once

#include <cstdint>

inline int32_t Saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}
