// Platform-internal: SDL scancodes to the system's key codes.
#pragma once

#include <SDL.h>

#include "platform/core/wintypes.h"

struct KeyCodes {
  BYTE vk;        // VK_ code (0: the key has none)
  BYTE scan;      // PC scan code set 1 (also the DirectInput key number)
  bool extended;  // the 0xE0-prefixed keys
};

// Codes of an SDL scancode; {0, 0, false} for keys the system does not know.
KeyCodes KeyCodesOf(SDL_Scancode sc);
