// Shift-JIS (code page 932) conversions at the Linux boundary.
//
// The program keeps its text as CP932 byte strings and its wide text as
// 16-bit units, as on Windows. The tables behind these functions are built
// once from glibc's iconv "CP932" converter (not "SHIFT_JIS", which maps
// 0x5C to the yen sign and differs in the NEC/IBM rows).
//
// Bytes that do not form a CP932 character are not lost: each becomes the
// lone surrogate U+DC00 + byte in wide text (and the raw byte in UTF-8), and
// converting back yields the byte again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::fs {

// True for the first byte of a two-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Escape range for bytes that are not CP932 characters.
constexpr char16_t kEscapeBase = 0xDC00;

// Decodes one character starting at text[0] (len bytes available).
// Returns the number of bytes used (1 or 2, 0 when len is 0) and the unit.
// A byte that starts no character, and a lead byte whose pair has no
// mapping, use 1 byte and give the escape unit.
int Cp932DecodeChar(const char* text, std::size_t len, char16_t* unit);

// Encodes one 16-bit unit: 1 or 2 bytes into out[], 0 when it has no CP932
// form (escape units give their raw byte).
int Cp932EncodeChar(char16_t unit, char out[2]);

std::u16string Cp932ToUtf16(std::string_view text);
// Units without a CP932 form become '?'.
std::string Utf16ToCp932(std::u16string_view text);

// What the UTF-8 conversions make of input that forms no character.
enum class BadInput {
  kKeep,     // the raw bytes go through unchanged: nothing is lost
  kReplace,  // each bad character becomes one '?' (texts shown to people)
};

// UTF-8 at the file-system and terminal boundary. With kReplace a byte that
// starts no CP932 character becomes '?', and a lead byte takes the byte after
// it along (the broken pair gives one '?').
std::string Cp932ToUtf8(std::string_view text, BadInput bad = BadInput::kKeep);
// Invalid UTF-8 bytes are kept as raw bytes; characters without a CP932 form
// become '?'. With kReplace each invalid sequence also becomes '?', and any
// '?' swallows the stray continuation bytes that follow it. Only characters that come back unchanged count as
// having a CP932 form: iconv's one-way mappings (U+00A5 to '\\', U+203E to
// '~', U+301C to 0x8160, ...) are not used, so a yen sign in a Linux name
// never turns into a path separator.
std::string Utf8ToCp932(std::string_view text, BadInput bad = BadInput::kKeep);

}  // namespace platform::fs
