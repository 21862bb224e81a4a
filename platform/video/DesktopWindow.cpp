#include "platform/video/DesktopWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/core/NativeWindow.h"

namespace {

DesktopSystem SystemOfDriver(const char* driver) {
  if (driver == nullptr) return DesktopSystem::NoDisplay;
  if (std::strcmp(driver, "x11") == 0) return DesktopSystem::X11;
  if (std::strcmp(driver, "wayland") == 0) return DesktopSystem::Wayland;
  return DesktopSystem::Other;
}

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
    Display* display = wm.info.x11.display;
    Atom atom = XInternAtom(display, "_NET_WM_USER_TIME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, wm.info.x11.window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      // Format 32 comes as longs.
      if (type == XA_CARDINAL && format == 32 && count == 1) info.userTime = *reinterpret_cast<unsigned long*>(data);
      XFree(data);
    }
  }
#endif
  return true;
}
