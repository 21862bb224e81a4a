#include "toveSDK/frame/LZSS.h"

#include <cstring>
#include <new>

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

int CLZSS::Decode(const BYTE* source, DWORD sourceLength, BYTE** output, DWORD outputLength, bool allocate) {
  if (outputLength == 0 || !output) return 1;
  BYTE* out = *output;
  if (allocate) {
    out = new (std::nothrow) BYTE[outputLength];
    if (!out) return 1;
    *output = out;
  }
  if (!out) return 1;
  std::memset(m_window, 0, N);
  int r = kStart;
  unsigned flags = 0;
  DWORD in = 0;
  DWORD done = 0;
  auto fail = [&]() {
    if (allocate) {
      delete[] out;
      *output = nullptr;
    }
    return 1;
  };
  for (;;) {
    flags >>= 1;
    if ((flags & 0x100) == 0) {
      if (in >= sourceLength) return fail();
      flags = source[in++] | 0xFF00u;
    }
    if (flags & 1) {
      if (in >= sourceLength) return fail();
      BYTE c = source[in++];
      out[done++] = c;
      m_window[r] = c;
      r = (r + 1) & (N - 1);
      if (done == outputLength) return 0;
    } else {
      if (sourceLength - in < 2) return fail();
      int b0 = source[in++];
      int b1 = source[in++];
      int p = b0 | ((b1 & 0xF0) << 4);
      int n = (b1 & 0x0F) + kThreshold + 1;
      for (int k = 0; k < n; ++k) {
        BYTE c = m_window[(p + k) & (N - 1)];
        out[done++] = c;
        m_window[r] = c;
        r = (r + 1) & (N - 1);
        if (done == outputLength) return 0;
      }
    }
  }
}
