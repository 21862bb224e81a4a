#include "toveSDK/frame/StringHelpers.h"

#include "platform/fs/Codepage.h"

#include <cstring>

namespace pfs = platform::fs;

namespace {

// The helpers that take a C string's place see the text up to its first NUL.
void CutAtNul(std::string& text) {
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
}

}  // namespace

// Byte by byte, with no look at characters: the second byte of a two-byte
// character is at least 0x40, above any bound the callers pass, and a
// stray lead byte is a byte like any other (its blank after it goes too).
void StrTrimLeft(std::string& text, unsigned char bound) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= bound) ++i;
  text.erase(0, i);
}

void StrTrimRight(std::string& text, unsigned char bound) {
  size_t keep = text.size();
  while (keep > 0 && static_cast<unsigned char>(text[keep - 1]) <= bound) --keep;
  text.resize(keep);
}

void InitJapaneseLocale() {
  static bool done = false;
  if (done) return;
  done = true;
  char16_t unit;
  pfs::Cp932DecodeChar("A", 1, &unit);  // builds the tables
}

std::u16string ToWide(const char* text) {
  InitJapaneseLocale();
  if (!text) return std::u16string();
  return pfs::Cp932ToUtf16(std::string_view(text, std::strlen(text)));
}

std::u16string ToWide(const std::string& text) { return ToWide(text.c_str()); }

std::string ToMultiByte(const char16_t* text) {
  InitJapaneseLocale();
  if (!text) return std::string();
  return pfs::Utf16ToCp932(std::u16string_view(text));
}

std::string ToMultiByte(const std::u16string& text) { return ToMultiByte(text.c_str()); }

int CharCodeToWide(int code) {
  char bytes[2];
  size_t n;
  if (code >= 0 && code < 256) {
    bytes[0] = static_cast<char>(code);
    n = 1;
  } else {
    bytes[0] = static_cast<char>((code >> 8) & 0xFF);
    bytes[1] = static_cast<char>(code & 0xFF);
    n = 2;
  }
  // One character from the start of the bytes, as the restartable
  // conversion takes it: 0x4142 is 'A' (and the 'B' is not looked at).
  char16_t unit = 0;
  pfs::Cp932DecodeChar(bytes, n, &unit);
  if ((code >> 16) != 0 || unit == 0xFFFD || pfs::IsCp932Escape(unit)) {
    return static_cast<int>(0xFFFF0000u | unit);
  }
  return unit;
}

int WideToCharCode(char16_t wide) {
  char bytes[2];
  int n = pfs::Cp932EncodeChar(wide, bytes);
  if (n == 1) return static_cast<unsigned char>(bytes[0]);
  if (n == 2) return (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]);
  return '?';
}

void StripAtAtSuffix(std::string& text) {
  CutAtNul(text);
  const size_t at = pfs::FindChars(text, "@@");
  if (at != std::string::npos) text.resize(at);
}

void WStrReplaceAll(std::u16string& text, const std::u16string& pattern,
                    const std::u16string& replacement) {
  if (pattern.empty()) return;
  if (replacement.find(pattern) != std::u16string::npos) {
    for (size_t at = text.find(pattern); at != std::u16string::npos;
         at = text.find(pattern, at + replacement.size())) {
      text.replace(at, pattern.size(), replacement);
    }
    return;
  }
  // Each replacement shortens the text or removes an occurrence without
  // creating the pattern inside itself, so the loop ends.
  for (size_t at = text.find(pattern); at != std::u16string::npos; at = text.find(pattern)) {
    text.replace(at, pattern.size(), replacement);
  }
}

std::string StrTruncateBytes(const std::string& text, unsigned budget) {
  std::string out = text;
  CutAtNul(out);
  size_t end = 0;
  for (size_t n; end < out.size() && (n = pfs::CharLength(out, end)) <= budget; end += n) {
    budget -= static_cast<unsigned>(n);
  }
  out.resize(end);
  return out;
}
