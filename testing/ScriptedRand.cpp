#include "testing/ScriptedRand.h"

#include <stdexcept>

namespace tove_testing {

namespace {

// Undoes `y ^= y >> shift` (the top `shift` bits are already right; each
// round recovers the next `shift` bits).
DWORD UndoRightShiftXor(DWORD y, int shift) {
  DWORD x = y;
  for (int i = 0; i < 32 / shift + 1; ++i) x = y ^ (x >> shift);
  return x;
}

// Undoes `y ^= (y << shift) & mask`, low bits first.
DWORD UndoLeftShiftXor(DWORD y, int shift, DWORD mask) {
  DWORD x = y;
  for (int i = 0; i < 32 / shift + 1; ++i) x = y ^ ((x << shift) & mask);
  return x;
}

// The state word that CRand::Get tempers into `value`.
DWORD Untemper(DWORD value) {
  DWORD y = UndoRightShiftXor(value, 18);
  y = UndoLeftShiftXor(y, 15, 0xefc60000u);
  y = UndoLeftShiftXor(y, 7, 0x9d2c5680u);
  return UndoRightShiftXor(y, 11);
}

}  // namespace

CRand ScriptedRand(const std::vector<DWORD>& values) {
  if (values.size() > static_cast<size_t>(CRand::kWords)) {
    throw std::invalid_argument("a scripted generator holds at most 624 values");
  }
  // A seeded state after its first mixing, its first words replaced: the
  // numbers after the script are as well mixed as any.
  CRand base(CRand::kDefaultSeed);
  base.Get();
  CArchiveStream stored;
  base.Serialize(stored);
  std::vector<BYTE>& bytes = stored.GetBuffer();
  for (size_t i = 0; i < values.size(); ++i) {
    const DWORD word = Untemper(values[i]);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<BYTE>(word >> (8 * b));
  }
  for (int b = 0; b < 4; ++b) bytes[CRand::kWords * 4 + b] = 0;  // the index: the first word is next
  CRand scripted;
  CArchiveStream reading(bytes.data(), bytes.size());
  scripted.Serialize(reading);
  return scripted;
}

}  // namespace tove_testing
