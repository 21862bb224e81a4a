// Packed blocks come from archives, pictures and save files: unpacking any
// bytes must stay inside the source and the output and agree with the plain
// ring reading (outcome and bytes), and whatever the packer accepts must
// unpack to exactly its input.
#include "toveSDK/frame/LZSS.h"
#include "toveSDK/frame/tests/LZSSRing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto codec = std::make_unique<CLZSS>();
  if (size < 2) return 0;
  // The first two bytes choose the unpacked length (up to 64 KB).
  const DWORD outLen = static_cast<DWORD>(data[0] | (data[1] << 8));
  const BYTE* src = data + 2;
  const DWORD srcLen = static_cast<DWORD>(size - 2);

  BYTE* out = nullptr;
  int rc = codec->Decode(src, srcLen, &out, outLen, true);
  std::vector<BYTE> ring;
  if (rc != tove_lzss_ring::Decode(src, srcLen, ring, outLen)) std::abort();
  if (rc == 0) {
    if (!out) std::abort();
    if (std::memcmp(out, ring.data(), outLen) != 0) std::abort();
    delete[] out;
  } else if (out != nullptr) {
    std::abort();  // a failed unpack frees what it allocated
  }

  BYTE* packed = nullptr;
  DWORD packedLen = 0;
  if (codec->Encode(src, &packed, srcLen, &packedLen, true) == 0) {
    if (packedLen >= srcLen - 8) std::abort();
    std::vector<BYTE> back(srcLen);
    BYTE* p = back.data();
    if (codec->Decode(packed, packedLen, &p, srcLen, false) != 0) std::abort();
    if (std::memcmp(back.data(), src, srcLen) != 0) std::abort();
    delete[] packed;
  } else if (packed != nullptr) {
    std::abort();
  }
  return 0;
}
