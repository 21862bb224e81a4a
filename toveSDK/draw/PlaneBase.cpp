/*
 * Supplies the default behaviour of a plane on top of the blits that each kind must write itself.
 * A level form turns its one number into two ratio words and calls the matching RGB form. The
 * natural forms choose by the source, not the destination: alpha pictures go to the alpha blits,
 * others to the keyed ones. An anchored draw first moves x and y, then goes through the level form
 * to that same choice.
 */
#include "toveSDK/draw/PlaneBase.h"

CPlaneBase::~CPlaneBase() = default;

namespace {
// Level 0..255 (low 8 bits) as the destination and source ratio words.
DWORD DestinationRatio(int level) { return 0xFFFFFFu - static_cast<DWORD>(level & 0xFF) * 0x010101u; }
// Level 64 gives 0x404040 here and 0xBFBFBF for the destination, so the two weights of a channel
// add up to 255.
DWORD SourceRatio(int level) { return static_cast<DWORD>(level & 0xFF) * 0x010101u; }
}  // namespace

int CPlaneBase::BlendKeyed(CPlaneBase* src, int x, int y, int level, const RECT* srcRect,
                           const SIZE* dstSize, const RECT* clip) {
  return BlendKeyedRGB(src, x, y, DestinationRatio(level), SourceRatio(level), srcRect, dstSize, clip);
}

int CPlaneBase::Blend(CPlaneBase* src, int x, int y, int level, const RECT* srcRect, const SIZE* dstSize,
                      const RECT* clip) {
  return BlendRGB(src, x, y, DestinationRatio(level), SourceRatio(level), srcRect, dstSize, clip);
}

int CPlaneBase::AlphaBlendLevel(CPlaneBase* src, int x, int y, int level, const RECT* srcRect,
                                const SIZE* dstSize, const RECT* clip) {
  return AlphaBlendRGB(src, x, y, DestinationRatio(level), SourceRatio(level), srcRect, dstSize, clip);
}

// A kind that does not override this draws nothing and still returns success.
int CPlaneBase::AlphaBlendRGB(CPlaneBase*, int, int, DWORD, DWORD, const RECT*, const SIZE*, const RECT*) {
  return 0;
}

int CPlaneBase::AlphaBlend(CPlaneBase*, int, int, const RECT*, const SIZE*, const RECT*) { return 0; }

int CPlaneBase::BltNatural(CPlaneBase* src, int x, int y, const RECT* srcRect, const SIZE* dstSize,
                           const RECT* clip) {
  if (src->HasAlpha()) return AlphaBlend(src, x, y, srcRect, dstSize, clip);
  return CopyKeyed(src, x, y, srcRect, dstSize, clip);
}

int CPlaneBase::BltNaturalLevel(CPlaneBase* src, int x, int y, int level, const RECT* srcRect,
                                const SIZE* dstSize, const RECT* clip) {
  // Must come before the level forms, which keep only the low 8 bits and would take 256 as 0.
  if (level >= 255) return BltNatural(src, x, y, srcRect, dstSize, clip);
  if (src->HasAlpha()) return AlphaBlendLevel(src, x, y, level, srcRect, dstSize, clip);
  return BlendKeyed(src, x, y, level, srcRect, dstSize, clip);
}

int CPlaneBase::BltNaturalAnchored(CPlaneBase* src, int x, int y, int anchor, int level) {
  if (src == nullptr) return -1;
  int w = 0, h = 0;
  src->GetSize(&w, &h);
  switch (anchor) {
    // The halves round down: a picture 5 pixels wide moves left by 2.
    case 0: x -= w >> 1; y -= h >> 1; break;
    case 1: break;
    case 2: x -= w; break;
    case 3: y -= h; break;
    case 4: x -= w; y -= h; break;
    default: return -2;
  }
  return BltNaturalLevel(src, x, y, level, nullptr, nullptr, nullptr);
}

int CPlaneBase::GetPixelAlpha(int x, int y) {
  int w = 0, h = 0;
  GetSize(&w, &h);
  return (x >= 0 && x < w && y >= 0 && y < h) ? 255 : 0;
}
