// A light font setting that only measures a multi-line Shift-JIS text (no
// markup): lines at the byte 0x0A, each a line pitch below the previous.
#pragma once

#include <string>

class CFont {
 public:
  CFont();
  virtual ~CFont();

  // Size and line pitch both become the value.
  void SetSize(int size) {
    m_size = size;
    m_linePitch = size;
  }
  void SetLinePitch(int pixels) { m_linePitch = pixels; }
  void SetFace(int face);
  void SetQuality(int option);
  void SetWeight(int weight) { m_weight = weight; }
  void SetItalic(bool on) { m_italic = on; }
  void SetUnderline(bool on) { m_underline = on; }
  void SetStrikeOut(bool on) { m_strikeOut = on; }
  void SetText(const std::string& text) { m_text = text; }

  // Widest line + 3 by (line pitch x earlier lines + last line's height + 3).
  // 0 when measured; 1 (0 x 0) for an empty text or when no font is made.
  // Lines of any length are measured whole.
  int GetSize(int& width, int& height);

 private:
  std::string m_text;
  int m_quality = 2;
  int m_size = 16;
  std::string m_face;
  int m_linePitch = 20;
  int m_weight = 300;
  bool m_italic = false;
  bool m_underline = false;
  bool m_strikeOut = false;
};
