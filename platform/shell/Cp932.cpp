#include "platform/shell/Cp932.h"

#include "platform/fs/Codepage.h"

namespace tove_shell {

// The one CP932 converter of the program is platform/fs's; the shell shows
// its texts to people, so what does not convert becomes '?'.
std::string SjisToUtf8(std::string_view sjis) {
  return platform::fs::Cp932ToUtf8(sjis, platform::fs::BadInput::kReplace);
}
std::string Utf8ToSjis(std::string_view utf8) {
  return platform::fs::Utf8ToCp932(utf8, platform::fs::BadInput::kReplace);
}

std::string PathFromNative(std::string_view native) { return platform::fs::NativeToCp932(native); }
std::string PathToNative(std::string_view path) { return platform::fs::Cp932ToUtf8(path, platform::fs::BadInput::kKeep); }

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    size_t n = 0;
    char32_t c = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      c = b & 0x07;
    } else {
      return false;
    }
    if (bytes.size() - i <= n) return false;  // cut short
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((n == 2 && c < 0x800) || (n == 3 && c < 0x10000) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
      return false;
    i += n + 1;
  }
  return true;
}

std::string SjisUpper(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size();) {
    size_t n = SjisCharLen(out, i);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += n;
  }
  return out;
}

}  // namespace tove_shell
