// systemdata.dat is read from the game folder, where anything may have
// been left: any bytes must read into valid settings, and what is written
// back from them must read back to the same record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/save/SystemData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SystemData d = DecodeSystemData(data, size);
  if (d.soundMode != 1 && d.soundMode != 2) std::abort();
  std::uint8_t record[kSystemDataSize];
  EncodeSystemData(d, record);
  const SystemData again = DecodeSystemData(record, sizeof record);
  std::uint8_t second[kSystemDataSize];
  EncodeSystemData(again, second);
  if (std::memcmp(record, second, sizeof record) != 0) std::abort();
  // The fields the file held come back unchanged.
  if (size >= 24 && std::memcmp(record, data, 24) != 0) std::abort();
  return 0;
}
