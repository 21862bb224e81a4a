// The single-instance listener reads whatever a local peer sends: any
// bytes, in reads of any size, must give one verdict, accepting only the
// one request and never asking for more than it still wants.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/core/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = 1 + data[0] % 16;
  ActivationRequestReader reader;
  ActivationRequestReader::Verdict v = ActivationRequestReader::kMore;
  size_t fed = 0;
  for (size_t at = 1; at < size && v == ActivationRequestReader::kMore; at += chunk) {
    size_t n = size - at < chunk ? size - at : chunk;
    if (n > reader.Wanted()) n = reader.Wanted();
    v = reader.Feed(reinterpret_cast<const char*>(data + at), n);
    fed += n;
  }
  static const char kRequest[] = "tove-activate\n";
  const bool exact = fed == sizeof kRequest - 1 && std::memcmp(data + 1, kRequest, fed) == 0;
  if ((v == ActivationRequestReader::kAccept) != exact) std::abort();
  if (v != ActivationRequestReader::kMore && reader.Wanted() != 0) std::abort();
  return 0;
}
