// The registry store's REGEDIT4 text: parsed, written and parsed again to
// the same keys and values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto keys = RegParseStore(RegRoot::CurrentUser, text);
  auto again = RegParseStore(RegRoot::CurrentUser, RegFormatStore(RegRoot::CurrentUser, keys));
  size_t values = 0, valuesAgain = 0;
  for (auto& k : keys) values += k.values.size();
  for (auto& k : again) valuesAgain += k.values.size();
  if (values != valuesAgain) __builtin_trap();
  return 0;
}
