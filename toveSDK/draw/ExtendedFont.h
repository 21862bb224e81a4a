// The game's text output: multi-line Shift-JIS text with in-text markup,
// measured and drawn onto planes, software pictures and device contexts.
//
// Markup: "|" and one letter, in force to the end of the text:
//   B/b bold on/off, I/i italic, U/u underline, T/t strike-out, J/j Shift-JIS
//   character set; s## size; x### pen x from the area's left edge;
//   cRRGGBB text colour (drawing only); C/R centre/right alignment of the
//   current line and those after it; || one "|". Any other letter is dropped.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/font/Font.h"

class CFastPlane;
class CDIB32;

// Face name of a face number: 0 "ＭＳ ゴシック", 1 "ＭＳ Ｐゴシック",
// 2 "ＭＳ 明朝", 3 "ＭＳ Ｐ明朝", any other "" (the system chooses).
const char* GetFontFaceName(int face);
// The CreateFontA quality stored for a quality option 0-4 (0, 1, 2, 4, 3);
// any other option leaves `current`.
int GetFontQuality(int option, int current);

// Deletes the font held (if any) and creates one (width, escapement and
// orientation 0, character set 128 or 0, pitch-and-family FF_MODERN). True
// when a font was made; the handle is null otherwise.
bool CreateGdiFont(HFONT& font, int height, int weight, bool italic, bool underline, bool strikeOut, bool shiftJIS,
                   int quality, const char* faceName);

struct TextLine {
  int height;  // pixels
  int width;   // pixels
  int align;   // 0 left, 1 centre, 2 right
};

class CExtendedFont {
 public:
  CExtendedFont();
  virtual ~CExtendedFont();

  void SetSize(int size) { m_size = size; }
  void SetColor(COLORREF colour) { m_colour = colour; }
  // -1 (0xFFFFFFFF): no background.
  void SetBackColor(COLORREF colour) { m_background = colour; }
  void SetLineSpacing(int pixels) { m_lineSpacing = pixels; }
  void SetWeight(int weight) { m_weight = weight; }
  void SetFace(int face) { m_face = GetFontFaceName(face); }
  void SetQuality(int option) { m_quality = GetFontQuality(option, m_quality); }
  void SetItalic(bool on) { m_italic = on; }
  void SetUnderline(bool on) { m_underline = on; }
  void SetStrikeOut(bool on) { m_strikeOut = on; }
  void SetShiftJIS(bool on) { m_shiftJIS = on; }
  void SetText(const std::string& text) { m_text = text; }
  // printf-style; the result is cut to 511 bytes (never in the middle of a
  // two-byte character).
  void SetTextf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Size of the text with the wrap width (0 or less: no wrapping; with one,
  // the width reported is the wrap width). 0 when measured, 1 for an empty
  // text or when a font cannot be made (width and height then 0).
  int GetSize(int& width, int& height, int wrapWidth = 0);
  // Re-creates the plane at the measured size and draws the text on it (an
  // empty text releases the plane). The int argument is not used.
  void DrawToPlane(CFastPlane* plane, int unused = 0, int wrapWidth = 0);
  void DrawToDIB(CDIB32* picture, int unused = 0, int wrapWidth = 0);
  // Draws with the lines GetSize measured with the same wrap width; areaWidth
  // is what centred and right-aligned lines align within.
  void DrawToDC(HDC dc, int x, int y, int areaWidth, int wrapWidth);

  const std::string& GetText() const { return m_text; }
  int GetWeight() const { return m_weight; }
  const std::vector<TextLine>& GetLines() const { return m_lines; }

 private:
  std::vector<TextLine> m_lines;
  std::string m_text;
  int m_quality = 2;
  COLORREF m_colour = 0xFFFFFF;
  COLORREF m_background = 0xFFFFFFFF;
  int m_size = 16;
  std::string m_face;
  int m_lineSpacing = 0;
  int m_weight = 300;
  bool m_italic = false;
  bool m_underline = false;
  bool m_strikeOut = false;
  bool m_shiftJIS = true;
};
