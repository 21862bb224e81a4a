// LZSS codec of archives, alpha pictures and save files.
//
// Stream format: groups of a flag byte (bits least significant first, 1 =
// literal byte, 0 = two-byte reference) and up to 8 items. A reference
// b0 b1 names an absolute window position b0 | (b1 & 0xF0) << 4 and a
// length (b1 & 0x0F) + 3. The 4096-byte window starts filled with zeros and
// the first output byte lands at position 4078. No header, no end mark: the
// unpacker is told the unpacked length.
#pragma once

#include "platform/core/wintypes.h"

#include <cstddef>

class CLZSS {
 public:
  static constexpr int kWindow = 4096;     // N
  static constexpr int kLookAhead = 18;    // F: longest match
  static constexpr int kThreshold = 2;     // matches of this length or less go as literals
  static constexpr int kNoNode = kWindow;  // "no node" in the trees

  // Packs `sourceLength` bytes. With `write` set, allocates an output block
  // of sourceLength - 8 bytes with new BYTE[] (the caller frees it with
  // delete[]), stores it in *output and writes the stream into it; without
  // `write` it only counts. 0: done, *packedLength holds the stream length.
  // 1: 16 bytes or less, the stream would reach sourceLength - 8 bytes, or
  // no memory; *output is then null.
  int Encode(const BYTE* source, BYTE** output, DWORD sourceLength, DWORD* packedLength, bool write);

  // Unpacks exactly `outputLength` bytes from the `sourceLength` bytes at
  // `source`. With `allocate` set, allocates the output with new BYTE[] and
  // stores it in *output; otherwise writes to the block *output points to.
  // 0: output complete. 1: outputLength is 0 (nothing touched), no memory,
  // or the source ended before the output was complete (an allocated block
  // is then freed and *output set to null; a caller's block then holds
  // what was unpacked and up to 32 bytes of scratch behind it). Never reads
  // past the source, never writes past outputLength.
  int Decode(const BYTE* source, DWORD sourceLength, BYTE** output, DWORD outputLength, bool allocate);

 private:
  void InitTree();
  void InsertNode(int r);
  void DeleteNode(int p);

  BYTE m_window[kWindow + kLookAhead - 1];
  int m_parent[kWindow + 1];
  int m_left[kWindow + 1];
  int m_right[kWindow + 257];
  int m_matchPosition = 0;
  int m_matchLength = 0;
};
