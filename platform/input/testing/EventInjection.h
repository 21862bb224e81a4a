// Puts input events into SDL's event queue as if the devices had sent them,
// for tests and scripted runs. They take the same road as real input: the
// message pump drains them, the input watchers see them and platform/core
// turns them into window messages. False when the window is not one of ours
// or the queue refused the event.
#pragma once

#include "platform/core/wintypes.h"

// A key of the keyboard, by DirectInput key number, down or up.
bool PushKeyEvent(HWND window, int diKey, bool down);
// The window gains or loses the keyboard focus.
bool PushFocusEvent(HWND window, bool gained);
// The window's close box is clicked.
bool PushCloseEvent(HWND window);
// The mouse moves to (x, y) in window pixels with the given SDL-style button
// mask (bit 0 left, bit 2 right).
bool PushMouseMotion(HWND window, int x, int y, unsigned buttons);
// A button (0 left, 1 right, 2 middle) goes down or up at (x, y).
bool PushMouseButton(HWND window, int button, bool down, int x, int y);
// Button masks of PushMouseMotion.
constexpr unsigned kPushLeftButton = 1u << 0;
constexpr unsigned kPushRightButton = 1u << 2;
// A virtual joystick (SDL's virtual joystick driver) with the given axes,
// buttons and hats; its number is its device index, -1 on failure. Tests set
// its axes (SDL's signed range), buttons and hats (SDL_HAT_* bits: 1 up,
// 2 right, 4 down, 8 left) and detach it again. The values reach the
// joystick at SDL's next joystick update (the message pump, or a poll).
int AttachVirtualJoystick(int axes, int buttons, int hats = 0);
bool SetVirtualJoystickAxis(int device, int axis, int value);
bool SetVirtualJoystickButton(int device, int button, bool down);
bool SetVirtualJoystickHat(int device, int hat, unsigned directions);
bool DetachVirtualJoystick(int device);
