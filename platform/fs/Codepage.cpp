#include "platform/fs/Codepage.h"

#include <iconv.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace platform::fs {
namespace {

constexpr char16_t kNone = 0xFFFF;  // CP932 maps nothing to U+FFFF

struct Tables {
  char16_t single[256];
  std::vector<char16_t> pair;     // (lead << 8 | trail) -> unit, escapes included
  std::vector<std::uint16_t> rev; // unit -> byte (< 0x100) or pair code; 0xFFFF none
  std::vector<bool> escape;       // unit -> stands for bytes without a character
};

Tables* g_tables = nullptr;
std::once_flag g_once;

char16_t ConvertBytes(iconv_t cd, const unsigned char* bytes, size_t n) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2];
  std::memcpy(in, bytes, n);
  char out[8];
  char* ip = in;
  char* op = out;
  size_t il = n, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return kNone;
  if (op - out != 2) return kNone;  // outside the 16-bit plane: CP932 has none
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                               (static_cast<unsigned char>(out[1]) << 8));
}

std::uint16_t ConvertUnit(iconv_t cd, char16_t u) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  char out[8];
  char* ip = in;
  char* op = out;
  size_t il = 2, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return 0xFFFF;
  size_t n = static_cast<size_t>(op - out);
  if (n == 1) return static_cast<unsigned char>(out[0]);
  if (n == 2) return static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) |
                                                static_cast<unsigned char>(out[1]));
  return 0xFFFF;
}

// Gives every lead byte / second byte pair that CP932 leaves unassigned a
// unit of its own, in byte order, from the units no CP932 character uses:
// the private-use units after the user-defined rows, then the lone
// surrogates outside the single-byte escapes. Glibc's table leaves about
// 5700 such pairs, and there are about 6400 such units. Should they ever run
// out (no converter at all), the rest share U+FFFD, which has no CP932 form.
void AssignPairEscapes(Tables* t) {
  std::vector<char16_t> free;
  auto addFree = [&](int from, int to) {
    for (int u = from; u <= to; ++u) {
      if (t->rev[u] == 0xFFFF && !t->escape[u]) free.push_back(static_cast<char16_t>(u));
    }
  };
  addFree(0xE000, 0xF8FF);
  addFree(0xD800, 0xDFFF);
  std::size_t next = 0;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x01; trail <= 0xFF; ++trail) {
      const int code = (lead << 8) | trail;
      if (t->pair[code] != kNone) continue;
      if (next == free.size()) {
        t->pair[code] = 0xFFFD;
        continue;
      }
      const char16_t u = free[next++];
      t->pair[code] = u;
      t->rev[u] = static_cast<std::uint16_t>(code);
      t->escape[u] = true;
    }
  }
}

void Build() {
  auto* t = new Tables;
  t->pair.assign(0x10000, kNone);
  t->rev.assign(0x10000, 0xFFFF);
  t->escape.assign(0x10000, false);
  for (int b = 0x80; b <= 0xFF; ++b) t->escape[kEscapeBase + b] = true;
  iconv_t dec = iconv_open("UTF-16LE", "CP932");
  iconv_t enc = iconv_open("CP932", "UTF-16LE");
  if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1)) {
    // Without the converter only ASCII is known; everything else escapes.
    for (int b = 0; b < 256; ++b) t->single[b] = b < 0x80 ? static_cast<char16_t>(b) : kNone;
    for (int b = 0; b < 0x80; ++b) t->rev[b] = static_cast<std::uint16_t>(b);
    AssignPairEscapes(t);
    g_tables = t;
    return;
  }
  for (int b = 0; b < 256; ++b) {
    unsigned char c = static_cast<unsigned char>(b);
    t->single[b] = IsCp932LeadByte(c) ? kNone : ConvertBytes(dec, &c, 1);
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      unsigned char two[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      t->pair[(lead << 8) | trail] = ConvertBytes(dec, two, 2);
    }
  }
  // The reverse direction asks iconv for every unit the forward table holds,
  // so that of several codes sharing a character the converter's choice wins.
  auto addReverse = [&](char16_t u) {
    if (u == kNone || t->rev[u] != 0xFFFF) return;
    t->rev[u] = ConvertUnit(enc, u);
  };
  for (int b = 0; b < 256; ++b) addReverse(t->single[b]);
  for (char16_t u : t->pair) addReverse(u);
  iconv_close(dec);
  iconv_close(enc);
  AssignPairEscapes(t);
  g_tables = t;
}

const Tables& T() {
  std::call_once(g_once, Build);
  return *g_tables;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One UTF-8 character at text[i]: its length (0 when the bytes there form
// none: a stray or overlong byte, past U+10FFFF) and its code. Surrogates
// are decoded; the callers refuse them.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& c) {
  const std::size_t n = text.size();
  auto cont = [&](std::size_t k) { return k < n && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80; };
  const unsigned char b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    c = b;
    return 1;
  }
  if (b >= 0xC2 && b < 0xE0 && cont(i + 1)) {
    c = ((b & 0x1Fu) << 6) | (text[i + 1] & 0x3F);
    return 2;
  }
  if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
    c = ((b & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3F);
    return c >= 0x800 ? 3 : 0;
  }
  if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    c = ((b & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) | (text[i + 3] & 0x3F);
    return c >= 0x10000 && c <= 0x10FFFF ? 4 : 0;
  }
  return 0;
}

// The length of the well-formed UTF-8 character at text[i]; 0 when the
// bytes there form none (a surrogate is none either).
std::size_t Utf8CharLength(std::string_view text, std::size_t i) {
  char32_t c = 0;
  const std::size_t used = DecodeUtf8(text, i, c);
  return c >= 0xD800 && c < 0xE000 ? 0 : used;
}

// The CP932 form of a character that comes back as the same character, in
// out[]: 1 or 2 bytes, 0 when it has none (escape units and surrogates have
// none: a Linux name never forges raw bytes).
int ReversibleCp932(char32_t c, char out[2]) {
  if (c >= 0x10000 || (c >= 0xD800 && c < 0xE000)) return 0;
  const int k = Cp932EncodeChar(static_cast<char16_t>(c), out);
  if (k == 0 || IsCp932Escape(static_cast<char16_t>(c))) return 0;
  return k;
}

// Name escapes: bytes 0x80-0xBF are 85 80..85 BF, bytes 0xC0-0xFF are
// 86 80..86 BF, and the backslash is 85 C0.
constexpr unsigned char kNameRowLow = 0x85, kNameRowHigh = 0x86, kNameBackslashTrail = 0xC0;

void AppendNameEscape(std::string& out, unsigned char byte) {
  if (byte == '\\') {
    out += static_cast<char>(kNameRowLow);
    out += static_cast<char>(kNameBackslashTrail);
  } else {
    out += static_cast<char>(byte < 0xC0 ? kNameRowLow : kNameRowHigh);
    out += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

// What a byte of a name that is part of no UTF-8 character shows as: U+FFFD,
// as file choosers and file managers show it. A real name may hold '?', so
// '?' would point at another folder.
constexpr char kShownBadByte[] = "\xEF\xBF\xBD";

// Appends escaped name bytes for people to read: the UTF-8 characters they
// form, U+FFFD for each byte that is part of none.
void AppendShownBytes(std::string& out, std::string_view raw) {
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t used = Utf8CharLength(raw, i);
    if (used == 0) {
      out += kShownBadByte;
      ++i;
    } else {
      out.append(raw.data() + i, used);
      i += used;
    }
  }
}

}  // namespace

std::size_t FindChars(std::string_view text, std::string_view pattern, std::size_t from, LeadBytes lead) {
  if (pattern.empty()) return from <= text.size() ? from : std::string_view::npos;
  // The first byte decides most places: the whole pattern is compared only
  // where it matches (a definition file has thousands of places per key).
  const char first = pattern[0];
  for (std::size_t i = from; i < text.size(); i += CharLength(text, i, lead)) {
    if (text[i] == first && text.compare(i, pattern.size(), pattern) == 0) return i;
  }
  return std::string_view::npos;
}

bool IsCp932Escape(char16_t unit) { return T().escape[unit]; }

int Cp932DecodeChar(const char* text, std::size_t len, char16_t* unit) {
  const std::size_t n = CharLength(text, len);
  if (n == 0) return 0;
  const Tables& t = T();
  const unsigned char b = static_cast<unsigned char>(text[0]);
  if (n == 2) {
    *unit = t.pair[(b << 8) | static_cast<unsigned char>(text[1])];
    return 2;
  }
  const char16_t u = t.single[b];
  *unit = u != kNone ? u : static_cast<char16_t>(kEscapeBase + b);
  return 1;
}

int Cp932EncodeChar(char16_t unit, char out[2]) {
  if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
    out[0] = static_cast<char>(unit - kEscapeBase);
    return 1;
  }
  std::uint16_t code = T().rev[unit];
  if (code == 0xFFFF) return 0;
  if (code < 0x100) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  out[0] = static_cast<char>(code >> 8);
  out[1] = static_cast<char>(code & 0xFF);
  return 2;
}

std::u16string Cp932ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char16_t u;
    i += static_cast<size_t>(Cp932DecodeChar(text.data() + i, text.size() - i, &u));
    out += u;
  }
  return out;
}

std::string Utf16ToCp932(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t u : text) {
    char b[2];
    int n = Cp932EncodeChar(u, b);
    if (n == 0) out += '?';
    else out.append(b, static_cast<size_t>(n));
  }
  return out;
}

int NameEscapeByte(const char* text, std::size_t len) {
  if (len < 2) return -1;
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  const unsigned char trail = static_cast<unsigned char>(text[1]);
  if (lead == kNameRowLow && trail == kNameBackslashTrail) return '\\';
  if ((lead != kNameRowLow && lead != kNameRowHigh) || trail < 0x80 || trail > 0xBF) return -1;
  return (lead == kNameRowLow ? 0x80 : 0xC0) | (trail & 0x3F);
}

std::string Cp932ToUtf8(std::string_view text, BadInput bad) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  std::string escaped;  // the bytes of a run of name escapes, when shown
  size_t i = 0;
  while (i < text.size()) {
    const int byte = NameEscapeByte(text.data() + i, text.size() - i);
    if (byte >= 0) {
      if (bad == BadInput::kKeep) out += static_cast<char>(byte);
      else escaped += static_cast<char>(byte);
      i += 2;
      continue;
    }
    if (!escaped.empty()) {
      AppendShownBytes(out, escaped);
      escaped.clear();
    }
    char16_t u;
    const size_t used = static_cast<size_t>(Cp932DecodeChar(text.data() + i, text.size() - i, &u));
    if (IsCp932Escape(u) || u == 0xFFFD) {
      if (bad == BadInput::kKeep) out.append(text.data() + i, used);
      else out += '?';
    } else {
      AppendUtf8(out, u);
    }
    i += used;
  }
  AppendShownBytes(out, escaped);
  return out;
}

std::string Utf8ToCp932(std::string_view text, BadInput bad) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80; };
  while (i < n) {
    char32_t c = 0;
    const size_t used = DecodeUtf8(text, i, c);
    if (used == 0) {  // not UTF-8
      const unsigned char b = static_cast<unsigned char>(text[i]);
      ++i;
      if (bad == BadInput::kKeep) {
        out += static_cast<char>(b);
      } else {
        out += '?';
        while (cont(i)) ++i;
      }
      continue;
    }
    i += used;
    char enc[2];
    const int k = ReversibleCp932(c, enc);
    if (k == 0) {
      out += '?';
      if (bad == BadInput::kReplace) {
        while (cont(i)) ++i;  // stray continuation bytes go with it
      }
    } else {
      out.append(enc, static_cast<size_t>(k));
    }
  }
  return out;
}

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t used = Utf8CharLength(bytes, i);
    if (used == 0) return false;
    i += used;
  }
  return true;
}

std::string NativeToCp932(std::string_view native) {
  std::string out;
  out.reserve(native.size() + native.size() / 2);
  for (size_t i = 0; i < native.size();) {
    char32_t c = 0;
    const size_t used = DecodeUtf8(native, i, c);
    char enc[2];
    const int k = used != 0 && c != '\\' ? ReversibleCp932(c, enc) : 0;
    if (k != 0) {
      out.append(enc, static_cast<size_t>(k));
      i += used;
      continue;
    }
    // A character CP932 lacks goes byte by byte, and so does each byte that
    // is part of no character.
    for (const size_t stop = i + (used != 0 ? used : 1); i < stop; ++i) {
      AppendNameEscape(out, static_cast<unsigned char>(native[i]));
    }
  }
  return out;
}

}  // namespace platform::fs
