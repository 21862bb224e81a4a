// Exact integer forms of the scale tables (ScaleTables), for loops that
// would rather compute than look up: the same numbers as the tables for
// every input, without a memory access per channel, and in forms the
// vectoriser (or the SSE2 rows of SimdRows.h) can run many lanes wide.
//
//   Mul255(a, v)       = MulTable[a][v] = floor(a * v / 255)     (a, v 0..255)
//                        and InvMulTable[a][v] = Mul255(255 - a, v)
//   Div15(x)           = floor(x / 15) for x = c * k <= 63 * 15
//   Scale565(p, k)     = Scale565Table[k][p]
//   Scale555(p, k)     = Scale555Table[k][p] (bit 15 cleared)
//   MulShift565(p, m)  = every RGB565 channel floor(c * m / 32), m 0..31
//   ScalePixel565/555  = every channel widened to 8 bits, Mul255 by k,
//                        narrowed back to its top bits
//   MulBytes(v, k)     = Mul255(k, byte) for bytes 0-2, byte 3 = 0
#pragma once

#include <cstdint>

namespace tove_pixel {

// t = a * v <= 65025: (t + 1 + (t >> 8)) >> 8 is floor(t / 255) for every
// such t (checked over the whole range by the kernel tests), and stays
// within 16 bits.
constexpr std::uint32_t Mul255(std::uint32_t a, std::uint32_t v) {
  const std::uint32_t t = a * v;
  return (t + 1 + (t >> 8)) >> 8;
}

// floor(x / 15) for 0 <= x <= 945 as the high half of a 16-bit product.
constexpr std::uint32_t Div15(std::uint32_t x) { return (x * 4370u) >> 16; }

constexpr std::uint32_t Scale565(std::uint32_t p, std::uint32_t k) {
  return Div15(((p >> 11) & 31) * k) << 11 | Div15(((p >> 5) & 63) * k) << 5 | Div15((p & 31) * k);
}

constexpr std::uint32_t Scale555(std::uint32_t p, std::uint32_t k) {
  return Div15(((p >> 10) & 31) * k) << 10 | Div15(((p >> 5) & 31) * k) << 5 | Div15((p & 31) * k);
}

// Red and blue in one multiplication: blue * m stays below bit 10, red's
// product starts at bit 11 (after the shift, at bit 6), so they never meet.
constexpr std::uint32_t MulShift565(std::uint32_t p, std::uint32_t m) {
  const std::uint32_t rb = ((p & 0xF81Fu) * m) >> 5, g = ((p & 0x07E0u) * m) >> 5;
  return (rb & 0xF81Fu) | (g & 0x07E0u);
}

constexpr std::uint32_t ScalePixel565(std::uint32_t p, std::uint32_t k) {
  return (Mul255(k, ((p >> 11) & 31) << 3) >> 3) << 11 | (Mul255(k, ((p >> 5) & 63) << 2) >> 2) << 5 |
         Mul255(k, (p & 31) << 3) >> 3;
}

constexpr std::uint32_t ScalePixel555(std::uint32_t p, std::uint32_t k) {
  return (Mul255(k, ((p >> 10) & 31) << 3) >> 3) << 10 | (Mul255(k, ((p >> 5) & 31) << 3) >> 3) << 5 |
         Mul255(k, (p & 31) << 3) >> 3;
}

constexpr std::uint32_t MulBytes(std::uint32_t v, std::uint32_t k) {
  return Mul255(k, v & 255) | Mul255(k, (v >> 8) & 255) << 8 | Mul255(k, (v >> 16) & 255) << 16;
}

}  // namespace tove_pixel
