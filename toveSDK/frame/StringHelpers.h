// Shift-JIS text helpers: trimming, conversion to and from 16-bit wide text,
// single character codes, the "@@" mark, replacing in wide text and cutting
// to a byte budget without splitting a character.
//
// Byte strings hold CP932; wide strings hold UTF-16 units as on Windows.
// Characters are walked by the lead byte alone (platform::fs::CharLength):
// a lead byte and any byte but NUL after it are one character, assigned by
// CP932 or not. Bytes that are not CP932 characters survive a round trip
// through wide text (see platform/fs/Codepage.h). The helpers that cut text
// work on the bytes and leave what they keep exactly as it was.
#pragma once

#include <string>

// Removes leading bytes whose unsigned value is at most `bound` (0x20:
// spaces and control bytes; 0x1F: control bytes only).
void StrTrimLeft(std::string& text, unsigned char bound);
// Removes trailing bytes whose unsigned value is at most `bound`. Both work
// on bytes: a second byte is never one of them (no character's is that
// small); after a stray lead byte a blank goes like any other.
void StrTrimRight(std::string& text, unsigned char bound);

// The blanks of the C locale's isspace (space, tab, line feed, vertical
// tab, form feed, carriage return), on plain bytes.
inline bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// The value of one hexadecimal digit (either case), -1 for any other byte.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Prepares the CP932 tables once; later calls do nothing. Our conversions
// never depend on the C locale, so the process locale is left alone.
void InitJapaneseLocale();

// Shift-JIS -> wide, up to the first NUL: one unit per character (an
// unassigned pair gives one escape unit for its two bytes).
std::u16string ToWide(const char* text);
std::u16string ToWide(const std::string& text);
// Wide -> Shift-JIS, up to the first NUL; a unit without a CP932 form
// becomes '?'.
std::string ToMultiByte(const char16_t* text);
std::string ToMultiByte(const std::u16string& text);

// Character code (a byte, or first byte * 256 + second byte) -> wide unit
// in the low 16 bits. The code's bytes are converted as a text: the first
// character counts (0x4142 gives 'A'). The high 16 bits are all ones when
// that character is no CP932 character.
int CharCodeToWide(int code);
// Wide unit -> character code: 0-255 for one byte (half-width katakana give
// 0xA1-0xDF, never negative), first * 256 + second for two bytes; '?' for a
// unit without a CP932 form.
int WideToCharCode(char16_t wide);

// Cuts the text at its first "@@" (found on characters, so a second byte
// 0x40 is never taken for '@'), and at a NUL. The bytes before the cut stay
// exactly as they were.
void StripAtAtSuffix(std::string& text);

// Replaces the pattern until none is left, searching again from the start
// after each replacement ("aaaa" with "aa" -> "a" gives "a").
// An empty pattern changes nothing; when the replacement itself holds the
// pattern, one left-to-right pass is made instead so the call always ends.
void WStrReplaceAll(std::u16string& text, const std::u16string& pattern,
                    const std::u16string& replacement);

// The longest prefix of whole characters of at most `budget` bytes (of the
// text up to its first NUL), byte for byte as in the text.
std::string StrTruncateBytes(const std::string& text, unsigned budget);
