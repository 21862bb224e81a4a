// Random numbers (MT19937 with the 1998 seeding), the serialisable-object
// interface it stores itself through, and the shared cosine table.
#pragma once

#include "platform/core/wintypes.h"

#include <cstddef>
#include <vector>

// Byte stream of the save files through which serialisable objects store
// and restore their state. Values go least significant byte first.
class CArchiveStream {
 public:
  CArchiveStream() = default;
  // A stream for reading the given bytes.
  CArchiveStream(const BYTE* data, size_t size) : m_buffer(data, data + size), m_storing(false) {}

  bool IsStoring() const { return m_storing; }
  void SetStoring(bool storing) { m_storing = storing; }
  std::vector<BYTE>& GetBuffer() { return m_buffer; }
  const std::vector<BYTE>& GetBuffer() const { return m_buffer; }
  size_t GetReadPosition() const { return m_readPosition; }
  void SetReadPosition(size_t position) { m_readPosition = position; }

  // Storing: appends the 4 bytes. Reading: takes the 4 bytes at the read
  // position and advances it. Reading past the end gives 0, leaves the
  // position and returns false.
  bool Transfer4(DWORD* value);
  bool Transfer4(int* value);

 private:
  std::vector<BYTE> m_buffer;
  bool m_storing = true;
  size_t m_readPosition = 0;
};

// A serialisable object: stores or restores itself by the stream's
// storing flag. True when the transfer was complete and valid.
class CArchive {
 public:
  virtual ~CArchive() = default;
  virtual bool Serialize(CArchiveStream& stream) = 0;
};

// MT19937 as published in 1998: seeding by two 69069 LCG steps per word
// (not the 2002 init_genrand, which std::mt19937 uses).
class CRand : public CArchive {
 public:
  static constexpr int kWords = 624;
  static constexpr int kUnseeded = 625;
  static constexpr DWORD kDefaultSeed = 4357;
  static constexpr size_t kStoredSize = (kWords + 1) * 4;  // 2500 bytes

  CRand() = default;
  explicit CRand(DWORD seed) { SetSeed(seed); }

  void SetSeed(DWORD seed);
  DWORD Get();
  // The 624 words, then the index. A restored index outside 0..625 or a
  // stream that ends early leaves the generator as it was and gives false.
  bool Serialize(CArchiveStream& stream) override;

 private:
  void Regenerate();

  DWORD m_state[kWords] = {};
  int m_index = kUnseeded;
};

// One shared table of 512 cosines in 16.16 fixed point, one turn in 512
// steps. Construct a CCosTable before reading it; the first construction
// fills the table.
class CCosTable {
 public:
  static constexpr int kSteps = 512;
  CCosTable();
  // Cosine and sine of an angle in 1/512 turns; angles wrap every 512.
  static int Cos(int angle) { return s_table[angle & (kSteps - 1)]; }
  static int Sin(int angle) { return s_table[(angle - 128) & (kSteps - 1)]; }
  int operator[](int angle) const { return Cos(angle); }
  static const int* Table() { return s_table; }

 private:
  static int s_table[kSteps];
};
