// Joysticks read like keyboards: key 0 up, 1 down, 2 left, 3 right, key 4 + i
// button i, in two 256-byte buffers (current and previous poll).
#pragma once

#include <vector>

#include "platform/core/wintypes.h"
#include "platform/input/JoystickDevice.h"
#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/KeyBase.h"
#include "toveSDK/frame/Window.h"

// One joystick implementation.
class IJoyStick {
 public:
  IJoyStick();
  // Polls into the other buffer and makes it current: 0 read, 1 not ready,
  // 2 the device could not be read.
  virtual int GetKeyState() = 0;
  virtual void ClearKeyState() = 0;
  virtual bool IsKeyPress(int key);
  virtual bool IsKeyPush(int key);
  virtual BYTE* GetKeyData();
  virtual int SetButtonMax(int buttons) = 0;
  virtual int GetButtonMax() = 0;
  virtual int SelectJoyStick(int number) = 0;
  virtual bool IsInitialized() = 0;
  virtual ~IJoyStick();

 protected:
  int m_nKeyCurrent;
  BYTE m_byKeyBuffer[2][256];
};

// A joystick of the multimedia joystick functions (numbers 0 to 2).
class CWIN32JoyStick : public IJoyStick {
 public:
  CWIN32JoyStick(int number, int buttons);
  int GetKeyState() override;
  void ClearKeyState() override;
  int SetButtonMax(int buttons) override;
  int GetButtonMax() override { return m_nButtonMax; }
  int SelectJoyStick(int number) override;
  bool IsInitialized() override { return m_bInitialized; }
  // 0 ready, 1 the system has no joysticks, 2 any other failure.
  int Init();
  int GetJoyStickNumber() const { return m_nJoyStickNumber; }
  int GetJoyStickId() const { return m_nJoyStickId; }

 private:
  bool m_bInitialized = false;
  int m_nJoyStickId = 0;
  int m_nButtonMax;
  unsigned m_uXLow = 0, m_uXHigh = 0, m_uYLow = 0, m_uYHigh = 0;
  int m_nJoyStickNumber;
};

// A DirectInput joystick (numbers 3 to 18: entry number - 3 of the joystick
// table). Non-exclusive and foreground: it reads only while the window is
// active, and once it has lost its input only the window's activation wins it
// back. While it exists it keeps the keyboard messages 0x0100 to 0x0108 from
// later hooks, as the keyboard does.
class CDIJoyStick : public IJoyStick, public CWinHook {
 public:
  CDIJoyStick(int number, int buttons);
  ~CDIJoyStick() override;
  CDIJoyStick(const CDIJoyStick&) = delete;
  CDIJoyStick& operator=(const CDIJoyStick&) = delete;

  // 0 read; 1 not ready (initialisation is tried again first) or the input
  // is not acquired or was lost (all keys up then).
  int GetKeyState() override;
  void ClearKeyState() override;
  // Both store their value and drop the device; the next poll initialises it
  // again. 0.
  int SetButtonMax(int buttons) override;
  int GetButtonMax() override { return m_nButtonMax; }
  int SelectJoyStick(int number) override;
  bool IsInitialized() override { return m_bInitialized; }
  LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Makes the device of the joystick's table entry: 0, or 2 (logged).
  int InitDI();
  // Drops the device (the hook stays). 0.
  int Release();

  int GetJoyStickNumber() const { return m_nJoyStickNumber; }
  bool IsAcquired() const { return m_bAcquired; }
  bool HasDevice() const { return m_pDevice != nullptr; }
  // The thresholds of the X and Y axes: below low is left/up, above high is
  // right/down.
  LONG GetXLow() const { return m_nXLow; }
  LONG GetXHigh() const { return m_nXHigh; }
  LONG GetYLow() const { return m_nYLow; }
  LONG GetYHigh() const { return m_nYHigh; }

 private:
  bool m_bInitialized = false;
  int m_nButtonMax;
  LONG m_nXLow = 0, m_nXHigh = 0, m_nYLow = 0, m_nYHigh = 0;
  int m_nJoyStickNumber;
  JoystickDevice* m_pDevice = nullptr;
  bool m_bAcquired = false;
};

// One entry of the DirectInput joystick table.
struct DIJoyStickDevice {
  GUID guidInstance{};
  bool bPresent = false;
};

// The DirectInput joystick table, filled once by its constructor with the
// attached joysticks (at most 16) in the order DirectInput lists them. Made
// by the first CDIJoyStick and deleted with the last; it is a DirectInput
// user of its own.
class CDirectInputJoyStick {
 public:
  CDirectInputJoyStick();
  virtual ~CDirectInputJoyStick();
  CDirectInputJoyStick(const CDirectInputJoyStick&) = delete;
  CDirectInputJoyStick& operator=(const CDirectInputJoyStick&) = delete;

  // Enumeration callback: takes the device into the next free entry;
  // DIENUM_CONTINUE, or DIENUM_STOP when the table is full.
  static BOOL EnumJoyStick(const DIDEVICEINSTANCEA* instance, void* context);
  bool IsEnumerated() const { return m_bEnumerated; }

 private:
  bool m_bEnumerated = false;
};

// The table (always 16 entries once made), the number of joysticks in it,
// the one table object and the number of living CDIJoyStick objects.
extern std::vector<DIJoyStickDevice> g_DIJoyStickTable;
extern int g_nDIJoyStickCount;
extern owner_ptr<CDirectInputJoyStick> g_pDirectInputJoyStick;
extern int g_nDIJoyStickUsers;

// The joystick the game holds: its implementation is made on the first poll
// from the joystick number (0 to 2 multimedia, 3 to 18 DirectInput, 19 none).
class CJoyStick : public CKeyBase {
 public:
  CJoyStick();
  ~CJoyStick() override;
  // The implementation's poll; -1 when it cannot be made or is not ready at
  // its making (logged).
  int GetKeyState() override;
  bool IsKeyPress(int key) override;
  bool IsKeyPush(int key) override;
  BYTE* GetKeyData() override;
  virtual void ClearKeyState();
  virtual int SetButtonMax(int buttons);
  virtual int GetButtonMax();
  virtual int SelectJoyStick(int number);

  IJoyStick* GetImplementation() { return m_pJoyStick.get(); }

 private:
  int CreateJoyStick();

  int m_nButtonMax = 2;
  int m_nJoyStickNumber = 2;
  owner_ptr<IJoyStick> m_pJoyStick;
};
