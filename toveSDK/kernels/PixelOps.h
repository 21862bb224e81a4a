// Per-pixel operations of the copy-like families. Each is a small object
// called by the walk (BlitWalk.h) with (destination pixel, source pixel);
// the walk and the traits are shared, only this part differs per family.
#pragma once

#include <cstdint>

#include "toveSDK/kernels/PixelFormats.h"
#include "toveSDK/kernels/SurfaceInfo.h"

namespace tove_pixel {

// Format conversion through the canonical form (widen by shift, narrow by
// top bits, alpha 15/255 from an opaque source, alpha dropped into an
// opaque destination).
template <class S, class D>
struct Convert {
  void operator()(BYTE* d, const BYTE* s) const { D::Store(d, S::Load(s)); }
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
