// Pixel loops of CDIB32 in both processor variants. One walker steps the
// clipped blit set-up (plain or mirrored, unscaled or stretched); a small
// pixel rule per operation and variant says what one pixel becomes. The two
// variants differ only in those rules: every row, of either variant, goes
// four pixels at a time through SSE2 registers (eight through AVX2 for the
// alpha blends) wherever the processor has them, each lane form giving
// exactly the bytes of its variant's pixel rule, and the rest pixel by pixel.
#include "toveSDK/draw/DIB32Loops.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <type_traits>

#include "toveSDK/kernels/SurfaceInfo.h"

#if defined(__SSE2__)
#include <immintrin.h>
#define TOVE_DIB32_SIMD 1
#endif

namespace {

using u32 = std::uint32_t;

constexpr u32 kColour = 0x00FFFFFFu;
constexpr u32 kAlpha = 0xFF000000u;

inline u32 Ch(u32 p, int sh) { return (p >> sh) & 255u; }

// ---------------------------------------------------------------------------
// Key tests.
struct NoKey {
  bool Draw(u32) const { return true; }
};
struct WholeKey {  // the whole pixel against the key (alpha byte included)
  u32 key;
  bool Draw(u32 s) const { return s != key; }
};
struct ColourKey {  // the colour only
  u32 key;
  bool Draw(u32 s) const { return (s & kColour) != key; }
};

// ---------------------------------------------------------------------------
// Pixel rules. Each is Mix(s, d) -> new d.
struct CopyMix {
  u32 Mix(u32 s, u32) const { return s; }
};
struct HalfMix {
  u32 Mix(u32 s, u32 d) const { return (s & d) + (((s ^ d) >> 1) & 0x7F7F7Fu); }
};
// Saturating one 0..510 channel sum to 255.
inline u32 Sat(u32 v) { return v > 255 ? 255 : v; }

// A pixel spread into four 16-bit lanes of a 64-bit word (blue lowest), so
// the four byte sums and differences can be taken at once without carries
// leaking from one channel into the next.
inline std::uint64_t Spread(u32 p) {
  std::uint64_t x = p;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  return x;
}
inline u32 Gather(std::uint64_t x) {
  x &= 0x00FF00FF00FF00FFull;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
  x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
  return static_cast<u32>(x);
}
constexpr std::uint64_t kLaneCarry = 0x0100010001000100ull;       // bit 8 of every lane
constexpr std::uint64_t kColourCarry = 0x0000010001000100ull;     // bit 8 of the colour lanes

struct RatioMix {  // both variants
  u32 sr, dr;
  u32 wsb, wsg, wsr, wdb, wdg, wdr;
  RatioMix(u32 s, u32 d)
      : sr(s), dr(d), wsb(s & 255), wsg((s >> 8) & 255), wsr((s >> 16) & 255), wdb(d & 255), wdg((d >> 8) & 255), wdr((d >> 16) & 255) {}
  u32 Mix(u32 s, u32 d) const {
    const u32 b = ((s & 255) * wsb >> 8) + ((d & 255) * wdb >> 8);
    const u32 g = (((s >> 8) & 255) * wsg >> 8) + (((d >> 8) & 255) * wdg >> 8);
    const u32 r = (((s >> 16) & 255) * wsr >> 8) + (((d >> 16) & 255) * wdr >> 8);
    return Sat(r) << 16 | Sat(g) << 8 | Sat(b);
  }
};
struct AddMixP5 {  // colour channels saturate, alpha wraps
  u32 Mix(u32 s, u32 d) const {
    std::uint64_t e = Spread(s) + Spread(d);
    e |= ((e & kColourCarry) >> 8) * 0xFF;
    return Gather(e);
  }
};
struct AddMixMMX {  // every byte saturates
  u32 Mix(u32 s, u32 d) const {
    std::uint64_t e = Spread(s) + Spread(d);
    e |= ((e & kLaneCarry) >> 8) * 0xFF;
    return Gather(e);
  }
};
struct SubMixP5 {  // d - s: colour channels stop at 0, alpha wraps
  u32 Mix(u32 s, u32 d) const {
    std::uint64_t e = (Spread(d) | kLaneCarry) - Spread(s);
    // A lane that borrowed lost its bit 8: such colour lanes become 0.
    const std::uint64_t keep = ((e & kColourCarry) >> 8) * 0xFF | 0x00FF000000000000ull;
    return Gather(e & keep);
  }
};
struct SubMixMMX {  // d - s, every byte stops at 0
  u32 Mix(u32 s, u32 d) const {
    std::uint64_t e = (Spread(d) | kLaneCarry) - Spread(s);
    return Gather(e & (((e & kLaneCarry) >> 8) * 0xFF));
  }
};
struct NoAlphaMix {
  u32 Mix(u32 s, u32) const { return s & kColour; }
};
struct KeepAlphaMix {
  u32 Mix(u32 s, u32 d) const { return (d & kAlpha) | (s & kColour); }
};
inline u32 Weighted(u32 s, u32 d, u32 ws, u32 wd) {
  const u32 b = ((s & 255) * ws >> 8) + ((d & 255) * wd >> 8);
  const u32 g = (((s >> 8) & 255) * ws >> 8) + (((d >> 8) & 255) * wd >> 8);
  const u32 r = (((s >> 16) & 255) * ws >> 8) + (((d >> 16) & 255) * wd >> 8);
  return Sat(r) << 16 | Sat(g) << 8 | Sat(b);
}
struct AlphaMixP5 {
  u32 Mix(u32 s, u32 d) const {
    const u32 a = s >> 24;
    return Weighted(s, d, a == 255 ? 256 : a, a == 0 ? 256 : 255 - a);
  }
};
struct AlphaMixMMX {
  u32 Mix(u32 s, u32 d) const {
    const u32 a = s >> 24;
    const u32 ws = a == 255 ? 256 : a;
    return Weighted(s, d, ws, 256 - ws);
  }
};
// Per-alpha weights of the ratio alpha blend, made once a call (both variants).
struct AlphaRatioWeights {
  std::uint16_t ws[256][3];
  std::uint16_t wd[256][3];
  AlphaRatioWeights(u32 dr, u32 sr) {
    for (u32 a = 0; a < 256; ++a) {
      const u32 a2 = a == 255 ? 256 : a;
      for (int c = 0; c < 3; ++c) {
        ws[a][c] = static_cast<std::uint16_t>((a2 * Ch(sr, 8 * c)) >> 8);
        wd[a][c] = static_cast<std::uint16_t>(255 - ((a2 * (255 - Ch(dr, 8 * c))) >> 8));
      }
    }
  }
};
struct AlphaRatioMix {
  const AlphaRatioWeights* w;
  u32 Mix(u32 s, u32 d) const {
    const u32 a = s >> 24;
    const std::uint16_t* ws = w->ws[a];
    const std::uint16_t* wd = w->wd[a];
    const u32 b = ((s & 255) * ws[0] >> 8) + ((d & 255) * wd[0] >> 8);
    const u32 g = (((s >> 8) & 255) * ws[1] >> 8) + (((d >> 8) & 255) * wd[1] >> 8);
    const u32 r = (((s >> 16) & 255) * ws[2] >> 8) + (((d >> 16) & 255) * wd[2] >> 8);
    return Sat(r) << 16 | Sat(g) << 8 | Sat(b);
  }
};

// An operation: a key test and a pixel rule; `Fast` marks the packed-lane rows.
template <class Key, class Rule>
struct Op {
  Key key;
  Rule rule;
  bool Draw(u32 s) const { return key.Draw(s); }
  u32 Mix(u32 s, u32 d) const { return rule.Mix(s, d); }
};

// ---------------------------------------------------------------------------
// Packed-lane rows of both variants.
#if TOVE_DIB32_SIMD
inline __m128i Load(const u32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(u32* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Source pixels i..i+3 of a row read left to right from s, or (Back) right
// to left from s, its last pixel.
template <bool Back>
inline __m128i LoadSource(const u32* s, int i) {
  if constexpr (Back) {
    return _mm_shuffle_epi32(Load(s - i - 3), _MM_SHUFFLE(0, 1, 2, 3));
  } else {
    return Load(s + i);
  }
}

// Keeps d where the key test skips the source.
template <class Key>
inline __m128i KeepMask(const Key& k, __m128i s) {
  if constexpr (std::is_same_v<Key, WholeKey>) {
    return _mm_cmpeq_epi32(s, _mm_set1_epi32(static_cast<int>(k.key)));
  } else if constexpr (std::is_same_v<Key, ColourKey>) {
    return _mm_cmpeq_epi32(_mm_and_si128(s, _mm_set1_epi32(static_cast<int>(kColour))), _mm_set1_epi32(static_cast<int>(k.key)));
  } else {
    return _mm_setzero_si128();
  }
}

template <class Key>
inline __m128i Select(const Key& k, __m128i s, __m128i d, __m128i r) {
  if constexpr (std::is_same_v<Key, NoKey>) {
    (void)s, (void)d;
    return r;
  } else {
    __m128i keep = KeepMask(k, s);
    return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, r));
  }
}

inline __m128i Lanes(__m128i v, bool high) {
  return high ? _mm_unpackhi_epi8(v, _mm_setzero_si128()) : _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

// The alpha blend's weights from the source alpha a in 32-bit lanes (zero,
// full: all-ones lanes where a is 0, 255), branch-free:
//   MMX: ws = a (256 at 255), wd = 256 - ws
//   P5:  ws = a (256 at 255), wd = 255 - a (256 at 0)
template <class Rule>
inline void AlphaWeights(__m128i a, __m128i zero, __m128i full, __m128i* ws, __m128i* wd) {
  *ws = _mm_sub_epi32(a, full);
  *wd = std::is_same_v<Rule, AlphaMixMMX> ? _mm_sub_epi32(_mm_set1_epi32(256), *ws)
                                          : _mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(255), a), zero);
}

// Rules computed four pixels at a time; returns false for rules without one.
template <class Rule>
inline bool SimdMix(const Rule& rule, __m128i s, __m128i d, __m128i* out) {
  if constexpr (std::is_same_v<Rule, CopyMix>) {
    *out = s;
  } else if constexpr (std::is_same_v<Rule, HalfMix>) {
    *out = _mm_add_epi32(_mm_and_si128(s, d), _mm_and_si128(_mm_srli_epi32(_mm_xor_si128(s, d), 1), _mm_set1_epi32(0x7F7F7F)));
  } else if constexpr (std::is_same_v<Rule, AddMixMMX>) {
    *out = _mm_adds_epu8(s, d);
  } else if constexpr (std::is_same_v<Rule, SubMixMMX>) {
    *out = _mm_subs_epu8(d, s);
  } else if constexpr (std::is_same_v<Rule, AddMixP5>) {
    // The colour bytes saturate (the source alpha held back), then the
    // source alpha is added to the top byte as a 32-bit sum, whose carry
    // leaves the pixel: the alpha wraps.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha));
    *out = _mm_add_epi32(_mm_adds_epu8(_mm_andnot_si128(alpha, s), d), _mm_and_si128(alpha, s));
  } else if constexpr (std::is_same_v<Rule, SubMixP5>) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha));
    *out = _mm_sub_epi32(_mm_subs_epu8(d, _mm_andnot_si128(alpha, s)), _mm_and_si128(alpha, s));
  } else if constexpr (std::is_same_v<Rule, NoAlphaMix>) {
    *out = _mm_and_si128(s, _mm_set1_epi32(static_cast<int>(kColour)));
  } else if constexpr (std::is_same_v<Rule, KeepAlphaMix>) {
    *out = _mm_or_si128(_mm_and_si128(d, _mm_set1_epi32(static_cast<int>(kAlpha))), _mm_and_si128(s, _mm_set1_epi32(static_cast<int>(kColour))));
  } else if constexpr (std::is_same_v<Rule, RatioMix>) {
    const __m128i sr = Lanes(_mm_set1_epi32(static_cast<int>(rule.sr & kColour)), false);
    const __m128i dr = Lanes(_mm_set1_epi32(static_cast<int>(rule.dr & kColour)), false);
    __m128i lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(Lanes(s, false), sr), 8), _mm_srli_epi16(_mm_mullo_epi16(Lanes(d, false), dr), 8));
    __m128i hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(Lanes(s, true), sr), 8), _mm_srli_epi16(_mm_mullo_epi16(Lanes(d, true), dr), 8));
    *out = _mm_packus_epi16(lo, hi);
  } else if constexpr (std::is_same_v<Rule, AlphaMixMMX> || std::is_same_v<Rule, AlphaMixP5>) {
    const __m128i a = _mm_srli_epi32(s, 24);
    __m128i ws32, wd32;
    AlphaWeights<Rule>(a, _mm_cmpeq_epi32(a, _mm_setzero_si128()), _mm_cmpeq_epi32(a, _mm_set1_epi32(255)), &ws32, &wd32);
    // Each pixel's weight repeated over its four 16-bit lanes.
    const __m128i ws16 = _mm_or_si128(ws32, _mm_slli_epi32(ws32, 16));
    const __m128i wd16 = _mm_or_si128(wd32, _mm_slli_epi32(wd32, 16));
    const __m128i lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(Lanes(s, false), _mm_unpacklo_epi32(ws16, ws16)), 8),
                                     _mm_srli_epi16(_mm_mullo_epi16(Lanes(d, false), _mm_unpacklo_epi32(wd16, wd16)), 8));
    const __m128i hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(Lanes(s, true), _mm_unpackhi_epi32(ws16, ws16)), 8),
                                     _mm_srli_epi16(_mm_mullo_epi16(Lanes(d, true), _mm_unpackhi_epi32(wd16, wd16)), 8));
    *out = _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(kColour)));
  } else {
    (void)rule, (void)s, (void)d, (void)out;
    return false;
  }
  return true;
}
#endif

#if TOVE_DIB32_SIMD && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The per-pixel alpha blend of either variant, eight pixels a step where the
// processor has AVX2 (the lane arithmetic of the four-pixel form). Returns
// the number of pixels done.
// Source pixels i..i+7, read as LoadSource reads them.
template <bool Back>
__attribute__((target("avx2"))) inline __m256i LoadSource8(const u32* s, int i) {
  if constexpr (Back) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s - i - 7));
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(1, 0, 3, 2));
  } else {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
  }
}

template <class Rule, bool Back>
__attribute__((target("avx2"))) int AlphaRowAvx2(u32* d, const u32* s, int n) {
  int i = 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(kColour));
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = LoadSource8<Back>(s, i);
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i a = _mm256_srli_epi32(sv, 24);
    const __m256i full = _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255));
    const __m256i ws32 = _mm256_sub_epi32(a, full);
    const __m256i wd32 = std::is_same_v<Rule, AlphaMixMMX>
                             ? _mm256_sub_epi32(_mm256_set1_epi32(256), ws32)
                             : _mm256_sub_epi32(_mm256_sub_epi32(_mm256_set1_epi32(255), a), _mm256_cmpeq_epi32(a, zero));
    const __m256i ws16 = _mm256_or_si256(ws32, _mm256_slli_epi32(ws32, 16));
    const __m256i wd16 = _mm256_or_si256(wd32, _mm256_slli_epi32(wd32, 16));
    const __m256i lo = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi32(ws16, ws16)), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi32(wd16, wd16)), 8));
    const __m256i hi = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi32(ws16, ws16)), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi32(wd16, wd16)), 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_and_si256(_mm256_packus_epi16(lo, hi), colour));
  }
  return i;
}
// The unkeyed add and subtract of either variant, eight pixels a step with
// the lane rules of the four-pixel forms. Returns the number of pixels done.
template <class Rule, bool Back>
__attribute__((target("avx2"))) int AddSubRowAvx2(u32* d, const u32* s, int n) {
  int i = 0;
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlpha));
  // A few registers of work a step: the loop's own bookkeeping costs as
  // much as the lane arithmetic here (measured about a sixth faster).
#pragma GCC unroll 4
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = LoadSource8<Back>(s, i);
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    __m256i r;
    if constexpr (std::is_same_v<Rule, AddMixMMX>) {
      r = _mm256_adds_epu8(sv, dv);
    } else if constexpr (std::is_same_v<Rule, SubMixMMX>) {
      r = _mm256_subs_epu8(dv, sv);
    } else if constexpr (std::is_same_v<Rule, AddMixP5>) {
      r = _mm256_add_epi32(_mm256_adds_epu8(_mm256_andnot_si256(alpha, sv), dv), _mm256_and_si256(alpha, sv));
    } else {
      static_assert(std::is_same_v<Rule, SubMixP5>);
      r = _mm256_sub_epi32(_mm256_subs_epu8(dv, _mm256_andnot_si256(alpha, sv)), _mm256_and_si256(alpha, sv));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r);
  }
  return i;
}
template <class Rule>
constexpr bool kAddSub = std::is_same_v<Rule, AddMixMMX> || std::is_same_v<Rule, SubMixMMX> ||
                         std::is_same_v<Rule, AddMixP5> || std::is_same_v<Rule, SubMixP5>;

// Probed at start-up; the processor data must be filled first when this
// runs before the runtime's own start-up code.
const bool kHaveAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
#define TOVE_DIB32_AVX2 1
#endif

// Draws n source pixels onto d: s[0], s[1]... or (Back) s[0], s[-1]...
template <bool Back = false, class O>
void Row(const O& op, u32* d, const u32* s, int n) {
  using Rule = std::remove_cv_t<decltype(op.rule)>;
  int i = 0;
#if TOVE_DIB32_AVX2
  if constexpr ((std::is_same_v<Rule, AlphaMixMMX> || std::is_same_v<Rule, AlphaMixP5>) &&
                std::is_same_v<decltype(op.key), NoKey>) {
    if (kHaveAvx2) i = AlphaRowAvx2<Rule, Back>(d, s, n);
  }
  if constexpr (kAddSub<Rule> && std::is_same_v<decltype(op.key), NoKey>) {
    if (kHaveAvx2) i = AddSubRowAvx2<Rule, Back>(d, s, n);
  }
#endif
#if TOVE_DIB32_SIMD
  // Local copies: the rows' stores cannot reach them, so the weights and
  // the key stay in registers for the whole row.
  const Rule rule = op.rule;
  const auto key = op.key;
  __m128i probe;
  if (SimdMix(rule, _mm_setzero_si128(), _mm_setzero_si128(), &probe)) {
    for (; i + 4 <= n; i += 4) {
      __m128i sv = LoadSource<Back>(s, i);
      __m128i dv = Load(d + i);
      __m128i r;
      SimdMix(rule, sv, dv, &r);
      Store(d + i, Select(key, sv, dv, r));
    }
  }
#endif
  for (; i < n; ++i) {
    const u32 p = Back ? s[-i] : s[i];
    if (op.Draw(p)) d[i] = op.Mix(p, d[i]);
  }
}

// ---------------------------------------------------------------------------
// The walker. Plain unscaled rows go straight through Row. Mirrored and
// stretched rows first gather their source pixels (in stepping order) into a
// small buffer, so the pixel rule then runs over contiguous pixels exactly
// as in a plain row; a plain copy gathers straight into the destination.
constexpr int kChunk = 256;
// Stretched rows up to this wide step through a table of columns.
constexpr int kMaxColumns = 2048;

template <class O>
void StretchedByColumns(const O& op, const Dib32View& dst, const Dib32View& src, const Dib32Setup& st, bool mirror);

// True when the two pictures' memory does not overlap.
bool Apart(const Dib32View& dst, const Dib32View& src) {
  auto span = [](const Dib32View& v) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(v.Row(0));
    const auto* b = reinterpret_cast<const std::uint8_t*>(v.Row(v.height - 1));
    return std::pair{std::min(a, b), std::max(a, b) + static_cast<std::ptrdiff_t>(v.width) * 4};
  };
  const auto [d0, d1] = span(dst);
  const auto [s0, s1] = span(src);
  return d1 <= s0 || s1 <= d0;
}

// out[i] = last[-i] for n pixels: a row read right to left. The two must
// not overlap.
inline void Reversed(u32* out, const u32* last, int n) {
  int i = 0;
#if TOVE_DIB32_SIMD
  for (; i + 4 <= n; i += 4) Store(out + i, LoadSource<true>(last, i));
#endif
  for (; i < n; ++i) out[i] = last[-i];
}

// The x stepping of a stretched row: the source column of each destination
// column in turn. The mirrored stepper rounds to the nearest pixel and may
// step one column left of the rectangle when enlarging more than twice;
// that column reads the edge pixel.
struct ColumnStepper {
  const Dib32Setup& st;
  bool mirror;
  int sx, ex;
  ColumnStepper(const Dib32Setup& setup, bool mirrored)
      : st(setup), mirror(mirrored), sx(mirrored ? setup.src.right - 1 : setup.src.left), ex(setup.xError) {}
  int Next() {
    const int at = mirror ? std::max(sx, static_cast<int>(st.src.left)) : sx;
    sx += mirror ? -st.xStep : st.xStep;
    ex += st.xRemainder;
    if (ex >= 0) {
      sx += mirror ? -1 : 1;
      ex -= st.xDivisor;
    }
    return at;
  }
};
// The y stepping: the source row of each destination row in turn (one row
// below the rectangle, when the mirrored stepper gets there, reads its
// last row).
struct RowStepper {
  const Dib32Setup& st;
  int sy, ey;
  explicit RowStepper(const Dib32Setup& setup) : st(setup), sy(setup.src.top), ey(setup.yError) {}
  int At() const { return std::min(sy, static_cast<int>(st.src.bottom) - 1); }
  void Next() {
    sy += st.yStep;
    ey += st.yRemainder;
    if (ey >= 0) {
      ++sy;
      ey -= st.yDivisor;
    }
  }
};

template <class O>
void Walk(const O& op, const Dib32View& dst, const Dib32View& src, const Dib32Setup& st, bool mirror) {
  const RECT& S = st.src;
  const RECT& D = st.dst;
  if (D.left >= D.right || D.top >= D.bottom || S.left >= S.right || S.top >= S.bottom) return;
  constexpr bool plainCopy = std::is_same_v<decltype(op.rule), CopyMix> && std::is_same_v<decltype(op.key), NoKey>;
  const int w = D.right - D.left;
  const int h = D.bottom - D.top;
  u32 buffer[kChunk];
  if (st.unscaled) {
    const bool apart = !mirror || Apart(dst, src);
    if constexpr (plainCopy) {
      // Whole rows of both pictures back to back (the same pitch, a whole
      // picture's width): one block.
      const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(w) * 4;
      if (!mirror && dst.pitch == src.pitch && (dst.pitch == rowBytes || dst.pitch == -rowBytes) && D.left == 0 &&
          S.left == 0 && w == dst.width && w == src.width) {
        const int first = dst.pitch > 0 ? 0 : h - 1;  // bottom-up memory starts at the last row
        std::memmove(dst.Row(D.top + first), src.Row(S.top + first), static_cast<std::size_t>(rowBytes) * h);
        return;
      }
    }
    for (int j = 0; j < h; ++j) {
      u32* d = dst.Row(D.top + j) + D.left;
      const u32* s = src.Row(S.top + j);
      if (!mirror) {
        if constexpr (plainCopy) {
          std::memmove(d, s + S.left, static_cast<std::size_t>(w) * 4);  // the row as one block
        } else {
          Row(op, d, s + S.left, w);
        }
        continue;
      }
      const u32* r = s + S.right - 1;
      if (apart) {
        if constexpr (plainCopy) {
          Reversed(d, r, w);
        } else {
          Row<true>(op, d, r, w);
        }
        continue;
      }
      for (int at = 0; at < w; at += kChunk) {
        const int n = std::min(kChunk, w - at);
        // A copy onto the same memory reads, pixel by pixel, what it has
        // just drawn; the others draw a gathered chunk.
        u32* out = plainCopy ? d + at : buffer;
        if (plainCopy) {
          for (int i = 0; i < n; ++i) out[i] = r[-(at + i)];
        } else {
          Reversed(out, r - at, n);
        }
        if constexpr (!plainCopy) Row(op, d + at, buffer, n);
      }
    }
    return;
  }
  // Stretched: nearest-neighbour stepping. The mirrored stepper rounds to the
  // nearest pixel and may step one row below the rectangle or one column left
  // of it when enlarging more than twice; those reads take the edge pixel.
  if (w <= kMaxColumns) {
    StretchedByColumns(op, dst, src, st, mirror);
    return;
  }
  RowStepper row(st);
  for (int y = D.top; y < D.bottom; ++y) {
    const u32* s = src.Row(row.At());
    u32* d = dst.Row(y) + D.left;
    ColumnStepper column(st, mirror);
    for (int at = 0; at < w; at += kChunk) {
      const int n = std::min(kChunk, w - at);
      u32* out = plainCopy ? d + at : buffer;
      for (int i = 0; i < n; ++i) out[i] = s[column.Next()];
      if constexpr (!plainCopy) Row(op, d + at, buffer, n);
    }
    row.Next();
  }
}

// The longest stretch of a column table that walks the source one column a
// step, or one every two steps (the common doubling), from one of the first
// two entries (the stepper may show its first column once more than the
// rest); such a stretch is gathered by whole registers.
struct ColumnRun {
  int begin = 0, end = 0;  // table entries [begin, end)
  int first = 0;           // the column at begin
  int dir = 1;             // +1 left to right, -1 mirrored
  int repeat = 1;          // entries per column: 1 or 2
};
ColumnRun FindColumnRun(const int* columns, int w) {
  ColumnRun best;
  for (int k = 0; k < 2 && k < w; ++k) {
    for (int dir : {1, -1}) {
      for (int repeat : {1, 2}) {
        int i = k;
        while (i < w && columns[i] == columns[k] + dir * ((i - k) / repeat)) ++i;
        if (i - k > best.end - best.begin) best = ColumnRun{k, i, columns[k], dir, repeat};
      }
    }
  }
  return best;
}

// out[i] = s[columns[i]] for a row of w pixels; out and s must not overlap.
inline void GatherColumns(u32* out, const u32* s, const int* columns, int w, const ColumnRun& run) {
  int i = 0;
#if TOVE_DIB32_SIMD
  const int blocks = (run.end - run.begin) / 8;
  if (blocks > 0) {
    for (; i < run.begin; ++i) out[i] = s[columns[i]];
    // Eight entries a step: four source columns doubled, or eight columns.
    u32* o = out + run.begin;
    const u32* from = s + run.first;
    if (run.repeat == 2 && run.dir > 0) {
      for (int b = 0; b < blocks; ++b, o += 8, from += 4) {
        const __m128i v = Load(from);
        Store(o, _mm_unpacklo_epi32(v, v));
        Store(o + 4, _mm_unpackhi_epi32(v, v));
      }
    } else if (run.repeat == 2) {
      for (int b = 0; b < blocks; ++b, o += 8, from -= 4) {
        const __m128i v = _mm_shuffle_epi32(Load(from - 3), _MM_SHUFFLE(0, 1, 2, 3));
        Store(o, _mm_unpacklo_epi32(v, v));
        Store(o + 4, _mm_unpackhi_epi32(v, v));
      }
    } else if (run.dir > 0) {
      std::memcpy(o, from, static_cast<std::size_t>(blocks) * 32);
    } else {
      Reversed(o, from, blocks * 8);
    }
    i = run.begin + blocks * 8;
  }
#else
  (void)run;
#endif
  for (; i < w; ++i) out[i] = s[columns[i]];
}

// Stretched rows up to kMaxColumns wide: the x stepping is the same for
// every row, so it runs once a call into a table of source columns. A
// source row picked again gives the same gathered pixels: a plain copy
// copies the destination row just made, the others draw from the row
// already gathered (not when the two pictures share memory: the row drawn
// may be the one to be read next).
template <class O>
void StretchedByColumns(const O& op, const Dib32View& dst, const Dib32View& src, const Dib32Setup& st, bool mirror) {
  const RECT& D = st.dst;
  constexpr bool plainCopy = std::is_same_v<decltype(op.rule), CopyMix> && std::is_same_v<decltype(op.key), NoKey>;
  const int w = D.right - D.left;
  int columns[kMaxColumns];
  ColumnStepper column(st, mirror);
  for (int i = 0; i < w; ++i) columns[i] = column.Next();
  const ColumnRun run = FindColumnRun(columns, w);
  const bool apart = Apart(dst, src);
  u32 gathered[kMaxColumns];
  const u32* lastRow = nullptr;
  const u32* lastDst = nullptr;
  RowStepper row(st);
  for (int y = D.top; y < D.bottom; ++y) {
    const u32* s = src.Row(row.At());
    u32* d = dst.Row(y) + D.left;
    const bool again = apart && s == lastRow;
    if constexpr (plainCopy) {
      if (again) {
        std::memcpy(d, lastDst, static_cast<std::size_t>(w) * 4);
      } else if (apart) {
        GatherColumns(d, s, columns, w, run);
      } else {
        // Shared memory: pixel by pixel, reading what was just drawn.
        for (int i = 0; i < w; ++i) d[i] = s[columns[i]];
      }
    } else if (apart) {
      if (!again) GatherColumns(gathered, s, columns, w, run);
      Row(op, d, gathered, w);
    } else {
      // Shared memory: gathered and drawn a chunk at a time, as ever (a
      // chunk may read what the one before it drew).
      for (int at = 0; at < w; at += kChunk) {
        const int n = std::min(kChunk, w - at);
        for (int i = 0; i < n; ++i) gathered[i] = s[columns[at + i]];
        Row(op, d + at, gathered, n);
      }
    }
    lastRow = s;
    lastDst = d;
    row.Next();
  }
}

// Calls f with the operation object of (variant, op).
template <class F>
void WithOp(Dib32Variant variant, Dib32Op op, const Dib32OpArgs& a, const AlphaRatioWeights* weights, F&& f) {
  const bool mmx = variant == Dib32Variant::MMX;
  const WholeKey wk{a.key};
  const ColourKey ck{a.key};
  switch (op) {
    case Dib32Op::CopyKeyed: f(Op<WholeKey, CopyMix>{wk, {}}); break;
    case Dib32Op::Copy: f(Op<NoKey, CopyMix>{{}, {}}); break;
    case Dib32Op::BlendHalfKeyed: f(Op<WholeKey, HalfMix>{wk, {}}); break;
    case Dib32Op::BlendHalf: f(Op<NoKey, HalfMix>{{}, {}}); break;
    case Dib32Op::BlendKeyedRGB: f(Op<WholeKey, RatioMix>{wk, RatioMix(a.srcRatio, a.dstRatio)}); break;
    case Dib32Op::BlendRGB: f(Op<NoKey, RatioMix>{{}, RatioMix(a.srcRatio, a.dstRatio)}); break;
    case Dib32Op::AddKeyed:
      if (mmx) f(Op<WholeKey, AddMixMMX>{wk, {}}); else f(Op<WholeKey, AddMixP5>{wk, {}});
      break;
    case Dib32Op::Add:
      if (mmx) f(Op<NoKey, AddMixMMX>{{}, {}}); else f(Op<NoKey, AddMixP5>{{}, {}});
      break;
    case Dib32Op::SubKeyed:
      if (mmx) f(Op<WholeKey, SubMixMMX>{wk, {}}); else f(Op<WholeKey, SubMixP5>{wk, {}});
      break;
    case Dib32Op::Sub:
      if (mmx) f(Op<NoKey, SubMixMMX>{{}, {}}); else f(Op<NoKey, SubMixP5>{{}, {}});
      break;
    case Dib32Op::CopyKeyedNoAlpha: f(Op<ColourKey, NoAlphaMix>{ck, {}}); break;
    case Dib32Op::CopyNoAlpha: f(Op<NoKey, NoAlphaMix>{{}, {}}); break;
    case Dib32Op::AlphaBlendRGB: f(Op<NoKey, AlphaRatioMix>{{}, {weights}}); break;
    case Dib32Op::AlphaBlend:
      if (mmx) f(Op<NoKey, AlphaMixMMX>{{}, {}}); else f(Op<NoKey, AlphaMixP5>{{}, {}});
      break;
    case Dib32Op::CopyKeyedKeepAlpha: f(Op<WholeKey, KeepAlphaMix>{wk, {}}); break;
    case Dib32Op::CopyKeepAlpha: f(Op<NoKey, KeepAlphaMix>{{}, {}}); break;
  }
}

// Clamps the area of AddColor and SubColor; false when nothing is left.
bool ColourArea(const Dib32View& v, const RECT* area, RECT* out) {
  RECT r = area != nullptr ? *area : RECT{0, 0, v.width, v.height};
  if (r.right < r.left) return false;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, v.width);
  r.bottom = std::min<LONG>(r.bottom, v.height);
  if (r.left >= r.right || r.top >= r.bottom || v.pixels == nullptr) return false;
  *out = r;
  return true;
}

template <class F>
void ForArea(const Dib32View& v, const RECT& r, F&& f) {
  for (int y = r.top; y < r.bottom; ++y) {
    u32* row = v.Row(y);
    for (int x = r.left; x < r.right; ++x) row[x] = f(row[x]);
  }
}

}  // namespace

void Dib32Blt(Dib32Variant variant, Dib32Op op, const Dib32View& dst, const Dib32View& src, const Dib32Setup& setup,
              bool mirror, const Dib32OpArgs& args) {
  if (dst.pixels == nullptr || src.pixels == nullptr) return;
  // The ratio alpha blend's weights for every alpha, made once a call.
  const AlphaRatioWeights* weights = nullptr;
  alignas(16) unsigned char storage[sizeof(AlphaRatioWeights)];
  if (op == Dib32Op::AlphaBlendRGB) weights = new (storage) AlphaRatioWeights(args.dstRatio, args.srcRatio);
  WithOp(variant, op, args, weights, [&](const auto& o) {
    Walk(o, dst, src, setup, mirror);
  });
}

std::uint32_t Dib32Pixel(Dib32Variant variant, Dib32Op op, std::uint32_t s, std::uint32_t d, const Dib32OpArgs& args) {
  AlphaRatioWeights weights(args.dstRatio, args.srcRatio);
  u32 r = d;
  WithOp(variant, op, args, &weights, [&](const auto& o) {
    if (o.Draw(s)) r = o.Mix(s, d);
  });
  return r;
}

int Dib32AddColor(Dib32Variant variant, const Dib32View& view, DWORD c, const RECT* area) {
  RECT r;
  if (!ColourArea(view, area, &r)) return 1;
  if (variant == Dib32Variant::MMX) {
    ForArea(view, r, [c](u32 p) { return AddMixMMX{}.Mix(c, p); });
  } else {
    ForArea(view, r, [c](u32 p) { return AddMixP5{}.Mix(c, p); });
  }
  return 0;
}

int Dib32SubColor(Dib32Variant variant, const Dib32View& view, DWORD c, const RECT* area) {
  RECT r;
  if (!ColourArea(view, area, &r)) return 1;
  if (variant == Dib32Variant::MMX) {
    // The pixel minus the colour, every byte saturating.
    ForArea(view, r, [c](u32 p) { return SubMixMMX{}.Mix(c, p); });
  } else {
    // The plain loop subtracts the other way round: the colour minus the
    // pixel. Kept as it always was; pictures depend on it looking this way.
    ForArea(view, r, [c](u32 p) { return SubMixP5{}.Mix(p, c); });
  }
  return 0;
}

namespace {

SurfaceInfo InfoOf(const Dib32View& v) {
  SurfaceInfo info;
  info.valid = v.pixels != nullptr;
  info.pixels = reinterpret_cast<BYTE*>(v.pixels);
  info.pitch = v.pitch;
  info.rect = RECT{0, 0, v.width, v.height};
  return info;
}

}  // namespace

int Dib32SetupBlt(const Dib32View& dst, const Dib32View& src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                  const RECT* clip, Dib32Setup* out) {
  if (dst.pixels == nullptr || src.pixels == nullptr) return 1;
  const SurfaceInfo d = InfoOf(dst);
  const SurfaceInfo s = InfoOf(src);
  ClipRecord rec;
  if (ClipBlitRect(&d, &s, x, y, &rec, srcRect, dstSize, clip) != 0) return 1;
  out->src = rec.srcRect;
  out->dst = rec.dstRect;
  out->unscaled = rec.unscaled;
  out->xError = rec.xError;
  out->xRemainder = rec.xRemainder;
  out->xDivisor = rec.dstWidth;
  out->xStep = rec.xStep;
  out->yError = rec.yError;
  out->yRemainder = rec.yRemainder;
  out->yDivisor = rec.dstHeight;
  out->yStep = rec.yStep;
  return 0;
}

int Dib32SetupBltMirror(const Dib32View& dst, const Dib32View& src, int x, int y, const RECT* srcRect,
                        const SIZE* dstSize, const RECT* clip, Dib32Setup* out) {
  if (dst.pixels == nullptr || src.pixels == nullptr) return 1;
  if (srcRect != nullptr && srcRect->right < srcRect->left) return 1;
  RECT S = srcRect != nullptr ? *srcRect : RECT{0, 0, src.width, src.height};
  RECT K = clip != nullptr ? *clip : RECT{0, 0, dst.width, dst.height};
  K.left = std::max<LONG>(K.left, 0);
  K.top = std::max<LONG>(K.top, 0);
  K.right = std::min<LONG>(K.right, dst.width);
  K.bottom = std::min<LONG>(K.bottom, dst.height);
  const LONG srcW = S.right - S.left;
  const LONG srcH = S.bottom - S.top;

  if (dstSize == nullptr || (dstSize->cx == srcW && dstSize->cy == srcH)) {
    RECT D{x, y, x + srcW, y + srcH};
    // Parts of the source rectangle outside the source picture become clip:
    // its left columns land at the destination's right end.
    if (S.left < 0) K.right = std::min<LONG>(K.right, D.right + S.left);
    if (S.right > src.width) K.left = std::max<LONG>(K.left, D.left + (S.right - src.width));
    if (S.top < 0) K.top = std::max<LONG>(K.top, D.top - S.top);
    if (S.bottom > src.height) K.bottom = std::min<LONG>(K.bottom, D.bottom - (S.bottom - src.height));
    out->unscaled = true;
    if (K.left > D.left) {
      S.right -= K.left - D.left;
      D.left = K.left;
    }
    if (K.top > D.top) {
      S.top += K.top - D.top;
      D.top = K.top;
    }
    if (D.right > K.right) {
      S.left += D.right - K.right;
      D.right = K.right;
    }
    if (D.bottom > K.bottom) {
      S.bottom -= D.bottom - K.bottom;
      D.bottom = K.bottom;
    }
    if (S.left < S.right && S.top < S.bottom && D.left < D.right && D.top < D.bottom) {
      out->src = S;
      out->dst = D;
      return 0;
    }
    return 1;
  }

  // Stretched: a source rectangle outside the picture is cut to it.
  S.left = std::max<LONG>(S.left, 0);
  S.top = std::max<LONG>(S.top, 0);
  S.right = std::min<LONG>(S.right, src.width);
  S.bottom = std::min<LONG>(S.bottom, src.height);
  const std::int64_t sw = S.right - S.left;
  const std::int64_t sh = S.bottom - S.top;
  RECT D{x, y, x + dstSize->cx, y + dstSize->cy};
  out->unscaled = false;
  const std::int64_t w2 = 2 * static_cast<std::int64_t>(D.right - D.left);
  const std::int64_t h2 = 2 * static_cast<std::int64_t>(D.bottom - D.top);
  if (w2 <= 0 || h2 <= 0 || sw <= 0 || sh <= 0 || w2 > INT32_MAX || h2 > INT32_MAX) return 1;
  std::int64_t ex = D.left - D.right;
  std::int64_t ey = D.top - D.bottom;
  if (K.left > D.left) {
    ex += 2 * sw * (K.left - D.left);
    if (ex > 0) {
      std::int64_t q = ex / w2 + 1;
      S.right -= static_cast<LONG>(q);
      ex -= q * w2;
    }
    D.left = K.left;
  }
  if (K.top > D.top) {
    ey += 2 * sh * (K.top - D.top);
    if (ey > 0) {
      std::int64_t q = ey / h2 + 1;
      S.top += static_cast<LONG>(q);
      ey -= q * h2;
    }
    D.top = K.top;
  }
  if (D.right > K.right) D.right = K.right;
  if (D.bottom > K.bottom) D.bottom = K.bottom;
  if (S.left >= S.right || S.top >= S.bottom || D.left >= D.right || D.top >= D.bottom) return 1;
  const std::int64_t xs = 2 * sw / w2;
  const std::int64_t ys = 2 * sh / h2;
  out->src = S;
  out->dst = D;
  out->xStep = static_cast<int>(xs);
  out->xRemainder = static_cast<int>(2 * sw - xs * w2);
  out->xDivisor = static_cast<int>(w2);
  out->xError = static_cast<int>(ex - 1);
  out->yStep = static_cast<int>(ys);
  out->yRemainder = static_cast<int>(2 * sh - ys * h2);
  out->yDivisor = static_cast<int>(h2);
  out->yError = static_cast<int>(ey - 1);
  return 0;
}
