// DirectInput joysticks over SDL's joysticks: the devices listed by
// DirectInputInterface::EnumDevices and made by CreateJoystick (Keyboard.h).
//
// Instance ids stay the same while a pad is pulled out and put back: an id is
// made from SDL's product id of the pad and its position among the attached
// pads of that product, so a device object finds its pad again after a
// re-plug (two identical pads may swap when the first one goes).
//
// Axes report in a range per axis (DIPROP_RANGE). A new device has the pad's
// own range, SDL's -32768..32767, on every axis it has; SetProperty sets
// another one, into which the pad's values are scaled. DIPROP_DEADZONE (in
// 1/10000 of the range, around the centre, 0 at first) reports the centre
// inside the zone and stretches the rest to the full range. Hats are points
// of view in hundredths of a degree clockwise from north, 0xFFFFFFFF
// centred. Acquisition is foreground only: the window bound by
// SetCooperativeLevel must have the keyboard focus, and a focus loss makes
// the next read fail with DIERR_INPUTLOST, as does pulling the pad out.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/input/Keyboard.h"

constexpr DWORD DIDEVTYPE_JOYSTICK = 4;
constexpr DWORD DIEDFL_ATTACHEDONLY = 1;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209);
constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AA);
constexpr HRESULT DIERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001);

// One attached device as EnumDevices reports it.
struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;  // DIDEVTYPE_JOYSTICK
  char tszInstanceName[260];
  char tszProductName[260];
};

// The standard joystick state (80 bytes): six axes, two sliders, four points
// of view, 32 buttons (0x80 while down).
struct DIJOYSTATE {
  LONG lX, lY, lZ;
  LONG lRx, lRy, lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];
  BYTE rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80, "the joystick data format is 80 bytes");

// Object offsets of the axes in DIJOYSTATE (SDL axes 0 to 7 in this order).
constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;
constexpr DWORD DIJOFS_Z = 8;
constexpr DWORD DIJOFS_RX = 12;
constexpr DWORD DIJOFS_RY = 16;
constexpr DWORD DIJOFS_RZ = 20;
constexpr DWORD DIJOFS_SLIDER0 = 24;
constexpr DWORD DIJOFS_SLIDER1 = 28;

// Properties.
constexpr DWORD DIPROP_RANGE = 4;
constexpr DWORD DIPROP_DEADZONE = 5;
constexpr DWORD DIPH_DEVICE = 0;    // every axis (SetProperty only)
constexpr DWORD DIPH_BYOFFSET = 1;  // one axis by its object offset
struct DIPROPHEADER {
  DWORD dwSize;        // of the whole record
  DWORD dwHeaderSize;  // 16
  DWORD dwObj;         // object offset, 0 for DIPH_DEVICE
  DWORD dwHow;
};
struct DIPROPRANGE {
  DIPROPHEADER diph;  // dwSize 24
  LONG lMin;
  LONG lMax;
};
struct DIPROPDWORD {
  DIPROPHEADER diph;  // dwSize 20
  DWORD dwData;
};

// Points of view and the pad's own axis range.
constexpr DWORD kPovCentred = 0xFFFFFFFF;
constexpr LONG kPadAxisMin = -32768;
constexpr LONG kPadAxisMax = 32767;

class JoystickDevice {
 public:
  ~JoystickDevice();
  JoystickDevice(const JoystickDevice&) = delete;
  JoystickDevice& operator=(const JoystickDevice&) = delete;

  // The data format, by the size of its state: only DIJOYSTATE (80) is
  // known (DIERR_INVALIDPARAM otherwise); DIERR_ACQUIRED while acquired.
  HRESULT SetDataFormat(DWORD stateSize);
  // Binds the device to a top-level window of ours (DIERR_INVALIDPARAM
  // otherwise); non-exclusive foreground is the only mode there is.
  HRESULT SetCooperativeLevel(HWND window, DWORD flags);
  // DIPROP_RANGE and DIPROP_DEADZONE. Get: by offset only;
  // DIERR_OBJECTNOTFOUND for an axis the pad does not have,
  // DIERR_INVALIDPARAM for a wrong record size, DIERR_UNSUPPORTED for other
  // properties. Set: by offset or for the whole device; a range needs
  // lMin < lMax, a dead zone at most 10000; DIERR_ACQUIRED while acquired.
  HRESULT GetProperty(DWORD property, DIPROPHEADER* header);
  HRESULT SetProperty(DWORD property, const DIPROPHEADER* header);
  // DI_OK when the window has the focus and the pad is attached;
  // DIERR_OTHERAPPHASPRIO without the focus, DIERR_UNPLUGGED without the
  // pad, DIERR_INVALIDPARAM before SetDataFormat and SetCooperativeLevel.
  HRESULT Acquire();
  HRESULT Unacquire();
  bool IsAcquired() const { return m_acquired; }
  // Asks SDL for the pads' current values. DIERR_NOTACQUIRED when not
  // acquired.
  HRESULT Poll();
  // The state as of the last poll (or SDL's last event round):
  // DIERR_INVALIDPARAM for a size other than the data format's,
  // DIERR_NOTACQUIRED when not acquired, DIERR_INPUTLOST (and unacquired)
  // when the focus went away or the pad was pulled out since the acquisition.
  HRESULT GetDeviceState(DWORD size, void* data);
  const GUID& GetInstance() const { return m_instance; }

 private:
  friend class DirectInputInterface;
  struct Axis {
    LONG min = kPadAxisMin;
    LONG max = kPadAxisMax;
    DWORD deadZone = 0;
  };
  explicit JoystickDevice(const GUID& instance, int axes);
  LONG Scale(const Axis& a, int padValue) const;
  Axis* AxisAt(const DIPROPHEADER* header);

  GUID m_instance;
  int m_axes;  // axes the pad has (at most 8 are shown)
  Axis m_axis[8];
  DWORD m_format = 0;
  HWND m_window = nullptr;
  bool m_acquired = false;
  unsigned m_epoch = 0;
  void* m_pad = nullptr;  // the open SDL joystick while acquired
};

