// The multimedia joystick functions over SDL's joysticks. Joystick ids are
// ports: an attached pad takes the lowest free id and keeps it until it is
// pulled out, so the pads that stay keep their ids. Axes are reported
// 0..65535 (SDL's signed axis plus 32768) and buttons as a bit word.
#pragma once

#include "platform/core/wintypes.h"

constexpr UINT JOYSTICKID1 = 0;
constexpr UINT JOYSTICKID2 = 1;
constexpr UINT JOYERR_NOERROR = 0;
constexpr UINT MMSYSERR_NODRIVER = 6;
constexpr UINT JOYERR_PARMS = 165;
constexpr UINT JOYERR_UNPLUGGED = 167;
constexpr DWORD JOY_RETURNALL = 0xFF;

struct JOYCAPSA {
  WORD wMid;
  WORD wPid;
  char szPname[32];
  UINT wXmin, wXmax, wYmin, wYmax, wZmin, wZmax;
  UINT wNumButtons;
  UINT wPeriodMin, wPeriodMax;
  UINT wRmin, wRmax, wUmin, wUmax, wVmin, wVmax;
  UINT wCaps, wMaxAxes, wNumAxes, wMaxButtons;
  char szRegKey[32];
  char szOEMVxD[260];
};

struct JOYINFO {
  UINT wXpos, wYpos, wZpos;
  UINT wButtons;
};

struct JOYINFOEX {
  DWORD dwSize, dwFlags;
  DWORD dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
  DWORD dwButtons, dwButtonNumber, dwPOV;
  DWORD dwReserved1, dwReserved2;
};

// Starts SDL's joystick support once (false when it cannot start). Pads are
// read whichever window has the focus: the multimedia functions read in the
// background as the system's do, and the DirectInput devices apply their own
// foreground rule.
bool StartJoystickInput();

// Number of joystick ids the system offers (16), or 0 when SDL's joystick
// support cannot start.
UINT joyGetNumDevs();
// Capabilities of a joystick id: JOYERR_PARMS when no joystick has that id.
UINT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size);
// Position and the first 4 buttons / all 32 buttons: JOYERR_UNPLUGGED when
// no joystick has that id.
UINT joyGetPos(UINT id, JOYINFO* info);
UINT joyGetPosEx(UINT id, JOYINFOEX* info);
