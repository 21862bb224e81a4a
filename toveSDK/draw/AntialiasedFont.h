// Anti-aliased multi-line Shift-JIS text: each character's gray outline is
// fetched once per rendering into a glyph cache, the lines are laid out with
// the markup of CExtendedFont (plus "|a" + RRGGBB, the gradient colour), and
// the outlines are put onto a plane (through an 8-bit DIB with a gray
// palette, copied with the colour key) or written into a software picture
// (optionally with the coverage in the alpha byte). No wrapping.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "toveSDK/frame/Holders.h"

class CFastPlane;
class CDIB32;
class CPlaneBase;

struct GlyphInfo {
  int extent = 0;   // max(box width + origin x, advance)
  int advance = 0;
  int boxWidth = 0;
  int boxHeight = 0;
  int originX = 0;  // box's top-left from the pen on the baseline, y upwards
  int originY = 0;
  // One value a pixel, rows top-down, (boxWidth + 3) & ~3 bytes apart; null
  // for an empty outline.
  auto_array<BYTE> bitmap;
};

struct GlyphLine {
  int height;
  int ascent;
  int width;
  int align;  // 0 left, 1 centre, 2 right
};

class CAntialiasedFont {
 public:
  CAntialiasedFont();
  virtual ~CAntialiasedFont();

  void SetColor(COLORREF colour) { m_colour = colour; }
  void SetBackColor(COLORREF colour) { m_background = colour; }
  void SetGradientColor(COLORREF colour) { m_gradient = colour; }
  void SetHeight(int height) { m_height = height; }
  void SetFace(int face);
  void SetQuality(int option);
  void SetLineSpacing(int pixels) { m_lineSpacing = pixels; }
  void SetWeight(int weight) { m_weight = weight; }
  void SetItalic(bool on) { m_italic = on; }
  void SetUnderline(bool on) { m_underline = on; }
  void SetStrikeOut(bool on) { m_strikeOut = on; }
  void SetShiftJIS(bool on) { m_shiftJIS = on; }
  // 0 to 3 (4, 16, 64 levels, or monochrome); other values change nothing.
  void SetGrayMode(int mode) {
    if (mode >= 0 && mode <= 3) m_grayMode = mode;
  }
  void SetText(const std::string& text) { m_text = text; }

  // Through a picture: an alpha surface holding exactly the text; directly:
  // the text drawn on a keyed plane. An empty text leaves no surface.
  void Render(CFastPlane* plane, bool throughPicture);
  void RenderToDIB(CDIB32* picture, bool alpha);
  // 0 when laid out; 1 (0 x 0) for an empty text or when a font cannot be made.
  int Layout(int& width, int& height);
  // After Layout. A colour of -1 means the colour setting.
  void DrawToPlane(CFastPlane* plane, int x, int y, COLORREF colour);
  void DrawToDIB(CDIB32* picture, int x, int y, COLORREF colour, bool skipEmpty, bool alpha);
  static void EnsureSurface(CPlaneBase* plane, int width, int height);
  // Gray palette of levels + 1 entries for the current gray mode: RGBQUADs /
  // 0x00RRGGBB values.
  void MakeGrayPalette(RGBQUAD* table, COLORREF background, COLORREF text, COLORREF gradient) const;
  void MakeGrayPalette32(DWORD* table, COLORREF background, COLORREF text, COLORREF gradient) const;

  int GetLevels() const;
  const std::vector<GlyphLine>& GetLines() const { return m_lines; }
  const std::map<unsigned, owner_ptr<GlyphInfo>>& GetGlyphCache() const { return m_cache; }

 private:
  std::map<unsigned, owner_ptr<GlyphInfo>> m_cache;
  std::vector<GlyphLine> m_lines;
  std::string m_text;
  int m_quality = 2;
  COLORREF m_colour = 0xFFFFFF;
  COLORREF m_background = 0xFFFFFFFF;
  COLORREF m_gradient = 0xFFFFFF;
  int m_height = 16;
  std::string m_face;
  int m_lineSpacing = 0;
  int m_weight = 300;
  bool m_italic = false;
  bool m_underline = false;
  bool m_strikeOut = false;
  bool m_shiftJIS = true;
  int m_grayMode = 2;
};
