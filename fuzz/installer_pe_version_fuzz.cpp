// The version-resource reader of PE files.
#include <cstddef>
#include <cstdint>

#include "platform/shell/FileVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint16_t words[4];
  tove_shell::ParsePEFileVersion(data, size, words);
  return 0;
}
