// Reading a Shift-JIS text for the text renderers: one character at a time
// (through wide characters, so a trail byte 0x5C or 0x7C is never taken for
// '\' or '|'), with line ends, a pending break set by wrapping, and the
// markup arguments read as decimal or hexadecimal digits.
#pragma once

#include <string>

#include "toveSDK/frame/StringHelpers.h"

class TextWalk {
 public:
  enum Kind { CHAR, LINE_END, DONE };

  explicit TextWalk(const std::string& text) : m_wide(ToWide(text)) {}

  // A pending break comes first as a line end; then the next character
  // ("\n" is a line end); the end of the text is one more line end; then DONE.
  Kind Next(int* code) {
    if (m_pendingBreak) {
      m_pendingBreak = false;
      return LINE_END;
    }
    if (m_pos < m_wide.size()) {
      *code = WideToCharCode(m_wide[m_pos++]);
      return *code == '\n' ? LINE_END : CHAR;
    }
    if (!m_ended) {
      m_ended = true;
      return LINE_END;
    }
    return DONE;
  }
  // The character just read goes back and a line break comes before it.
  void PutBackAndBreak() {
    if (m_pos > 0) --m_pos;
    m_pendingBreak = true;
  }
  // The next character's code for a markup letter or argument; -1 at the end.
  int Take() { return m_pos < m_wide.size() ? WideToCharCode(m_wide[m_pos++]) : -1; }
  // `digits` characters as a decimal number; a character that is no digit
  // counts as 0 (the game's texts always give digits).
  int TakeDecimal(int digits) {
    int v = 0;
    for (int i = 0; i < digits; ++i) {
      const int c = Take();
      v = v * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return v;
  }
  // Two characters as a hexadecimal byte (others count as 0).
  int TakeHexByte() {
    int v = 0;
    for (int i = 0; i < 2; ++i) {
      const int c = Take();
      int d = 0;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      v = v * 16 + d;
    }
    return v;
  }
  // RRGGBB as a COLORREF (0x00BBGGRR).
  unsigned TakeColour() {
    const unsigned r = static_cast<unsigned>(TakeHexByte());
    const unsigned g = static_cast<unsigned>(TakeHexByte());
    const unsigned b = static_cast<unsigned>(TakeHexByte());
    return r | g << 8 | b << 16;
  }
  void Skip(int n) {
    for (int i = 0; i < n; ++i) Take();
  }

  // The bytes of a character code for measuring and drawing.
  static int Bytes(int code, char out[2]) {
    if (code >= 0 && code <= 255) {
      out[0] = static_cast<char>(code);
      return 1;
    }
    out[0] = static_cast<char>((code >> 8) & 0xFF);
    out[1] = static_cast<char>(code & 0xFF);
    return 2;
  }

 private:
  std::u16string m_wide;
  std::size_t m_pos = 0;
  bool m_pendingBreak = false;
  bool m_ended = false;
};
