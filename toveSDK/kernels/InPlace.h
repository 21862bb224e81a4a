// In-place effects on one plane inside a rectangle: mosaic, negative, fade
// (brightness) and the saturating add and subtract of a constant colour.
// All clip the rectangle (null = whole plane) with SurfaceInfo::ClipRect
// and never stretch; an empty intersection changes nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "toveSDK/kernels/AddSub.h"
#include "toveSDK/kernels/KernelAdapt.h"
#include "toveSDK/kernels/LoopHints.h"
#include "toveSDK/kernels/PixelFormats.h"
#include "toveSDK/kernels/ScaleMath.h"
#include "toveSDK/kernels/SimdRows.h"
#include "toveSDK/kernels/SurfaceInfo.h"

namespace tove_pixel {

// Mosaic: the rectangle is cut into cells of n x n pixels anchored at its
// own top-left corner (not the plane's origin); each cell takes the pixel
// at its top-left. Cells on the right and bottom edges are cut, never
// extended. The whole cell moves (for the 4-bit-alpha cells: colour word
// and alpha byte; the fourth byte stays). A cell size below 1 would never
// end: it changes nothing.
template <class F>
int MosaicWalk(SurfaceInfo* pic, int n, const RECT* area) {
  RECT a;
  pic->ClipRect(&a, area);
  if (n < 1 || a.left >= a.right || a.top >= a.bottom) return 0;
  for (int y = a.top; y < a.bottom; y += n) {
    const int h = a.bottom - y < n ? a.bottom - y : n;
    BYTE* row = pic->pixels + static_cast<std::ptrdiff_t>(y) * pic->pitch;
    for (int x = a.left; x < a.right; x += n) {
      const int w = a.right - x < n ? a.right - x : n;
      BYTE cell[4];
      std::memcpy(cell, row + static_cast<std::ptrdiff_t>(x) * F::bytes, F::bytes);
      BYTE* r = row + static_cast<std::ptrdiff_t>(x) * F::bytes;
      for (int j = 0; j < h; ++j, r += pic->pitch) {
        for (int i = 0; i < w; ++i) F::CopyRaw(r + static_cast<std::ptrdiff_t>(i) * F::bytes, cell);
      }
      if (a.right - x <= n) break;
    }
    // The last cell: stepping on by a huge n must not overflow.
    if (a.bottom - y <= n) break;
  }
  return 0;
}

// Negative: the colour bits given by Mask inverted; OpaqueCell also writes
// the alpha byte of a 4-bit-alpha cell 15.
template <class F, std::uint32_t Mask, bool OpaqueCell = false>
struct Negate {
  explicit Negate(std::uint32_t = 0) {}  // the operation's value is not used
  void operator()(BYTE* p) const {
    if constexpr (F::bytes == 2) {
      Write16(p, static_cast<std::uint16_t>(Read16(p) ^ Mask));
    } else if constexpr (F::bytes == 3) {
      p[0] = static_cast<BYTE>(~p[0]);
      p[1] = static_cast<BYTE>(~p[1]);
      p[2] = static_cast<BYTE>(~p[2]);
    } else if constexpr (OpaqueCell) {
      Write16(p, static_cast<std::uint16_t>(Read16(p) ^ Mask));
      p[2] = 15;
    } else {
      Write32(p, Read32(p) ^ Mask);
    }
  }
};

// Fade by a ratio (low 8 bits):
//   RGB565: every channel floor(c * (ratio >> 3) / 32), so 255 keeps 31/32
//           of the colour (white becomes 30, 61, 30);
//   RGB555: Scale555Table level ratio >> 4, bit 15 cleared;
//   byte formats: MulTable[ratio][c] per colour byte, fourth byte 0.
template <class F>
struct Fade {
  std::uint32_t ratio;
  explicit Fade(std::uint32_t r) : ratio(r & 0xFF) {}
  void operator()(BYTE* p) const {
    if constexpr (F::code == RGB565::code || F::code == RGB555::code) {
      WORD w = Read16(p);
      if constexpr (F::code == RGB565::code) FadePixel_RGB565(w, static_cast<int>(ratio));
      else FadePixel_RGB555(w, static_cast<int>(ratio));
      Write16(p, w);
    } else if constexpr (F::bytes == 3) {
      p[0] = static_cast<BYTE>(Mul255(ratio, p[0]));
      p[1] = static_cast<BYTE>(Mul255(ratio, p[1]));
      p[2] = static_cast<BYTE>(Mul255(ratio, p[2]));
    } else {
      Write32(p, MulBytes(Read32(p), ratio));
    }
  }
#if TOVE_SIMD_ROWS
  void Row(BYTE* p, int n) const
    requires(F::bytes == 4)
  {
    const __m128i w = _mm_set1_epi16(static_cast<short>(ratio));
    auto one = [&](__m128i v) { return _mm_and_si128(simd::MulBytes(v, w, w), simd::ColourMask()); };
    simd::InPlaceRow4(p, n, one, *this);
  }
#endif
};

// A constant (already in the plane's layout) added or subtracted per
// channel with saturation, as the plain saturating copy of a same-format
// pixel (SatStore): RGB555 keeps bit 15 (the constant has none); XRGB8888:
// the fourth byte becomes (p3 +/- c3) mod 256; the XBGR8888 subtract writes
// it 0.
template <class F, bool Sub>
struct SatConstant {
  static constexpr bool ZeroTop = Sub && F::code == XBGR8888::code;
  std::uint32_t c;
  explicit SatConstant(std::uint32_t v) : c(v) {}
  void operator()(BYTE* p) const {
    if constexpr (F::code == RGB565::code) {
      WORD w = Read16(p);
      const WORD k = static_cast<WORD>(c);
      if constexpr (Sub) SatSubPixel_RGB565(w, k);
      else SatAddPixel_RGB565(w, k);
      Write16(p, w);
    } else {
      static_assert(F::alphaBits == 0, "constant colours go onto opaque formats");
      SatStore<F, Sub, true>(p, F::code == RGB555::code ? c & 0x7FFF : c);
    }
  }
  // RGB565 rows: a first pixel alone when it is not on a 32-bit boundary,
  // then pixel pairs as 32-bit words with the pair constant, then a last
  // pixel alone.
  void Row(BYTE* p, int n) const
    requires(F::code == RGB565::code)
  {
    int i = 0;
    if ((reinterpret_cast<std::uintptr_t>(p) & 2) != 0 && n > 0) (*this)(p), i = 1;
    const DWORD pair = (c & 0xFFFFu) | (c & 0xFFFFu) << 16;
    TOVE_INDEPENDENT_ITERATIONS
    for (; i + 2 <= n; i += 2) {
      DWORD w = Read32(p + 2 * i);
      if constexpr (Sub) SatSubPixelPair_RGB565(w, pair);
      else SatAddPixelPair_RGB565(w, pair);
      Write32(p + 2 * i, w);
    }
    if (i < n) (*this)(p + 2 * i);
  }
#if TOVE_SIMD_ROWS
  void Row(BYTE* p, int n) const
    requires(F::bytes == 4)
  {
    // The colour bytes saturate with the constant's colour (its fourth byte
    // 0 leaves the pixel's), then the fourth byte wraps with the constant's.
    const __m128i colour = _mm_set1_epi32(static_cast<int>(c & 0x00FFFFFFu));
    const __m128i top = _mm_set1_epi32(static_cast<int>(c & 0xFF000000u));
    auto one = [&](__m128i v) {
      if constexpr (ZeroTop) return _mm_and_si128(_mm_subs_epu8(v, colour), simd::ColourMask());
      else if constexpr (Sub) return _mm_sub_epi8(_mm_subs_epu8(v, colour), top);
      else return _mm_add_epi8(_mm_adds_epu8(v, colour), top);
    };
    simd::InPlaceRow4(p, n, one, *this);
  }
#endif
};

}  // namespace tove_pixel

// X(name, format, per-pixel operation; built from the value, which it ignores)
#define TOVE_NEGATE_ROUTINES(X)                                                                         \
  X(NegateInPlace_RGB888, RGB888, tove_pixel::Negate<RGB888, 0xFFFFFFu>)                                \
  X(NegateInPlace_XRGB8888, XRGB8888, tove_pixel::Negate<XRGB8888, 0x00FFFFFFu>)                        \
  X(NegateInPlace_ARGB8888, ARGB8888, tove_pixel::Negate<ARGB8888, 0x00FFFFFFu>) /* alpha kept */       \
  X(NegateInPlace_ARGB4565, ARGB4565, tove_pixel::Negate<ARGB4565, 0xFFFFu, true>)                      \
  X(InlineNegate_RGB565, RGB565, tove_pixel::Negate<RGB565, 0xFFFFu>)                                   \
  X(InlineNegate_RGB555, RGB555, tove_pixel::Negate<RGB555, 0x7FFFu>) /* bit 15 kept */

// X(name, format): the cell size is the operation's value.
#define TOVE_MOSAIC_ROUTINES(X)          \
  X(MosaicInPlace_BGR888, BGR888)        \
  X(MosaicInPlace_XRGB8888, XRGB8888)    \
  X(MosaicInPlace_ARGB4565, ARGB4565)    \
  X(InlineMosaic_RGB565, RGB565)         \
  X(InlineMosaic_RGB888, RGB888)

// X(name, format, per-pixel operation built from the value): the fade's
// value is the ratio, the constant colours' the constant in the plane's layout.
#define TOVE_VALUE_EFFECT_ROUTINES(X)                                                          \
  X(FadeInPlace_RGB888, RGB888, tove_pixel::Fade<RGB888>)                                      \
  X(FadeInPlace_BGR888, BGR888, tove_pixel::Fade<BGR888>)                                      \
  X(FadeInPlace_XRGB8888, XRGB8888, tove_pixel::Fade<XRGB8888>)                                \
  X(FadeInPlace_XBGR8888, XBGR8888, tove_pixel::Fade<XBGR8888>)                                \
  X(InlineFade_RGB565, RGB565, tove_pixel::Fade<RGB565>)                                       \
  X(InlineFade_RGB555, RGB555, tove_pixel::Fade<RGB555>)                                       \
  X(SaturateAddConstant_RGB555, RGB555, tove_pixel::SatConstant<RGB555, false>)                \
  X(SaturateAddConstant_RGB888, RGB888, tove_pixel::SatConstant<RGB888, false>)                \
  X(SaturateAddConstant_XRGB8888, XRGB8888, tove_pixel::SatConstant<XRGB8888, false>)          \
  X(InlineAddColor_RGB565, RGB565, tove_pixel::SatConstant<RGB565, false>)                     \
  X(SaturateSubConstant_RGB555, RGB555, tove_pixel::SatConstant<RGB555, true>)                 \
  X(SaturateSubConstant_RGB888, RGB888, tove_pixel::SatConstant<RGB888, true>)                 \
  X(SaturateSubConstant_XRGB8888, XRGB8888, tove_pixel::SatConstant<XRGB8888, true>)           \
  X(SaturateSubConstant_XBGR8888, XBGR8888, tove_pixel::SatConstant<XBGR8888, true>)           \
  X(InlineSubColor_RGB565, RGB565, tove_pixel::SatConstant<RGB565, true>)

TOVE_NEGATE_ROUTINES(TOVE_DECLARE_IN_PLACE)
TOVE_MOSAIC_ROUTINES(TOVE_DECLARE_IN_PLACE)
TOVE_VALUE_EFFECT_ROUTINES(TOVE_DECLARE_IN_PLACE)
