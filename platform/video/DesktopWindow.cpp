#include "platform/video/DesktopWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/core/NativeWindow.h"
#include "platform/core/Window.h"

namespace {

DesktopSystem SystemOfDriver(const char* driver) {
  if (driver == nullptr) return DesktopSystem::NoDisplay;
  if (std::strcmp(driver, "x11") == 0) return DesktopSystem::X11;
  if (std::strcmp(driver, "wayland") == 0) return DesktopSystem::Wayland;
  return DesktopSystem::Other;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The first `count` values of a window's CARDINAL property (format 32),
// read on SDL's own connection; false when it has fewer.
bool CardinalProperty(const SDL_SysWMinfo& wm, const char* name, unsigned long* values, long count) {
  Display* display = wm.info.x11.display;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool read = false;
  if (XGetWindowProperty(display, wm.info.x11.window, XInternAtom(display, name, False), 0, count, False, XA_CARDINAL,
                         &type, &format, &items, &after, &data) == Success &&
      data != nullptr) {
    // Format 32 comes as longs.
    read = type == XA_CARDINAL && format == 32 && items == static_cast<unsigned long>(count);
    if (read) std::memcpy(values, data, sizeof(unsigned long) * static_cast<std::size_t>(count));
    XFree(data);
  }
  return read;
}
#endif

}  // namespace

DesktopSystem VideoDesktopSystem() {
  if (!TryNativeVideo()) return DesktopSystem::NoDisplay;
  return SystemOfDriver(SDL_GetCurrentVideoDriver());
}

bool VideoDesktopWindow(HWND window, DesktopWindowInfo& info) {
  info = DesktopWindowInfo{};
  SDL_Window* sdl = NativeWindowOf(window);
  if (sdl == nullptr) return false;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(sdl, &wm)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (wm.subsystem == SDL_SYSWM_X11) {
    info.x11Window = wm.info.x11.window;
    // SDL keeps the time of each key press and button press it handles in
    // the window's _NET_WM_USER_TIME. Read on SDL's own connection: the
    // round trip sends what SDL still holds (the time of the key press
    // just handled) to the server before the reply comes.
    unsigned long time = 0;
    if (CardinalProperty(wm, "_NET_WM_USER_TIME", &time, 1)) info.userTime = time;
  }
#endif
  return true;
}

bool VideoDesktopRect(RECT& rect) {
  SDL_Rect bounds{};
  if (!TryNativeVideo() || SDL_GetDisplayBounds(0, &bounds) != 0) return false;
  rect = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
  return true;
}

bool VideoWindowFrameRect(HWND window, RECT& rect) {
  SDL_Window* sdl = NativeWindowOf(window);
  if (sdl == nullptr || !GetWindowRect(window, &rect)) return false;
  if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) return true;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(sdl, &wm)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  // Where the client area is now, as the X server has it: SDL learns that
  // the window manager placed or moved the window only as it handles its
  // events, so a window just shown would still stand where SDL asked for
  // its frame to go.
  if (wm.subsystem == SDL_SYSWM_X11) {
    Display* display = wm.info.x11.display;
    XWindowAttributes attributes;
    Window child = None;
    int x = 0, y = 0;
    if (XGetWindowAttributes(display, wm.info.x11.window, &attributes) &&
        XTranslateCoordinates(display, wm.info.x11.window, attributes.root, 0, 0, &x, &y, &child))
      rect = RECT{x, y, x + attributes.width, y + attributes.height};
  }
  // Left, right, top, bottom: set by the window manager as it frames the
  // window.
  unsigned long frame[4] = {0, 0, 0, 0};
  if (wm.subsystem == SDL_SYSWM_X11 && CardinalProperty(wm, "_NET_FRAME_EXTENTS", frame, 4)) {
    rect.left -= static_cast<LONG>(frame[0]);
    rect.right += static_cast<LONG>(frame[1]);
    rect.top -= static_cast<LONG>(frame[2]);
    rect.bottom += static_cast<LONG>(frame[3]);
  }
#endif
  return true;
}
