// SSE2 helpers of the whole-row forms (`Row`) of the hot operations: the
// 8-bit-channel blends, the saturating adds and subtracts, the fade and the
// constant colours of the four-byte formats, and the 4-bit-alpha blend onto
// 16-bit words. Every x86-64 processor has SSE2; elsewhere (or with
// TOVE_NO_SIMD defined) TOVE_SIMD_ROWS is 0, the operations offer no Row
// and the walk runs their portable per-pixel form.
//
// Each helper computes exactly what the per-pixel form computes (the
// formulas of ScaleMath.h, lane by lane): the kernel model tests check
// both, and rows shorter than a vector, and the last pixels of a row, go
// through the per-pixel form.
#pragma once

#if defined(__SSE2__) && !defined(TOVE_NO_SIMD)
#define TOVE_SIMD_ROWS 1
#else
#define TOVE_SIMD_ROWS 0
#endif

#if TOVE_SIMD_ROWS
#include <emmintrin.h>

#include "base/WinTypes.h"

namespace tove_pixel::simd {

inline __m128i Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(BYTE* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i ColourMask() { return _mm_set1_epi32(0x00FFFFFF); }
inline __m128i TopMask() { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }

// Mul255 on eight 16-bit lanes (a, v <= 255): t = a * v <= 65025 fits a
// lane, and floor(t / 255) = ((t + 1) * 257) >> 16 for every such t, the
// high half of one more 16-bit product.
inline __m128i Mul255(__m128i a, __m128i v) {
  const __m128i t = _mm_mullo_epi16(a, v);
  return _mm_mulhi_epu16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_set1_epi16(257));
}

// Four 32-bit pixels as two vectors of 16-bit lanes (pixels 0-1, 2-3).
inline __m128i Low16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i High16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// Each pixel's byte 3 spread over its four lanes.
inline __m128i SpreadTop(__m128i lanes) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

// Every byte of four pixels Mul255 by its lane weight (lo: pixels 0-1, hi: 2-3).
inline __m128i MulBytes(__m128i v, __m128i wlo, __m128i whi) {
  return _mm_packus_epi16(Mul255(wlo, Low16(v)), Mul255(whi, High16(v)));
}
// Every byte Mul255 by its own pixel's byte 3.
inline __m128i MulByTop(__m128i v) {
  const __m128i lo = Low16(v), hi = High16(v);
  return _mm_packus_epi16(Mul255(SpreadTop(lo), lo), Mul255(SpreadTop(hi), hi));
}

// Blend of four pixels at lane weights w: Mul255(w, s) + Mul255(255 - w, d)
// (the sum never passes 255).
inline __m128i Blend(__m128i d, __m128i s, __m128i wlo, __m128i whi) {
  const __m128i full = _mm_set1_epi16(255);
  const __m128i lo = _mm_add_epi16(Mul255(wlo, Low16(s)), Mul255(_mm_sub_epi16(full, wlo), Low16(d)));
  const __m128i hi = _mm_add_epi16(Mul255(whi, High16(s)), Mul255(_mm_sub_epi16(full, whi), High16(d)));
  return _mm_packus_epi16(lo, hi);
}

// What the fourth byte of a saturating add or subtract becomes.
enum class Top { Wrap, Keep, Zero, Opaque };

// Colour bytes: per byte min(d + s, 255) or max(d - s, 0); byte 3 by `top`
// (Wrap: (d3 +/- s3) mod 256).
template <bool Sub, Top T>
inline __m128i Saturate(__m128i d, __m128i s) {
  const __m128i colour = _mm_and_si128(Sub ? _mm_subs_epu8(d, s) : _mm_adds_epu8(d, s), ColourMask());
  if constexpr (T == Top::Wrap) {
    return _mm_or_si128(colour, _mm_and_si128(Sub ? _mm_sub_epi8(d, s) : _mm_add_epi8(d, s), TopMask()));
  } else if constexpr (T == Top::Keep) {
    return _mm_or_si128(colour, _mm_and_si128(d, TopMask()));
  } else if constexpr (T == Top::Opaque) {
    return _mm_or_si128(colour, TopMask());
  } else {
    return colour;
  }
}

// Eight 16-bit lanes floor(x / 15) for x <= 945 (Div15 of ScaleMath.h).
inline __m128i Div15(__m128i x) { return _mm_mulhi_epu16(x, _mm_set1_epi16(4370)); }

// The colour words (bytes 0-1) and the 4-bit alphas (byte 2 & 15) of eight
// 4-bit-alpha cells as 16-bit lanes.
inline __m128i CellWords(__m128i c0, __m128i c1) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(c0, 16), 16), _mm_srai_epi32(_mm_slli_epi32(c1, 16), 16));
}
inline __m128i CellAlphas(__m128i c0, __m128i c1) {
  const __m128i m = _mm_set1_epi32(15);
  return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(c0, 16), m), _mm_and_si128(_mm_srli_epi32(c1, 16), m));
}

// Scale565Table[k][s] + Scale565Table[15 - k][d] (or the RGB555 tables) on
// eight words, k per lane (0..15).
template <bool Is565>
inline __m128i WordLevelBlend(__m128i d, __m128i s, __m128i k) {
  constexpr int RS = Is565 ? 11 : 10;
  const __m128i gmask = _mm_set1_epi16(Is565 ? 63 : 31), five = _mm_set1_epi16(31);
  const __m128i kd = _mm_sub_epi16(_mm_set1_epi16(15), k);
  auto channel = [&](__m128i sc, __m128i dc) {
    return _mm_add_epi16(Div15(_mm_mullo_epi16(sc, k)), Div15(_mm_mullo_epi16(dc, kd)));
  };
  const __m128i r = channel(_mm_and_si128(_mm_srli_epi16(s, RS), five), _mm_and_si128(_mm_srli_epi16(d, RS), five));
  const __m128i g = channel(_mm_and_si128(_mm_srli_epi16(s, 5), gmask), _mm_and_si128(_mm_srli_epi16(d, 5), gmask));
  const __m128i b = channel(_mm_and_si128(s, five), _mm_and_si128(d, five));
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, RS), _mm_slli_epi16(g, 5)), b);
}

// The last pixels of a SIMD row, one by one (DB, SB: bytes per destination
// and source pixel). Out of line: the row's vector loop keeps its registers
// (inlined, the scalar pixels cost the XRGB8888 add's loop a spilled
// register and a fifth of its speed).
template <class Op, int DB = 4, int SB = 4>
[[gnu::noinline]] void RowTail(const Op& op, BYTE* d, const BYTE* s, int n) {
  for (int i = 0; i < n; ++i) op(d + DB * i, s + SB * i);
}

// An operation that also works on one vector: `Vec(dv, sv)` gives the 16
// destination bytes that operator() would give for the pixels in dv and sv
// (pixels of one size on both sides: four four-byte pixels or eight
// 16-bit words).
template <class Op>
concept VecOp = requires(const Op& op, __m128i v) { op.Vec(v, v); };

// An in-place row of four-byte pixels: one(v) on eight, then four pixels
// at a time, tail(p) on the rest one by one.
template <class One, class Tail>
inline void InPlaceRow4(BYTE* p, int n, One one, Tail tail) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a = Load(p + 4 * i), b = Load(p + 4 * i + 16);
    Store(p + 4 * i, one(a));
    Store(p + 4 * i + 16, one(b));
  }
  for (; i + 4 <= n; i += 4) Store(p + 4 * i, one(Load(p + 4 * i)));
  for (; i < n; ++i) tail(p + 4 * i);
}

}  // namespace tove_pixel::simd
#endif

// 256-bit forms of the 8-bit blend rows, for processors with AVX2 (chosen
// at run time: the program is built for plain x86-64). The unpacks and
// packs work within 128-bit halves, so a round trip keeps the pixel order.
#if TOVE_SIMD_ROWS && defined(__x86_64__) && defined(__GNUC__)
#define TOVE_WIDE_ROWS 1
#include <immintrin.h>
#include <tmmintrin.h>

#include <cstdint>

namespace tove_pixel::simd {

// Tests switch the wide rows off to check the 128-bit rows as well.
inline bool& WideRowsAllowed() {
  static bool allowed = true;
  return allowed;
}
inline bool WideRows() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  return has && WideRowsAllowed();
}

namespace wide {

#define TOVE_AVX2 __attribute__((target("avx2")))

TOVE_AVX2 inline __m256i Mul255(__m256i a, __m256i v) {
  const __m256i t = _mm256_mullo_epi16(a, v);
  return _mm256_mulhi_epu16(_mm256_add_epi16(t, _mm256_set1_epi16(1)), _mm256_set1_epi16(257));
}
TOVE_AVX2 inline __m256i SpreadTop(__m256i lanes) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

// How the weight of a blend is found (as Weight in Blend.h).
enum class BlendWeight { Ratio, AlphaRatio, Alpha };

// Blends eight pixels at a time as ChannelBlend does for four-byte pixels
// of one byte order (fourth byte 0, or 255 when Opaque); returns the number
// of pixels done, a multiple of 8; the caller does the rest. Keyed: source
// pixels whose bits under keyMask equal key leave the destination as it was.
template <BlendWeight W, bool Opaque, bool Keyed = false>
TOVE_AVX2 int BlendRow(BYTE* d, const BYTE* s, int n, int ratio, std::uint32_t keyMask = 0, std::uint32_t key = 0) {
  const __m256i km = _mm256_set1_epi32(static_cast<int>(keyMask)), kv = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
  const __m256i r = _mm256_set1_epi16(static_cast<short>(ratio));
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF), top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * i));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    const __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
    const __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
    __m256i wlo = r, whi = r;
    if constexpr (W != BlendWeight::Ratio) {
      wlo = SpreadTop(slo);
      whi = SpreadTop(shi);
      if constexpr (W == BlendWeight::AlphaRatio) wlo = Mul255(wlo, r), whi = Mul255(whi, r);
    }
    const __m256i lo = _mm256_add_epi16(Mul255(wlo, slo), Mul255(_mm256_sub_epi16(full, wlo), dlo));
    const __m256i hi = _mm256_add_epi16(Mul255(whi, shi), Mul255(_mm256_sub_epi16(full, whi), dhi));
    __m256i out = _mm256_and_si256(_mm256_packus_epi16(lo, hi), colour);
    if constexpr (Opaque) out = _mm256_or_si256(out, top);
    if constexpr (Keyed) out = _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(_mm256_and_si256(sv, km), kv));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), out);
  }
  return i;
}

#undef TOVE_AVX2

}  // namespace wide

// Byte shuffles (SSSE3's pshufb, chosen at run time).
inline bool HasShuffle() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0);
  return has;
}

// Four pixels a step: 16 source bytes shuffled by `mask` (bytes 0x80 give
// 0), ORed with `fill`, stored as 16 bytes. Three-byte pixels use 12 of
// them, so a step reads or writes up to 4 bytes past its four pixels: the
// loop stops while 6 pixels are left then, and those bytes are pixels the
// row makes next. Returns the pixels done.
template <int SB, int DB>
__attribute__((target("ssse3"))) int ShuffleRow(BYTE* d, const BYTE* s, int n, const BYTE* mask, __m128i fill) {
  const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
  constexpr int guard = SB == 3 || DB == 3 ? 6 : 4;
  int i = 0;
  for (; i + guard <= n; i += 4) {
    const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + SB * i)), m);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + DB * i), _mm_or_si128(v, fill));
  }
  return i;
}
}  // namespace tove_pixel::simd
#else
#define TOVE_WIDE_ROWS 0
#endif
