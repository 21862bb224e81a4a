#include "toveSDK/kernels/SurfaceInfo.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <mutex>

RECT* SurfaceInfo::ClipRect(RECT* out, const RECT* area) const {
  const RECT in = area ? *area : rect;
  out->left = std::max(in.left, rect.left);
  out->top = std::max(in.top, rect.top);
  out->right = std::min(in.right, rect.right);
  out->bottom = std::min(in.bottom, rect.bottom);
  return out;
}

namespace {

// Sums of caller coordinates are kept in 64 bits and brought back into int
// range, so absurd positions clip away instead of overflowing.
int Saturate(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// Clipping of one axis of a stretched blit. `e` is the error term, `s0` the
// first source index, `d0` the first destination index. The source only
// advances when the grown error is above 0 (exactly 0 does not move it).
void ClipScaledLeading(LONG clipEdge, LONG& d0, LONG& s0, int srcLen, int dstLen, int& e) {
  e = -dstLen;
  if (clipEdge > d0) {
    std::int64_t grown = static_cast<std::int64_t>(e) + static_cast<std::int64_t>(clipEdge - d0) * srcLen;
    if (grown > 0) {
      const std::int64_t q = grown / dstLen + 1;
      s0 = Saturate(s0 + q);
      grown -= q * dstLen;
    }
    e = Saturate(grown);
    d0 = clipEdge;
  }
}

}  // namespace

int ClipBlitRect(const SurfaceInfo* dst, const SurfaceInfo* src, int x, int y, ClipRecord* out,
                 const RECT* srcRect, const SIZE* dstSize, const RECT* clip) {
  RECT s = srcRect ? *srcRect : src->rect;
  const int srcW = Saturate(static_cast<std::int64_t>(s.right) - s.left);
  const int srcH = Saturate(static_cast<std::int64_t>(s.bottom) - s.top);
  const int dstW = dstSize ? dstSize->cx : srcW;
  const int dstH = dstSize ? dstSize->cy : srcH;
  RECT d{x, y, Saturate(static_cast<std::int64_t>(x) + dstW), Saturate(static_cast<std::int64_t>(y) + dstH)};
  RECT k = clip ? *clip : dst->rect;
  // A clip rectangle never reaches outside the destination picture.
  dst->ClipRect(&k, &k);

  const RECT& pic = src->rect;
  if (dstW == srcW && dstH == srcH) {
    out->unscaled = true;
    // A source rectangle outside the source picture: the missing part is
    // simply not drawn; the rest keeps its place on the destination.
    if (s.left < pic.left) { d.left = Saturate(static_cast<std::int64_t>(d.left) + (pic.left - s.left)); s.left = pic.left; }
    if (s.top < pic.top) { d.top = Saturate(static_cast<std::int64_t>(d.top) + (pic.top - s.top)); s.top = pic.top; }
    if (s.right > pic.right) { d.right = Saturate(static_cast<std::int64_t>(d.right) - (s.right - pic.right)); s.right = pic.right; }
    if (s.bottom > pic.bottom) { d.bottom = Saturate(static_cast<std::int64_t>(d.bottom) - (s.bottom - pic.bottom)); s.bottom = pic.bottom; }

    if (k.left > d.left) { s.left += k.left - d.left; d.left = k.left; }
    if (k.top > d.top) { s.top += k.top - d.top; d.top = k.top; }
    if (d.right > k.right) { s.right -= d.right - k.right; d.right = k.right; }
    if (d.bottom > k.bottom) { s.bottom -= d.bottom - k.bottom; d.bottom = k.bottom; }
    if (s.left >= s.right || s.top >= s.bottom) return 1;
  } else {
    out->unscaled = false;
    if (dstW == 0 || dstH == 0) return 1;
    // Stretched: the part of the source rectangle inside the picture is
    // stretched over the asked size.
    s.left = std::max(s.left, pic.left);
    s.top = std::max(s.top, pic.top);
    s.right = std::min(s.right, pic.right);
    s.bottom = std::min(s.bottom, pic.bottom);
    if (s.left >= s.right || s.top >= s.bottom || dstW < 0 || dstH < 0) return 1;
    const int sw = s.right - s.left;
    const int sh = s.bottom - s.top;
    int ex = 0, ey = 0;
    ClipScaledLeading(k.left, d.left, s.left, sw, dstW, ex);
    ClipScaledLeading(k.top, d.top, s.top, sh, dstH, ey);
    if (d.right > k.right) d.right = k.right;
    if (d.bottom > k.bottom) d.bottom = k.bottom;
    if (s.left >= s.right || s.top >= s.bottom || d.left >= d.right || d.top >= d.bottom) return 1;
    out->xStep = sw / dstW;
    out->xRemainder = sw - out->xStep * dstW;
    out->dstWidth = dstW;
    out->xError = ex - 1;
    out->yStep = sh / dstH;
    out->yRemainder = sh - out->yStep * dstH;
    out->dstHeight = dstH;
    out->yError = ey - 1;
  }
  out->srcRect = s;
  out->dstRect = d;
  out->clipRect = k;
  return 0;
}

namespace ScaleTables {
BYTE MulTable[256][256];
BYTE InvMulTable[256][256];
WORD Scale565Table[16][65536];
WORD Scale555Table[16][65536];
}  // namespace ScaleTables

void BuildScaleTables() {
  // The tables never change: every display manager after the first finds
  // them made (the game makes one at start-up, tests make many).
  static std::once_flag built;
  std::call_once(built, [] {
    using namespace ScaleTables;
    for (int w = 0; w < 256; ++w) {
      for (int v = 0; v < 256; ++v) {
        MulTable[w][v] = static_cast<BYTE>(w * v / 255);
        InvMulTable[w][v] = static_cast<BYTE>(v * (255 - w) / 255);
      }
    }
    // Each channel scaled on its own (floor(c * k / 15)), then the 2 x
    // 65536 words of a weight put together from the channels' fields.
    for (int k = 0; k < 16; ++k) {
      WORD red5[32], green6[64], green5[32], blue[32], red555[32];
      for (int c = 0; c < 32; ++c) {
        const int v = c * k / 15;
        red5[c] = static_cast<WORD>(v << 11);
        red555[c] = static_cast<WORD>(v << 10);
        green5[c] = static_cast<WORD>(v << 5);
        blue[c] = static_cast<WORD>(v);
      }
      for (int c = 0; c < 64; ++c) green6[c] = static_cast<WORD>((c * k / 15) << 5);
      for (int p = 0; p < 65536; ++p) {
        Scale565Table[k][p] = static_cast<WORD>(red5[p >> 11] | green6[(p >> 5) & 63] | blue[p & 31]);
        Scale555Table[k][p] = static_cast<WORD>(red555[(p >> 10) & 31] | green5[(p >> 5) & 31] | blue[p & 31]);
      }
    }
  });
}

BYTE PaletteIndexTable[32768];

void BuildPaletteIndexTable() {
  // Displays here are 16 or 32 bits a pixel and report no system palette:
  // the table keeps what it held (it is only read on 8-bit displays).
}

void BuildPaletteIndexTableFrom(const PALETTEENTRY* entries, int count) {
  if (entries == nullptr || count <= 0) return;
  count = std::min(count, 256);
  for (int r = 0; r < 32; ++r) {
    for (int g = 0; g < 32; ++g) {
      for (int b = 0; b < 32; ++b) {
        const int R = r << 3, G = g << 3, B = b << 3;
        int best = 0;
        int bestDistance = 0x7FFFFFFF;
        for (int i = 0; i < count; ++i) {
          const int dist = std::abs(R - entries[i].peRed) + std::abs(G - entries[i].peGreen) +
                           std::abs(B - entries[i].peBlue);
          if (dist < bestDistance) {
            bestDistance = dist;
            best = i;
          }
        }
        PaletteIndexTable[r << 10 | g << 5 | b] = static_cast<BYTE>(best);
      }
    }
  }
}

AlphaRamp BuildAlphaRamp(int low, int high, int below, int above) {
  // Thresholds and values are any ints: their differences and the products
  // of the line are taken wider than int (a 64-bit difference times a
  // 64-bit distance can still pass 2^63, hence 128 bits), and only entries
  // 0..255 are ever written, whatever the thresholds.
  using Wide = __int128;
  AlphaRamp ramp{};
  const Wide lo = low, hi = high, b = below, a = above;
  for (int i = 0; i <= 255 && i <= lo; ++i) ramp[i] = static_cast<BYTE>(below & 0xFF);
  const int first = lo + 1 > 0 ? static_cast<int>(std::min<Wide>(lo + 1, 256)) : 0;
  for (int i = first; i <= 255 && i < hi; ++i) {
    // hi - lo > 1 here, so the division is safe; it truncates toward zero.
    const Wide v = b + (a - b) * (i - lo) / (hi - lo);
    ramp[i] = static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  for (int i = high > 0 ? static_cast<int>(std::min(high, 256)) : 0; i <= 255; ++i) {
    ramp[i] = static_cast<BYTE>(above & 0xFF);
  }
  return ramp;
}
