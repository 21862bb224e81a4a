#include "toveSDK/frame/StringHelpers.h"

#include "platform/fs/Codepage.h"

#include <cstring>

namespace pfs = platform::fs;

void StrTrimLeft(std::string& text, unsigned char bound) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= bound) ++i;
  text.erase(0, i);
}

void StrTrimRight(std::string& text, unsigned char bound) {
  size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= bound) --n;
  text.resize(n);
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
  char16_t unit;
  int used = pfs::Cp932DecodeChar(bytes, n, &unit);
  bool escaped = unit >= pfs::kEscapeBase && unit <= pfs::kEscapeBase + 0xFF;
  if (static_cast<size_t>(used) != n || escaped || (code >> 16) != 0) {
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
  std::u16string wide = ToWide(text);
  size_t at = wide.find(u"@@");
  if (at != std::u16string::npos) wide.erase(at);
  text = ToMultiByte(wide);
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
  std::u16string wide = ToWide(text);
  std::string out;
  for (char16_t unit : wide) {
    char bytes[2];
    int n = pfs::Cp932EncodeChar(unit, bytes);
    if (n == 0) {
      bytes[0] = '?';
      n = 1;
    }
    if (static_cast<unsigned>(n) > budget) break;
    out.append(bytes, static_cast<size_t>(n));
    budget -= static_cast<unsigned>(n);
  }
  return out;
}
