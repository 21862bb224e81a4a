/*
 * Keeps the cursor position reported by SDL's mouse events and converts between window pixels and
 * screen coordinates. OnEvent records the window id and pixel position under the watcher's lock;
 * GetCursorPos copies them and maps them through ToScreen, while SetCursorPos applies the inverse
 * mapping, stores the result and then warps SDL's cursor. Both call OpenMouseInput themselves, so
 * a caller needs no set-up step. Client coordinates share their origin with this mapping: the
 * window rectangle's corner, or the logical picture in full screen.
 */
#include "platform/input/Mouse.h"

#include <algorithm>
#include <mutex>

#include "platform/core/NativeWindow.h"
#include "platform/core/Window.h"

namespace {

// The last position SDL reported, in pixels of the window it was over.
// Pushed and real events both pass here; SDL's own cursor state does not see
// pushed events.
struct Watcher {
  std::mutex lock;
  bool open = false;
  // 0 until a window is known; GetCursorPos then falls back to the desktop position.
  Uint32 windowId = 0;
  int x = 0;
  int y = 0;
};

Watcher& W() {
  static Watcher w;
  return w;
}

void OnEvent(const SDL_Event& e) {
  Watcher& w = W();
  std::lock_guard<std::mutex> lk(w.lock);
  switch (e.type) {
    case SDL_MOUSEMOTION:
      w.windowId = e.motion.windowID;
      w.x = e.motion.x;
      w.y = e.motion.y;
      break;
    // Button events carry a position too, so a click that comes without a motion event still moves
    // the recorded cursor.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      w.windowId = e.button.windowID;
      w.x = e.button.x;
      w.y = e.button.y;
      break;
    default:
      break;
  }
}

}  // namespace

bool OpenMouseInput() {
  Watcher& w = W();
  {
    std::lock_guard<std::mutex> lk(w.lock);
    if (w.open) return true;
  }
  if (!EnsureNativeVideo()) return false;
  // The lock was released while SDL's video started, so another thread may have finished opening
  // by now; the second test of open keeps the listener from being added twice.
  std::lock_guard<std::mutex> lk(w.lock);
  if (w.open) return true;
  // The cursor may already rest inside a window, where no event would tell its position until it
  // moves.
  if (SDL_Window* f = SDL_GetMouseFocus()) {
    w.windowId = SDL_GetWindowID(f);
    SDL_GetMouseState(&w.x, &w.y);
  }
  AddNativeEventListener(&OnEvent);
  w.open = true;
  return true;
}

namespace {

// Scale and offset of the logical picture inside a full-screen window.
struct Fit {
  double scale;
  int ox, oy;
};
// Fits 640x480 into the window by the smaller of the two ratios. In 1920x1080 they are 3 and 2.25,
// so the scale is 2.25, the picture is 1440 wide and ox is 240, oy 0. The 1x1 start value and the
// lower bound of 1 keep the scale above zero, since ToScreen divides by it.
Fit FitOf(HWND hwnd) {
  SIZE size{1, 1};
  GetWindowPixelSize(hwnd, &size);
  const int w = std::max<int>(1, size.cx);
  const int h = std::max<int>(1, size.cy);
  const double scale = std::min(static_cast<double>(w) / kFullScreenLogicalWidth,
                                static_cast<double>(h) / kFullScreenLogicalHeight);
  return {scale, static_cast<int>((w - kFullScreenLogicalWidth * scale) / 2),
          static_cast<int>((h - kFullScreenLogicalHeight * scale) / 2)};
}

// Window pixels to screen coordinates of a window.
POINT ToScreen(HWND hwnd, int x, int y) {
  // With scale 2.25 and ox 240, pixel (960, 540) becomes (320, 240). Nothing is clamped: a pixel
  // in the left bar gives a negative x.
  if (IsWindowFullScreen(hwnd)) {
    const Fit f = FitOf(hwnd);
    return {static_cast<LONG>((x - f.ox) / f.scale), static_cast<LONG>((y - f.oy) / f.scale)};
  }
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  return {rc.left + x, rc.top + y};
}

}  // namespace

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  OpenMouseInput();
  Watcher& w = W();
  Uint32 id;
  int x, y;
  {
    std::lock_guard<std::mutex> lk(w.lock);
    id = w.windowId;
    x = w.x;
    y = w.y;
  }
  HWND hwnd = id != 0 ? WindowOfNativeId(id) : nullptr;
  if (hwnd == nullptr) {
    // Not over any window of ours yet: the desktop position.
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    *point = {gx, gy};
    return TRUE;
  }
  *point = ToScreen(hwnd, x, y);
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  OpenMouseInput();
  Watcher& w = W();
  Uint32 id;
  {
    std::lock_guard<std::mutex> lk(w.lock);
    id = w.windowId;
  }
  // Before any mouse position is known, the window with the keyboard focus takes the cursor.
  if (id == 0) {
    if (SDL_Window* f = SDL_GetKeyboardFocus()) id = SDL_GetWindowID(f);
  }
  HWND hwnd = id != 0 ? WindowOfNativeId(id) : nullptr;
  SDL_Window* sdl = hwnd != nullptr ? NativeWindowOf(hwnd) : nullptr;
  if (sdl == nullptr) return FALSE;
  int wx, wy;
  if (IsWindowFullScreen(hwnd)) {
    const Fit f = FitOf(hwnd);
    // The inverse of ToScreen: x 320 at scale 2.25 with ox 240 gives pixel 960.
    wx = static_cast<int>(x * f.scale) + f.ox;
    wy = static_cast<int>(y * f.scale) + f.oy;
  } else {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    wx = x - rc.left;
    wy = y - rc.top;
  }
  {
    // Known at once, before the motion event of the warp (if any) arrives.
    std::lock_guard<std::mutex> lk(w.lock);
    w.windowId = id;
    w.x = wx;
    w.y = wy;
  }
  SDL_WarpMouseInWindow(sdl, wx, wy);
  return TRUE;
}

// On FALSE the size is left untouched, which lets FitOf keep its preset value.
BOOL GetWindowPixelSize(HWND window, SIZE* size) {
  SDL_Window* sdl = NativeWindowOf(window);
  if (sdl == nullptr || size == nullptr) return FALSE;
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  *size = {w, h};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (point == nullptr || !IsWindow(window)) return FALSE;
  if (IsWindowFullScreen(window)) return TRUE;  // the client area is the screen
  RECT rc{};
  GetWindowRect(window, &rc);
  point->x += rc.left;
  point->y += rc.top;
  return TRUE;
}

// In a window this undoes what ToScreen adds, so a GetCursorPos result comes back as the window
// pixel.
BOOL ScreenToClient(HWND window, POINT* point) {
  if (point == nullptr || !IsWindow(window)) return FALSE;
  if (IsWindowFullScreen(window)) return TRUE;
  RECT rc{};
  GetWindowRect(window, &rc);
  point->x -= rc.left;
  point->y -= rc.top;
  return TRUE;
}
