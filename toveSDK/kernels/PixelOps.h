// Per-pixel operations of the copy-like families. Each is a small object
// called by the walk (BlitWalk.h) with (destination pixel, source pixel);
// the walk and the traits are shared, only this part differs per family.
#pragma once

#include <cstdint>

#include "toveSDK/kernels/PixelFormats.h"
#include "toveSDK/kernels/SimdRows.h"
#include "toveSDK/kernels/SurfaceInfo.h"

namespace tove_pixel {

// Format conversion through the canonical form (widen by shift, narrow by
// top bits, alpha 15/255 from an opaque source, alpha dropped into an
// opaque destination).
template <class F>
concept BytePixel = requires { F::rByte; };

template <class S, class D>
struct Convert {
  void operator()(BYTE* d, const BYTE* s) const { D::Store(d, S::Load(s)); }
#if TOVE_WIDE_ROWS
  // Between byte-per-channel formats a pixel is a byte shuffle: each
  // destination byte is a source byte, 0 (the unused fourth byte), or 255
  // (alpha from an opaque source), as Load and Store give it.
  void Row(BYTE* d, const BYTE* s, int n) const
    requires(BytePixel<S> && BytePixel<D>)
  {
    int i = 0;
    if (simd::HasShuffle()) {
      i = simd::ShuffleRow<S::bytes, D::bytes>(d, s, n, kShuffle.mask, _mm_set1_epi32(static_cast<int>(kShuffle.fill)));
    }
    if (i < n) simd::RowTail<Convert, D::bytes, S::bytes>(*this, d + D::bytes * i, s + S::bytes * i, n - i);
  }

 private:
  struct Shuffle {
    BYTE mask[16];
    std::uint32_t fill;  // ORed into every four-byte pixel
  };
  static constexpr Shuffle MakeShuffle() {
    Shuffle t{};
    for (int j = 0; j < 16; ++j) t.mask[j] = 0x80;
    t.fill = 0;
    for (int k = 0; k < 4; ++k) {
      auto set = [&](int at, int from) {
        t.mask[k * D::bytes + at] = static_cast<BYTE>(from < 0 ? 0x80 : k * S::bytes + from);
      };
      set(D::rByte, S::rByte);
      set(D::gByte, S::gByte);
      set(D::bByte, S::bByte);
      if (D::aByte >= 0) set(D::aByte, S::aByte);
    }
    if (D::aByte >= 0 && S::aByte < 0) t.fill = 0xFFu << (8 * D::aByte);
    return t;
  }
  static constexpr Shuffle kShuffle = MakeShuffle();
#endif
};

// Straight copy of a format onto itself: the meaningful bytes move
// unchanged (all four bytes of the four-byte formats; colour word and alpha
// byte of the 4-bit-alpha cells).
template <class F>
struct Straight {
  static constexpr bool kRowMove = F::wholeCellStraight;
  void operator()(BYTE* d, const BYTE* s) const { F::CopyRaw(d, s); }
};

// A 16-bit word moved whole into a 4-bit-alpha cell of the same colour
// layout, alpha byte 15 (bit 15 of an RGB555 word is kept); byte 3 stays.
struct WordOpaqueCell {
  void operator()(BYTE* d, const BYTE* s) const {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = 15;
  }
};

// RGB555 onto an 8-bit palette display: nearest palette index.
struct PaletteIndex {
  void operator()(BYTE* d, const BYTE* s) const { d[0] = PaletteIndexTable[Read16(s) & 0x7FFF]; }
};

// Wraps a plain per-pixel function so it inlines into the walk.
template <void (*Fn)(BYTE*, const BYTE*)>
struct PixelFunction {
  void operator()(BYTE* d, const BYTE* s) const { Fn(d, s); }
};

template <class Op>
concept RowMoveOp = requires { requires Op::kRowMove; };

// Skips source pixels that match the colour key, compared as the source
// format says (colour word, low 24 bits, or the whole 32-bit word), before
// the inner operation reads anything; the arguments after the key build the
// inner operation (a blend's or a saturating copy's ratio). Every keyed
// family (copies, blends, additive and subtractive copies) uses this one.
template <class S, class Inner>
struct Keyed {
  std::uint32_t key;
  Inner inner;
  template <class... A>
  explicit Keyed(std::uint32_t k, A... a) : key(k & S::keyMask), inner(a...) {}
  void operator()(BYTE* d, const BYTE* s) const {
    if constexpr (RowMoveOp<Inner> && (S::bytes == 2 || S::bytes == 4)) {
      // Whole-cell copies choose between the old and the new word without
      // a branch (the key pixels are written back unchanged), which keeps
      // the loop free of mispredictions and lets it vectorise.
      if constexpr (S::bytes == 2) {
        const std::uint16_t sv = Read16(s), dv = Read16(d);
        Write16(d, (sv & S::keyMask) != key ? sv : dv);
      } else {
        const std::uint32_t sv = Read32(s), dv = Read32(d);
        Write32(d, (sv & S::keyMask) != key ? sv : dv);
      }
    } else {
      if ((S::Raw(s) & S::keyMask) != key) inner(d, s);
    }
  }
#if TOVE_SIMD_ROWS
  // Whole rows where the inner operation works on vectors (its pixels are
  // of one size on both sides): the inner result for every pixel, then the
  // old destination put back where the source matches the key (a
  // pixel-exact compare: the same pixels as skipping them, without a branch
  // per pixel).
  void Row(BYTE* d, const BYTE* s, int n) const
    requires(simd::VecOp<Inner> && !RowMoveOp<Inner> && (S::bytes == 2 || S::bytes == 4))
  {
    int i = 0;
#if TOVE_WIDE_ROWS
    // An inner operation with 256-bit keyed rows of its own goes first; the
    // rest with AVX2 takes the one-instruction select (and the three-operand
    // encoding of everything else).
    if constexpr (requires { inner.WideKeyedRow(d, s, n, S::keyMask, key); }) {
      i = inner.WideKeyedRow(d, s, n, S::keyMask, key);
    }
    if (simd::WideRows()) i += WideKeyRows(d + S::bytes * i, s + S::bytes * i, n - i);
    else i += KeyRows(d + S::bytes * i, s + S::bytes * i, n - i);
#else
    i = KeyRows(d, s, n);
#endif
    if (i < n) simd::RowTail<Keyed, S::bytes, S::bytes>(*this, d + S::bytes * i, s + S::bytes * i, n - i);
  }

 private:
  static constexpr int kPerVec = 16 / S::bytes;
  __m128i KeyMatch(__m128i sv) const {
    const __m128i masked = _mm_and_si128(sv, S::bytes == 2 ? _mm_set1_epi16(static_cast<short>(S::keyMask))
                                                           : _mm_set1_epi32(static_cast<int>(S::keyMask)));
    return S::bytes == 2 ? _mm_cmpeq_epi16(masked, _mm_set1_epi16(static_cast<short>(key)))
                         : _mm_cmpeq_epi32(masked, _mm_set1_epi32(static_cast<int>(key)));
  }
  // Whole vectors of the row; returns the pixels done.
  int KeyRows(BYTE* d, const BYTE* s, int n) const {
    int i = 0;
    for (; i + kPerVec <= n; i += kPerVec) {
      const __m128i dv = simd::Load(d + S::bytes * i), sv = simd::Load(s + S::bytes * i);
      const __m128i hit = KeyMatch(sv), out = inner.Vec(dv, sv);
      simd::Store(d + S::bytes * i, _mm_or_si128(_mm_and_si128(hit, dv), _mm_andnot_si128(hit, out)));
    }
    return i;
  }
#if TOVE_WIDE_ROWS
  __attribute__((target("avx2"))) int WideKeyRows(BYTE* d, const BYTE* s, int n) const {
    int i = 0;
    for (; i + 2 * kPerVec <= n; i += 2 * kPerVec) {
      const __m128i d0 = simd::Load(d + S::bytes * i), s0 = simd::Load(s + S::bytes * i);
      const __m128i d1 = simd::Load(d + S::bytes * i + 16), s1 = simd::Load(s + S::bytes * i + 16);
      simd::Store(d + S::bytes * i, _mm_blendv_epi8(inner.Vec(d0, s0), d0, KeyMatch(s0)));
      simd::Store(d + S::bytes * i + 16, _mm_blendv_epi8(inner.Vec(d1, s1), d1, KeyMatch(s1)));
    }
    for (; i + kPerVec <= n; i += kPerVec) {
      const __m128i dv = simd::Load(d + S::bytes * i), sv = simd::Load(s + S::bytes * i);
      simd::Store(d + S::bytes * i, _mm_blendv_epi8(inner.Vec(dv, sv), dv, KeyMatch(sv)));
    }
    return i;
  }
#endif
#endif
};

// In place: writes one raw value into every pixel.
template <class F>
struct FillValue {
  // Spelled out: clang 14 has no parenthesised aggregate initialisation.
  explicit FillValue(std::uint32_t v) : value(v) {}
  std::uint32_t value;
  void operator()(BYTE* p) const { F::StoreValue(p, value); }
};

}  // namespace tove_pixel
