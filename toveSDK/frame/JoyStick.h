// Joysticks read like keyboards: key 0 up, 1 down, 2 left, 3 right, key 4 + i
// button i, in two 256-byte buffers (current and previous poll).
#pragma once

#include "platform/core/wintypes.h"
#include "toveSDK/frame/Holders.h"
#include "toveSDK/frame/KeyBase.h"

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
