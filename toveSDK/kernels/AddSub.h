// Additive and subtractive copies: every colour channel of the destination
// becomes min(d + s, max) or max(d - s, 0), channel by channel, nothing
// carrying into the next channel. Plain (AdditiveCopy, SubtractiveCopy)
// and colour-keyed (KeyedAdditiveCopy, KeyedSubtractiveCopy).
//
// What else each destination gets (kept on purpose, peers rely on it):
//   RGB555: bit 15 = d15 xor s15 (0 when both are 0, as planes hold it);
//   XRGB8888/XBGR8888 same format, add: byte 3 = (d3 + s3) mod 256;
//   XRGB8888 same format, subtract: byte 3 = (d3 - s3) mod 256;
//   XBGR8888 subtract (same format or from ABGR8888): byte 3 written 0;
//   ARGB8888/ABGR8888: alpha 255; 4-bit-alpha cells: colour word only
//   (ARGB4555 bit 15 written 0), alpha byte and byte 3 kept.
// Alpha sources onto an opaque format are scaled first: 8-bit alpha by
// MulTable[a][s]; ARGB4555 by Scale555Table[a4]; ARGB4565 by c * 2a4 / 32,
// so an opaque ARGB4565 pixel adds only 30/32 of its colour.
#pragma once

#include <cstdint>

#include "toveSDK/kernels/KernelAdapt.h"
#include "toveSDK/kernels/LoopHints.h"
#include "toveSDK/kernels/PixelFormats.h"
#include "toveSDK/kernels/PixelOps.h"
#include "toveSDK/kernels/ScaleMath.h"
#include "toveSDK/kernels/SimdRows.h"
#include "toveSDK/kernels/SurfaceInfo.h"

namespace tove_pixel {

// Per channel: add clamped at max, or subtract floored at 0.
template <bool Sub>
inline std::uint32_t SatChannel(std::uint32_t d, std::uint32_t s, std::uint32_t max) {
  if constexpr (Sub) return d > s ? d - s : 0;
  else return d + s > max ? max : d + s;
}

// One 16-bit word of fields (RS, GS, BS shifts; 5/6/5 or 5/5/5 bits).
template <bool Sub, bool Is565>
inline std::uint16_t SatWord(std::uint32_t d, std::uint32_t s) {
  constexpr int RS = Is565 ? 11 : 10;
  constexpr std::uint32_t GM = Is565 ? 63 : 31;
  const std::uint32_t r = SatChannel<Sub>((d >> RS) & 31, (s >> RS) & 31, 31);
  const std::uint32_t g = SatChannel<Sub>((d >> 5) & GM, (s >> 5) & GM, GM);
  const std::uint32_t b = SatChannel<Sub>(d & 31, s & 31, 31);
  std::uint32_t w = r << RS | g << 5 | b;
  if constexpr (!Is565) w |= (d ^ s) & 0x8000;  // bit 15 belongs to no channel
  return static_cast<std::uint16_t>(w);
}

// Three colour bytes at the same positions in both pixels.
template <bool Sub>
inline std::uint32_t SatBytes(std::uint32_t d, std::uint32_t s) {
  return SatChannel<Sub>(d & 255, s & 255, 255) | SatChannel<Sub>((d >> 8) & 255, (s >> 8) & 255, 255) << 8 |
         SatChannel<Sub>((d >> 16) & 255, (s >> 16) & 255, 255) << 16;
}

// Scales the colour of a source pixel as it is drawn onto an opaque format.
// Returns a pixel of the destination's layout (byte order unchanged).
template <class S>
inline std::uint32_t ScaledSource(const BYTE* s) {
  if constexpr (S::code == ARGB4565::code) {
    const std::uint32_t p = Read16(s), m = 2u * (s[2] & 15u);
    const std::uint32_t rb = ((p & 0xF81F) * m) >> 5, g = ((p & 0x07E0) * m) >> 5;
    return (rb & 0xF81F) | (g & 0x07E0);
  } else if constexpr (S::code == ARGB4555::code) {
    return ScaleTables::Scale555Table[s[2] & 15][Read16(s)];
  } else {
    const std::uint32_t v = Read32(s);
    const BYTE* m = ScaleTables::MulTable[v >> 24];
    return static_cast<std::uint32_t>(m[v & 255]) | static_cast<std::uint32_t>(m[(v >> 8) & 255]) << 8 |
           static_cast<std::uint32_t>(m[(v >> 16) & 255]) << 16;
  }
}

// A same-format source pixel as the destination's colour is read from it.
template <class S>
inline std::uint32_t RawSource(const BYTE* s) {
  if constexpr (S::bytes == 2 || S::alphaBits == 4) return Read16(s);
  else if constexpr (S::bytes == 3) return Read24(s);
  else return Read32(s);
}

// Saturates destination pixel d with the source colour sv (in d's layout)
// and writes what else the destination gets: RGB555 bit 15 = d15 xor s15;
// ARGB4555 cells bit 15 written 0; ARGB8888/ABGR8888 alpha 255; the
// XBGR8888 subtract byte 3 written 0; other XRGB8888/XBGR8888 keep byte 3,
// or, with WrapTop (sv a same-format pixel of the plain copies), get
// (d3 +/- s3) mod 256.
template <class D, bool Sub, bool WrapTop = false>
inline void SatStore(BYTE* d, std::uint32_t sv) {
  if constexpr (D::bytes == 2) {
    Write16(d, SatWord<Sub, D::code == RGB565::code>(Read16(d), sv));
  } else if constexpr (D::bytes == 3) {
    const std::uint32_t v = SatBytes<Sub>(Read24(d), sv);
    d[0] = static_cast<BYTE>(v), d[1] = static_cast<BYTE>(v >> 8), d[2] = static_cast<BYTE>(v >> 16);
  } else if constexpr (D::alphaBits == 4) {
    // The widened clamped form gives the same channels.
    constexpr bool is565 = D::code == ARGB4565::code;
    const std::uint16_t w = SatWord<Sub, is565>(Read16(d), sv);
    Write16(d, is565 ? w : static_cast<std::uint16_t>(w & 0x7FFF));
  } else if constexpr (D::alphaBits == 8) {
    Write32(d, SatBytes<Sub>(Read32(d), sv) | 0xFF000000u);
  } else {
    const std::uint32_t dv = Read32(d);
    std::uint32_t top;
    if constexpr (Sub && D::code == XBGR8888::code) top = 0;  // subtracts byte by byte and writes 0
    else if constexpr (!WrapTop) top = dv & 0xFF000000u;
    else if constexpr (Sub) top = (dv - (sv & 0xFF000000u)) & 0xFF000000u;
    else top = (dv + (sv & 0xFF000000u)) & 0xFF000000u;
    Write32(d, SatBytes<Sub>(dv, sv) | top);
  }
}

#if TOVE_SIMD_ROWS
// SatStore of four four-byte pixels (colour formats of one byte order).
template <class D, bool Sub, bool WrapTop = false>
inline __m128i SatStore4(__m128i dv, __m128i sv) {
  if constexpr (D::alphaBits == 8) return simd::Saturate<Sub, simd::Top::Opaque>(dv, sv);
  else if constexpr (Sub && D::code == XBGR8888::code) return simd::Saturate<Sub, simd::Top::Zero>(dv, sv);
  else return simd::Saturate<Sub, WrapTop ? simd::Top::Wrap : simd::Top::Keep>(dv, sv);
}

// Per channel saturating add or subtract of eight 16-bit words (5/6/5 or
// 5/5/5 fields) as SatWord does, RGB555's bit 15 = d15 xor s15.
template <bool Sub, bool Is565>
inline __m128i SatWord8(__m128i d, __m128i s) {
  constexpr int RS = Is565 ? 11 : 10;
  const __m128i five = _mm_set1_epi16(31), gm = _mm_set1_epi16(Is565 ? 63 : 31);
  auto channel = [](__m128i dc, __m128i sc, __m128i max) {
    if constexpr (Sub) return _mm_subs_epu16(dc, sc);
    else return _mm_min_epi16(_mm_add_epi16(dc, sc), max);
  };
  const __m128i r = channel(_mm_and_si128(_mm_srli_epi16(d, RS), five), _mm_and_si128(_mm_srli_epi16(s, RS), five), five);
  const __m128i g = channel(_mm_and_si128(_mm_srli_epi16(d, 5), gm), _mm_and_si128(_mm_srli_epi16(s, 5), gm), gm);
  const __m128i b = channel(_mm_and_si128(d, five), _mm_and_si128(s, five), five);
  __m128i w = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, RS), _mm_slli_epi16(g, 5)), b);
  if constexpr (!Is565) w = _mm_or_si128(w, _mm_and_si128(_mm_xor_si128(d, s), _mm_set1_epi16(static_cast<short>(0x8000))));
  return w;
}

using simd::RowTail;
#endif

// The saturating copy of source format S onto destination D: a same-format
// source as it is, an alpha source onto an opaque format scaled first.
template <class S, class D, bool Sub>
struct SatCopy {
  static_assert(S::code == D::code || D::alphaBits == 0, "alpha sources go onto opaque formats only");
  explicit SatCopy(int = 0) {}
  void operator()(BYTE* d, const BYTE* s) const {
    if constexpr (S::code == D::code) SatStore<D, Sub, true>(d, RawSource<S>(s));
    else SatStore<D, Sub>(d, ScaledSource<S>(s));
  }
#if TOVE_SIMD_ROWS
  // Four four-byte pixels: the same bytes as operator().
  __m128i Vec(__m128i dv, __m128i sv) const
    requires(S::bytes == 4 && D::bytes == 4 && S::alphaBits != 4 && D::alphaBits != 4)
  {
    if constexpr (S::code == D::code) return SatStore4<D, Sub, true>(dv, sv);
    else return SatStore4<D, Sub>(dv, _mm_and_si128(simd::MulByTop(sv), simd::ColourMask()));
  }
  // Eight words of a 16-bit format onto itself (the keyed form's rows; the
  // plain rows vectorise from operator() as they are).
  __m128i Vec(__m128i dv, __m128i sv) const
    requires(S::code == D::code && S::bytes == 2)
  {
    return SatWord8<Sub, S::code == RGB565::code>(dv, sv);
  }
  void Row(BYTE* d, const BYTE* s, int n) const
    requires(S::bytes == 4 && D::bytes == 4 && S::alphaBits != 4 && D::alphaBits != 4)
  {
    int i = 0;
    for (; i + 4 <= n; i += 4) simd::Store(d + 4 * i, Vec(simd::Load(d + 4 * i), simd::Load(s + 4 * i)));
    if (i < n) RowTail(*this, d + 4 * i, s + 4 * i, n - i);
  }
#endif
};

// The saturating copy with a ratio: the source colour is scaled by the
// ratio first (and then, for an alpha source onto an opaque format, by its
// alpha), then added or subtracted as SatCopy does with an opaque source.
//   RGB565: pixels done alone floor(c * (r >> 3) / 32) (the multiply-shift),
//           pixels done in pairs Scale565Table level r >> 4 (Pairs below);
//   RGB555: Scale555Table level r >> 4;
//   4-bit-alpha cells (as sources): widened, MulTable row r, narrowed;
//   byte formats: MulTable row r per colour byte.
// The scaled source has no fourth byte, so XRGB8888/XBGR8888 destinations
// keep theirs (the XBGR8888 subtract writes it 0, bytewise), RGB555 keeps
// bit 15, ARGB4555 cells get bit 15 written 0, ARGB8888/ABGR8888 get alpha
// 255. Same-format alpha formats do not use the source alpha.
template <class S, class D, bool Sub>
struct SatCopyRatio {
  std::uint32_t r;
  explicit SatCopyRatio(int ratio) : r(static_cast<std::uint32_t>(ratio) & 0xFF) {}

  // The source scaled for one pixel done alone, in the destination's layout.
  std::uint32_t Scaled(const BYTE* s) const {
    if constexpr (S::code == RGB565::code) {
      return MulShift565(Read16(s), r >> 3);
    } else if constexpr (S::code == RGB555::code) {
      return Scale555(Read16(s), r >> 4);
    } else if constexpr (S::alphaBits == 4) {
      constexpr bool is565 = S::code == ARGB4565::code;
      const std::uint32_t w = is565 ? ScalePixel565(Read16(s), r) : ScalePixel555(Read16(s), r);
      if constexpr (S::code == D::code) return w;
      else if constexpr (is565) return MulShift565(w, 2u * (s[2] & 15u));
      else return Scale555(w, s[2] & 15u);
    } else {
      const std::uint32_t v = S::bytes == 3 ? Read24(s) : Read32(s);
      const std::uint32_t w = MulBytes(v, r);
      if constexpr (S::alphaBits == 8 && D::alphaBits == 0) return MulBytes(w, v >> 24);
      else return w;
    }
  }
  void operator()(BYTE* d, const BYTE* s) const { SatStore<D, Sub>(d, Scaled(s)); }
#if TOVE_SIMD_ROWS
  __m128i Vec(__m128i dv, __m128i sv) const
    requires(S::bytes == 4 && D::bytes == 4 && S::alphaBits != 4 && D::alphaBits != 4)
  {
    const __m128i w = _mm_set1_epi16(static_cast<short>(r));
    __m128i scaled = _mm_and_si128(simd::MulBytes(sv, w, w), simd::ColourMask());
    if constexpr (S::code != D::code) {
      scaled = simd::MulBytes(scaled, simd::SpreadTop(simd::Low16(sv)), simd::SpreadTop(simd::High16(sv)));
    }
    return SatStore4<D, Sub>(dv, scaled);
  }
  void Row(BYTE* d, const BYTE* s, int n) const
    requires(S::bytes == 4 && D::bytes == 4 && S::alphaBits != 4 && D::alphaBits != 4)
  {
    int i = 0;
    for (; i + 4 <= n; i += 4) simd::Store(d + 4 * i, Vec(simd::Load(d + 4 * i), simd::Load(s + 4 * i)));
    if (i < n) RowTail(*this, d + 4 * i, s + 4 * i, n - i);
  }
#endif
};

// RGB565 onto itself with a ratio: the unscaled walk takes rows in pairs of
// pixels from an even destination column, and a pixel done in a pair is
// scaled by the 16-level table, not by the multiply-shift.
template <bool Sub>
struct SatCopyRatio565 : SatCopyRatio<RGB565, RGB565, Sub> {
  using SatCopyRatio<RGB565, RGB565, Sub>::SatCopyRatio;
  void Pairs(BYTE* d, const BYTE* s, int pixels) const {
    const std::uint32_t k = this->r >> 4;
    TOVE_INDEPENDENT_ITERATIONS
    for (int i = 0; i < pixels; ++i) {
      Write16(d + 2 * i, SatWord<Sub, true>(Read16(d + 2 * i), Scale565(Read16(s + 2 * i), k)));
    }
  }
};

// The keyed forms: source pixels equal to the key are skipped.
template <class S, class D, bool Sub>
using KeyedSatCopy = Keyed<S, SatCopy<S, D, Sub>>;
template <class S, class D, bool Sub>
using KeyedSatCopyRatio = Keyed<S, SatCopyRatio<S, D, Sub>>;

}  // namespace tove_pixel

// The bit-parallel saturating operators of RGB565 words, one pixel in 16
// bits or two in 32 (the constant colours work on pixel pairs with them).
// Each channel becomes min(d + s, max) or max(d - s, 0) with nothing
// carried between channels or between the two pixels of a pair:
//   h = half sum of every channel kept in its own bits; its channel top
//   bits (0x8410) mark the channels that overflow (for the subtract: where
//   s > d, from the half sum of ~d and s); m spreads each mark over its
//   channel; add: (s - m + d) | m, subtract: (d | m) - (s | m).
inline std::uint32_t SatMask565(std::uint32_t o) {
  const auto shifted = static_cast<std::uint32_t>(static_cast<std::int16_t>(o + 0x3DF0) >> 5);
  return ((shifted & 0xFBFFu) + 0x0200u) ^ 0x03EFu;
}
inline std::uint32_t SatMaskPair565(std::uint32_t o) {
  const auto shifted = static_cast<std::uint32_t>(static_cast<std::int32_t>(o + 0x3DF7BDF0u) >> 5);
  return ((shifted & 0xFBFF7BFFu) + 0x02004200u) ^ 0x03EF7BEFu;
}
inline void SatAddPixel_RGB565(WORD& d, const WORD& s) {
  const std::uint32_t S = s, D = d;
  const std::uint32_t m = SatMask565(((((S ^ D) >> 1) & 0x7BEFu) + (S & D)) & 0x8410u);
  d = static_cast<WORD>(((S - m) + D) | m);
}
inline void SatAddPixelPair_RGB565(DWORD& d, const DWORD& s) {
  const std::uint32_t S = s, D = d;
  const std::uint32_t m = SatMaskPair565(((((S ^ D) >> 1) & 0x7BEF7BEFu) + (S & D)) & 0x84108410u);
  d = ((S - m) + D) | m;
}
inline void SatSubPixel_RGB565(WORD& d, const WORD& s) {
  const std::uint32_t S = s, D = d, N = ~D & 0xFFFFu;
  const std::uint32_t m = SatMask565(((((N ^ S) >> 1) & 0x7BEFu) + (N & S)) & 0x8410u);
  d = static_cast<WORD>((D | m) - (S | m));
}
inline void SatSubPixelPair_RGB565(DWORD& d, const DWORD& s) {
  const std::uint32_t S = s, D = d, N = ~D;
  const std::uint32_t m = SatMaskPair565(((((N ^ S) >> 1) & 0x7BEF7BEFu) + (N & S)) & 0x84108410u);
  d = (D | m) - (S | m);
}

// The fade of one 16-bit word by a ratio (low 8 bits): RGB565 in 32 steps
// (every channel floor(c * (ratio >> 3) / 32), so 255 keeps 31/32), RGB555
// in 16 (Scale555Table level ratio >> 4, bit 15 cleared).
inline void FadePixel_RGB565(WORD& p, int ratio) {
  p = static_cast<WORD>(tove_pixel::MulShift565(p, (static_cast<std::uint32_t>(ratio) & 0xFF) >> 3));
}
inline void FadePixel_RGB555(WORD& p, int ratio) {
  p = static_cast<WORD>(tove_pixel::Scale555(p, (static_cast<std::uint32_t>(ratio) & 0xFF) >> 4));
}

// Each form lists its pairs once for both operators: X(name, source type,
// destination type, per-pixel operation), the name made of the form's stem
// and the pair (AdditiveCopy_RGB565, SubtractiveCopyRatio_ARGB8888_to_XRGB8888;
// the planes' own pairs InlineAdd_ARGB4565_to_RGB565, InlineKeyedSubRatio_...)
// and the operation chosen by Sub (false: add, true: subtract). The XBGR8888
// subtract has a routine of its own (its fourth byte is written 0); the add
// shares XRGB8888's.
//
// No argument.
#define TOVE_SAT_COPY_PAIRS(X, Stem, Inline, Sub)                                                  \
  X(Stem##_RGB565, RGB565, RGB565, tove_pixel::SatCopy<RGB565, RGB565, Sub>)                       \
  X(Stem##_RGB555, RGB555, RGB555, tove_pixel::SatCopy<RGB555, RGB555, Sub>)                       \
  X(Stem##_RGB888, RGB888, RGB888, tove_pixel::SatCopy<RGB888, RGB888, Sub>)                       \
  X(Stem##_XRGB8888, XRGB8888, XRGB8888, tove_pixel::SatCopy<XRGB8888, XRGB8888, Sub>)             \
  X(Stem##_ARGB4565, ARGB4565, ARGB4565, tove_pixel::SatCopy<ARGB4565, ARGB4565, Sub>)             \
  X(Stem##_ARGB4555, ARGB4555, ARGB4555, tove_pixel::SatCopy<ARGB4555, ARGB4555, Sub>)             \
  X(Stem##_ARGB8888, ARGB8888, ARGB8888, tove_pixel::SatCopy<ARGB8888, ARGB8888, Sub>)             \
  X(Stem##_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::SatCopy<ARGB8888, RGB888, Sub>)       \
  X(Stem##_ABGR8888_to_BGR888, ABGR8888, BGR888, tove_pixel::SatCopy<ABGR8888, BGR888, Sub>)       \
  X(Stem##_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::SatCopy<ARGB8888, XRGB8888, Sub>) \
  X(Stem##_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::SatCopy<ABGR8888, XBGR8888, Sub>) \
  X(Inline##_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::SatCopy<ARGB4565, RGB565, Sub>)     \
  X(Inline##_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::SatCopy<ARGB4555, RGB555, Sub>)
#define TOVE_SAT_COPY_ROUTINES(X)                                                                \
  TOVE_SAT_COPY_PAIRS(X, AdditiveCopy, InlineAdd, false)                                         \
  TOVE_SAT_COPY_PAIRS(X, SubtractiveCopy, InlineSub, true)                                       \
  X(SubtractiveCopy_XBGR8888, XBGR8888, XBGR8888, tove_pixel::SatCopy<XBGR8888, XBGR8888, true>)

// Keyed, built from the key.
#define TOVE_KEYED_SAT_COPY_PAIRS(X, Stem, Inline, Sub)                                                 \
  X(Stem##_RGB565, RGB565, RGB565, tove_pixel::KeyedSatCopy<RGB565, RGB565, Sub>)                       \
  X(Stem##_RGB555, RGB555, RGB555, tove_pixel::KeyedSatCopy<RGB555, RGB555, Sub>)                       \
  X(Stem##_RGB888, RGB888, RGB888, tove_pixel::KeyedSatCopy<RGB888, RGB888, Sub>)                       \
  X(Stem##_XRGB8888, XRGB8888, XRGB8888, tove_pixel::KeyedSatCopy<XRGB8888, XRGB8888, Sub>)             \
  X(Stem##_ARGB4565, ARGB4565, ARGB4565, tove_pixel::KeyedSatCopy<ARGB4565, ARGB4565, Sub>)             \
  X(Stem##_ARGB4555, ARGB4555, ARGB4555, tove_pixel::KeyedSatCopy<ARGB4555, ARGB4555, Sub>)             \
  X(Stem##_ARGB8888, ARGB8888, ARGB8888, tove_pixel::KeyedSatCopy<ARGB8888, ARGB8888, Sub>)             \
  X(Stem##_ABGR8888_to_BGR888, ABGR8888, BGR888, tove_pixel::KeyedSatCopy<ABGR8888, BGR888, Sub>)       \
  X(Stem##_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::KeyedSatCopy<ARGB8888, XRGB8888, Sub>) \
  X(Stem##_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::KeyedSatCopy<ABGR8888, XBGR8888, Sub>) \
  X(Inline##_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::KeyedSatCopy<ARGB4565, RGB565, Sub>)     \
  X(Inline##_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::KeyedSatCopy<ARGB4555, RGB555, Sub>)     \
  X(Inline##_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::KeyedSatCopy<ARGB8888, RGB888, Sub>)
#define TOVE_KEYED_SAT_COPY_ROUTINES(X)                                                                    \
  TOVE_KEYED_SAT_COPY_PAIRS(X, KeyedAdditiveCopy, InlineKeyedAdd, false)                                   \
  TOVE_KEYED_SAT_COPY_PAIRS(X, KeyedSubtractiveCopy, InlineKeyedSub, true)                                 \
  X(KeyedSubtractiveCopy_XBGR8888, XBGR8888, XBGR8888, tove_pixel::KeyedSatCopy<XBGR8888, XBGR8888, true>)

// X(name, source type, destination type, per-pixel operation): built from the ratio.
#define TOVE_SAT_RATIO_PAIRS(X, Stem, Inline, Sub)                                                      \
  X(Stem##_RGB565, RGB565, RGB565, tove_pixel::SatCopyRatio565<Sub>)                                    \
  X(Stem##_RGB555, RGB555, RGB555, tove_pixel::SatCopyRatio<RGB555, RGB555, Sub>)                       \
  X(Stem##_RGB888, RGB888, RGB888, tove_pixel::SatCopyRatio<RGB888, RGB888, Sub>)                       \
  X(Stem##_BGR888, BGR888, BGR888, tove_pixel::SatCopyRatio<BGR888, BGR888, Sub>)                       \
  X(Stem##_XRGB8888, XRGB8888, XRGB8888, tove_pixel::SatCopyRatio<XRGB8888, XRGB8888, Sub>)             \
  X(Stem##_XBGR8888, XBGR8888, XBGR8888, tove_pixel::SatCopyRatio<XBGR8888, XBGR8888, Sub>)             \
  X(Stem##_ARGB4565, ARGB4565, ARGB4565, tove_pixel::SatCopyRatio<ARGB4565, ARGB4565, Sub>)             \
  X(Stem##_ARGB4555, ARGB4555, ARGB4555, tove_pixel::SatCopyRatio<ARGB4555, ARGB4555, Sub>)             \
  X(Stem##_ARGB8888, ARGB8888, ARGB8888, tove_pixel::SatCopyRatio<ARGB8888, ARGB8888, Sub>)             \
  X(Stem##_ABGR8888, ABGR8888, ABGR8888, tove_pixel::SatCopyRatio<ABGR8888, ABGR8888, Sub>)             \
  X(Stem##_ABGR8888_to_BGR888, ABGR8888, BGR888, tove_pixel::SatCopyRatio<ABGR8888, BGR888, Sub>)       \
  X(Stem##_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::SatCopyRatio<ARGB8888, XRGB8888, Sub>) \
  X(Stem##_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::SatCopyRatio<ABGR8888, XBGR8888, Sub>) \
  X(Inline##_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::SatCopyRatio<ARGB4565, RGB565, Sub>)     \
  X(Inline##_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::SatCopyRatio<ARGB4555, RGB555, Sub>)     \
  X(Inline##_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::SatCopyRatio<ARGB8888, RGB888, Sub>)
#define TOVE_SAT_RATIO_ROUTINES(X)                                    \
  TOVE_SAT_RATIO_PAIRS(X, AdditiveCopyRatio, InlineAddRatio, false)   \
  TOVE_SAT_RATIO_PAIRS(X, SubtractiveCopyRatio, InlineSubRatio, true)

// Keyed, built from (key, ratio). The RGB565 instances scale every pixel by
// the multiply-shift: they have no pairs.
#define TOVE_KEYED_SAT_RATIO_PAIRS(X, Stem, Inline, Sub)                                                     \
  X(Stem##_RGB565, RGB565, RGB565, tove_pixel::KeyedSatCopyRatio<RGB565, RGB565, Sub>)                       \
  X(Stem##_RGB555, RGB555, RGB555, tove_pixel::KeyedSatCopyRatio<RGB555, RGB555, Sub>)                       \
  X(Stem##_RGB888, RGB888, RGB888, tove_pixel::KeyedSatCopyRatio<RGB888, RGB888, Sub>)                       \
  X(Stem##_BGR888, BGR888, BGR888, tove_pixel::KeyedSatCopyRatio<BGR888, BGR888, Sub>)                       \
  X(Stem##_XRGB8888, XRGB8888, XRGB8888, tove_pixel::KeyedSatCopyRatio<XRGB8888, XRGB8888, Sub>)             \
  X(Stem##_XBGR8888, XBGR8888, XBGR8888, tove_pixel::KeyedSatCopyRatio<XBGR8888, XBGR8888, Sub>)             \
  X(Stem##_ARGB4565, ARGB4565, ARGB4565, tove_pixel::KeyedSatCopyRatio<ARGB4565, ARGB4565, Sub>)             \
  X(Stem##_ARGB4555, ARGB4555, ARGB4555, tove_pixel::KeyedSatCopyRatio<ARGB4555, ARGB4555, Sub>)             \
  X(Stem##_ARGB8888, ARGB8888, ARGB8888, tove_pixel::KeyedSatCopyRatio<ARGB8888, ARGB8888, Sub>)             \
  X(Stem##_ABGR8888, ABGR8888, ABGR8888, tove_pixel::KeyedSatCopyRatio<ABGR8888, ABGR8888, Sub>)             \
  X(Stem##_ABGR8888_to_BGR888, ABGR8888, BGR888, tove_pixel::KeyedSatCopyRatio<ABGR8888, BGR888, Sub>)       \
  X(Stem##_ARGB8888_to_XRGB8888, ARGB8888, XRGB8888, tove_pixel::KeyedSatCopyRatio<ARGB8888, XRGB8888, Sub>) \
  X(Stem##_ABGR8888_to_XBGR8888, ABGR8888, XBGR8888, tove_pixel::KeyedSatCopyRatio<ABGR8888, XBGR8888, Sub>) \
  X(Inline##_ARGB4565_to_RGB565, ARGB4565, RGB565, tove_pixel::KeyedSatCopyRatio<ARGB4565, RGB565, Sub>)     \
  X(Inline##_ARGB4555_to_RGB555, ARGB4555, RGB555, tove_pixel::KeyedSatCopyRatio<ARGB4555, RGB555, Sub>)     \
  X(Inline##_ARGB8888_to_RGB888, ARGB8888, RGB888, tove_pixel::KeyedSatCopyRatio<ARGB8888, RGB888, Sub>)
#define TOVE_KEYED_SAT_RATIO_ROUTINES(X)                                              \
  TOVE_KEYED_SAT_RATIO_PAIRS(X, KeyedAdditiveCopyRatio, InlineKeyedAddRatio, false)   \
  TOVE_KEYED_SAT_RATIO_PAIRS(X, KeyedSubtractiveCopyRatio, InlineKeyedSubRatio, true)

#define TOVE_DECLARE_SAT(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, ConvertArg)
TOVE_SAT_COPY_ROUTINES(TOVE_DECLARE_SAT)
#undef TOVE_DECLARE_SAT
#define TOVE_DECLARE_KEYED_SAT(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, KeyArg)
TOVE_KEYED_SAT_COPY_ROUTINES(TOVE_DECLARE_KEYED_SAT)
#undef TOVE_DECLARE_KEYED_SAT
#define TOVE_DECLARE_SAT_RATIO(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, RatioArg)
TOVE_SAT_RATIO_ROUTINES(TOVE_DECLARE_SAT_RATIO)
#undef TOVE_DECLARE_SAT_RATIO
#define TOVE_DECLARE_KEYED_SAT_RATIO(Name, Src, Dst, ...) TOVE_DECLARE_BLIT(Name, Src, Dst, RatioKeyArg)
TOVE_KEYED_SAT_RATIO_ROUTINES(TOVE_DECLARE_KEYED_SAT_RATIO)
#undef TOVE_DECLARE_KEYED_SAT_RATIO
