// Text on memory device contexts: our stand-in for the part of GDI the SDK
// writes text with. Fonts are FreeType faces found through fontconfig; the
// four Japanese system faces the game names map to the IPA fonts:
//   "ＭＳ ゴシック" IPAGothic, "ＭＳ Ｐゴシック" IPAPGothic,
//   "ＭＳ 明朝" IPAMincho,   "ＭＳ Ｐ明朝" IPAPMincho,
// and any other name (also the empty one) to the proportional gothic face.
// The proportional faces' figures (0-9) keep the fixed faces' half width,
// as the system's proportional faces do and the game's layouts expect.
//
// Sizes follow GDI: a positive height is the cell height (ascent plus
// descent), a negative one the character (em) height. Text drawn with
// TextOutA is always monochrome (pictures carrying text are copied with a
// colour key, where gray edges would show as halos); gray levels come only
// from GetGlyphOutlineA. Faces and rendered glyphs are cached per face and
// pixel size, so creating and deleting a font per call stays cheap.
// Strings are Shift-JIS bytes (a two-byte character is lead << 8 | trail)
// when the font's character set is SHIFTJIS_CHARSET, single bytes
// (ISO 8859-1) otherwise.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"
#include "platform/gdi/Gdi.h"

struct TovFont;
using HFONT = TovFont*;
using LPCSTR = const char*;

constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD SHIFTJIS_CHARSET = 128;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DRAFT_QUALITY = 1;
constexpr DWORD PROOF_QUALITY = 2;
constexpr DWORD NONANTIALIASED_QUALITY = 3;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD FF_MODERN = 0x30;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_BITMAP = 1;
constexpr UINT GGO_GRAY2_BITMAP = 4;
constexpr UINT GGO_GRAY4_BITMAP = 5;
constexpr UINT GGO_GRAY8_BITMAP = 6;
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmCharSet;
};

struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;  // top-left of the black box from the pen, y upwards
  short gmCellIncX;
  short gmCellIncY;
};

struct FIXED {
  WORD fract;
  short value;
};
struct MAT2 {
  FIXED eM11, eM12, eM21, eM22;
};

// A font; null when no face could be found (fontconfig knows no font at all)
// or the height is out of range (beyond ±2048 pixels). Width, escapement,
// orientation and the precisions are accepted and not used; quality and
// pitch-and-family are kept but drawing is monochrome whatever they say.
// Weight 600 and above is drawn emboldened, italic slanted, since the IPA
// fonts have neither bold nor italic faces.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
// Fonts are GDI objects of platform/gdi: selected into and deleted like the
// others (a font still selected into a DC is refused by DeleteObject).
// Our DCs start without a font; selecting a null HFONT takes the DC's font
// out again (answering it), so a caller can restore the font-less state.
HGDIOBJ SelectObject(HDC dc, HFONT font);
BOOL DeleteObject(HFONT font);

// The DC's selected font's metrics; FALSE without a font.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// Sum of the characters' advance widths (cx) and the font's cell height
// (cy). FALSE without a font.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
COLORREF SetTextColor(HDC dc, COLORREF colour);
// TRANSPARENT or OPAQUE; answers the previous mode (0 for a null DC).
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF colour);
// Draws the text with the top-left of its first cell at (x, y) in the text
// colour, monochrome; an OPAQUE background fills the cells with the
// background colour first. Underline and strike-out are drawn as lines.
// Pixels outside the picture are not written. FALSE without a font.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);

// One character's outline (a Shift-JIS code, lead << 8 | trail, under
// SHIFTJIS_CHARSET). GGO_METRICS fills only the metrics; GGO_BITMAP gives
// 1-bit rows of whole DWORDs, top row first; the gray formats give one byte
// a pixel, 0 to 4, 16 or 64, rows (box width + 3) & ~3 bytes, top row
// first. Without a buffer (or size 0) answers the bytes needed; with one,
// fills it when it is large enough and answers the bytes written. A
// character without ink (a space) answers 0 with a 1 x 1 box. The matrix is
// accepted and not used (callers pass the identity). GDI_ERROR without a
// font, for another format or a buffer too small.
DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       void* buffer, const MAT2* matrix);

// Draws an 8-bit, BI_RGB DIB with its colour table (rows 4-byte aligned;
// negative biHeight: top row first) into the DC at (x, y), converting the
// colours to the DC's format. Answers the rows drawn, 0 for another depth.
// Only whole-bitmap drawing from (0, 0) is supported (srcX, srcY, startScan
// must be 0 and lines the bitmap's height); other calls answer 0.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// The family a face name resolves to (UTF-8), for tests and diagnostics.
const char* FontFamilyOf(LPCSTR faceName);

// Forgets every rendered glyph (faces stay open; fonts stay valid): the next
// text renders its characters afresh. For measuring a text's first drawing
// and for giving memory back.
void FlushFontGlyphs();
