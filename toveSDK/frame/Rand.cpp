/*
 * Holds a byte stream for saving 32-bit values, a Mersenne Twister random generator (MT19937) that
 * can be saved to it, and a shared fixed-point cosine table. Get hands out one state word per call
 * and has Regenerate renew the whole block when it is used up.
 */
#include "toveSDK/frame/Rand.h"

#include <cmath>
#include <mutex>

bool CArchiveStream::Transfer4(DWORD* value) {
  if (m_storing) {
    DWORD v = *value;
    // Low byte first whatever the machine: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) m_buffer.push_back(static_cast<BYTE>(v >> (8 * i)));
    return true;
  }
  // The first test keeps the unsigned subtraction from wrapping. A failed read does not move the
  // position.
  if (m_readPosition > m_buffer.size() || m_buffer.size() - m_readPosition < 4) {
    *value = 0;
    return false;
  }
  const BYTE* p = m_buffer.data() + m_readPosition;
  *value = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
  m_readPosition += 4;
  return true;
}

bool CArchiveStream::Transfer4(int* value) {
  DWORD v = static_cast<DWORD>(*value);
  bool ok = Transfer4(&v);
  *value = static_cast<int>(v);
  return ok;
}

void CRand::SetSeed(DWORD seed) {
  for (int i = 0; i < kWords; ++i) {
    // Each word joins the upper halves of two successive seeds: seed 1 gives 0, then 69070
    // (0x10DCE) gives 1, so the first word is 1.
    m_state[i] = seed & 0xffff0000u;
    seed = 69069u * seed + 1u;
    m_state[i] |= (seed & 0xffff0000u) >> 16;
    seed = 69069u * seed + 1u;
  }
  m_index = kWords;
}

void CRand::Regenerate() {
  constexpr int M = 397;
  constexpr DWORD kMatrix = 0x9908b0dfu;
  constexpr DWORD kUpper = 0x80000000u;
  constexpr DWORD kLower = 0x7fffffffu;
  static const DWORD mag01[2] = {0u, kMatrix};
  int k = 0;
  for (; k < kWords - M; ++k) {
    DWORD y = (m_state[k] & kUpper) | (m_state[k + 1] & kLower);
    m_state[k] = m_state[k + M] ^ (y >> 1) ^ mag01[y & 1u];
  }
  // Here k + M would pass the end, so the index wraps back to words already renewed in this run.
  for (; k < kWords - 1; ++k) {
    DWORD y = (m_state[k] & kUpper) | (m_state[k + 1] & kLower);
    m_state[k] = m_state[k + (M - kWords)] ^ (y >> 1) ^ mag01[y & 1u];
  }
  DWORD y = (m_state[kWords - 1] & kUpper) | (m_state[0] & kLower);
  m_state[kWords - 1] = m_state[M - 1] ^ (y >> 1) ^ mag01[y & 1u];
  m_index = 0;
}

DWORD CRand::Get() {
  if (m_index >= kWords) {
    // The unseeded mark lies above kWords, so the outer test catches it as well.
    if (m_index == kUnseeded) SetSeed(kDefaultSeed);
    Regenerate();
  }
  DWORD y = m_state[m_index++];
  // The mixing works on a copy; the state word itself stays as Regenerate needs it.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

bool CRand::Serialize(CArchiveStream& stream) {
  if (stream.IsStoring()) {
    for (DWORD& w : m_state) stream.Transfer4(&w);
    stream.Transfer4(&m_index);
    return true;
  }
  // Read into a copy first: a short or damaged stream must not leave the
  // generator half restored, and an index past 625 would read outside the state.
  DWORD state[kWords];
  bool ok = true;
  for (DWORD& w : state) ok = stream.Transfer4(&w) && ok;
  int index = 0;
  ok = stream.Transfer4(&index) && ok;
  // The unseeded mark is a valid index: a generator saved before its first use comes back
  // unseeded.
  if (!ok || index < 0 || index > kUnseeded) return false;
  for (int i = 0; i < kWords; ++i) m_state[i] = state[i];
  m_index = index;
  return true;
}

int CCosTable::s_table[CCosTable::kSteps];

CCosTable::CCosTable() {
  static std::once_flag once;
  std::call_once(once, [] {
    const double pi = std::acos(-1.0);
    for (int i = 0; i < kSteps; ++i) {
      // 256 steps make half a circle and 65536 stands for 1.0, so entry 64 (45 degrees) is 46340.
      s_table[i] = static_cast<int>(std::cos(i * pi / 256.0) * 65536.0);  // truncated toward zero
    }
  });
}
