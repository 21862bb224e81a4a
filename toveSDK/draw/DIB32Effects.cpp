// Geometry and in-place effects of the software pictures: texture mapping
// of quadrilaterals, rotation with zoom, displacement, smoothing, mosaic,
// negative, brightness and the alpha effects. One implementation, in
// CDIB32P5, used by every processor variant.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "toveSDK/draw/DIB32.h"
#include "toveSDK/frame/Rand.h"

namespace {

using i64 = std::int64_t;
using u32 = std::uint32_t;

constexpr i64 kOne = 1 << 20;  // one pixel in the mapper's 12.20 fixed point

// The area of an in-place effect: cut to the picture; false when empty.
bool EffectArea(const CDIB32Base& pic, const RECT* area, RECT* out) {
  if (pic.GetPtr() == nullptr) return false;
  pic.GetSurfaceInfo()->ClipRect(out, area);
  return out->left < out->right && out->top < out->bottom;
}

template <class F>
void ForEachPixel(const CDIB32Base& pic, const RECT& r, F&& f) {
  for (LONG y = r.top; y < r.bottom; ++y) {
    DWORD* row = pic.GetRow(y);
    for (LONG x = r.left; x < r.right; ++x) row[x] = f(row[x]);
  }
}

// Win32's MulDiv: a × b / c rounded to the nearest, halves away from zero.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  i64 p = static_cast<i64>(a) * b;
  const bool negative = (p < 0) != (c < 0);
  const i64 ap = p < 0 ? -p : p;
  const i64 ac = c < 0 ? -static_cast<i64>(c) : c;
  const i64 q = (ap + ac / 2) / ac;
  return static_cast<int>(negative ? -q : q);
}

// One side of the scanline fill: an edge from corner P to corner Q.
struct Side {
  int corner = 0;  // the corner the side runs to
  i64 u = 0, v = 0;
  i64 du = 0, dv = 0;
  // The edge in destination pixels, for its exact x at any height.
  i64 px = 0, py = 0, qx = 0, h = 0;
};

// Starts an edge: source position and steps per row in 12.20, and the
// destination end points.
void SetEdge(Side& side, const POINT* S, const POINT* D, int p, int q) {
  const i64 h = static_cast<i64>(D[q].y) - D[p].y;
  side.corner = q;
  side.u = S[p].x;
  side.v = S[p].y;
  side.du = side.dv = 0;
  side.px = D[p].x;
  side.py = D[p].y;
  side.qx = D[q].x;
  side.h = h;
  if (h != 0) {
    side.du = (static_cast<i64>(S[q].x) - S[p].x) * kOne / h;
    side.dv = (static_cast<i64>(S[q].y) - S[p].y) * kOne / h;
    side.u *= kOne;
    side.v *= kOne;
  }
}

i64 FloorDiv(i64 a, i64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
i64 CeilDiv(i64 a, i64 b) { return -FloorDiv(-a, b); }

// The side's x at height y, rounded down or up to a whole column: exact,
// so no stepping error moves an edge by a column over a tall band.
i64 EdgeX(const Side& s, i64 y, bool up) {
  if (s.h == 0) return s.px;
  const i64 num = s.px * s.h + (s.qx - s.px) * (y - s.py);
  return up ? CeilDiv(num, s.h) : FloorDiv(num, s.h);
}

// Neighbours of each corner (first, second) and its opposite corner.
constexpr int kNeighbour[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 3, 1}, {1, 2, 0}};

}  // namespace

// ---------------------------------------------------------------------------
int CDIB32P5::MapQuadCore(CDIB32* src, const POINT S[4], const POINT D[4], const RECT* clip, bool dstIsRect, bool keyed) {
  CDIB32Base* s = SourceOf(src);
  if (s == nullptr || s->GetPtr() == nullptr || m_pixels == nullptr || S == nullptr || D == nullptr) return 0;
  // The clip is cut to this picture: a clip reaching outside must not write there.
  RECT K;
  m_info.ClipRect(&K, clip);
  if (K.left >= K.right || K.top >= K.bottom) return 0;
  const i64 bias = dstIsRect ? 0 : kOne;
  const DWORD key = s->GetColorKey();
  const int srcW = s->GetRect()->right;
  const int srcH = s->GetRect()->bottom;

  // Corners sorted by y, then x.
  int Z[4] = {0, 1, 2, 3};
  std::stable_sort(Z, Z + 4, [D](int a, int b) { return D[a].y != D[b].y ? D[a].y < D[b].y : D[a].x < D[b].x; });
  const int T = Z[0];
  const int Na = kNeighbour[T][0], Nb = kNeighbour[T][1], O = kNeighbour[T][2];
  const i64 cross = (static_cast<i64>(D[Na].y) - D[T].y) * (static_cast<i64>(D[Nb].x) - D[T].x) -
                    (static_cast<i64>(D[Nb].y) - D[T].y) * (static_cast<i64>(D[Na].x) - D[T].x);
  const int Lc = cross < 0 ? Nb : Na;
  const int Rc = cross < 0 ? Na : Nb;
  // A quadrilateral whose corner opposite the top is the second highest is
  // not drawn (it would be a bow tie or a degenerate shape).
  if (Z[1] != Lc && Z[1] != Rc) return 0;
  const i64 H1 = static_cast<i64>(D[Z[1]].y) - D[Z[0]].y;
  const i64 H2 = static_cast<i64>(D[Z[2]].y) - D[Z[1]].y;
  const i64 H3 = static_cast<i64>(D[Z[3]].y) - D[Z[2]].y;

  Side left, right;
  SetEdge(left, S, D, T, Lc);
  SetEdge(right, S, D, T, Rc);

  i64 y = D[Z[0]].y;
  auto advance = [&](i64 k) {
    left.u += left.du * k;
    left.v += left.dv * k;
    right.u += right.du * k;
    right.v += right.dv * k;
  };
  auto rows = [&](i64 count) {
    // Rows above the clip are stepped over at once and rows below it are
    // never reached, so a huge quadrilateral costs only its visible rows.
    if (y < K.top && count > 0) {
      const i64 k = std::min<i64>(count, K.top - y);
      advance(k);
      y += k;
      count -= k;
    }
    if (y >= K.bottom) {
      y += count;
      return;
    }
    for (i64 i = 0; i < count; ++i, ++y) {
      // The source positions are the edges' one row further down; the
      // span reaches as far as the quadrilateral does anywhere within the
      // row (its top or its bottom line, whichever is wider), so a slanted
      // bottom edge is covered as fully as a slanted top edge.
      advance(1);
      const i64 first = std::min(EdgeX(left, y, false), EdgeX(left, y + 1, false));
      const i64 end = std::max(EdgeX(right, y, true), EdgeX(right, y + 1, true));
      i64 n = end - first;
      if (n <= 0 || y < K.top || y >= K.bottom) continue;
      const i64 span = n << 20;
      i64 su = 0, sv = 0;
      if (n > 1) {
        su = (right.u - left.u) * kOne / (span - bias);
        sv = (right.v - left.v) * kOne / (span - bias);
      }
      const i64 x0 = first;
      if (x0 + n > K.right) n = K.right - x0;
      if (n <= 0) continue;
      DWORD* row = GetRow(static_cast<int>(y));
      i64 u = left.u, v = left.v;
      for (i64 k = 0; k < n; ++k, u += su, v += sv) {
        const i64 x = x0 + k;
        if (x < K.left) continue;
        const i64 sx = u >> 20, sy = v >> 20;
        if (sx < 0 || sy < 0 || sx >= srcW || sy >= srcH) continue;
        const DWORD p = s->GetRow(static_cast<int>(sy))[sx];
        if (keyed && p == key) continue;
        row[x] = p;
      }
    }
  };

  rows(H1);
  if (Z[1] == Lc) SetEdge(left, S, D, Z[1], O); else SetEdge(right, S, D, Z[1], O);
  rows(H2);
  if (H3 > 0) {
    if (Z[2] == Lc || Z[2] == Rc) {
      if (left.corner == Z[2]) SetEdge(left, S, D, Z[2], O); else SetEdge(right, S, D, Z[2], O);
    } else {
      // Z2 is the opposite corner: the side ending there now runs from it to
      // the other side's corner.
      if (left.corner == O) SetEdge(left, S, D, O, right.corner); else SetEdge(right, S, D, O, left.corner);
    }
    rows(H3);
  }
  return 0;
}

int CDIB32P5::MapQuad(CDIB32* src, const POINT S[4], const POINT D[4], const RECT* clip, bool dstIsRect) {
  return MapQuadCore(src, S, D, clip, dstIsRect, true);
}
int CDIB32P5::MapQuadNoKey(CDIB32* src, const POINT S[4], const POINT D[4], const RECT* clip, bool dstIsRect) {
  return MapQuadCore(src, S, D, clip, dstIsRect, false);
}

namespace {
// Corners of a rectangle in corner order; `inner` takes the last pixel's
// position (right - 1, bottom - 1), otherwise the edges themselves.
void CornersOf(const RECT& r, bool inner, POINT out[4]) {
  const LONG e = inner ? 1 : 0;
  out[0] = POINT{r.left, r.top};
  out[1] = POINT{r.right - e, r.top};
  out[2] = POINT{r.left, r.bottom - e};
  out[3] = POINT{r.right - e, r.bottom - e};
}
}  // namespace

int CDIB32P5::MapRectToQuad(CDIB32* src, const RECT* srcRect, const POINT D[4], const RECT* clip) {
  CDIB32Base* s = SourceOf(src);
  if (s == nullptr) return 0;
  POINT S[4];
  CornersOf(srcRect != nullptr ? *srcRect : *s->GetRect(), true, S);
  return MapQuadCore(src, S, D, clip, false, true);
}

int CDIB32P5::MapQuadToRect(CDIB32* src, const POINT S[4], const RECT* dstRect, const RECT* clip) {
  POINT D[4];
  CornersOf(dstRect != nullptr ? *dstRect : m_rect, true, D);
  return MapQuadCore(src, S, D, clip, true, true);
}

int CDIB32P5::MapRectToQuadNoKey(CDIB32* src, const RECT* srcRect, const POINT D[4], const RECT* clip) {
  CDIB32Base* s = SourceOf(src);
  if (s == nullptr) return 0;
  POINT S[4];
  CornersOf(srcRect != nullptr ? *srcRect : *s->GetRect(), false, S);
  return MapQuadCore(src, S, D, clip, false, false);
}

int CDIB32P5::MapQuadToRectNoKey(CDIB32* src, const POINT S[4], const RECT* dstRect, const RECT* clip) {
  POINT D[4];
  CornersOf(dstRect != nullptr ? *dstRect : m_rect, false, D);
  return MapQuadCore(src, S, D, clip, true, false);
}

// ---------------------------------------------------------------------------
int CDIB32P5::RotateZoomCore(CPlaneBase* src, const RECT* srcRect, int x, int y, int angle, int zoom, int anchor,
                             const RECT* clip, bool keyed) {
  if (src == nullptr || src->GetKind() != CPlaneBase::KIND_DIB32) return 0;
  CDIB32* dib = static_cast<CDIB32*>(src);
  int w, h;
  if (srcRect != nullptr) {
    w = srcRect->right - srcRect->left;
    h = srcRect->bottom - srcRect->top;
  } else {
    src->GetSize(&w, &h);
  }
  const int zw = MulDiv(w, zoom, 65536);
  const int zh = MulDiv(h, zoom, 65536);
  i64 ax = 0, ay = 0;
  switch (anchor) {
    case 1: ax = zw; break;
    case 2: ay = zh; break;
    case 3: ax = zw; ay = zh; break;
    case 4: ax = zw >> 1; ay = zh >> 1; break;
    default: break;  // 0, and any other anchor: the top-left corner
  }
  const i64 cx = x + ax, cy = y + ay;
  CCosTable cosTable;
  // -angle taken modulo a turn (any int angle, the most negative included).
  const int back = static_cast<int>((0u - static_cast<unsigned>(angle)) & 511u);
  const i64 c = CCosTable::Cos(back);
  const i64 s = CCosTable::Sin(back);
  const i64 px[4] = {x, static_cast<i64>(x) + zw, x, static_cast<i64>(x) + zw};
  const i64 py[4] = {y, y, static_cast<i64>(y) + zh, static_cast<i64>(y) + zh};
  POINT D[4];
  for (int i = 0; i < 4; ++i) {
    // 64-bit products: a large zoom must not wrap the corners around.
    D[i].x = static_cast<LONG>(cx + ((c * (px[i] - cx) - s * (py[i] - cy)) >> 16));
    D[i].y = static_cast<LONG>(cy + ((c * (py[i] - cy) + s * (px[i] - cx)) >> 16));
  }
  return keyed ? MapRectToQuad(dib, srcRect, D, clip) : MapRectToQuadNoKey(dib, srcRect, D, clip);
}

int CDIB32P5::RotateZoom(CPlaneBase* src, const RECT* srcRect, int x, int y, int angle, int zoom, int anchor, const RECT* clip) {
  return RotateZoomCore(src, srcRect, x, y, angle, zoom, anchor, clip, true);
}
int CDIB32P5::RotateZoomNoKey(CPlaneBase* src, const RECT* srcRect, int x, int y, int angle, int zoom, int anchor,
                              const RECT* clip) {
  return RotateZoomCore(src, srcRect, x, y, angle, zoom, anchor, clip, false);
}

// ---------------------------------------------------------------------------
int CDIB32P5::DisplaceNoOp(CDIB32*, const CDisplaceMap*, int, int, const RECT*, const RECT*) { return 0; }

int CDIB32P5::Displace(CDIB32* src, const CDisplaceMap* map, int x, int y, const RECT* srcRect, const RECT* clip) {
  CDIB32Base* s = SourceOf(src);
  if (s == nullptr || map == nullptr) return 0;
  if (SetupBlt(src, x, y, srcRect, nullptr, clip) != 0) return 0;
  const LONG rl = srcRect != nullptr ? srcRect->left : 0;
  const LONG rt = srcRect != nullptr ? srcRect->top : 0;
  const int srcW = s->GetRect()->right, srcH = s->GetRect()->bottom;
  const RECT& SR = m_blt.src;
  const RECT& DR = m_blt.dst;
  for (LONG j = 0; j < DR.bottom - DR.top; ++j) {
    const LONG sy = SR.top + j;
    const LONG my = sy - rt;
    // Map rows and displaced positions outside the map or the source are
    // skipped: the destination pixel keeps its value.
    if (my < 0 || my >= map->GetHeight()) continue;
    const DisplacePair* mrow = map->GetRow(my);
    DWORD* drow = GetRow(DR.top + j);
    for (LONG i = 0; i < DR.right - DR.left; ++i) {
      const LONG sx = SR.left + i;
      const LONG mx = sx - rl;
      if (mx < 0 || mx >= map->GetWidth()) continue;
      const i64 tx = static_cast<i64>(sx) + mrow[mx].dx;
      const i64 ty = static_cast<i64>(sy) + mrow[mx].dy;
      if (tx < 0 || ty < 0 || tx >= srcW || ty >= srcH) continue;
      drow[DR.left + i] = s->GetRow(static_cast<int>(ty))[tx];
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
int CDIB32P5::Smooth(const RECT* area) {
  RECT r;
  if (!EffectArea(*this, area, &r)) return 1;
  const int w = r.right - r.left;
  if (w < 4 || r.bottom - r.top < 4) return 2;
  constexpr u32 F = 0xFFF8F8F8u;
  constexpr u32 C = 0x3FF8F8F8u;
  constexpr u32 E = 0x7FF8F8F8u;
  // The rows as they were before the call: the one above and the current one.
  std::vector<u32> above(GetRow(r.top) + r.left, GetRow(r.top) + r.right);
  std::vector<u32> current(w);
  std::vector<u32> fresh(w);
  for (LONG y = r.top + 1; y <= r.bottom - 2; ++y) {
    DWORD* row = GetRow(y) + r.left;
    const DWORD* below = GetRow(y + 1) + r.left;
    std::copy(row, row + w, current.begin());
    for (int i = 0; i < w; ++i) {
      const u32 P = current[i], U = above[i], D = below[i];
      u32 sum;
      if (i == 0) {
        sum = (U & F) + (D & F) + 4 * (P & C) + 2 * (current[i + 1] & E);
      } else if (i == w - 1) {
        sum = (U & F) + (D & F) + 4 * (P & C) + 2 * (current[i - 1] & E);
      } else {
        sum = (current[i - 1] & F) + (current[i + 1] & F) + (U & F) + (D & F) + 4 * (P & C);
      }
      fresh[i] = sum >> 3;
    }
    std::copy(fresh.begin(), fresh.end(), row);
    above.swap(current);
  }
  // The bottom row takes the new values of the row above it.
  std::copy(GetRow(r.bottom - 2) + r.left, GetRow(r.bottom - 2) + r.right, GetRow(r.bottom - 1) + r.left);
  return 0;
}

int CDIB32P5::Mosaic(int cell, const RECT* area) {
  // Cell sizes below 1 are refused; 0 was always -2, negative ones are too.
  if (cell <= 0) return -2;
  RECT r;
  if (!EffectArea(*this, area, &r)) return 0;
  for (LONG top = r.top; top < r.bottom; top += cell) {
    const LONG bottom = std::min<LONG>(top + cell, r.bottom);
    for (LONG left = r.left; left < r.right; left += cell) {
      const LONG right = std::min<LONG>(left + cell, r.right);
      const DWORD p = GetRow(top)[left];
      for (LONG y = top; y < bottom; ++y) std::fill(GetRow(y) + left, GetRow(y) + right, p);
    }
  }
  return 0;
}

int CDIB32P5::Negative(const RECT* area) {
  RECT r;
  if (EffectArea(*this, area, &r)) ForEachPixel(*this, r, [](DWORD p) { return p ^ 0xFFFFFFu; });
  return 0;
}

int CDIB32P5::InvertAlpha(const RECT* area) {
  RECT r;
  if (EffectArea(*this, area, &r)) ForEachPixel(*this, r, [](DWORD p) { return p ^ 0xFF000000u; });
  return 0;
}

namespace {
// Process-wide tables kept per ratio: a fade repeating one ratio over many
// frames builds its table once.
struct RatioTable {
  bool built = false;
  int ratio = 0;
  u32 entry[256] = {};
};
RatioTable g_brightness;
RatioTable g_scaleAlpha;
RatioTable g_copyScaledAlpha;

void BuildAlphaScale(RatioTable& t, int ratio) {
  if (t.built && t.ratio == ratio) return;
  for (u32 a = 0; a < 256; ++a) t.entry[a] = (a * static_cast<u32>(ratio) * 65536u) & 0xFF000000u;
  t.ratio = ratio;
  t.built = true;
}
}  // namespace

int CDIB32P5::Brightness(int ratio, const RECT* area) {
  if (!g_brightness.built || g_brightness.ratio != ratio) {
    u32 acc = 0;
    for (int i = 0; i < 256; ++i) {
      g_brightness.entry[i] = acc >> 8;
      acc += static_cast<u32>(ratio);
    }
    g_brightness.ratio = ratio;
    g_brightness.built = true;
  }
  RECT r;
  if (!EffectArea(*this, area, &r)) return 0;
  const u32* e = g_brightness.entry;
  ForEachPixel(*this, r, [e](DWORD p) { return e[p & 255] + (e[(p >> 8) & 255] << 8) + (e[(p >> 16) & 255] << 16); });
  return 0;
}

int CDIB32P5::ScaleAlpha(int ratio, const RECT* area) {
  if (ratio == 256) return 0;
  BuildAlphaScale(g_scaleAlpha, ratio);
  RECT r;
  if (!EffectArea(*this, area, &r)) return 0;
  const u32* e = g_scaleAlpha.entry;
  ForEachPixel(*this, r, [e](DWORD p) { return (p & 0xFFFFFFu) + e[p >> 24]; });
  return 0;
}

int CDIB32P5::CopyScaledAlpha(CDIB32* src, int ratio, const RECT* area) {
  CDIB32Base* s = SourceOf(src);
  if (s == nullptr || s->GetRect()->right != m_rect.right || s->GetRect()->bottom != m_rect.bottom) return 1;
  BuildAlphaScale(g_copyScaledAlpha, ratio);
  RECT r;
  if (!EffectArea(*this, area, &r)) return 0;
  const u32* e = g_copyScaledAlpha.entry;
  for (LONG y = r.top; y < r.bottom; ++y) {
    DWORD* row = GetRow(y);
    const DWORD* srow = s->GetRow(y);
    for (LONG x = r.left; x < r.right; ++x) row[x] = (srow[x] & 0xFFFFFFu) + e[srow[x] >> 24];
  }
  return 0;
}

int CDIB32P5::AlphaFromRule(CDIB32* rule, int low, int high, int below, int above, const RECT* area) {
  CDIB32Base* s = SourceOf(rule);
  if (s == nullptr || s->GetRect()->right != m_rect.right || s->GetRect()->bottom != m_rect.bottom) return 1;
  u32 ramp[256];
  for (int i = 0; i <= low && i < 256; ++i) ramp[i] = static_cast<u32>(below) << 24;
  int k = 1;
  for (int i = std::max(low + 1, 0); i < high && i <= 255; ++i, ++k) {
    ramp[i] = static_cast<u32>(below + static_cast<int>(static_cast<i64>(above - below) * k / (high - low))) << 24;
  }
  if (high < 256) {
    for (int i = std::max(high, 0); i <= 255; ++i) ramp[i] = static_cast<u32>(above) << 24;
  }
  RECT r;
  if (!EffectArea(*this, area, &r)) return 0;
  for (LONG y = r.top; y < r.bottom; ++y) {
    DWORD* row = GetRow(y);
    const DWORD* rrow = s->GetRow(y);
    for (LONG x = r.left; x < r.right; ++x) row[x] = (row[x] & 0xFFFFFFu) + ramp[rrow[x] & 255];
  }
  return 0;
}
