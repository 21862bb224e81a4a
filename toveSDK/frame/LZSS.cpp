#include "toveSDK/frame/LZSS.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif

namespace {
constexpr int N = CLZSS::kWindow;
constexpr int F = CLZSS::kLookAhead;
constexpr int NIL = CLZSS::kNoNode;
constexpr int kStart = N - F;  // 4078: first write position of the window
}  // namespace

void CLZSS::InitTree() {
  for (int i = N + 1; i <= N + 256; ++i) m_right[i] = NIL;
  for (int i = 0; i < N; ++i) m_parent[i] = NIL;
}

// Inserts the string of F bytes at r into the tree of its first byte and
// finds the longest earlier match; the first node met with the longest
// length wins. A node matching all F bytes is replaced by r.
void CLZSS::InsertNode(int r) {
  int cmp = 1;
  const BYTE* key = &m_window[r];
  int p = N + 1 + key[0];
  m_right[r] = m_left[r] = NIL;
  m_matchLength = 0;
  for (;;) {
    if (cmp >= 0) {
      if (m_right[p] != NIL) {
        p = m_right[p];
      } else {
        m_right[p] = r;
        m_parent[r] = p;
        return;
      }
    } else {
      if (m_left[p] != NIL) {
        p = m_left[p];
      } else {
        m_left[p] = r;
        m_parent[r] = p;
        return;
      }
    }
    int i;
    for (i = 1; i < F; ++i) {
      if ((cmp = key[i] - m_window[p + i]) != 0) break;
    }
    if (i > m_matchLength) {
      m_matchPosition = p;
      if ((m_matchLength = i) >= F) break;
    }
  }
  m_parent[r] = m_parent[p];
  m_left[r] = m_left[p];
  m_right[r] = m_right[p];
  m_parent[m_left[p]] = r;
  m_parent[m_right[p]] = r;
  if (m_right[m_parent[p]] == p) m_right[m_parent[p]] = r;
  else m_left[m_parent[p]] = r;
  m_parent[p] = NIL;
}

void CLZSS::DeleteNode(int p) {
  if (m_parent[p] == NIL) return;
  int q;
  if (m_right[p] == NIL) {
    q = m_left[p];
  } else if (m_left[p] == NIL) {
    q = m_right[p];
  } else {
    q = m_left[p];
    if (m_right[q] != NIL) {
      do {
        q = m_right[q];
      } while (m_right[q] != NIL);
      m_right[m_parent[q]] = m_left[q];
      m_parent[m_left[q]] = m_parent[q];
      m_left[q] = m_left[p];
      m_parent[m_left[p]] = q;
    }
    m_right[q] = m_right[p];
    m_parent[m_right[p]] = q;
  }
  m_parent[q] = m_parent[p];
  if (m_right[m_parent[p]] == p) m_right[m_parent[p]] = q;
  else m_left[m_parent[p]] = q;
  m_parent[p] = NIL;
}

int CLZSS::Encode(const BYTE* source, BYTE** output, DWORD sourceLength, DWORD* packedLength, bool write) {
  if (write && output) *output = nullptr;
  if (sourceLength <= 16) return 1;
  const DWORD limit = sourceLength - 8;

  InitTree();
  // The whole window is cleared (the format needs 0..4077; the rest is
  // cleared too so the output never depends on an earlier call).
  std::memset(m_window, 0, sizeof m_window);
  BYTE group[17];
  group[0] = 0;
  int groupLength = 1;
  BYTE mask = 1;
  int s = 0;
  int r = kStart;

  DWORD in = 0;
  int len = 0;
  for (; len < F && in < sourceLength; ++len) m_window[r + len] = source[in++];
  for (int i = 1; i <= F; ++i) InsertNode(r - i);
  InsertNode(r);

  DWORD packed = 0;
  BYTE* out = nullptr;
  if (write) {
    out = new (std::nothrow) BYTE[limit];
    if (!out) return 1;
  }
  bool full = false;
  do {
    if (m_matchLength > len) m_matchLength = len;
    if (m_matchLength <= kThreshold) {
      m_matchLength = 1;
      group[0] |= mask;
      group[groupLength++] = m_window[r];
    } else {
      group[groupLength++] = static_cast<BYTE>(m_matchPosition);
      group[groupLength++] =
          static_cast<BYTE>(((m_matchPosition >> 4) & 0xF0) | (m_matchLength - (kThreshold + 1)));
    }
    mask = static_cast<BYTE>(mask << 1);
    if (mask == 0) {
      packed += static_cast<DWORD>(groupLength);
      if (packed >= limit) {
        full = true;
        break;
      }
      if (out) std::memcpy(out + packed - groupLength, group, static_cast<size_t>(groupLength));
      group[0] = 0;
      groupLength = 1;
      mask = 1;
    }
    const int last = m_matchLength;
    int i = 0;
    for (; i < last && in < sourceLength; ++i) {
      BYTE c = source[in++];
      DeleteNode(s);
      m_window[s] = c;
      if (s < F - 1) m_window[s + N] = c;
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      InsertNode(r);
    }
    while (i++ < last) {
      DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) InsertNode(r);
    }
  } while (len > 0);

  if (!full && groupLength > 1) {
    packed += static_cast<DWORD>(groupLength);
    if (packed < limit && out) std::memcpy(out + packed - groupLength, group, static_cast<size_t>(groupLength));
  }
  if (full || packed >= limit) {
    delete[] out;
    if (write && output) *output = nullptr;
    return 1;
  }
  if (packedLength) *packedLength = packed;
  if (write && output) *output = out;
  return 0;
}

namespace {

// Window position p holds the byte written last there. Output byte j went to
// position (4078 + j) & 4095, so a reference read at output index `done`
// names the byte `d` places back, d = ((r - p - 1) & 4095) + 1 in 1..4096;
// before the first 4096 bytes that can reach in front of the output, where
// the window still holds its zeros. So the unpacker copies within the output
// itself (no ring): out[done + k] = out[done + k - d], or 0 in front of it.
inline unsigned Distance(unsigned done, unsigned p) {
  return ((kStart + done - p - 1) & (N - 1)) + 1;
}

// The same reference where it may reach in front of the output (the zeros)
// or past its end: byte by byte, at most `room` bytes. Returns bytes written.
inline unsigned CopyBackSlow(BYTE* out, BYTE* o, unsigned d, unsigned n, std::size_t room) {
  if (n > room) n = static_cast<unsigned>(room);
  const std::ptrdiff_t at = o - out;
  for (unsigned k = 0; k < n; ++k) {
    const std::ptrdiff_t from = at + static_cast<std::ptrdiff_t>(k) - static_cast<std::ptrdiff_t>(d);
    o[k] = from < 0 ? 0 : out[from];
  }
  return n;
}

// Output a whole group may write: its last item starts at most 7 items of
// 18 bytes in, and a reference's copy writes 32 bytes (a literal run's 16).
constexpr std::ptrdiff_t kGroupRoom = 7 * F + 32;
// Source a whole group may read: a literal run starts at most past the flag
// byte and 7 references, and its copy reads 16 bytes (the items themselves
// end within 1 + 16).
constexpr std::ptrdiff_t kGroupSource = 1 + 7 * 2 + 16;

// 16 bytes from `from` to `to`, read whole before written (one unaligned
// load and store each).
inline void Copy16(BYTE* to, const BYTE* from) {
  BYTE t[16];
  std::memcpy(t, from, 16);
  std::memcpy(to, t, 16);
}

// A reference 16 or more bytes back: two 16-byte copies, the second read
// after the first is written (from 16 to 31 back it reads bytes the first
// has just made). Writes 32 bytes whatever its length.
inline void CopyFar(BYTE* o, unsigned d) {
  Copy16(o, o - d);
  Copy16(o + 16, o - d + 16);
}

// A reference 1 to 15 bytes back repeats the d bytes in front of it: byte
// by byte, which reads each byte after it is made.
struct NearBytes {
  static void Copy(BYTE* o, unsigned d, unsigned n) {
    const BYTE* from = o - d;
    for (unsigned k = 0; k < n; ++k) o[k] = from[k];
  }
};

// The groups of the stream, a step at a time: the run of literals up to the
// next reference (one 16-byte copy from the source, as a flag byte's
// literals come in a row), then that reference. Packed pictures mix short
// literal runs and references at random, so a step per item would guess
// wrong about half the time. Runs while a whole group's source and output
// (with the copies' overrun) fit: no bound checks inside. With kFront, only
// within the first 4096 output bytes, where a reference may reach in front
// of the output (into the window's zeros) and is then made byte by byte.
template <bool kFront, class Near>
inline void Groups(const BYTE*& sourceAt, const BYTE* se, BYTE*& outAt, BYTE* out, BYTE* oe) {
  // Local copies: a byte store may alias a pointer held in memory, which
  // would reload it after every copy.
  const BYTE* s = sourceAt;
  BYTE* o = outAt;
  while (se - s >= kGroupSource && oe - o >= kGroupRoom && (!kFront || o - out < N)) {
    unsigned flags = *s++;  // 1 = literal, least significant first
    unsigned left = 8;
    for (;;) {
      const unsigned run = static_cast<unsigned>(__builtin_ctz(~flags));  // bits above 8 are 0: run <= left
      Copy16(o, s);
      s += run;
      o += run;
      left -= run;
      if (left == 0) break;
      flags >>= run;
      const unsigned b0 = s[0], b1 = s[1];
      s += 2;
      const unsigned n = (b1 & 0x0F) + CLZSS::kThreshold + 1;
      const unsigned d = Distance(static_cast<unsigned>(o - out), b0 | ((b1 & 0xF0) << 4));
      if (kFront && d > static_cast<std::size_t>(o - out)) CopyBackSlow(out, o, d, n, static_cast<std::size_t>(oe - o));
      else if (d >= 16) CopyFar(o, d);
      else Near::Copy(o, d, n);
      o += n;
      flags >>= 1;
      if (--left == 0) break;
    }
  }
  sourceAt = s;
  outAt = o;
}

__attribute__((flatten)) void DecodeGroupsPlain(const BYTE*& s, const BYTE* se, BYTE*& o, BYTE* out, BYTE* oe) {
  Groups<true, NearBytes>(s, se, o, out, oe);
  Groups<false, NearBytes>(s, se, o, out, oe);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(TOVE_NO_SIMD)
#define TOVE_LZSS_SHUFFLE 1

// Near references on processors with SSSE3: the first 32 bytes of the
// repeat of the d bytes in front (byte i = byte i % d of them) by two
// shuffles of one 16-byte read, whatever the length (at most 18).
struct NearTables {
  alignas(16) BYTE first[16][16];
  alignas(16) BYTE second[16][16];
  NearTables() {
    for (int d = 1; d < 16; ++d) {
      for (int i = 0; i < 16; ++i) {
        first[d][i] = static_cast<BYTE>(i % d);
        second[d][i] = static_cast<BYTE>((16 + i) % d);
      }
    }
  }
};
const NearTables kNear;

struct NearShuffle {
  __attribute__((target("ssse3"))) static inline void Copy(BYTE* o, unsigned d, unsigned) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o - d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_shuffle_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(kNear.first[d]))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16),
                     _mm_shuffle_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(kNear.second[d]))));
  }
};

__attribute__((target("ssse3"), flatten)) void DecodeGroupsShuffle(const BYTE*& s, const BYTE* se, BYTE*& o,
                                                                   BYTE* out, BYTE* oe) {
  Groups<true, NearShuffle>(s, se, o, out, oe);
  Groups<false, NearShuffle>(s, se, o, out, oe);
}

bool HasShuffle() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0);
  return has;
}
#else
#define TOVE_LZSS_SHUFFLE 0
#endif

}  // namespace

int CLZSS::Decode(const BYTE* source, DWORD sourceLength, BYTE** output, DWORD outputLength, bool allocate) {
  if (outputLength == 0 || !output) return 1;
  BYTE* out = *output;
  if (allocate) {
    out = new (std::nothrow) BYTE[outputLength];
    if (!out) return 1;
    *output = out;
  }
  if (!out) return 1;
  auto fail = [&]() {
    if (allocate) {
      delete[] out;
      *output = nullptr;
    }
    return 1;
  };
  const BYTE* s = source;
  const BYTE* const se = source + sourceLength;
  BYTE* o = out;
  BYTE* const oe = out + outputLength;

  // Whole groups while they fit, then the rest with every check.
#if TOVE_LZSS_SHUFFLE
  if (HasShuffle()) DecodeGroupsShuffle(s, se, o, out, oe);
  else DecodeGroupsPlain(s, se, o, out, oe);
#else
  DecodeGroupsPlain(s, se, o, out, oe);
#endif

  // The tail, item by item with every check: the output may end inside a
  // reference, and the source may end anywhere.
  unsigned flags = 0;
  for (;;) {
    flags >>= 1;
    if ((flags & 0x100) == 0) {
      if (s >= se) return fail();
      flags = *s++ | 0xFF00u;
    }
    if (flags & 1) {
      if (s >= se) return fail();
      *o++ = *s++;
    } else {
      if (se - s < 2) return fail();
      const unsigned b0 = s[0], b1 = s[1];
      s += 2;
      const unsigned n = (b1 & 0x0F) + kThreshold + 1;
      const unsigned d = Distance(static_cast<unsigned>(o - out), b0 | ((b1 & 0xF0) << 4));
      o += CopyBackSlow(out, o, d, n, static_cast<std::size_t>(oe - o));
    }
    if (o == oe) return 0;
  }
}
