// Archives handed to tovepack may be damaged or made by hand: any bytes go
// through the tool's table parser, and every entry it accepts must lie
// inside the bytes and unpack within its bound.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toveSDK/frame/File.h"
#include "toveSDK/frame/LZSS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int kind = 0;
  std::vector<tove_pack::Entry> table;
  if (tove_pack::ParseTable(data, size, kind, table) != 0) return 0;
  for (const tove_pack::Entry& e : table) {
    if (static_cast<unsigned long long>(e.offset) + e.stored > size) std::abort();
    if (e.stored != e.size && e.size > tove_pack::MaxUnpacked(e.stored)) std::abort();
    if (e.stored == e.size || e.size > (1u << 20)) continue;
    // What extract does with an accepted packed member.
    std::vector<BYTE> out(e.size ? e.size : 1);
    BYTE* p = out.data();
    CLZSS codec;
    codec.Decode(const_cast<BYTE*>(data) + e.offset, e.stored, &p, e.size, false);
  }
  return 0;
}
