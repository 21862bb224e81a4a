// Shift-JIS (code page 932) conversions at the Linux boundary, and the one
// character walker of the program.
//
// The program keeps its text as CP932 byte strings and its wide text as
// 16-bit units, as on Windows. The tables behind these functions are built
// once from glibc's iconv "CP932" converter (not "SHIFT_JIS", which maps
// 0x5C to the yen sign and differs in the NEC/IBM rows).
//
// Characters are found by the lead byte alone: a lead byte followed by any
// byte but NUL is one two-byte character, whether or not CP932 assigns the
// pair (so a second byte '\', '/', '@', '|', CR or LF is never a sign of
// its own). Text that is no CP932 character is not lost: a lone byte becomes
// the lone surrogate U+DC00 + byte in wide text, an unassigned pair one
// escape unit of its own (the private-use units CP932 leaves free, then the
// other lone surrogates), and the raw bytes in UTF-8; converting back yields
// the same bytes again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::fs {

// True for the first byte of a two-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Which bytes start a two-byte character. kCp932 is the code page's own
// table; kPathScan is the wider rule of the program's path scanner and case
// folding (0x80-0xA0 and 0xE0-0xFF), kept so that paths split the same way
// as the data they name was made with.
enum class LeadBytes { kCp932, kPathScan };

constexpr bool IsLeadByte(unsigned char b, LeadBytes lead = LeadBytes::kCp932) {
  return lead == LeadBytes::kCp932 ? IsCp932LeadByte(b) : ((b >= 0x80 && b <= 0xA0) || b >= 0xE0);
}

// The walker: length in bytes (1 or 2) of the character that starts at
// text[0], `len` bytes being available; 0 when len is 0. A lead byte takes
// the next byte along unless that is NUL or missing.
constexpr std::size_t CharLength(const char* text, std::size_t len, LeadBytes lead = LeadBytes::kCp932) {
  if (len == 0) return 0;
  return IsLeadByte(static_cast<unsigned char>(text[0]), lead) && len >= 2 && text[1] != '\0' ? 2 : 1;
}
// The character that starts at text[i] (i < text.size()).
constexpr std::size_t CharLength(std::string_view text, std::size_t i, LeadBytes lead = LeadBytes::kCp932) {
  return CharLength(text.data() + i, text.size() - i, lead);
}

// The first occurrence of `pattern` that starts on a character of `text`,
// at `from` or after (`from` itself on a character); npos when none. A
// pattern of whole characters can then only match whole characters.
std::size_t FindChars(std::string_view text, std::string_view pattern, std::size_t from = 0,
                      LeadBytes lead = LeadBytes::kCp932);

// Escape range for single bytes that are not CP932 characters.
constexpr char16_t kEscapeBase = 0xDC00;

// True for a wide unit that stands for bytes without a CP932 character (a
// lone byte or an unassigned pair).
bool IsCp932Escape(char16_t unit);

// Decodes one character starting at text[0] (len bytes available).
// Returns the number of bytes used (CharLength: 1 or 2, 0 when len is 0)
// and the unit; what is no CP932 character gives its escape unit.
int Cp932DecodeChar(const char* text, std::size_t len, char16_t* unit);

// Encodes one 16-bit unit: 1 or 2 bytes into out[], 0 when it has no CP932
// form (escape units give their raw bytes).
int Cp932EncodeChar(char16_t unit, char out[2]);

std::u16string Cp932ToUtf16(std::string_view text);
// Units without a CP932 form become '?'.
std::string Utf16ToCp932(std::u16string_view text);

// What the UTF-8 conversions make of input that forms no character.
enum class BadInput {
  kKeep,     // the raw bytes go through unchanged: nothing is lost
  kReplace,  // each bad character becomes one '?' (texts shown to people)
};

// UTF-8 at the file-system and terminal boundary; name escapes become their
// bytes (see NativeToCp932). With kReplace each character without a CP932
// form (a lone byte or an unassigned pair) becomes one '?', and each byte of
// a name's escapes that form no UTF-8 becomes one U+FFFD (a name may hold a
// real '?').
std::string Cp932ToUtf8(std::string_view text, BadInput bad = BadInput::kKeep);
// Invalid UTF-8 bytes are kept as raw bytes; characters without a CP932 form
// (escape units among them: a Linux name never forges raw bytes) become '?'. With kReplace each invalid sequence also becomes '?', and any
// '?' swallows the stray continuation bytes that follow it. Only characters that come back unchanged count as
// having a CP932 form: iconv's one-way mappings (U+00A5 to '\\', U+203E to
// '~', U+301C to 0x8160, ...) are not used, so a yen sign in a Linux name
// never turns into a path separator.
std::string Utf8ToCp932(std::string_view text, BadInput bad = BadInput::kKeep);

// Names the system gives (file and folder names, paths, environment values,
// program arguments, a folder picked or typed in a dialog) are any bytes but
// NUL: UTF-8 mostly, with characters CP932 lacks (é, ß, emoji), sometimes no
// UTF-8 at all. In program text such a name keeps every character that has
// a CP932 form and comes back unchanged; every other byte, and the backslash
// (a separator to the program), becomes a name escape: a pair from the rows
// 0x85 and 0x86 that CP932 leaves empty, whose second byte is no ASCII (so no
// separator, letter or wildcard), one pair per byte. Cp932ToUtf8 turns each
// escape back into its byte, so NativeToCp932 and Cp932ToUtf8(kKeep) give
// the very bytes of the name again, and Cp932ToUtf8(kReplace) shows it
// readably ("café").
std::string NativeToCp932(std::string_view native);
// The byte a name escape stands for, when text[0..1] is one; -1 otherwise.
int NameEscapeByte(const char* text, std::size_t len);
// True when the bytes are well-formed UTF-8 (what a desktop entry, a menu
// file and GTK need): no stray or overlong byte, no surrogate, nothing past
// U+10FFFF.
bool IsUtf8(std::string_view bytes);

}  // namespace platform::fs
