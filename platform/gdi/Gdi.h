// Memory device contexts: our stand-in for the part of GDI the SDK draws
// pictures through. A device context (HDC) here is always a view of picture
// memory: a DIB section we allocate (CreateDIBSection + SelectObject into a
// CreateCompatibleDC), or the memory of any plane in any of the SDK's pixel
// formats (CreatePlaneDC). Text and polygon drawing are added on the same
// object; everything here works on (pixels, pitch, width, height, format).
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

// Pixel formats a device context can hold: the SDK's SurfaceType codes, so a
// plane passes its own code unchanged.
enum GdiPixelFormat : int {
  GDI_FORMAT_NONE = 0,
  GDI_FORMAT_PAL8 = 2,      // palette index (the DC's colour table)
  GDI_FORMAT_RGB565 = 3,
  GDI_FORMAT_RGB555 = 4,    // bit 15 unused
  GDI_FORMAT_RGB888 = 5,    // bytes blue, green, red
  GDI_FORMAT_BGR888 = 6,    // bytes red, green, blue
  GDI_FORMAT_XRGB8888 = 7,  // bytes blue, green, red, unused (written 0)
  GDI_FORMAT_XBGR8888 = 8,  // bytes red, green, blue, unused (written 0)
  GDI_FORMAT_ARGB4565 = 10, // RGB565 word, alpha 0..15 in byte 2, byte 3 unused
  GDI_FORMAT_ARGB4555 = 11, // RGB555 word, alpha 0..15 in byte 2, byte 3 unused
  GDI_FORMAT_ARGB8888 = 12, // bytes blue, green, red, alpha
  GDI_FORMAT_ABGR8888 = 13, // bytes red, green, blue, alpha
};

// Bytes a pixel of a format (0 for none or an unknown code).
int GdiBytesPerPixel(int format);

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// GetDeviceCaps indices.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// A memory DC with no picture selected (drawing into it does nothing).
// The argument is accepted for the Win32 shape and not used.
HDC CreateCompatibleDC(HDC reference);
// A DC over a plane's memory, in any format above. `pitch` may be negative
// (rows stored bottom-up); the memory stays the caller's and must outlive
// the DC. Null for a format we do not know or a size of 0 or less.
HDC CreatePlaneDC(void* pixels, LONG pitch, int width, int height, int format);
// Frees the DC (never the memory or the bitmap selected into it).
BOOL DeleteDC(HDC dc);

// A DIB section: memory of our own for 8 (with the colour table given), 16
// (RGB555), 24 or 32 bits a pixel, BI_RGB. A negative height means rows top
// row first; a positive one stores the bottom row first, as Windows does.
// An 8-bit section takes its colour table from info->bmiColors: biClrUsed
// entries, or 256 when that is 0 (the caller's block must hold them).
// *bits receives the first stored row. Null (and *bits null) for other
// depths, compression, sizes of 0 or less, or more than 64 M pixels.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Selects a bitmap into a memory DC, which then draws into its memory;
// returns the previously selected object (null at first).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Frees a GDI object. A bitmap still selected into a DC is refused (FALSE).
BOOL DeleteObject(HGDIOBJ object);
// The handle kinds are distinct incomplete types here, so each kind has its
// overload in place of Windows' implicit handle conversions.
HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap);
BOOL DeleteObject(HBITMAP bitmap);

int GetDeviceCaps(HDC dc, int index);

// Pixel access. GetPixel answers a COLORREF (0x00BBGGRR; narrow channels
// widened by a shift, low bits 0) or CLR_INVALID outside the picture;
// SetPixel stores the nearest colour and answers it.
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

// The same in the SDK's own 0xAARRGGBB order. Reading gives alpha 255 for
// formats without alpha (4-bit alpha widened by a shift); writing keeps the
// top bits of each channel, writes alpha into formats that have it and 0
// into unused bytes. Outside the picture: read 0, write nothing.
std::uint32_t GdiReadPixel(HDC dc, int x, int y);
void GdiWritePixel(HDC dc, int x, int y, std::uint32_t argb);

// Draws a block of 0xAARRGGBB pixels (rows srcPitch bytes apart) with its
// top-left corner at (x, y), clipped to the picture, converting to the DC's
// format (alpha handled as GdiWritePixel). Returns the number of rows drawn;
// 0 when nothing was.
int GdiDrawPixels32(HDC dc, int x, int y, const std::uint32_t* src, int width, int height, LONG srcPitch);

// What a DC currently draws into (format GDI_FORMAT_NONE when nothing).
struct GdiSurface {
  BYTE* pixels = nullptr;  // top row
  LONG pitch = 0;
  int width = 0;
  int height = 0;
  int format = GDI_FORMAT_NONE;
};
GdiSurface GdiSurfaceOf(HDC dc);

// --- pens, brushes and polygons ----------------------------------------------
// Only what the SDK draws with: solid 1-pixel pens, solid brushes, the null
// pen and brush, and filled polygons in either fill mode. A new DC holds
// the stock black pen and white brush and fills ALTERNATE, as GDI's do.
struct TovPen;
struct TovBrush;
using HPEN = TovPen*;
using HBRUSH = TovBrush*;

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Stock objects (GetStockObject indices).
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

// Polygon fill modes: ALTERNATE fills where an odd number of edges lie to
// the left of a pixel, WINDING where the edges' winding number is not 0.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// PS_SOLID of width 0 or 1 (both one pixel, a cosmetic pen) and PS_NULL;
// any other style or width is refused with null rather than drawn wrongly.
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
// One of the six stock objects above; null for another index. Stock objects
// may be selected and "deleted" (DeleteObject answers TRUE, frees nothing).
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HPEN pen);
HGDIOBJ SelectObject(HDC dc, HBRUSH brush);
BOOL DeleteObject(HPEN pen);
BOOL DeleteObject(HBRUSH brush);

// The previous mode; 0 (and no change) for a null DC or another mode.
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);

// Fills the polygon through the points with the DC's brush by its fill
// mode, then outlines it with the DC's pen (closing it back to the first
// point). Vertices are pixel corners: a pixel is filled when its centre
// (x + 0.5, y + 0.5) lies inside, and a centre exactly on an edge counts as
// inside when the inside lies to its right (so the square 0,0 - 10,0 -
// 10,10 - 0,10 fills 10 x 10 pixels). The outline is GDI's 1-pixel line from each vertex to
// the next, end pixel left to the next line, so it covers every vertex pixel
// (that square with the default pen covers 11 x 11). Everything is clipped
// to the picture. FALSE for a null DC or points, fewer than 2 points, or a
// coordinate outside +-2^27 (GDI's own limit).
BOOL Polygon(HDC dc, const POINT* points, int count);
