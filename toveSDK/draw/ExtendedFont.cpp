#include "toveSDK/draw/ExtendedFont.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/fs/Codepage.h"
#include "toveSDK/draw/DIB32.h"
#include "toveSDK/draw/FastPlane.h"
#include "toveSDK/draw/TextWalk.h"

const char* GetFontFaceName(int face) {
  static const char* const kFaces[] = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"};
  return face >= 0 && face < 4 ? kFaces[face] : "";
}

int GetFontQuality(int option, int current) {
  static const int kQuality[] = {0, 1, 2, 4, 3};
  return option >= 0 && option < 5 ? kQuality[option] : current;
}

bool CreateGdiFont(HFONT& font, int height, int weight, bool italic, bool underline, bool strikeOut, bool shiftJIS,
                   int quality, const char* faceName) {
  if (font != nullptr) DeleteObject(font);
  font = CreateFontA(height, 0, 0, 0, weight, italic, underline, strikeOut, shiftJIS ? SHIFTJIS_CHARSET : ANSI_CHARSET,
                     0, 0, static_cast<DWORD>(quality), FF_MODERN, faceName);
  return font != nullptr;
}

namespace {

// The style markup may change while a text is walked; the object's own
// settings stay as they are.
struct Style {
  int size;
  int weight;
  bool italic, underline, strikeOut, shiftJIS;
  int quality;
  const char* face;

  bool Make(HFONT& font) const {
    return CreateGdiFont(font, size, weight, italic, underline, strikeOut, shiftJIS, quality, face);
  }
  int Overhang() const { return italic ? size / 4 : 0; }
};

// Wrapping, the same in measuring and drawing: a character that would run
// past the wrap width goes to the next line. It stays only at the start of
// an empty line (no character yet, the pen where the line begins), where a
// character wider than the whole wrap width would otherwise break for
// ever. A line whose pen jumped ahead ("|x") is not such a start.
bool WrapsBefore(int overhang, int cx, int penX, int lineStartX, bool lineHasChar, int wrap) {
  if (overhang + cx + penX <= wrap) return false;
  return lineHasChar || penX != lineStartX;
}

enum MarkupResult { MARKUP_NONE, MARKUP_FONT, MARKUP_PRINT_BAR };

// Applies the style part of one markup letter shared by measuring and
// drawing. Answers whether the font must be re-created, or that the letter
// was "|" (printed as a character). Letters "x", "c", "C", "R" are left to
// the caller (their meaning differs between measuring and drawing), as the
// 'handled' flag tells.
MarkupResult ApplyStyle(int letter, Style& s, TextWalk& walk, bool* handled) {
  *handled = true;
  auto flag = [&](bool& field, bool on) {
    if (field == on) return MARKUP_NONE;
    field = on;
    return MARKUP_FONT;
  };
  switch (letter) {
    case 'B': s.weight = 700; return MARKUP_FONT;
    case 'b': s.weight = 300; return MARKUP_FONT;
    case 'I': return flag(s.italic, true);
    case 'i': return flag(s.italic, false);
    case 'U': return flag(s.underline, true);
    case 'u': return flag(s.underline, false);
    case 'T': return flag(s.strikeOut, true);
    case 't': return flag(s.strikeOut, false);
    case 'J': return flag(s.shiftJIS, true);
    case 'j': return flag(s.shiftJIS, false);
    case 's': s.size = walk.TakeDecimal(2); return MARKUP_FONT;
    case '|': return MARKUP_PRINT_BAR;
    default: *handled = false; return MARKUP_NONE;
  }
}

// A font selected into a DC for one operation: re-creating selects the new
// font before the old one is deleted (a selected font cannot be), and the
// end puts back what the DC held before and deletes the font.
struct FontScope {
  HDC dc = nullptr;
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  bool selected = false;
  ~FontScope() { Restore(); }
  bool Make(const Style& s) {
    HFONT fresh = nullptr;
    if (!s.Make(fresh)) return false;
    HGDIOBJ previous = SelectObject(dc, fresh);
    if (!selected) old = previous;
    selected = true;
    if (font != nullptr) DeleteObject(font);
    font = fresh;
    return true;
  }
  void Restore() {
    if (selected) {
      if (old != nullptr) SelectObject(dc, old);
      else SelectObject(dc, static_cast<HFONT>(nullptr));
      selected = false;
    }
    if (font != nullptr) DeleteObject(font);
    font = nullptr;
  }
};

}  // namespace

CExtendedFont::CExtendedFont() : m_face(GetFontFaceName(0)) {}
CExtendedFont::~CExtendedFont() = default;

void CExtendedFont::SetTextf(const char* format, ...) {
  // The text is cut to the 511 bytes the game's texts always fit in, never
  // writing past the buffer; a lead byte left alone at the cut goes too.
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) {
    SetText(std::string());
    return;
  }
  std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1);
  if (static_cast<std::size_t>(n) > len) {
    std::size_t i = 0;
    while (i < len) {
      const std::size_t step = platform::fs::CharLength(buffer + i, len - i);
      // A lead byte as the last byte kept had its second byte cut off.
      if (step == 1 && i + 1 == len && platform::fs::IsCp932LeadByte(static_cast<unsigned char>(buffer[i]))) break;
      i += step;
    }
    len = i;
  }
  SetText(std::string(buffer, len));
}

int CExtendedFont::GetSize(int& width, int& height, int wrapWidth) {
  width = height = 0;
  const int wrap = wrapWidth > 0 ? wrapWidth : 99999;
  if (m_text.empty()) return 1;
  Style style{m_size, m_weight, m_italic, m_underline, m_strikeOut, m_shiftJIS, m_quality, m_face.c_str()};
  HDC dc = CreateCompatibleDC(nullptr);
  FontScope scope;
  scope.dc = dc;
  if (!scope.Make(style)) {
    DeleteDC(dc);
    return 1;
  }
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);

  m_lines.clear();
  m_lines.push_back(TextLine{0, 0, 0});
  int penX = 0;
  int lastOverhang = 0;
  bool lineHasChar = false;
  int result = 0;
  TextWalk walk(m_text);
  int code = 0;
  for (TextWalk::Kind kind; (kind = walk.Next(&code)) != TextWalk::DONE;) {
    if (kind == TextWalk::CHAR && code == '|') {
      const int letter = walk.Take();
      if (letter < 0) continue;  // a lone bar at the end: dropped
      bool handled = false;
      const MarkupResult r = ApplyStyle(letter, style, walk, &handled);
      if (r == MARKUP_FONT) {
        if (!scope.Make(style)) {
          result = 1;
          break;
        }
        GetTextMetricsA(dc, &tm);
        continue;
      }
      if (r == MARKUP_NONE) {
        if (!handled) {
          switch (letter) {
            case 'x': penX = walk.TakeDecimal(3); break;
            case 'c': walk.Skip(6); break;
            case 'C': m_lines.back().align = 1; break;
            case 'R': m_lines.back().align = 2; break;
            default: break;  // no meaning: both characters dropped
          }
        }
        continue;
      }
      // MARKUP_PRINT_BAR: the bar is measured as an ordinary character.
    }
    if (kind == TextWalk::CHAR) {
      char bytes[2];
      const int n = TextWalk::Bytes(code, bytes);
      SIZE ext{0, 0};
      GetTextExtentPoint32A(dc, bytes, n, &ext);
      TextLine& line = m_lines.back();
      if (line.height < tm.tmHeight) line.height = tm.tmHeight;
      const int overhang = style.Overhang();
      if (WrapsBefore(overhang, ext.cx, penX, 0, lineHasChar, wrap)) {
        walk.PutBackAndBreak();
        continue;
      }
      lastOverhang = overhang;
      penX += ext.cx;
      lineHasChar = true;
      continue;
    }
    // A line end.
    penX += lastOverhang;
    width = std::max(width, penX);
    TextLine& line = m_lines.back();
    if (line.height < 1) line.height = tm.tmHeight;
    line.width = penX;
    height += line.height + m_lineSpacing;
    penX = 0;
    lineHasChar = false;
    const int align = line.align;
    m_lines.push_back(TextLine{0, 0, align});
  }
  if (result != 0) {
    width = height = 0;
  } else {
    if (wrapWidth > 0) width = wrapWidth;
    height -= m_lineSpacing;
  }
  scope.Restore();
  DeleteDC(dc);
  return result;
}

void CExtendedFont::DrawToDC(HDC dc, int x, int y, int areaWidth, int wrapWidth) {
  if (m_text.empty() || dc == nullptr) return;
  const int wrap = wrapWidth > 0 ? wrapWidth : 99999;
  Style style{m_size, m_weight, m_italic, m_underline, m_strikeOut, m_shiftJIS, m_quality, m_face.c_str()};
  FontScope scope;
  scope.dc = dc;
  if (!scope.Make(style)) return;
  std::size_t lineIndex = 0;
  auto lineAt = [&](std::size_t i) { return i < m_lines.size() ? m_lines[i] : TextLine{0, 0, 0}; };
  auto lineStart = [&](const TextLine& line) {
    if (line.align == 1) return (areaWidth - line.width) / 2;
    if (line.align == 2) return areaWidth - line.width;
    return x;
  };
  int penY = y;
  int penX = lineStart(lineAt(0));
  bool lineHasChar = false;
  SetTextColor(dc, m_colour);
  SetBkMode(dc, TRANSPARENT);
  TextWalk walk(m_text);
  int code = 0;
  for (TextWalk::Kind kind; (kind = walk.Next(&code)) != TextWalk::DONE;) {
    if (kind == TextWalk::CHAR && code == '|') {
      const int letter = walk.Take();
      if (letter < 0) continue;
      bool handled = false;
      const MarkupResult r = ApplyStyle(letter, style, walk, &handled);
      if (r == MARKUP_FONT) {
        if (!scope.Make(style)) break;
        continue;
      }
      if (r == MARKUP_NONE) {
        if (!handled) {
          switch (letter) {
            case 'x': penX = x + walk.TakeDecimal(3); break;
            case 'c': SetTextColor(dc, walk.TakeColour()); break;
            default: break;  // C, R and letters without meaning
          }
        }
        continue;
      }
    }
    if (kind == TextWalk::CHAR) {
      char bytes[2];
      const int n = TextWalk::Bytes(code, bytes);
      SIZE ext{0, 0};
      GetTextExtentPoint32A(dc, bytes, n, &ext);
      if (WrapsBefore(style.Overhang(), ext.cx, penX, lineStart(lineAt(lineIndex)), lineHasChar, wrap)) {
        walk.PutBackAndBreak();
        continue;
      }
      // Bottoms of all characters of a line on one line.
      TextOutA(dc, penX, penY + lineAt(lineIndex).height - ext.cy, bytes, n);
      penX += ext.cx;
      lineHasChar = true;
      continue;
    }
    penY += lineAt(lineIndex).height + m_lineSpacing;
    ++lineIndex;
    penX = lineStart(lineAt(lineIndex));
    lineHasChar = false;
  }
}

void CExtendedFont::DrawToPlane(CFastPlane* plane, int, int wrapWidth) {
  if (plane == nullptr) return;
  m_lines.clear();
  int w = 0, h = 0;
  GetSize(w, h, wrapWidth);
  if (w == 0 && h == 0) {
    plane->Release();
    return;
  }
  plane->CreateSurface(w, h, false);
  if (m_background != 0xFFFFFFFF) {
    plane->SetFillColor(m_background);
    plane->Clear();
  }
  HDC dc = plane->BeginPaint();
  if (dc != nullptr) {
    DrawToDC(dc, 0, 0, w, wrapWidth);
    plane->EndPaint();
  }
  m_lines.clear();
}

void CExtendedFont::DrawToDIB(CDIB32* picture, int, int wrapWidth) {
  if (picture == nullptr) return;
  m_lines.clear();
  int w = 0, h = 0;
  GetSize(w, h, wrapWidth);
  if (w == 0 && h == 0) {
    picture->Release();
    return;
  }
  picture->CreateSurface(w, h, false);
  CDIB32 work;
  CDIB32Base* impl = work.GetDIB32BasePtr();
  CDIB32Base* target = picture->GetDIB32BasePtr();
  if (impl != nullptr && target != nullptr) {
    impl->SetDIBMode(true);
    if (impl->CreateSurface(w, h) == 0) {
      // COLORREF 0x00BBGGRR into the picture's 0x00RRGGBB.
      const DWORD fill = m_background == 0xFFFFFFFF
                             ? 0xFFFFFFFF
                             : ((m_background & 0xFF) << 16) | (m_background & 0xFF00) | ((m_background >> 16) & 0xFF);
      impl->Clear(fill);
      DrawToDC(impl->GetDC(), 0, 0, w, wrapWidth);
      target->Copy(&work, 0, 0);
    }
  }
  m_lines.clear();
}
