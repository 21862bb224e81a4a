// Platform-internal: SDL scancodes to DirectInput key numbers.
#pragma once

#include <SDL.h>

#include "platform/core/wintypes.h"

// The DirectInput key number of an SDL scancode (the set-1 scan code, with
// bit 7 added for the 0xE0-prefixed keys); 0 for keys DirectInput has no
// number for.
BYTE DirectInputKeyOf(SDL_Scancode sc);
