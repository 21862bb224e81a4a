// The mouse: button states kept from the application window's mouse
// messages, the position read on demand (client coordinates in a window,
// screen coordinates in full screen), and a once-per-frame sample with push
// and release edges.
#pragma once

#include "platform/core/wintypes.h"
#include "toveSDK/frame/Window.h"

class CMouse : public CWinHook {
 public:
  // Joins the application window's hook chain.
  CMouse();
  ~CMouse() override;
  CMouse(const CMouse&) = delete;
  CMouse& operator=(const CMouse&) = delete;

  // Follows the buttons through WM_MOUSEMOVE and the button messages; 0.
  LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  // The cursor position. In a window both buttons are let go when it is
  // outside the client area (unless keep outside is set). 0.
  virtual int GetXY(int& x, int& y);
  virtual bool RButton();
  virtual bool LButton();
  // Position and button word (1 right, 2 left). 0.
  virtual int GetInfo(int& x, int& y, int& button);
  // Pushes since the last query; each push is reported once, a click that
  // went down and up again in between included.
  virtual void GetPushButton(bool& left, bool& right);
  // Forgets the previous states, so a held button is pushed again. false.
  virtual bool ResetButton();
  // Moves the cursor (client coordinates in a window). 0.
  virtual int SetXY(int x, int y);
  virtual void SetOutsideKeep(bool keep);

 protected:
  bool m_bRB = false;
  bool m_bLB = false;
  bool m_bRBN = false;  // previous right
  bool m_bLBN = false;  // previous left
  bool m_bOutsideKeep = false;
  // A button went down since the last query (CMouse) or sample (CMouseEx),
  // whether or not it is still down: a click shorter than a frame.
  bool m_bRBDownSeen = false;
  bool m_bLBDownSeen = false;
};

class CMouseEx : public CMouse {
 public:
  CMouseEx() = default;

  int GetXY(int& x, int& y) override;
  bool RButton() override;
  bool LButton() override;
  int GetInfo(int& x, int& y, int& button) override;
  // Edges of the last sample against the one before; the guard is not
  // looked at, nothing changes.
  void GetPushButton(bool& left, bool& right) override;
  bool ResetButton() override;
  int SetXY(int x, int y) override;

  virtual bool IsRPush();
  virtual bool IsLPush();
  // Releases of the last sample; 1 when the left button was let go.
  virtual int GetUpButton(bool& left, bool& right);
  virtual bool IsRUp();
  virtual bool IsLUp();
  // Takes this frame's sample. A button that went down since the last
  // sample counts as down in this one even when it is up again, so that a
  // click shorter than a frame is still a push (and a release next frame).
  // 0.
  virtual int Flush();
  // True in the first frames, when no edge is reported yet.
  virtual bool IsGuardTime();

 private:
  bool m_bSampledRB = false;
  bool m_bSampledLB = false;
  int m_nButton = 0;
  int m_nX = 0;
  int m_nY = 0;
  int m_nGuard = 2;
};
