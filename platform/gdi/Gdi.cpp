#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/GdiObjects.h"

namespace {

using u32 = std::uint32_t;

bool KnownFormat(int f) { return GdiBytesPerPixel(f) != 0; }

BYTE* PixelAt(const GdiSurface& s, int x, int y) {
  return s.pixels + static_cast<std::ptrdiff_t>(s.pitch) * y + static_cast<std::ptrdiff_t>(x) * GdiBytesPerPixel(s.format);
}

bool Inside(const GdiSurface& s, int x, int y) {
  return s.pixels != nullptr && x >= 0 && y >= 0 && x < s.width && y < s.height;
}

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

}  // namespace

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

HDC CreateCompatibleDC(HDC) { return new TovDC; }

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
  const std::int64_t stride = ((w * h.biBitCount + 31) / 32) * 4;
  bm->memory.assign(static_cast<std::size_t>((stride * hh + 7) / 8), 0);
  BYTE* base = reinterpret_cast<BYTE*>(bm->memory.data());
  const bool topDown = h.biHeight < 0;
  bm->surface.width = static_cast<int>(w);
  bm->surface.height = static_cast<int>(hh);
  bm->surface.format = format;
  // Bottom-up memory seen from the top row: start at the last stored row.
  bm->surface.pitch = static_cast<LONG>(topDown ? stride : -stride);
  bm->surface.pixels = topDown ? base : base + stride * (hh - 1);
  if (format == GDI_FORMAT_PAL8) {
    std::uint32_t n = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed;
    // As with Windows, the caller's BITMAPINFO carries biClrUsed entries (all
    // 256 when 0); the rest stay black.
    std::memcpy(bm->colours, info->bmiColors, sizeof(RGBQUAD) * n);
    bm->colourCount = 256;
  }
  if (bits != nullptr) *bits = base;
  return bm;
}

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
      dc->surface = bm->surface;
      std::memcpy(dc->colours, bm->colours, sizeof dc->colours);
      dc->colourCount = bm->colourCount;
      break;
    }
    case TovGdiObject::FONT: previous = dc->font; dc->font = object; break;
    case TovGdiObject::PEN: previous = dc->pen; dc->pen = object; break;
    case TovGdiObject::BRUSH: previous = dc->brush; dc->brush = object; break;
  }
  if (previous != nullptr && object->kind != TovGdiObject::BITMAP) --previous->selectedInto;
  if (object->kind != TovGdiObject::BITMAP) ++object->selectedInto;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == nullptr || object->selectedInto > 0) return FALSE;
  delete object;
  return TRUE;
}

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

COLORREF GetPixel(HDC dc, int x, int y) {
  if (dc == nullptr || !Inside(dc->surface, x, y)) return CLR_INVALID;
  u32 v = Read(dc, PixelAt(dc->surface, x, y));
  return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  if (dc == nullptr || !Inside(dc->surface, x, y)) return CLR_INVALID;
  BYTE* p = PixelAt(dc->surface, x, y);
  Write(dc, p, static_cast<u32>(GetRValue(colour)) << 16 | static_cast<u32>(GetGValue(colour)) << 8 | GetBValue(colour));
  return GetPixel(dc, x, y);
}

int GdiDrawPixels32(HDC dc, int x, int y, const std::uint32_t* src, int width, int height, LONG srcPitch) {
  if (dc == nullptr || src == nullptr || dc->surface.pixels == nullptr) return 0;
  const GdiSurface& s = dc->surface;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(x) + width, s.width));
  const int y1 = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(y) + height, s.height));
  if (x0 >= x1 || y0 >= y1) return 0;
  const int bpp = GdiBytesPerPixel(s.format);
  for (int row = y0; row < y1; ++row) {
    const u32* in = reinterpret_cast<const u32*>(reinterpret_cast<const BYTE*>(src) + static_cast<std::ptrdiff_t>(srcPitch) * (row - y));
    BYTE* out = PixelAt(s, x0, row);
    if (s.format == GDI_FORMAT_ARGB8888) {
      std::memcpy(out, in + (x0 - x), static_cast<std::size_t>(x1 - x0) * 4);
      continue;
    }
    for (int col = x0; col < x1; ++col, out += bpp) Write(dc, out, in[col - x]);
  }
  return y1 - y0;
}

HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap) { return SelectObject(dc, static_cast<HGDIOBJ>(bitmap)); }
BOOL DeleteObject(HBITMAP bitmap) { return DeleteObject(static_cast<HGDIOBJ>(bitmap)); }
