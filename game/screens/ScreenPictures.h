// Drawing steps shared by the opening, title and option screens. They draw
// into the top-left 320x240 of the back plane only: in the 640x480 modes
// the frame's end doubles that corner over the rest.
#pragma once

#include <algorithm>

#include "platform/core/wintypes.h"
#include "toveSDK/draw/FastPlane.h"

constexpr int kScreenWidth = 320, kScreenHeight = 240;
constexpr RECT kScreenRect{0, 0, kScreenWidth, kScreenHeight};

// Adds the grey (g, g, g) to the area, saturating: a fade from or to white
// (g is clamped to 0..255).
inline void AddWhite(CFastPlane* back, int g, const RECT* area) {
  g = std::clamp(g, 0, 255);
  if (g > 0) back->AddColor(RGB(static_cast<BYTE>(g), static_cast<BYTE>(g), static_cast<BYTE>(g)), area);
}

// One screen of the picture from row `top` on, at (0, 0). The rows are taken
// inside the picture whatever top asks for: a picture of fewer than 240 rows
// shows what it has, and is never read above its first or below its last
// row.
inline void DrawRows(CFastPlane* back, CFastPlane* picture, int top) {
  int w = 0, h = 0;
  picture->GetSize(&w, &h);
  if (w <= 0 || h <= 0) return;
  top = std::clamp(top, 0, std::max(0, h - kScreenHeight));
  const RECT rows{0, top, std::min(w, kScreenWidth), top + std::min(h, kScreenHeight)};
  back->Copy(picture, 0, 0, &rows, nullptr, &kScreenRect);
}

// The picture's first screen blended over the back plane at (0, 0) with the
// ratio r (0 leaves the back plane, 255 gives the picture).
inline void BlendOver(CFastPlane* back, CFastPlane* picture, int r) {
  r = std::clamp(r, 0, 255);
  if (r == 0) return;
  const RECT rows{0, 0, kScreenWidth, kScreenHeight};
  back->BlendRatio(picture, 0, 0, r, &rows, nullptr, &kScreenRect);
}
