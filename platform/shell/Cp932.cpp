#include "platform/shell/Cp932.h"

#include <iconv.h>

#include <cerrno>

namespace tove_shell {
namespace {

// One conversion; an unconvertible input sequence is replaced by '?' and
// the scan goes on past it (one byte, or the whole character when the
// source is Shift-JIS and the byte is a lead byte).
std::string Convert(const char* to, const char* from, std::string_view in, bool fromSjis) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated sequence): skip the bad character.
      size_t skip = 1;
      if (fromSjis && srcLeft >= 2 && IsSjisLead(static_cast<unsigned char>(*src))) skip = 2;
      else if (!fromSjis) {
        // Step over the rest of a UTF-8 sequence.
        while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
      }
      out.push_back('?');
      src += skip;
      srcLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) { return Convert("UTF-8", "CP932", sjis, true); }
std::string Utf8ToSjis(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8, false); }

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
