// Names the system gives are any bytes but NUL and '/': each must come back
// from the program's text as the very same bytes, alone and in a path, and
// be shown as valid UTF-8. Any program text, too, is shown as valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fs/Codepage.h"
#include "platform/fs/Path.h"

namespace {

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c < 0xE000))
      return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace pfs = platform::fs;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!ValidUtf8(pfs::Cp932ToUtf8(bytes, pfs::BadInput::kReplace))) std::abort();

  std::string name;
  for (char c : bytes) {
    if (c != '\0') name += c;
  }
  const std::string program = pfs::NativeToCp932(name);
  if (pfs::Cp932ToUtf8(program) != name) std::abort();
  if (pfs::Utf16ToCp932(pfs::Cp932ToUtf16(program)) != program) std::abort();
  if (!ValidUtf8(pfs::Cp932ToUtf8(program, pfs::BadInput::kReplace))) std::abort();

  // As a path: its components are the name's parts between '/'.
  std::string path = "/" + name;
  for (std::size_t at = path.find("//"); at != std::string::npos; at = path.find("//")) path.erase(at, 1);
  if (pfs::ToNativePath(pfs::FromNativePath(path), false) != path) std::abort();
  return 0;
}
