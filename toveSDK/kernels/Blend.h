// Blends: a source mixed into the destination at one ratio for the call
// (BlendCopyRatio, AlphaBlendCopyRatio), by each source pixel's own alpha
// (AlphaBlendCopy), or at a ratio skipping colour-key pixels
// (KeyedBlendCopyRatio).
//
// All arithmetic is integer and table-driven (ScaleTables):
//   8-bit channel blend at weight w:  MulTable[w][s] + InvMulTable[w][d]
//     (both terms truncate, the sum never exceeds 255);
//   16-level word blend at level k:   Scale[k][s] + Scale[15 - k][d]
//     (no channel of the sum leaves its field, so the add never carries).
// Weights: ratio for opaque pixels; MulTable[a][ratio] for alpha sources,
// where a 4-bit alpha counts as a4 << 4 (opaque 15 weighs 240, not 255);
// the 16-bit opaque formats only have 16 levels, k = ratio >> 4.
// Only the low 8 bits of the ratio count.
//
// The 4-bit alpha of a cell is read as its low four bits only: a malformed
// byte can no longer pick a row outside the 16-level tables.
#pragma once

#include <cstdint>

#include "toveSDK/kernels/KernelAdapt.h"
#include "toveSDK/kernels/PixelFormats.h"
#include "toveSDK/kernels/PixelOps.h"
#include "toveSDK/kernels/SimdRows.h"
#include "toveSDK/kernels/SurfaceInfo.h"

namespace tove_pixel {

// The 16-bit colour word table of a format (the word of an alpha cell).
template <class F>
struct WordTable;
template <>
struct WordTable<RGB565> {
  static const WORD (*Get())[65536] { return ScaleTables::Scale565Table; }
};
template <>
struct WordTable<RGB555> {
  static const WORD (*Get())[65536] { return ScaleTables::Scale555Table; }
};
template <>
struct WordTable<ARGB4565> : WordTable<RGB565> {};
template <>
struct WordTable<ARGB4555> : WordTable<RGB555> {};

// Packs canonical channels into the colour word of a 16-bit format or cell.
template <class F>
inline std::uint16_t ColourWord(const Rgba& c) {
  if constexpr (F::code == ARGB4565::code || F::code == RGB565::code) return RGB565::Word(c);
  else return RGB555::Word(c);
}

// Opaque 16-bit onto the same format: level fixed for the call.
template <class F>
struct WordBlendRatio {
  const WORD* sideS;
  const WORD* sideD;
  int level;
  explicit WordBlendRatio(int ratio)
      : sideS(WordTable<F>::Get()[(ratio & 0xFF) >> 4]),
        sideD(WordTable<F>::Get()[15 - ((ratio & 0xFF) >> 4)]),
        level((ratio & 0xFF) >> 4) {}
  void operator()(BYTE* d, const BYTE* s) const {
    Write16(d, static_cast<std::uint16_t>(sideS[Read16(s)] + sideD[Read16(d)]));
  }
#if TOVE_SIMD_ROWS
  // Eight words, the table entries computed (ScaleMath.h).
  __m128i Vec(__m128i dv, __m128i sv) const {
    return simd::WordLevelBlend<F::code == RGB565::code>(dv, sv, _mm_set1_epi16(static_cast<short>(level)));
  }
  void Row(BYTE* d, const BYTE* s, int n) const {
    int i = 0;
    for (; i + 8 <= n; i += 8) simd::Store(d + 2 * i, Vec(simd::Load(d + 2 * i), simd::Load(s + 2 * i)));
    for (; i < n; ++i) (*this)(d + 2 * i, s + 2 * i);
  }
#endif
};

// 4-bit alpha cell onto its opaque 16-bit word: k = MulTable[ratio][a4 << 4] >> 4.
template <class S>
struct CellBlendRatio {
  const BYTE* weight;  // MulTable row of the ratio
  int ratio;
  explicit CellBlendRatio(int r) : weight(ScaleTables::MulTable[r & 0xFF]), ratio(r & 0xFF) {}
  void operator()(BYTE* d, const BYTE* s) const {
    const int k = weight[(s[2] & 15) << 4] >> 4;
    const auto* t = WordTable<S>::Get();
    Write16(d, static_cast<std::uint16_t>(t[k][Read16(s)] + t[15 - k][Read16(d)]));
  }
#if TOVE_SIMD_ROWS
  // Eight cells at a time: k = Mul255(ratio, a4 << 4) >> 4 per lane.
  void Row(BYTE* d, const BYTE* s, int n) const {
    const __m128i rv = _mm_set1_epi16(static_cast<short>(ratio));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m128i c0 = simd::Load(s + 4 * i), c1 = simd::Load(s + 4 * i + 16);
      const __m128i k = _mm_srli_epi16(simd::Mul255(rv, _mm_slli_epi16(simd::CellAlphas(c0, c1), 4)), 4);
      simd::Store(d + 2 * i, simd::WordLevelBlend<S::code == ARGB4565::code>(simd::Load(d + 2 * i),
                                                                             simd::CellWords(c0, c1), k));
    }
    for (; i < n; ++i) (*this)(d + 2 * i, s + 4 * i);
  }
#endif
};

// 4-bit alpha cell onto its opaque 16-bit word by its own alpha: k = a4.
template <class S>
struct CellBlendAlpha {
  void operator()(BYTE* d, const BYTE* s) const {
    const int k = s[2] & 15;
    const auto* t = WordTable<S>::Get();
    Write16(d, static_cast<std::uint16_t>(t[k][Read16(s)] + t[15 - k][Read16(d)]));
  }
#if TOVE_SIMD_ROWS
  // Eight cells at a time, the table entries computed (ScaleMath.h).
  void Row(BYTE* d, const BYTE* s, int n) const {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m128i c0 = simd::Load(s + 4 * i), c1 = simd::Load(s + 4 * i + 16);
      simd::Store(d + 2 * i, simd::WordLevelBlend<S::code == ARGB4565::code>(
                                 simd::Load(d + 2 * i), simd::CellWords(c0, c1), simd::CellAlphas(c0, c1)));
    }
    for (; i < n; ++i) (*this)(d + 2 * i, s + 4 * i);
  }
#endif
};

// How the 8-bit channel blend finds its weight.
enum class Weight { Ratio, AlphaRatio, Alpha };

// The 8-bit channel blend between two formats of the same byte order (or
// a 4-bit alpha cell onto itself on widened channels). Writes: the colour
// bytes; fourth byte 0 of XRGB/XBGR; alpha 255 of ARGB8888/ABGR8888; only
// the colour word of an alpha cell (its alpha byte and byte 3 stay).
template <class S, class D, Weight W>
struct ChannelBlend {
  int ratio;
  explicit ChannelBlend(int r = 0) : ratio(r & 0xFF) {}
  void operator()(BYTE* d, const BYTE* s) const {
    const Rgba cs = S::Load(s);
    const Rgba cd = D::Load(d);
    int w;
    if constexpr (W == Weight::Ratio) w = ratio;
    else if constexpr (W == Weight::AlphaRatio) w = ScaleTables::MulTable[cs.a][ratio];
    else w = static_cast<int>(cs.a);
    const BYTE* m = ScaleTables::MulTable[w];
    const BYTE* v = ScaleTables::InvMulTable[w];
    const Rgba out{static_cast<std::uint32_t>(m[cs.r] + v[cd.r]), static_cast<std::uint32_t>(m[cs.g] + v[cd.g]),
                   static_cast<std::uint32_t>(m[cs.b] + v[cd.b]), 255u};
    if constexpr (D::alphaBits == 4) Write16(d, ColourWord<D>(out));
    else D::Store(d, out);
  }
#if TOVE_SIMD_ROWS
  // Four four-byte pixels (same byte order on both sides).
  __m128i Vec(__m128i dv, __m128i sv) const
    requires(S::bytes == 4 && D::bytes == 4 && S::alphaBits != 4 && D::alphaBits != 4)
  {
    const __m128i r = _mm_set1_epi16(static_cast<short>(ratio));
    __m128i wlo = r, whi = r;
    if constexpr (W != Weight::Ratio) {
      wlo = simd::SpreadTop(simd::Low16(sv));
      whi = simd::SpreadTop(simd::High16(sv));
      if constexpr (W == Weight::AlphaRatio) wlo = simd::Mul255(wlo, r), whi = simd::Mul255(whi, r);
    }
    const __m128i out = _mm_and_si128(simd::Blend(dv, sv, wlo, whi), simd::ColourMask());
    return D::alphaBits == 8 ? _mm_or_si128(out, simd::TopMask()) : out;
  }
#if TOVE_WIDE_ROWS
  // The keyed form's 256-bit rows (Keyed::Row): pixels done, 0 without AVX2.
  int WideKeyedRow(BYTE* d, const BYTE* s, int n, std::uint32_t keyMask, std::uint32_t key) const
    requires(S::bytes == 4 && D::bytes == 4 && S::alphaBits != 4 && D::alphaBits != 4)
  {
    if (!simd::WideRows()) return 0;
    return simd::wide::BlendRow<WideWeight(), D::alphaBits == 8, true>(d, s, n, ratio, keyMask, key);
  }
  static constexpr simd::wide::BlendWeight WideWeight() {
    return W == Weight::Ratio        ? simd::wide::BlendWeight::Ratio
           : W == Weight::AlphaRatio ? simd::wide::BlendWeight::AlphaRatio
                                     : simd::wide::BlendWeight::Alpha;
  }
#endif
  // Four-byte pixels four at a time (same byte order on both sides).
  void Row(BYTE* d, const BYTE* s, int n) const
    requires(S::bytes == 4 && D::bytes == 4 && S::alphaBits != 4 && D::alphaBits != 4)
  {
    auto one = [&](__m128i dv, __m128i sv) { return Vec(dv, sv); };
    int i = 0;
#if TOVE_WIDE_ROWS
    if (simd::WideRows()) i = simd::wide::BlendRow<WideWeight(), D::alphaBits == 8>(d, s, n, ratio);
#endif
    for (; i + 8 <= n; i += 8) {
      const __m128i d0 = simd::Load(d + 4 * i), s0 = simd::Load(s + 4 * i);
      const __m128i d1 = simd::Load(d + 4 * i + 16), s1 = simd::Load(s + 4 * i + 16);
      simd::Store(d + 4 * i, one(d0, s0));
      simd::Store(d + 4 * i + 16, one(d1, s1));
    }
    for (; i + 4 <= n; i += 4) simd::Store(d + 4 * i, one(simd::Load(d + 4 * i), simd::Load(s + 4 * i)));
    for (; i < n; ++i) (*this)(d + 4 * i, s + 4 * i);
  }
#endif
};

// The 8-bit channel blends by their weight.
template <class F>
using SameRatio = ChannelBlend<F, F, Weight::Ratio>;
template <class S, class D>
using AlphaRatio = ChannelBlend<S, D, Weight::AlphaRatio>;
template <class S, class D>
using AlphaOnly = ChannelBlend<S, D, Weight::Alpha>;
}  // namespace tove_pixel

// X(name, source type, destination type, per-pixel operation), built from the ratio.
#define TOVE_BLEND_RATIO_ROUTINES(X)                                                                          \
  X(BlendCopyRatio_RGB565, RGB565, RGB565, tove_pixel::WordBlendRatio<RGB565>)                                \
  X(BlendCopyRatio_RGB555, RGB555, RGB555, tove_pixel::WordBlendRatio<RGB555>)                                \
  X(BlendCopyRatio_RGB888, RGB888, RGB888, tove_pixel::SameRatio<RGB888>)                                     \
  X(BlendCopyRatio_BGR888, BGR888, BGR888, tove_pixel::SameRatio<BGR888>)                                     \
  X(BlendCopyRatio_XRGB8888, XRGB8888, XRGB8888, tove_pixel::SameRatio<XRGB8888>)                             \
  X(BlendCopyRatio_XBGR8888, XBGR8888, XBGR8888, tove_pixel::SameRatio<XBGR8888>)                             \
  X(BlendCopyRatio_ARGB4565, ARGB4565, ARGB4565, tove_pixel::AlphaRatio<ARGB4565, ARGB4565>)                  \
  X(BlendCopyRatio_ARGB4555, ARGB4555, ARGB4555, tove_pixel::AlphaRatio<ARGB4555, ARGB4555>)                  \
  X(BlendCopyRatio_ARGB8888, ARGB8888, ARGB8888, tove_pixel::AlphaRatio<ARGB8888, ARGB8888>)                  \
  X(BlendCopyRatio_ABGR8888, ABGR8888, ABGR8888, tove_pixel::AlphaRatio<ABGR8888, ABGR8888>)                  \
  X(AlphaBlendCopyRatio_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::CellBlendRatio<ARGB4555>)           \
  X(AlphaBlendCopyRatio_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::AlphaRatio<ARGB8888, RGB888>)       \
  X(AlphaBlendCopyRatio_ABGR8888_to_BGR888, ABGR8888, BGR888, tove_pixel::AlphaRatio<ABGR8888, BGR888>)       \
  X(AlphaBlendCopyRatio_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::AlphaRatio<ARGB8888, XRGB8888>) \
  X(AlphaBlendCopyRatio_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::AlphaRatio<ABGR8888, XBGR8888>) \
  X(InlineBlendRatio_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::CellBlendRatio<ARGB4565>)              \
  X(InlineBlendRatio_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::CellBlendRatio<ARGB4555>)

// Per-pixel alpha, no argument.
#define TOVE_ALPHA_BLEND_ROUTINES(X)                                                                    \
  X(AlphaBlendCopy_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::CellBlendAlpha<ARGB4555>)          \
  X(AlphaBlendCopy_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::AlphaOnly<ARGB8888, RGB888>)       \
  X(AlphaBlendCopy_ABGR8888_to_BGR888, ABGR8888, BGR888, tove_pixel::AlphaOnly<ABGR8888, BGR888>)       \
  X(AlphaBlendCopy_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::AlphaOnly<ARGB8888, XRGB8888>) \
  X(AlphaBlendCopy_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::AlphaOnly<ABGR8888, XBGR8888>) \
  X(InlineAlphaBlend_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::CellBlendAlpha<ARGB4565>)

// Keyed, built from (key, ratio).
#define TOVE_KEYED_BLEND_ROUTINES(X)                                                                                                                                     \
  X(KeyedBlendCopyRatio_RGB565, RGB565, RGB565, tove_pixel::Keyed<RGB565, tove_pixel::WordBlendRatio<RGB565>>)                                                           \
  X(KeyedBlendCopyRatio_RGB555, RGB555, RGB555, tove_pixel::Keyed<RGB555, tove_pixel::WordBlendRatio<RGB555>>)                                                           \
  X(KeyedBlendCopyRatio_RGB888, RGB888, RGB888, tove_pixel::Keyed<RGB888, tove_pixel::SameRatio<RGB888>>)                                                                \
  X(KeyedBlendCopyRatio_BGR888, BGR888, BGR888, tove_pixel::Keyed<BGR888, tove_pixel::SameRatio<BGR888>>)                                                                \
  X(KeyedBlendCopyRatio_XRGB8888, XRGB8888, XRGB8888,                                                                                                                    \
    tove_pixel::Keyed<XRGB8888, tove_pixel::SameRatio<XRGB8888>>)                                                                                                        \
  X(KeyedBlendCopyRatio_XBGR8888, XBGR8888, XBGR8888,                                                                                                                    \
    tove_pixel::Keyed<XBGR8888, tove_pixel::SameRatio<XBGR8888>>)                                                                                                        \
  X(KeyedBlendCopyRatio_ARGB4565, ARGB4565, ARGB4565,                                                                                                                    \
    tove_pixel::Keyed<ARGB4565, tove_pixel::AlphaRatio<ARGB4565, ARGB4565>>)                                                                                             \
  X(KeyedBlendCopyRatio_ARGB4555, ARGB4555, ARGB4555,                                                                                                                    \
    tove_pixel::Keyed<ARGB4555, tove_pixel::AlphaRatio<ARGB4555, ARGB4555>>)                                                                                             \
  X(KeyedBlendCopyRatio_ARGB8888, ARGB8888, ARGB8888,                                                                                                                    \
    tove_pixel::Keyed<ARGB8888, tove_pixel::AlphaRatio<ARGB8888, ARGB8888>>)                                                                                             \
  X(KeyedBlendCopyRatio_ABGR8888, ABGR8888, ABGR8888,                                                                                                                    \
    tove_pixel::Keyed<ABGR8888, tove_pixel::AlphaRatio<ABGR8888, ABGR8888>>)                                                                                             \
  X(KeyedBlendCopyRatio_ABGR8888_to_BGR888, ABGR8888, BGR888,                                                                                                            \
    tove_pixel::Keyed<ABGR8888, tove_pixel::AlphaRatio<ABGR8888, BGR888>>)                                                                                               \
  X(KeyedBlendCopyRatio_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888,                                                                                                        \
    tove_pixel::Keyed<ARGB8888, tove_pixel::AlphaRatio<ARGB8888, XRGB8888>>)                                                                                             \
  X(KeyedBlendCopyRatio_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888,                                                                                                        \
    tove_pixel::Keyed<ABGR8888, tove_pixel::AlphaRatio<ABGR8888, XBGR8888>>)                                                                                             \
  X(InlineKeyedBlendRatio_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::Keyed<ARGB4565, tove_pixel::CellBlendRatio<ARGB4565>>)                                       \
  X(InlineKeyedBlendRatio_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::Keyed<ARGB4555, tove_pixel::CellBlendRatio<ARGB4555>>)                                       \
  X(InlineKeyedBlendRatio_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::Keyed<ARGB8888, tove_pixel::ChannelBlend<ARGB8888, RGB888, tove_pixel::Weight::AlphaRatio>>)

#define TOVE_DECLARE_RATIO_BLEND(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, RatioArg)
TOVE_BLEND_RATIO_ROUTINES(TOVE_DECLARE_RATIO_BLEND)
#undef TOVE_DECLARE_RATIO_BLEND
#define TOVE_DECLARE_ALPHA_BLEND(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, ConvertArg)
TOVE_ALPHA_BLEND_ROUTINES(TOVE_DECLARE_ALPHA_BLEND)
#undef TOVE_DECLARE_ALPHA_BLEND
#define TOVE_DECLARE_KEYED_BLEND(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, KeyRatioArg)
TOVE_KEYED_BLEND_ROUTINES(TOVE_DECLARE_KEYED_BLEND)
#undef TOVE_DECLARE_KEYED_BLEND
