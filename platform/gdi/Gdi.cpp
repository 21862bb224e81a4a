/*
 * Emulates a small part of Windows GDI over plain memory: device contexts, bitmaps, pens, brushes,
 * single pixels and filled polygons. A DC gets its picture either from the caller's memory or from
 * a bitmap selected into it, and carries its own copy of the surface description and palette.
 * Pixel access goes through a common ARGB value, which Read and Write convert from and to the
 * surface format; polygons encode their colour once and stamp it along clipped runs. Objects count
 * the DCs that hold them, and an object must be out of all of them before it can be deleted.
 */
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/GdiObjects.h"

namespace {

using u32 = std::uint32_t;

// A size of 0 bytes is how GdiBytesPerPixel reports a format it does not know.
bool KnownFormat(int f) { return GdiBytesPerPixel(f) != 0; }

// Does no bounds check, so callers test with Inside or clip first. The pitch is signed: with
// bottom-up pictures it is negative and pixels points at the top row, so the same sum serves both
// orders. The factors are widened before they are multiplied, to keep large pictures from
// overflowing int.
BYTE* PixelAt(const GdiSurface& s, int x, int y) {
  return s.pixels + static_cast<std::ptrdiff_t>(s.pitch) * y + static_cast<std::ptrdiff_t>(x) * GdiBytesPerPixel(s.format);
}

// Null pixels count as outside, so a DC without a picture is turned away by the same test as a bad
// coordinate.
bool Inside(const GdiSurface& s, int x, int y) {
  return s.pixels != nullptr && x >= 0 && y >= 0 && x < s.width && y < s.height;
}

// The distance is the sum of the three channel differences; alpha plays no part. With the strict
// comparison the lowest index wins among equals, and an empty palette gives 0.
int NearestColour(const TovDC* dc, u32 argb) {
  int best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (int i = 0; i < dc->colourCount; ++i) {
    const RGBQUAD& q = dc->colours[i];
    int dist = std::abs(static_cast<int>((argb >> 16) & 255) - q.rgbRed) +
               std::abs(static_cast<int>((argb >> 8) & 255) - q.rgbGreen) + std::abs(static_cast<int>(argb & 255) - q.rgbBlue);
    if (dist < bestDistance) {
      bestDistance = dist;
      best = i;
    }
  }
  return best;
}

// Gives 0xAARRGGBB whatever the format. Formats without alpha read as opaque. Narrow channels are
// shifted up with their low bits left 0, so a full five-bit red of 31 reads as 248 and a four-bit
// alpha of 15 as 240. Palette pixels are looked up in the DC's colours, not the bitmap's. An
// unknown format reads as 0.
u32 Read(const TovDC* dc, const BYTE* p) {
  const int f = dc->surface.format;
  switch (f) {
    case GDI_FORMAT_PAL8: {
      const RGBQUAD& q = dc->colours[*p];
      return 0xFF000000u | static_cast<u32>(q.rgbRed) << 16 | static_cast<u32>(q.rgbGreen) << 8 | q.rgbBlue;
    }
    case GDI_FORMAT_RGB565:
    case GDI_FORMAT_ARGB4565: {
      u32 w = static_cast<u32>(p[0] | p[1] << 8);
      u32 a = f == GDI_FORMAT_ARGB4565 ? (p[2] & 15u) << 4 : 255u;
      return a << 24 | ((w >> 11) & 31) << 19 | ((w >> 5) & 63) << 10 | (w & 31) << 3;
    }
    case GDI_FORMAT_RGB555:
    case GDI_FORMAT_ARGB4555: {
      u32 w = static_cast<u32>(p[0] | p[1] << 8);
      u32 a = f == GDI_FORMAT_ARGB4555 ? (p[2] & 15u) << 4 : 255u;
      return a << 24 | ((w >> 10) & 31) << 19 | ((w >> 5) & 31) << 11 | (w & 31) << 3;
    }
    case GDI_FORMAT_RGB888:
    case GDI_FORMAT_XRGB8888:
      return 0xFF000000u | static_cast<u32>(p[2]) << 16 | static_cast<u32>(p[1]) << 8 | p[0];
    case GDI_FORMAT_BGR888:
    case GDI_FORMAT_XBGR8888:
      return 0xFF000000u | static_cast<u32>(p[0]) << 16 | static_cast<u32>(p[1]) << 8 | p[2];
    case GDI_FORMAT_ARGB8888:
      return static_cast<u32>(p[3]) << 24 | static_cast<u32>(p[2]) << 16 | static_cast<u32>(p[1]) << 8 | p[0];
    case GDI_FORMAT_ABGR8888:
      return static_cast<u32>(p[3]) << 24 | static_cast<u32>(p[0]) << 16 | static_cast<u32>(p[1]) << 8 | p[2];
  }
  return 0;
}

// The counterpart of Read: narrow channels lose their low bits by truncation, not rounding, so red
// 255 becomes 31 and red 7 becomes 0. The formats with an unused fourth byte get 0 there, while
// the two with four-bit alpha leave their fourth byte as it was.
void Write(const TovDC* dc, BYTE* p, u32 argb) {
  const u32 a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  switch (dc->surface.format) {
    case GDI_FORMAT_PAL8:
      *p = static_cast<BYTE>(NearestColour(dc, argb));
      break;
    case GDI_FORMAT_RGB565:
    case GDI_FORMAT_ARGB4565: {
      u32 w = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
      p[0] = static_cast<BYTE>(w);
      p[1] = static_cast<BYTE>(w >> 8);
      if (dc->surface.format == GDI_FORMAT_ARGB4565) p[2] = static_cast<BYTE>(a >> 4);
      break;
    }
    case GDI_FORMAT_RGB555:
    case GDI_FORMAT_ARGB4555: {
      u32 w = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
      p[0] = static_cast<BYTE>(w);
      p[1] = static_cast<BYTE>(w >> 8);
      if (dc->surface.format == GDI_FORMAT_ARGB4555) p[2] = static_cast<BYTE>(a >> 4);
      break;
    }
    case GDI_FORMAT_RGB888:
      p[0] = static_cast<BYTE>(b), p[1] = static_cast<BYTE>(g), p[2] = static_cast<BYTE>(r);
      break;
    case GDI_FORMAT_BGR888:
      p[0] = static_cast<BYTE>(r), p[1] = static_cast<BYTE>(g), p[2] = static_cast<BYTE>(b);
      break;
    case GDI_FORMAT_XRGB8888:
    case GDI_FORMAT_ARGB8888:
      p[0] = static_cast<BYTE>(b), p[1] = static_cast<BYTE>(g), p[2] = static_cast<BYTE>(r);
      p[3] = dc->surface.format == GDI_FORMAT_ARGB8888 ? static_cast<BYTE>(a) : 0;
      break;
    case GDI_FORMAT_XBGR8888:
    case GDI_FORMAT_ABGR8888:
      p[0] = static_cast<BYTE>(r), p[1] = static_cast<BYTE>(g), p[2] = static_cast<BYTE>(b);
      p[3] = dc->surface.format == GDI_FORMAT_ABGR8888 ? static_cast<BYTE>(a) : 0;
      break;
  }
}

// The six stock objects live as long as the program; a DC whose pen or
// brush is null holds the stock black pen or white brush.
TovPen* StockPen(int index) {
  static TovPen white(PS_SOLID, RGB(255, 255, 255)), black(PS_SOLID, RGB(0, 0, 0)), none(PS_NULL, 0);
  TovPen* p = index == WHITE_PEN ? &white : index == BLACK_PEN ? &black : index == NULL_PEN ? &none : nullptr;
  // DeleteObject relies on this mark to leave these static objects alone, so it is set before the
  // pointer is handed out. An index that is no pen gives null, which lets GetStockObject go on to
  // the brushes.
  if (p != nullptr) p->stock = true;
  return p;
}

TovBrush* StockBrush(int index) {
  static TovBrush white(false, RGB(255, 255, 255)), black(false, RGB(0, 0, 0)), none(true, 0);
  TovBrush* b = index == WHITE_BRUSH ? &white : index == BLACK_BRUSH ? &black : index == NULL_BRUSH ? &none : nullptr;
  if (b != nullptr) b->stock = true;
  return b;
}

}  // namespace

// The two formats with four-bit alpha take four bytes, not three: a 16-bit colour, a byte for the
// alpha and one spare.
int GdiBytesPerPixel(int format) {
  switch (format) {
    case GDI_FORMAT_PAL8: return 1;
    case GDI_FORMAT_RGB565: case GDI_FORMAT_RGB555: return 2;
    case GDI_FORMAT_RGB888: case GDI_FORMAT_BGR888: return 3;
    case GDI_FORMAT_XRGB8888: case GDI_FORMAT_XBGR8888: case GDI_FORMAT_ARGB4565:
    case GDI_FORMAT_ARGB4555: case GDI_FORMAT_ARGB8888: case GDI_FORMAT_ABGR8888: return 4;
  }
  return 0;
}

// The argument is ignored, so nothing is taken over from the DC passed in.
HDC CreateCompatibleDC(HDC) { return new TovDC; }

// The pixels are used in place, not copied, so the caller's memory must outlive the DC. The pitch
// is taken as given, in bytes; width, height and format are checked because later clipping and
// addressing depend on them.
HDC CreatePlaneDC(void* pixels, LONG pitch, int width, int height, int format) {
  if (pixels == nullptr || width <= 0 || height <= 0 || !KnownFormat(format)) return nullptr;
  TovDC* dc = new TovDC;
  dc->surface = GdiSurface{static_cast<BYTE*>(pixels), pitch, width, height, format};
  if (format == GDI_FORMAT_PAL8) {
    // A grey ramp until the plane's palette is known.
    for (int i = 0; i < 256; ++i) dc->colours[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    dc->colourCount = 256;
  }
  return dc;
}

// Releases the DC's hold on what is selected without deleting those objects; afterwards
// DeleteObject can succeed on them if no other DC holds them.
BOOL DeleteDC(HDC dc) {
  if (dc == nullptr) return FALSE;
  if (dc->bitmap != nullptr) --dc->bitmap->selectedInto;
  for (HGDIOBJ o : {dc->font, dc->pen, dc->brush}) {
    if (o != nullptr) --o->selectedInto;
  }
  delete dc;
  return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const std::int64_t w = h.biWidth;
  // Widened before the sign is turned, since the negation of the smallest 32-bit height does not
  // fit in 32 bits.
  const std::int64_t hh = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  if (h.biCompression != BI_RGB || w <= 0 || hh <= 0 || w > 65536 || hh > 65536 || w * hh > 64ll * 1024 * 1024) return nullptr;
  int format;
  switch (h.biBitCount) {
    case 8: format = GDI_FORMAT_PAL8; break;
    case 16: format = GDI_FORMAT_RGB555; break;
    case 24: format = GDI_FORMAT_RGB888; break;
    case 32: format = GDI_FORMAT_XRGB8888; break;
    default: return nullptr;
  }
  auto* bm = new TovBitmap;
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
  // = 4 words, so 16 bytes.
  const std::int64_t stride = ((w * h.biBitCount + 31) / 32) * 4;
  // Sized in units of eight bytes, rounded up: 3 rows of 4 bytes are 12 bytes, (12 + 7) / 8 = 2
  // units. The zero fill makes a new picture start out black in the direct-colour formats.
  bm->memory.assign(static_cast<std::size_t>((stride * hh + 7) / 8), 0);
  BYTE* base = reinterpret_cast<BYTE*>(bm->memory.data());
  const bool topDown = h.biHeight < 0;
  bm->surface.width = static_cast<int>(w);
  bm->surface.height = static_cast<int>(hh);
  bm->surface.format = format;
  // Bottom-up memory seen from the top row: start at the last stored row.
  bm->surface.pitch = static_cast<LONG>(topDown ? stride : -stride);
  // With 3 rows of 16 bytes, a bottom-up picture has its top row at base + 32 and its last row at
  // base.
  bm->surface.pixels = topDown ? base : base + stride * (hh - 1);
  if (format == GDI_FORMAT_PAL8) {
    std::uint32_t n = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed;
    // As with Windows, the caller's BITMAPINFO carries biClrUsed entries (all
    // 256 when 0); the rest stay black.
    std::memcpy(bm->colours, info->bmiColors, sizeof(RGBQUAD) * n);
    bm->colourCount = 256;
  }
  // The caller gets the start of the memory, which for a bottom-up picture is the bottom row and
  // not surface.pixels.
  if (bits != nullptr) *bits = base;
  return bm;
}

// Puts the object in the slot for its kind and returns the one it displaces, moving the hold count
// from the old to the new. Selecting the object already there leaves its count unchanged. The
// first bitmap or font selected into an empty slot returns null; pens and brushes return a stock
// object instead.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (dc == nullptr || object == nullptr) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (object->kind) {
    case TovGdiObject::BITMAP: {
      auto* bm = static_cast<TovBitmap*>(object);
      previous = dc->bitmap;
      if (dc->bitmap != nullptr) --dc->bitmap->selectedInto;
      dc->bitmap = bm;
      ++bm->selectedInto;
      // The DC takes a copy of the description and the palette, but the pixel pointer in it still
      // leads to the bitmap's memory, so drawing changes the bitmap itself.
      dc->surface = bm->surface;
      std::memcpy(dc->colours, bm->colours, sizeof dc->colours);
      dc->colourCount = bm->colourCount;
      break;
    }
    case TovGdiObject::FONT: previous = dc->font; dc->font = object; break;
    case TovGdiObject::PEN: previous = dc->pen; dc->pen = object; break;
    case TovGdiObject::BRUSH: previous = dc->brush; dc->brush = object; break;
  }
  // Bitmaps have moved their counts in their own case above; counting them here again would upset
  // the balance DeleteObject depends on.
  if (previous != nullptr && object->kind != TovGdiObject::BITMAP) --previous->selectedInto;
  if (object->kind != TovGdiObject::BITMAP) ++object->selectedInto;
  // A DC that never had a pen or brush selected gives back the stock one
  // it stands for, so selecting the answer again restores the default.
  if (previous == nullptr && object->kind == TovGdiObject::PEN) return StockPen(BLACK_PEN);
  if (previous == nullptr && object->kind == TovGdiObject::BRUSH) return StockBrush(WHITE_BRUSH);
  return previous;
}

// A stock object reports success and stays. Null, or an object still selected into some DC, is
// refused, so no DC is left with a dangling pointer.
BOOL DeleteObject(HGDIOBJ object) {
  if (object != nullptr && object->stock) return TRUE;  // stock objects are never freed
  if (object == nullptr || object->selectedInto > 0) return FALSE;
  delete object;
  return TRUE;
}

// The resolution is a fixed 96 dots per inch, even for a null DC. BITSPIXEL counts storage, so the
// formats with four-bit alpha report 32.
int GetDeviceCaps(HDC dc, int index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return dc != nullptr ? dc->surface.width : 0;
    case VERTRES: return dc != nullptr ? dc->surface.height : 0;
    case BITSPIXEL: return dc != nullptr ? GdiBytesPerPixel(dc->surface.format) * 8 : 0;
  }
  return 0;
}

GdiSurface GdiSurfaceOf(HDC dc) { return dc != nullptr ? dc->surface : GdiSurface{}; }

std::uint32_t GdiReadPixel(HDC dc, int x, int y) {
  if (dc == nullptr || !Inside(dc->surface, x, y)) return 0;
  return Read(dc, PixelAt(dc->surface, x, y));
}

void GdiWritePixel(HDC dc, int x, int y, std::uint32_t argb) {
  if (dc == nullptr || !Inside(dc->surface, x, y)) return;
  Write(dc, PixelAt(dc->surface, x, y), argb);
}

// A COLORREF keeps red in its low byte, the reverse of the ARGB value, hence the repacking; alpha
// is dropped.
COLORREF GetPixel(HDC dc, int x, int y) {
  if (dc == nullptr || !Inside(dc->surface, x, y)) return CLR_INVALID;
  u32 v = Read(dc, PixelAt(dc->surface, x, y));
  return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
}

// Returns what the surface now holds, which may differ from the colour asked for: pure red 255 on
// RGB565 comes back as 248. The value written has alpha 0.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  if (dc == nullptr || !Inside(dc->surface, x, y)) return CLR_INVALID;
  BYTE* p = PixelAt(dc->surface, x, y);
  Write(dc, p, static_cast<u32>(GetRValue(colour)) << 16 | static_cast<u32>(GetGValue(colour)) << 8 | GetBValue(colour));
  return GetPixel(dc, x, y);
}

// Copies without blending and returns the number of rows left after clipping, 0 if none. srcPitch
// is in bytes.
int GdiDrawPixels32(HDC dc, int x, int y, const std::uint32_t* src, int width, int height, LONG srcPitch) {
  if (dc == nullptr || src == nullptr || dc->surface.pixels == nullptr) return 0;
  const GdiSurface& s = dc->surface;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // The far edges are summed in 64 bits, so a large position plus a large size cannot wrap. With x
  // = -3, width 10 and a surface 5 wide, columns 0 to 4 are drawn from source columns 3 to 7.
  const int x1 = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(x) + width, s.width));
  const int y1 = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(y) + height, s.height));
  if (x0 >= x1 || y0 >= y1) return 0;
  const int bpp = GdiBytesPerPixel(s.format);
  for (int row = y0; row < y1; ++row) {
    const u32* in = reinterpret_cast<const u32*>(reinterpret_cast<const BYTE*>(src) + static_cast<std::ptrdiff_t>(srcPitch) * (row - y));
    BYTE* out = PixelAt(s, x0, row);
    // Source and surface share one layout here, so the whole row is copied, alpha included.
    if (s.format == GDI_FORMAT_ARGB8888) {
      std::memcpy(out, in + (x0 - x), static_cast<std::size_t>(x1 - x0) * 4);
      continue;
    }
    for (int col = x0; col < x1; ++col, out += bpp) Write(dc, out, in[col - x]);
  }
  return y1 - y0;
}

// The cast picks the overload for the base handle; without it the call would resolve to this same
// function and recurse without end. The other typed overloads below do the same.
HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap) { return SelectObject(dc, static_cast<HGDIOBJ>(bitmap)); }
BOOL DeleteObject(HBITMAP bitmap) { return DeleteObject(static_cast<HGDIOBJ>(bitmap)); }

// --- pens, brushes and polygons ----------------------------------------------

namespace {

// The fallback is the same stock pen that SelectObject returns when the slot was empty, so drawing
// and reselecting agree on the default.
const TovPen* PenOf(const TovDC* dc) {
  return dc->pen != nullptr ? static_cast<const TovPen*>(dc->pen) : StockPen(BLACK_PEN);
}
const TovBrush* BrushOf(const TovDC* dc) {
  return dc->brush != nullptr ? static_cast<const TovBrush*>(dc->brush) : StockBrush(WHITE_BRUSH);
}

// A colour encoded once in the DC's pixel format, then stamped along runs.
struct Stamp {
  // Starts as zeros because Write leaves the fourth byte of the four-bit alpha formats alone,
  // while Run copies all four.
  BYTE bytes[4] = {};
  int size = 0;

  // Encoding once also means a single palette search per colour on 8-bit surfaces, instead of one
  // per pixel.
  Stamp(const TovDC* dc, COLORREF colour) : size(GdiBytesPerPixel(dc->surface.format)) {
    // As SetPixel: GDI writes no alpha, so alpha bytes become 0.
    Write(dc, bytes, static_cast<u32>(GetRValue(colour)) << 16 | static_cast<u32>(GetGValue(colour)) << 8 |
                         GetBValue(colour));
  }
  // Does not clip: the caller guarantees that count pixels from p lie on one row of the surface.
  // Going through memcpy avoids any demand on the alignment of p.
  void Run(BYTE* p, int count) const {
    switch (size) {
      case 1: std::memset(p, bytes[0], static_cast<std::size_t>(count)); break;
      case 2: {
        std::uint16_t v;
        std::memcpy(&v, bytes, 2);
        for (int i = 0; i < count; ++i, p += 2) std::memcpy(p, &v, 2);
        break;
      }
      case 4: {
        u32 v;
        std::memcpy(&v, bytes, 4);
        for (int i = 0; i < count; ++i, p += 4) std::memcpy(p, &v, 4);
        break;
      }
      default:
        for (int i = 0; i < count; ++i, p += size) std::memcpy(p, bytes, static_cast<std::size_t>(size));
    }
  }
};

// Bounds the coordinates so that the products in FillPolygon and Line stay below 2^60 and fit in
// 64 bits.
constexpr std::int64_t kCoordLimit = std::int64_t{1} << 27;

// Floor and ceiling of a / b for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// C++ division cuts towards zero, which is wrong for negative coordinates. FloorDiv(-7, 2) gives
// -((7 + 1) / 2) = -4, and CeilDiv(7, 2) negates that to 4.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// Stored top to bottom whichever way it was drawn, which keeps the divisor in the crossing formula
// positive; dir remembers the original direction for winding fills.
struct Edge {
  std::int64_t x0, y0, x1, y1;  // y0 < y1
  int dir;                      // +1 drawn downwards, -1 upwards
};

struct Crossing {
  std::int64_t first;  // first pixel column whose centre lies right of the edge
  int dir;
};

// Scan conversion by pixel centres: for each visible row, find where the edges cross it, sort
// those columns and fill between neighbours. Left and top borders belong to the shape, right and
// bottom ones do not, so a square from 0,0 to 4,4 fills columns and rows 0 to 3, and shapes
// sharing an edge do not overlap.
void FillPolygon(const TovDC* dc, const POINT* pts, int count, COLORREF colour, bool winding) {
  const GdiSurface& s = dc->surface;
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(count));
  std::int64_t top = kCoordLimit, bottom = -kCoordLimit;
  for (int i = 0; i < count; ++i) {
    const POINT& a = pts[i];
    const POINT& b = pts[(i + 1) % count];
    if (a.y == b.y) continue;  // a horizontal edge crosses no pixel centre row
    Edge e = a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1};
    top = std::min(top, e.y0);
    bottom = std::max(bottom, e.y1);
    edges.push_back(e);
  }
  if (edges.empty()) return;
  const Stamp stamp(dc, colour);
  std::vector<Crossing> xs;
  const std::int64_t rowFrom = std::max<std::int64_t>(top, 0), rowTo = std::min<std::int64_t>(bottom, s.height);
  for (std::int64_t y = rowFrom; y < rowTo; ++y) {
    // The centre row y + 0.5 meets the edges with y0 <= y < y1; a centre row
    // never passes through a vertex, so no crossing is counted twice.
    xs.clear();
    for (const Edge& e : edges) {
      if (y < e.y0 || y >= e.y1) continue;
      // x of the crossing = num / den exactly; the first centre at or right
      // of it is column ceil(num / den - 1/2).
      const std::int64_t den = 2 * (e.y1 - e.y0);
      // For the edge from 4,0 to 0,4 on row 0, den = 8 and num = 32 - 4 = 28, so x = 3.5 and the
      // column is ceil((56 - 8) / 16) = 3. A fill from column 0 thus covers 0 to 2.
      const std::int64_t num = 2 * e.x0 * (e.y1 - e.y0) + (2 * y + 1 - 2 * e.y0) * (e.x1 - e.x0);
      xs.push_back(Crossing{CeilDiv(2 * num - den, 2 * den), e.dir});
    }
    // Few crossings a row: insertion sort.
    for (std::size_t i = 1; i < xs.size(); ++i)
      for (std::size_t j = i; j > 0 && xs[j].first < xs[j - 1].first; --j) std::swap(xs[j], xs[j - 1]);
    int sum = 0;
    // The outline is closed, so each row has an even number of crossings. Alternate filling takes
    // every other gap; winding takes those where the directions so far do not cancel, so the
    // middle of a five-pointed star is filled by winding but not by alternate. Crossings on the
    // same column may sort either way, as the gap between them is empty.
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      sum += xs[k].dir;
      const bool inside = winding ? sum != 0 : (k % 2) == 0;
      if (!inside) continue;
      const std::int64_t from = std::max<std::int64_t>(xs[k].first, 0);
      const std::int64_t to = std::min<std::int64_t>(xs[k + 1].first, s.width);
      if (from >= to) continue;
      stamp.Run(PixelAt(s, static_cast<int>(from), static_cast<int>(y)), static_cast<int>(to - from));
    }
  }
}

// GDI's cosmetic line from a to b without its end pixel: one pixel a step
// along the longer axis, the other coordinate rounded to the nearest pixel
// (halves rounded up).
void Line(const TovDC* dc, const Stamp& stamp, POINT a, POINT b) {
  const GdiSurface& s = dc->surface;
  const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x, dy = static_cast<std::int64_t>(b.y) - a.y;
  const std::int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  // Guards the division by 2 * n below as well; a line of no length draws nothing.
  if (n == 0) return;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // Only the steps whose major coordinate lies on the picture.
  const std::int64_t major0 = xMajor ? a.x : a.y, step = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t limit = xMajor ? s.width : s.height;
  std::int64_t i0 = 0, i1 = n;  // steps [i0, i1)
  // From x = -5 to 10 on a picture 8 wide, i0 = 5 and i1 = min(15, 13) = 13, giving columns 0 to
  // 7. Trimming the range first spares the loop the steps far outside the picture.
  if (step > 0) {
    i0 = std::max<std::int64_t>(i0, -major0);
    i1 = std::min<std::int64_t>(i1, limit - major0);
  } else {
    // The mirrored case: from x = 10 to -5 on the same picture, i0 = 3 and i1 = 11, giving columns
    // 7 down to 0.
    i0 = std::max<std::int64_t>(i0, major0 - (limit - 1));
    i1 = std::min<std::int64_t>(i1, major0 + 1);
  }
  const std::int64_t minorDelta = xMajor ? dy : dx, minor0 = xMajor ? a.y : a.x;
  for (std::int64_t i = i0; i < i1; ++i) {
    const std::int64_t major = major0 + i * step;
    // Worked out from the step number, not accumulated, so trimming the start does not shift the
    // line. From 0,0 to 4,2 the rows for steps 0 to 3 are 0, 1, 1, 2.
    const std::int64_t minor = minor0 + FloorDiv(2 * i * minorDelta + n, 2 * n);
    const std::int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
    // The range of steps bounds the major axis alone; the minor coordinate can still leave the
    // picture.
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
    stamp.Run(PixelAt(s, static_cast<int>(x), static_cast<int>(y)), 1);
  }
}

}  // namespace

// Widths 0 and 1 both give the one-pixel line that Line draws; wider pens and other styles are
// refused with null. A null pen ignores the width.
HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style == PS_NULL) return new TovPen(PS_NULL, colour);
  if (style != PS_SOLID || width < 0 || width > 1) return nullptr;
  return new TovPen(PS_SOLID, colour);
}

HBRUSH CreateSolidBrush(COLORREF colour) { return new TovBrush(false, colour & 0x00FFFFFF); }

HGDIOBJ GetStockObject(int index) {
  if (TovPen* p = StockPen(index)) return p;
  return StockBrush(index);
}

HGDIOBJ SelectObject(HDC dc, HPEN pen) { return SelectObject(dc, static_cast<HGDIOBJ>(pen)); }
HGDIOBJ SelectObject(HDC dc, HBRUSH brush) { return SelectObject(dc, static_cast<HGDIOBJ>(brush)); }

BOOL DeleteObject(HPEN pen) { return DeleteObject(static_cast<HGDIOBJ>(pen)); }
BOOL DeleteObject(HBRUSH brush) { return DeleteObject(static_cast<HGDIOBJ>(brush)); }

// Returns the mode in force before, or 0 when the DC is null or the mode unknown, in which case
// nothing changes.
int SetPolyFillMode(HDC dc, int mode) {
  if (dc == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
  const int previous = dc->polyFillMode;
  dc->polyFillMode = mode;
  return previous;
}

int GetPolyFillMode(HDC dc) { return dc != nullptr ? dc->polyFillMode : 0; }

// The brush fills first and the pen goes over it, so the outline covers the border pixels. All
// points are checked before anything is drawn, so a FALSE result leaves the picture untouched.
BOOL Polygon(HDC dc, const POINT* points, int count) {
  if (dc == nullptr || points == nullptr || count < 2) return FALSE;
  for (int i = 0; i < count; ++i) {
    if (points[i].x < -kCoordLimit || points[i].x > kCoordLimit || points[i].y < -kCoordLimit ||
        points[i].y > kCoordLimit)
      return FALSE;
  }
  // A DC with no picture selected draws nothing, and that is no failure.
  if (dc->surface.pixels == nullptr || !KnownFormat(dc->surface.format)) return TRUE;
  const TovBrush* brush = BrushOf(dc);
  if (!brush->hollow) FillPolygon(dc, points, count, brush->colour, dc->polyFillMode == WINDING);
  const TovPen* pen = PenOf(dc);
  if (pen->style != PS_NULL) {
    const Stamp stamp(dc, pen->colour);
    // Line omits its end pixel, and the next side starts with it, so each corner between sides of
    // some length is drawn once as a start. The modulo closes the shape; two points give a line
    // there and back, with nothing to fill.
    for (int i = 0; i < count; ++i) Line(dc, stamp, points[i], points[(i + 1) % count]);
  }
  return TRUE;
}
