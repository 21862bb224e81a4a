// Transition blits that draw the whole picture at every phase but distort
// it (mirrors, bulges, waves, smears), or draw it and then treat the
// destination area (fade, mosaic, negative).
#include <algorithm>

#include "toveSDK/draw/TransBlt.h"
#include "toveSDK/draw/TransBltParts.h"
#include "toveSDK/frame/Rand.h"

using namespace tove_transition;

#define TRANSITION_BEGIN(name)                                                               \
  int name(CPlaneBase* dst, CPlaneBase* src, int x, int y, int phase, TransitionBltKind kind) { \
    int w, h, result;                                                                        \
    if (Frame(dst, src, x, y, phase, kind, &result, &w, &h)) return result;

#define TRANSITION_END \
  return 0;            \
  }

namespace {

int CosTab(int i) {
  static CCosTable table;  // fills the shared table on first use
  (void)table;
  return CCosTable::Cos(i);
}

// A part stretched to sw x sh; nothing when the size is empty or the
// rectangle does not lie inside the source.
void StretchedPart(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int w, int h, int left, int top,
                   int right, int bottom, int dx, int dy, int sw, int sh) {
  if (sw <= 0 || sh <= 0) return;
  if (left >= right || top >= bottom || left < 0 || top < 0 || right > w || bottom > h) return;
  RECT r = {left, top, right, bottom};
  SIZE s = {sw, sh};
  DrawOp(dst, src, kind, dx, dy, &r, &s);
}

}  // namespace

// ---- mirrors -----------------------------------------------------------------

TRANSITION_BEGIN(TransitionBltMirrorH)
  for (int c = 0; c < w; ++c) Part(dst, src, kind, w, h, c, 0, c + 1, h, x + w - 1 - c, y);
TRANSITION_END

TRANSITION_BEGIN(TransitionBltMirrorV)
  for (int r = 0; r < h; ++r) Part(dst, src, kind, w, h, 0, r, w, r + 1, x, y + h - 1 - r);
TRANSITION_END

// ---- bulges ------------------------------------------------------------------

TRANSITION_BEGIN(TransitionBltBulgeRows)
  const double f = (256 - phase) / 256.0;
  for (int r = 0; r < h; ++r) {
    const int i = ((r * 256) / h - 128) & 511;
    const double s = 2.0 * CosTab(i) * f / 65536.0;
    StretchedPart(dst, src, kind, w, h, 0, r, w, r + 1, x - static_cast<int>(s * (w >> 1)), y + r,
                  static_cast<int>(w * (1.0 + s)), 1);
  }
TRANSITION_END

TRANSITION_BEGIN(TransitionBltBulgeColumns)
  const double f = (256 - phase) / 256.0;
  for (int c = 0; c < w; ++c) {
    const int i = ((c * 256) / w - 128) & 511;
    const double s = 2.0 * CosTab(i) * f / 65536.0;
    StretchedPart(dst, src, kind, w, h, c, 0, c + 1, h, x + c, y - static_cast<int>(s * (h >> 1)), 1,
                  static_cast<int>(h * (1.0 + s)));
  }
TRANSITION_END

// ---- waves -------------------------------------------------------------------

namespace {
template <class Index>
void Wave(CPlaneBase* dst, CPlaneBase* src, TransitionBltKind kind, int x, int y, int w, int h, int phase, int m,
          Index index) {
  for (int r = 0; r < h; ++r)
    Part(dst, src, kind, w, h, 0, r, w, r + 1, x + ((CosTab(index(r)) * (255 - phase) * m) >> 16), y + r);
}
}  // namespace

TRANSITION_BEGIN(TransitionBltWaveLong)
  Wave(dst, src, kind, x, y, w, h, phase, 2, [](int r) { return r & 511; });
TRANSITION_END
TRANSITION_BEGIN(TransitionBltWaveLongInverse)
  Wave(dst, src, kind, x, y, w, h, phase, 2, [](int r) { return (r + 256) & 511; });
TRANSITION_END
TRANSITION_BEGIN(TransitionBltWaveShort)
  Wave(dst, src, kind, x, y, w, h, phase, 1, [](int r) { return (r & 63) * 8; });
TRANSITION_END
TRANSITION_BEGIN(TransitionBltWaveShortInverse)
  Wave(dst, src, kind, x, y, w, h, phase, 1, [](int r) { return (8 * r - 256) & 511; });
TRANSITION_END

// ---- smears ------------------------------------------------------------------

int TransitionSmearHorizontal(CPlaneBase* src, CPlaneBase* dst, int x, int y, int phase, int fromLeft,
                              TransitionBltKind kind) {
  int w, h, result;
  if (Frame(dst, src, x, y, phase, kind, &result, &w, &h)) return result;
  int dw = 0, dh = 0;
  dst->GetSize(&dw, &dh);
  const int e = (phase * w) / 256;
  if (fromLeft) {
    if (e != 0) Part(dst, src, kind, w, h, w - e, 0, w, h, x + w - e, y);
    StretchedPart(dst, src, kind, w, h, std::max(0, w - e - 1), 0, w - e, h, 0, y, x + w - e, h);
  } else {
    if (e != 0) Part(dst, src, kind, w, h, 0, 0, e, h, x, y);
    StretchedPart(dst, src, kind, w, h, e, 0, std::min(w, e + 1), h, x + e, y, dw - x - e, h);
  }
  return 0;
}

int TransitionSmearVertical(CPlaneBase* src, CPlaneBase* dst, int x, int y, int phase, int fromTop,
                            TransitionBltKind kind) {
  int w, h, result;
  if (Frame(dst, src, x, y, phase, kind, &result, &w, &h)) return result;
  int dw = 0, dh = 0;
  dst->GetSize(&dw, &dh);
  const int e = (phase * h) / 256;
  if (fromTop) {
    Part(dst, src, kind, w, h, 0, h - e, w, h, x, y + h - e);
    StretchedPart(dst, src, kind, w, h, 0, std::max(0, h - e - 1), w, h - e, x, 0, w, y + h - e);
  } else {
    Part(dst, src, kind, w, h, 0, 0, w, e, x, y);
    StretchedPart(dst, src, kind, w, h, 0, e, w, std::min(h, e + 1), x, y + e, w, dh - y - e);
  }
  return 0;
}

TRANSITION_BEGIN(TransitionBltSmearLeft)
  (void)w, (void)h;
  return TransitionSmearHorizontal(src, dst, x, y, phase, 1, kind);
}
TRANSITION_BEGIN(TransitionBltSmearRight)
  (void)w, (void)h;
  return TransitionSmearHorizontal(src, dst, x, y, phase, 0, kind);
}
TRANSITION_BEGIN(TransitionBltSmearUp)
  (void)w, (void)h;
  return TransitionSmearVertical(src, dst, x, y, phase, 1, kind);
}
TRANSITION_BEGIN(TransitionBltSmearDown)
  (void)w, (void)h;
  return TransitionSmearVertical(src, dst, x, y, phase, 0, kind);
}

// ---- whole-picture effects -----------------------------------------------------

int TransitionBltFade(CPlaneBase* dst, CPlaneBase* src, int x, int y, int phase, TransitionBltKind kind) {
  if (static_cast<unsigned>(kind) > 3u) return -1;
  if (phase <= 0) return 0;
  if (dst == nullptr || src == nullptr) return -1;
  if (phase >= 256) return DrawOp(dst, src, kind, x, y, nullptr);
  switch (kind) {
    case TransitionKindCopy: return dst->Blend(src, x, y, phase, nullptr, nullptr, nullptr);
    case TransitionKindCopyKeyed: return dst->BlendKeyed(src, x, y, phase, nullptr, nullptr, nullptr);
    case TransitionKindAlphaBlend: return dst->AlphaBlendLevelWhole(src, x, y, phase);
    default: return -1;  // no fading form of the natural blit
  }
}

TRANSITION_BEGIN(TransitionBltMosaic)
  DrawOp(dst, src, kind, x, y, nullptr);
  RECT area = {x, y, x + w, y + h};
  return dst->Mosaic(((255 - phase) >> 2) + 1, &area);
}

TRANSITION_BEGIN(TransitionBltNegative)
  DrawOp(dst, src, kind, x, y, nullptr);
  RECT area = {x, y, x + w, y + h};
  return dst->Negative(&area);
}
