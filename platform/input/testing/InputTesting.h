// What input tests provoke and count in the devices of platform/input (the
// devices keep the state; these reach into it). Events themselves are put
// into the queue by EventInjection.h.
#pragma once

#include "platform/core/wintypes.h"

// The next `reads` device reads (keyboard or joystick) report
// DIERR_INPUTLOST as after a focus loss, while the focus stays and Acquire
// keeps working (0 ends it). Counts down once per lost read.
void ForceInputLostForTest(int reads);

// Number of joystick devices alive (to check that none is leaked).
int LiveJoystickDevicesForTest();

// Makes the pad at an SDL device index report another range of its own on
// every axis (as pads whose drivers count 0..255 or -1000..1000 do); devices
// made for it afterwards start with that range. False without such a pad or
// for min >= max.
bool SetPadAxisRangeForTest(int deviceIndex, LONG min, LONG max);
