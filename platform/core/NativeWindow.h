// Platform-internal: the SDL side of the windows of platform/core, for the
// other platform facilities (video presents into the window, input and audio
// watch SDL's events). Nothing above platform/ includes this header.
#pragma once

#include <SDL.h>

#include <functional>

#include "platform/core/wintypes.h"

// Initialises SDL's video on the calling thread when nobody has yet; that
// thread becomes the event thread (the one whose message pump drains SDL's
// events). False when SDL's video cannot start.
bool EnsureNativeVideo();
// The same start for a program that can go on without a display (it asks
// which display its windows will be on before it makes any): false, and
// nothing started, where EnsureNativeVideo would end the program.
bool TryNativeVideo();
// True on the event thread.
bool IsNativeEventThread();

// The SDL window of a top-level window, or null (child window, no window).
SDL_Window* NativeWindowOf(HWND hwnd);
// The window of an SDL window id (SDL_Event's windowID), or null.
HWND WindowOfNativeId(Uint32 windowId);

// A listener sees every SDL event on the event thread while messages are
// pumped, before the event is turned into messages. It may post messages
// (PostMessage is safe from any thread). Listeners run in the order they were
// added. The id is for removal; a listener may remove itself (or others)
// while it runs.
using NativeEventListener = std::function<void(const SDL_Event&)>;
int AddNativeEventListener(NativeEventListener listener);
void RemoveNativeEventListener(int id);

// Drains SDL's event queue now: listeners, then translation into messages.
// Only acts on the event thread. PeekMessage and GetMessage call it.
void PumpNativeEvents();
