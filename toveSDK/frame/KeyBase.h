// Key state buffers behind the keyboard and joystick devices.
//
// A device fills 256 key bytes once per poll; the buffers are kept twice
// (current and previous poll) so that a key that has just gone down (pushed)
// can be told from one that is held (pressed).
#pragma once

#include "platform/core/wintypes.h"

class CKeyBase {
 public:
  CKeyBase();
  virtual ~CKeyBase();
  // Reads the device into the other buffer and makes it current: 0 read,
  // non-zero failed.
  virtual int GetKeyState() = 0;
  // The key's byte in the current buffer is non-zero. Key numbers outside
  // 0..255 are never down.
  virtual bool IsKeyPress(int key);
  // Down now and up in the previous poll.
  virtual bool IsKeyPush(int key);
  // The 256 bytes of the current buffer.
  virtual BYTE* GetKeyData();

 protected:
  static bool IsKeyNumber(int key) { return key >= 0 && key < 256; }
  BYTE* Current() { return m_byKeyBuffer[m_nKeyCurrent]; }
  BYTE* Previous() { return m_byKeyBuffer[1 - m_nKeyCurrent]; }

  int m_nKeyCurrent;             // 0 or 1
  BYTE m_byKeyBuffer[2][256];    // the other buffer holds the previous poll
};
