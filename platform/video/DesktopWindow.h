// The desktop's side of the program's windows, for windows that another
// toolkit opens over them (the dialogs of platform/dialog): the windowing
// system SDL's windows are on, a window's id and user time there, and the
// rectangles such a window is centred on.
#pragma once

#include "platform/core/wintypes.h"

enum class DesktopSystem { NoDisplay, X11, Wayland, Other };

struct DesktopWindowInfo {
  // X11: the window's id, and its _NET_WM_USER_TIME: the server time of the
  // last key press or button press it received (0: none yet).
  unsigned long x11Window = 0;
  unsigned long userTime = 0;
};

// The windowing system the program's windows are on, or will be on: SDL's
// video is started when nothing has started it yet (on the calling thread,
// which becomes the event thread, as the first window's would); without a
// display the program goes on and the answer is NoDisplay.
DesktopSystem VideoDesktopSystem();
// A top-level window as the desktop knows it; false for a handle without an
// SDL window (none, a child window, a window already destroyed).
bool VideoDesktopWindow(HWND window, DesktopWindowInfo& info);
// The desktop's rectangle, as the system's desktop window has it: SDL's
// first display (on a single screen the whole screen, from (0, 0)). False
// without a display.
bool VideoDesktopRect(RECT& rect);
// A top-level window's rectangle on the screen with the window manager's
// frame about it, as the system's GetWindowRect gives it (GetWindowRect of
// platform/core gives the client area): its client area widened by the
// frame's edges (_NET_FRAME_EXTENTS under X11), none where the window is
// full screen or not framed (yet). Under X11 both are the X server's own
// of the moment, also for a window the window manager placed just now.
// False as for VideoDesktopWindow.
bool VideoWindowFrameRect(HWND window, RECT& rect);
