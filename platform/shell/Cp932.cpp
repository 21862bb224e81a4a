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
