// The stream format's plain reading, byte by byte through the 4096-byte
// ring, for checking the unpacker against: the same bytes and the same
// outcome (0 complete, 1 the source ended first) on any stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tove_lzss_ring {

inline int Decode(const std::uint8_t* src, std::size_t srcLen, std::vector<std::uint8_t>& out, std::size_t outLen) {
  out.clear();
  if (outLen == 0) return 1;
  std::uint8_t ring[4096] = {};
  unsigned r = 4078;
  std::size_t i = 0;
  for (;;) {
    if (i >= srcLen) return 1;
    const unsigned flags = src[i++];
    for (int bit = 0; bit < 8; ++bit) {
      if (flags >> bit & 1) {
        if (i >= srcLen) return 1;
        out.push_back(ring[r] = src[i++]);
        r = (r + 1) & 4095;
        if (out.size() == outLen) return 0;
      } else {
        if (srcLen - i < 2) return 1;
        const unsigned p = src[i] | (src[i + 1] & 0xF0u) << 4;
        const unsigned n = (src[i + 1] & 0x0Fu) + 3;
        i += 2;
        for (unsigned k = 0; k < n; ++k) {
          out.push_back(ring[r] = ring[(p + k) & 4095]);
          r = (r + 1) & 4095;
          if (out.size() == outLen) return 0;
        }
      }
    }
  }
}

}  // namespace tove_lzss_ring
