#include "toveSDK/draw/Font.h"

#include <algorithm>

#include "platform/fs/Codepage.h"
#include "platform/font/Font.h"
#include "toveSDK/draw/ExtendedFont.h"

CFont::CFont() : m_face(GetFontFaceName(0)) {
  SetSize(16);
  SetLinePitch(20);
}
CFont::~CFont() = default;

void CFont::SetFace(int face) { m_face = GetFontFaceName(face); }
void CFont::SetQuality(int option) { m_quality = GetFontQuality(option, m_quality); }

int CFont::GetSize(int& width, int& height) {
  width = height = 0;
  if (m_text.empty()) return 1;
  HFONT font = CreateFontA(m_size, 0, 0, 0, m_weight, m_italic, m_underline, m_strikeOut, SHIFTJIS_CHARSET, 0, 0,
                           static_cast<DWORD>(m_quality), FF_MODERN, m_face.c_str());
  if (font == nullptr) return 1;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  const int overhang = m_italic ? m_size / 4 : 0;
  // Lines are split at a line feed that is a character of its own (a stray
  // lead byte takes a 0x0A after it along, as the measuring walks it) and
  // measured whole, whatever their length.
  int widest = 0;
  int sum = 0;
  std::size_t start = 0;
  SIZE ext{0, 0};
  for (;;) {
    const std::size_t end = platform::fs::FindChars(m_text, "\n", start);
    const std::size_t len = (end == std::string::npos ? m_text.size() : end) - start;
    ext = SIZE{0, 0};
    GetTextExtentPoint32A(dc, m_text.data() + start, static_cast<int>(len), &ext);
    widest = std::max(widest, static_cast<int>(ext.cx) + overhang);
    if (end == std::string::npos) break;
    sum += m_linePitch;
    start = end + 1;
  }
  width = widest + 3;
  height = sum + ext.cy + 3;
  // A selected font cannot be deleted: the DC goes first (giving it back).
  DeleteDC(dc);
  DeleteObject(font);
  return 0;
}
