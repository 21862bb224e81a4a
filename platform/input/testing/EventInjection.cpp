/*
 * Builds SDL events by hand and queues them, and sets the values of SDL's virtual joysticks. Each
 * push function turns the HWND into an SDL window id, gives up when there is none, and fills a
 * zeroed event. Pushing only queues, so a caller sees the effect after the queue has been pumped.
 * The joystick functions bypass the event queue and address a pad by its current device index.
 */
#include "platform/input/testing/EventInjection.h"

#include "platform/core/NativeWindow.h"
#include "platform/input/Joystick.h"
#include "platform/input/KeyTable.h"

namespace {

// 0 stands for no window, as SDL does not use it as a window id; the push functions test for it.
Uint32 IdOf(HWND window) {
  SDL_Window* sdl = NativeWindowOf(window);
  return sdl != nullptr ? SDL_GetWindowID(sdl) : 0;
}

// Searches DirectInputKeyOf backwards, so there is no second table to keep in step. If several
// scancodes share a key number, the lowest one is taken.
SDL_Scancode ScancodeOf(int diKey) {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (DirectInputKeyOf(static_cast<SDL_Scancode>(sc)) == diKey) return static_cast<SDL_Scancode>(sc);
  }
  return SDL_SCANCODE_UNKNOWN;
}

}  // namespace

bool PushKeyEvent(HWND window, int diKey, bool down) {
  const Uint32 id = IdOf(window);
  // 0 must be kept out of the search: DirectInputKeyOf returns it for keys without a number, so it
  // would match the first of those.
  const SDL_Scancode sc = diKey > 0 && diKey < 256 ? ScancodeOf(diKey) : SDL_SCANCODE_UNKNOWN;
  if (id == 0 || sc == SDL_SCANCODE_UNKNOWN) return false;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = id;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  // SDL returns 1 for a queued event, 0 for one dropped by an event filter and a negative value on
  // error, so a filtered event counts as a failure here.
  return SDL_PushEvent(&e) == 1;
}

namespace {
bool PushWindowEvent(HWND window, Uint8 event) {
  const Uint32 id = IdOf(window);
  if (id == 0) return false;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = event;
  return SDL_PushEvent(&e) == 1;
}
}  // namespace

bool PushFocusEvent(HWND window, bool gained) {
  return PushWindowEvent(window, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

bool PushCloseEvent(HWND window) { return PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE); }

bool PushMouseMotion(HWND window, int x, int y, unsigned buttons) {
  const Uint32 id = IdOf(window);
  if (id == 0) return false;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = id;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = buttons;
  return SDL_PushEvent(&e) == 1;
}

bool PushMouseButton(HWND window, int button, bool down, int x, int y) {
  const Uint32 id = IdOf(window);
  // Indexed by this function's own button order, which differs from SDL's numbering: 1 is the
  // right button here, while SDL numbers the middle one 2 and the right one 3.
  static constexpr Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
  if (id == 0 || button < 0 || button > 2) return false;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = id;
  e.button.button = kButtons[button];
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return SDL_PushEvent(&e) == 1;
}

namespace {
SDL_Joystick* VirtualJoystick(int device) {
  if (device < 0 || device >= SDL_NumJoysticks()) return nullptr;
  // SDL counts opens, so a pad that is already open is reused instead of gaining a reference with
  // every value set.
  SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  // Virtual joysticks take their values only while open; joyGetPos opens
  // its own reference, this one keeps the values settable.
  return j != nullptr ? j : SDL_JoystickOpen(device);
}
}  // namespace

int AttachVirtualJoystick(int axes, int buttons, int hats) {
  if (!StartJoystickInput()) return -1;
  return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
}

bool SetVirtualJoystickAxis(int device, int axis, int value) {
  SDL_Joystick* j = VirtualJoystick(device);
  // The value has to lie in -32768..32767; the cast narrows anything else rather than refusing it.
  return j != nullptr && SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(value)) == 0;
}

bool SetVirtualJoystickButton(int device, int button, bool down) {
  SDL_Joystick* j = VirtualJoystick(device);
  return j != nullptr && SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool SetVirtualJoystickHat(int device, int hat, unsigned directions) {
  SDL_Joystick* j = VirtualJoystick(device);
  return j != nullptr && SDL_JoystickSetVirtualHat(j, hat, static_cast<Uint8>(directions)) == 0;
}

// SDL's device indices stay contiguous, so the pads after this one move down by one. Detach
// several from the highest index down.
bool DetachVirtualJoystick(int device) { return SDL_JoystickDetachVirtual(device) == 0; }
