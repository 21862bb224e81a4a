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

#include "toveSDK/draw/SurfaceInfo.h"
#include "toveSDK/kernels/KernelAdapt.h"
#include "toveSDK/kernels/PixelFormats.h"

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
  explicit WordBlendRatio(int ratio)
      : sideS(WordTable<F>::Get()[(ratio & 0xFF) >> 4]), sideD(WordTable<F>::Get()[15 - ((ratio & 0xFF) >> 4)]) {}
  void operator()(BYTE* d, const BYTE* s) const {
    Write16(d, static_cast<std::uint16_t>(sideS[Read16(s)] + sideD[Read16(d)]));
  }
};

// 4-bit alpha cell onto its opaque 16-bit word: k = MulTable[ratio][a4 << 4] >> 4.
template <class S>
struct CellBlendRatio {
  const BYTE* weight;  // MulTable row of the ratio
  explicit CellBlendRatio(int ratio) : weight(ScaleTables::MulTable[ratio & 0xFF]) {}
  void operator()(BYTE* d, const BYTE* s) const {
    const int k = weight[(s[2] & 15) << 4] >> 4;
    const auto* t = WordTable<S>::Get();
    Write16(d, static_cast<std::uint16_t>(t[k][Read16(s)] + t[15 - k][Read16(d)]));
  }
};

// 4-bit alpha cell onto its opaque 16-bit word by its own alpha: k = a4.
template <class S>
struct CellBlendAlpha {
  void operator()(BYTE* d, const BYTE* s) const {
    const int k = s[2] & 15;
    const auto* t = WordTable<S>::Get();
    Write16(d, static_cast<std::uint16_t>(t[k][Read16(s)] + t[15 - k][Read16(d)]));
  }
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
};

// Skips source pixels equal to the key (compared as the source format says),
// before any table is read.
template <class S, class Inner>
struct KeyedBlend {
  std::uint32_t key;
  Inner inner;
  KeyedBlend(std::uint32_t k, int ratio) : key(k & S::keyMask), inner(ratio) {}
  void operator()(BYTE* d, const BYTE* s) const {
    if ((S::Raw(s) & S::keyMask) != key) inner(d, s);
  }
};

}  // namespace tove_pixel

// The per-pixel objects of the pairs the planes loop over themselves.
using KeyedBlendPixelRatio_ARGB4565_to_RGB565 = tove_pixel::KeyedBlend<ARGB4565, tove_pixel::CellBlendRatio<ARGB4565>>;
using KeyedBlendPixelRatio_ARGB4555_to_RGB555 = tove_pixel::KeyedBlend<ARGB4555, tove_pixel::CellBlendRatio<ARGB4555>>;
using KeyedBlendPixelRatio_ARGB8888_to_RGB888 =
    tove_pixel::KeyedBlend<ARGB8888, tove_pixel::ChannelBlend<ARGB8888, RGB888, tove_pixel::Weight::AlphaRatio>>;

namespace tove_pixel {
template <class F>
using SameRatio = ChannelBlend<F, F, Weight::Ratio>;
template <class S, class D>
using AlphaRatio = ChannelBlend<S, D, Weight::AlphaRatio>;
template <class S, class D>
using AlphaOnly = ChannelBlend<S, D, Weight::Alpha>;
}  // namespace tove_pixel

// X(name, source type, destination type, per-pixel operation), built from the ratio.
#define TOVE_BLEND_RATIO_ROUTINES(X)                                                                            \
  X(BlendCopyRatio_RGB565, RGB565, RGB565, tove_pixel::WordBlendRatio<RGB565>)                                  \
  X(BlendCopyRatio_RGB555, RGB555, RGB555, tove_pixel::WordBlendRatio<RGB555>)                                  \
  X(BlendCopyRatio_RGB888, RGB888, RGB888, tove_pixel::SameRatio<RGB888>)                                       \
  X(BlendCopyRatio_BGR888, BGR888, BGR888, tove_pixel::SameRatio<BGR888>)                                       \
  X(BlendCopyRatio_XRGB8888, XRGB8888, XRGB8888, tove_pixel::SameRatio<XRGB8888>)                               \
  X(BlendCopyRatio_XBGR8888, XBGR8888, XBGR8888, tove_pixel::SameRatio<XBGR8888>)                               \
  X(BlendCopyRatio_ARGB4565, ARGB4565, ARGB4565, tove_pixel::AlphaRatio<ARGB4565, ARGB4565>)                    \
  X(BlendCopyRatio_ARGB4555, ARGB4555, ARGB4555, tove_pixel::AlphaRatio<ARGB4555, ARGB4555>)                    \
  X(BlendCopyRatio_ARGB8888, ARGB8888, ARGB8888, tove_pixel::AlphaRatio<ARGB8888, ARGB8888>)                    \
  X(BlendCopyRatio_ABGR8888, ABGR8888, ABGR8888, tove_pixel::AlphaRatio<ABGR8888, ABGR8888>)                    \
  X(AlphaBlendCopyRatio_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::CellBlendRatio<ARGB4555>)             \
  X(AlphaBlendCopyRatio_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::AlphaRatio<ARGB8888, RGB888>)         \
  X(AlphaBlendCopyRatio_ABGR8888_to_BGR888, ABGR8888, BGR888, tove_pixel::AlphaRatio<ABGR8888, BGR888>)         \
  X(AlphaBlendCopyRatio_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::AlphaRatio<ARGB8888, XRGB8888>)   \
  X(AlphaBlendCopyRatio_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::AlphaRatio<ABGR8888, XBGR8888>)   \
  X(InlineBlendRatio_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::CellBlendRatio<ARGB4565>)                \
  X(InlineBlendRatio_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::CellBlendRatio<ARGB4555>)

// Per-pixel alpha, no argument.
#define TOVE_ALPHA_BLEND_ROUTINES(X)                                                                          \
  X(AlphaBlendCopy_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::CellBlendAlpha<ARGB4555>)                \
  X(AlphaBlendCopy_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::AlphaOnly<ARGB8888, RGB888>)             \
  X(AlphaBlendCopy_ABGR8888_to_BGR888, ABGR8888, BGR888, tove_pixel::AlphaOnly<ABGR8888, BGR888>)             \
  X(AlphaBlendCopy_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::AlphaOnly<ARGB8888, XRGB8888>)       \
  X(AlphaBlendCopy_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::AlphaOnly<ABGR8888, XBGR8888>)       \
  X(InlineAlphaBlend_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::CellBlendAlpha<ARGB4565>)

// Keyed, built from (key, ratio).
#define TOVE_KEYED_BLEND_ROUTINES(X)                                                                              \
  X(KeyedBlendCopyRatio_RGB565, RGB565, RGB565, tove_pixel::KeyedBlend<RGB565, tove_pixel::WordBlendRatio<RGB565>>) \
  X(KeyedBlendCopyRatio_RGB555, RGB555, RGB555, tove_pixel::KeyedBlend<RGB555, tove_pixel::WordBlendRatio<RGB555>>) \
  X(KeyedBlendCopyRatio_RGB888, RGB888, RGB888, tove_pixel::KeyedBlend<RGB888, tove_pixel::SameRatio<RGB888>>)     \
  X(KeyedBlendCopyRatio_BGR888, BGR888, BGR888, tove_pixel::KeyedBlend<BGR888, tove_pixel::SameRatio<BGR888>>)     \
  X(KeyedBlendCopyRatio_XRGB8888, XRGB8888, XRGB8888,                                                             \
    tove_pixel::KeyedBlend<XRGB8888, tove_pixel::SameRatio<XRGB8888>>)                                            \
  X(KeyedBlendCopyRatio_XBGR8888, XBGR8888, XBGR8888,                                                             \
    tove_pixel::KeyedBlend<XBGR8888, tove_pixel::SameRatio<XBGR8888>>)                                            \
  X(KeyedBlendCopyRatio_ARGB4565, ARGB4565, ARGB4565,                                                             \
    tove_pixel::KeyedBlend<ARGB4565, tove_pixel::AlphaRatio<ARGB4565, ARGB4565>>)                                 \
  X(KeyedBlendCopyRatio_ARGB4555, ARGB4555, ARGB4555,                                                             \
    tove_pixel::KeyedBlend<ARGB4555, tove_pixel::AlphaRatio<ARGB4555, ARGB4555>>)                                 \
  X(KeyedBlendCopyRatio_ARGB8888, ARGB8888, ARGB8888,                                                             \
    tove_pixel::KeyedBlend<ARGB8888, tove_pixel::AlphaRatio<ARGB8888, ARGB8888>>)                                 \
  X(KeyedBlendCopyRatio_ABGR8888, ABGR8888, ABGR8888,                                                             \
    tove_pixel::KeyedBlend<ABGR8888, tove_pixel::AlphaRatio<ABGR8888, ABGR8888>>)                                 \
  X(KeyedBlendCopyRatio_ABGR8888_to_BGR888, ABGR8888, BGR888,                                                     \
    tove_pixel::KeyedBlend<ABGR8888, tove_pixel::AlphaRatio<ABGR8888, BGR888>>)                                   \
  X(KeyedBlendCopyRatio_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888,                                                 \
    tove_pixel::KeyedBlend<ARGB8888, tove_pixel::AlphaRatio<ARGB8888, XRGB8888>>)                                 \
  X(KeyedBlendCopyRatio_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888,                                                 \
    tove_pixel::KeyedBlend<ABGR8888, tove_pixel::AlphaRatio<ABGR8888, XBGR8888>>)                                 \
  X(InlineKeyedBlendRatio_ARGB4565_to_RGB565, ARGB4565, RGB565, KeyedBlendPixelRatio_ARGB4565_to_RGB565)         \
  X(InlineKeyedBlendRatio_ARGB4555_to_RGB555, ARGB4555, RGB555, KeyedBlendPixelRatio_ARGB4555_to_RGB555)         \
  X(InlineKeyedBlendRatio_ARGB8888_to_RGB888, ARGB8888, RGB888, KeyedBlendPixelRatio_ARGB8888_to_RGB888)

#define TOVE_DECLARE_RATIO_BLEND(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, RatioArg)
TOVE_BLEND_RATIO_ROUTINES(TOVE_DECLARE_RATIO_BLEND)
#undef TOVE_DECLARE_RATIO_BLEND
#define TOVE_DECLARE_ALPHA_BLEND(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, ConvertArg)
TOVE_ALPHA_BLEND_ROUTINES(TOVE_DECLARE_ALPHA_BLEND)
#undef TOVE_DECLARE_ALPHA_BLEND
#define TOVE_DECLARE_KEYED_BLEND(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, KeyRatioArg)
TOVE_KEYED_BLEND_ROUTINES(TOVE_DECLARE_KEYED_BLEND)
#undef TOVE_DECLARE_KEYED_BLEND
