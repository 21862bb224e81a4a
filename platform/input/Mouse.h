// The mouse cursor's position, in screen coordinates, from the SDL mouse
// events of our windows. In full screen the screen is the game's logical
// 640x480 picture, so positions are mapped through that size (the picture is
// scaled into the display keeping its aspect, centred).
#pragma once

#include "platform/core/wintypes.h"

// Starts watching the mouse events (SDL's video is started when nobody did
// yet). Positions are known from the first event after this. False when SDL's
// video cannot start. Idempotent.
bool OpenMouseInput();
// The cursor in screen coordinates. FALSE when there is no window to ask.
BOOL GetCursorPos(POINT* point);
// Moves the cursor (screen coordinates) inside the window it is over or the
// window with the focus. FALSE without such a window.
BOOL SetCursorPos(int x, int y);
// Client to screen coordinates of a top-level window, and back.
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// The window's size in display pixels, the unit of the mouse events (in full
// screen the whole display, while its client size stays the logical size).
BOOL GetWindowPixelSize(HWND window, SIZE* size);
// Logical size of the full-screen picture.
constexpr int kFullScreenLogicalWidth = 640;
constexpr int kFullScreenLogicalHeight = 480;
