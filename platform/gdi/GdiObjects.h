// The objects behind the GDI handles, for the code of platform/gdi only
// (pictures here; fonts, pens and brushes join as further TovGdiObject kinds).
#pragma once

#include <vector>

#include "platform/gdi/Gdi.h"

struct TovGdiObject {
  enum Kind { BITMAP, FONT, PEN, BRUSH };
  explicit TovGdiObject(Kind k) : kind(k) {}
  virtual ~TovGdiObject() = default;
  Kind kind;
  int selectedInto = 0;  // number of DCs holding it selected
  bool stock = false;    // a stock object: never deleted
};

struct TovBitmap : TovGdiObject {
  TovBitmap() : TovGdiObject(BITMAP) {}
  std::vector<std::uint64_t> memory;  // 8-byte aligned storage
  GdiSurface surface;                 // top-row view (pitch negative for bottom-up)
  RGBQUAD colours[256] = {};
  int colourCount = 0;
};

// A pen: PS_SOLID (1 pixel wide) or PS_NULL.
struct TovPen : TovGdiObject {
  TovPen(int s, COLORREF c) : TovGdiObject(PEN), style(s), colour(c) {}
  int style;
  COLORREF colour;
};

// A brush: solid in one colour, or hollow (the null brush).
struct TovBrush : TovGdiObject {
  TovBrush(bool h, COLORREF c) : TovGdiObject(BRUSH), hollow(h), colour(c) {}
  bool hollow;
  COLORREF colour;
};

struct TovDC {
  GdiSurface surface;
  RGBQUAD colours[256] = {};  // colour table of PAL8 surfaces
  int colourCount = 0;
  HBITMAP bitmap = nullptr;   // selected bitmap, null for a plane DC
  // Drawing state the text and polygon code keeps here.
  COLORREF textColour = 0x000000;
  COLORREF backColour = 0xFFFFFF;
  int backMode = 2;  // OPAQUE
  HGDIOBJ font = nullptr;
  HGDIOBJ pen = nullptr;    // null: the stock black pen, as a new DC has
  HGDIOBJ brush = nullptr;  // null: the stock white brush
  int polyFillMode = 1;     // ALTERNATE
};
