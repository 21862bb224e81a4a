// The desktop's side of the program's windows, for windows that another
// toolkit opens over them (the dialogs of platform/dialog): the windowing
// system SDL's windows are on, and a window's id and user time there.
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
