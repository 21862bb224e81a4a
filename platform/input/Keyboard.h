// The keyboard as DirectInput shows it: 256 key bytes indexed by DirectInput
// key number (bit 7 set while the key is down), read from the SDL key events
// of the application window.
//
// "Acquired" means the window has the keyboard focus. Losing the focus
// unacquires every device: its next read fails with DIERR_INPUTLOST, and
// Acquire fails until the window has the focus again.
#pragma once

#include "platform/core/wintypes.h"

// Results of the keyboard device.
constexpr HRESULT DI_OK = 0;
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000C);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);

// DirectInput key numbers the game reads.
constexpr int DIK_ESCAPE = 0x01;
constexpr int DIK_TAB = 0x0F;
constexpr int DIK_RETURN = 0x1C;
constexpr int DIK_LSHIFT = 0x2A;
constexpr int DIK_Z = 0x2C;
constexpr int DIK_X = 0x2D;
constexpr int DIK_C = 0x2E;
constexpr int DIK_RSHIFT = 0x36;
constexpr int DIK_SPACE = 0x39;
constexpr int DIK_NUMPAD8 = 0x48;
constexpr int DIK_NUMPAD4 = 0x4B;
constexpr int DIK_NUMPAD6 = 0x4D;
constexpr int DIK_NUMPAD2 = 0x50;
constexpr int DIK_NUMPADENTER = 0x9C;
constexpr int DIK_UP = 0xC8;
constexpr int DIK_LEFT = 0xCB;
constexpr int DIK_RIGHT = 0xCD;
constexpr int DIK_DOWN = 0xD0;
constexpr int DIK_INSERT = 0xD2;
constexpr int DIK_DELETE = 0xD3;

// Starts the input facility: SDL's video (and events) on the calling thread
// when nobody did yet, and the watcher of key and focus events. False when
// SDL's video cannot start. Idempotent.
bool OpenKeyboardInput();

// One keyboard device, bound to a top-level window by SetCooperativeLevel.
class KeyboardDevice {
 public:
  KeyboardDevice() = default;
  explicit KeyboardDevice(HWND window) : m_window(window) {}
  KeyboardDevice(const KeyboardDevice&) = delete;
  KeyboardDevice& operator=(const KeyboardDevice&) = delete;

  // Binds the device to a window; the flags (non-exclusive, foreground) are
  // the only mode there is. DIERR_INVALIDPARAM when the window is not a
  // top-level window of ours.
  HRESULT SetCooperativeLevel(HWND window, DWORD flags);
  // DI_OK when the window has the keyboard focus (the device is acquired
  // then), DIERR_OTHERAPPHASPRIO otherwise.
  HRESULT Acquire();
  void Unacquire() { m_acquired = false; }
  bool IsAcquired() const { return m_acquired; }
  // Copies the 256 key bytes. DIERR_INVALIDPARAM for another size or no
  // buffer, DIERR_NOTACQUIRED when not acquired, DIERR_INPUTLOST once after
  // the focus was lost (the device is unacquired then).
  HRESULT GetDeviceState(DWORD size, void* data);
  HWND GetWindow() const { return m_window; }

 private:
  HWND m_window = nullptr;
  bool m_acquired = false;
  unsigned m_epoch = 0;  // focus epoch at the acquisition
};

// Platform-internal: true (and one lost read used up) when a read must fail.
bool TakeForcedInputLost();

// The key bytes as the watcher sees them now (for tests and diagnostics).
void ReadKeyboardBytes(BYTE out[256]);
// True while the window has the keyboard focus.
bool WindowHasKeyboardFocus(HWND window);
// Foreground acquisition, shared by every DirectInput device: true, with the
// focus epoch, when the window has the keyboard focus now.
bool TakeForegroundFocus(HWND window, unsigned* epoch);
// The focus went away (at least once) since the epoch was taken.
bool ForegroundLostSince(unsigned epoch);

class JoystickDevice;
struct DIDEVICEINSTANCEA;
// Called once per device by EnumDevices; DIENUM_CONTINUE (1) goes on,
// DIENUM_STOP (0) stops.
using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, void* context);

// The DirectInput object: made for a DirectInput version, it hands out the
// devices. Create gives null when the input facility cannot start (SDL's
// video for the keyboard). Joysticks are in JoystickDevice.h.
class DirectInputInterface {
 public:
  static DirectInputInterface* Create(DWORD version);
  DWORD GetVersion() const { return m_version; }
  // A new keyboard device (the caller deletes it).
  KeyboardDevice* CreateKeyboard() { return new KeyboardDevice(); }
  // Lists the attached devices of a type (DIDEVTYPE_JOYSTICK; other types
  // list nothing) in SDL's device order. DI_OK; DIERR_INVALIDPARAM without
  // a callback.
  HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD flags);
  // A new joystick device for an instance id from EnumDevices (the caller
  // deletes it): DIERR_DEVICENOTREG when no attached joystick has that id.
  HRESULT CreateJoystick(const GUID& instance, JoystickDevice** device);

 private:
  explicit DirectInputInterface(DWORD version) : m_version(version) {}
  DWORD m_version;
};
