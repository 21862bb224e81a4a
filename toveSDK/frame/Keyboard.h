// The keyboard through DirectInput, and the DirectInput object shared by the
// keyboard and the DirectInput joysticks.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/input/Keyboard.h"
#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/KeyBase.h"
#include "toveSDK/frame/Window.h"

// The DirectInput interfaces: version 3 for the keyboard, version 5 for the
// joysticks. One object lives from the first DirectInput user to the last.
class ICDirectInput {
 public:
  ICDirectInput();
  virtual ~ICDirectInput();
  ICDirectInput(const ICDirectInput&) = delete;
  ICDirectInput& operator=(const ICDirectInput&) = delete;

  // Releases and creates both interfaces again; failures are logged. 0.
  int Init();
  // Creates the interface of a DirectInput version into the slot: 0, or
  // 1 (no COM) or 2 (the interface could not be made), logged.
  int CreateInterface(DirectInputInterface*& slot, DWORD version);
  // Releases both interfaces. 0.
  int Release();

  DirectInputInterface* GetDirectInput3() const { return m_pDirectInput3; }
  DirectInputInterface* GetDirectInput5() const { return m_pDirectInput5; }
  bool IsComReady() const { return m_bComReady; }

 private:
  DirectInputInterface* m_pDirectInput3 = nullptr;
  DirectInputInterface* m_pDirectInput5 = nullptr;
  bool m_bComReady = false;
};

// The shared object and its number of users (each keyboard, each DirectInput
// joystick, and the joystick table once).
extern owner_ptr<ICDirectInput> g_pDirectInput;
extern int g_nDirectInputUsers;
// Counts a DirectInput user in; the first one makes the shared object.
void AddDirectInputUser();
// Counts one out; the last one deletes the shared object.
void RemoveDirectInputUser();

// The keyboard (non-exclusive, foreground). Keys are DirectInput key numbers
// and read as down by bit 7 of their byte. While it exists it consumes the
// keyboard messages 0x0100 to 0x0108 of the application window.
class CDirectInput : public CKeyBase, public CWinHook {
 public:
  CDirectInput();
  ~CDirectInput() override;
  CDirectInput(const CDirectInput&) = delete;
  CDirectInput& operator=(const CDirectInput&) = delete;

  // 0 read; 1 no device, or the keys could not be read (all keys up then).
  int GetKeyState() override;
  bool IsKeyPress(int key) override;
  bool IsKeyPush(int key) override;
  LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // (Re)creates the keyboard device: 0, or 7, 8, 9 (logged).
  int Init();
  // Leaves the hook chain and drops the device. 0.
  int Release();

  bool HasDevice() const { return m_pDevice != nullptr; }
  bool IsAcquired() const { return m_bAcquired; }

 private:
  KeyboardDevice* m_pDevice = nullptr;
  bool m_bAcquired = false;
};
