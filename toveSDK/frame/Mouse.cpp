/*
 * Follows the mouse buttons from window messages and turns them into push and release edges.
 * CMouse updates the live state in WndProc and compares it with the previous query in
 * GetPushButton. CMouseEx answers from a sample instead: Flush copies position and buttons once
 * per frame, and the other methods compare that sample with the one before, so their answers hold
 * until the next Flush. Both classes share the live, previous and down-seen flags.
 */
#include "toveSDK/frame/Mouse.h"

#include "platform/input/Mouse.h"
#include "toveSDK/frame/AppBase.h"

// --- CMouse ------------------------------------------------------------------

CMouse::CMouse() {
  OpenMouseInput();
  AddWinHook(this);
}

CMouse::~CMouse() { RemoveWinHook(this); }

LRESULT CMouse::WndProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_MOUSEMOVE:
      // A move message carries the current button state, which corrects a missed up or down
      // message. It does not set the down-seen flags.
      m_bLB = (wParam & MK_LBUTTON) != 0;
      m_bRB = (wParam & MK_RBUTTON) != 0;
      break;
    case WM_LBUTTONDOWN: m_bLB = m_bLBDownSeen = true; break;
    case WM_LBUTTONUP: m_bLB = false; break;
    case WM_RBUTTONDOWN: m_bRB = m_bRBDownSeen = true; break;
    case WM_RBUTTONUP: m_bRB = false; break;
    default: break;
  }
  return 0;
}

int CMouse::GetXY(int& x, int& y) {
  POINT p{};
  GetCursorPos(&p);
  if (IsFullScreen()) {
    x = p.x;
    y = p.y;
    return 0;
  }
  HWND hwnd = ::GetHWnd();
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // With the client area's corner at screen position (100, 50), a cursor at (130, 90) gives (30,
  // 40).
  x = p.x - origin.x;
  y = p.y - origin.y;
  if (!m_bOutsideKeep) {
    // A button let go outside the window sends no up message: outside the
    // client area both count as up, so none stays down for ever.
    POINT c = p;
    ScreenToClient(hwnd, &c);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    if (!(c.x >= 0 && c.x < rc.right && c.y >= 0 && c.y < rc.bottom)) {
      m_bLB = false;
      m_bRB = false;
    }
  }
  return 0;
}

bool CMouse::RButton() { return m_bRB; }

bool CMouse::LButton() { return m_bLB; }

int CMouse::GetInfo(int& x, int& y, int& button) {
  // The qualified call reads the real cursor even on a CMouseEx, whose own GetXY returns the old
  // sample. It comes before the button word because it may let the buttons go.
  CMouse::GetXY(x, y);
  button = (m_bRB ? 1 : 0) | (m_bLB ? 2 : 0);
  return 0;
}

void CMouse::GetPushButton(bool& left, bool& right) {
  // A held button counts once, since its previous state is set below; a click already over counts
  // through the down-seen flag.
  left = (m_bLB && !m_bLBN) || m_bLBDownSeen;
  right = (m_bRB && !m_bRBN) || m_bRBDownSeen;
  m_bLBN = m_bLB;
  m_bRBN = m_bRB;
  m_bLBDownSeen = m_bRBDownSeen = false;
}

bool CMouse::ResetButton() {
  m_bRBN = false;
  m_bLBN = false;
  return false;
}

int CMouse::SetXY(int x, int y) {
  if (IsFullScreen()) {
    SetCursorPos(x, y);
    return 0;
  }
  POINT origin{0, 0};
  ClientToScreen(::GetHWnd(), &origin);
  SetCursorPos(x + origin.x, y + origin.y);
  return 0;
}

void CMouse::SetOutsideKeep(bool keep) { m_bOutsideKeep = keep; }

// --- CMouseEx ----------------------------------------------------------------

int CMouseEx::GetXY(int& x, int& y) {
  x = m_nX;
  y = m_nY;
  return 0;
}

bool CMouseEx::RButton() { return m_bSampledRB; }

bool CMouseEx::LButton() { return m_bSampledLB; }

int CMouseEx::GetInfo(int& x, int& y, int& button) {
  x = m_nX;
  y = m_nY;
  button = m_nButton;
  return 0;
}

void CMouseEx::GetPushButton(bool& left, bool& right) {
  left = m_bSampledLB && !m_bLBN;
  right = m_bSampledRB && !m_bRBN;
}

bool CMouseEx::ResetButton() {
  // No edge is left until the next Flush, which then sees a button still held as a new push.
  m_bSampledRB = m_bSampledLB = false;
  m_bRBN = m_bLBN = false;
  return false;
}

int CMouseEx::SetXY(int x, int y) {
  // Stored at once, so GetXY gives the new position before the next Flush.
  m_nX = x;
  m_nY = y;
  return CMouse::SetXY(x, y);
}

bool CMouseEx::IsRPush() { return m_bSampledRB && !m_bRBN && m_nGuard == 0; }

bool CMouseEx::IsLPush() { return m_bSampledLB && !m_bLBN && m_nGuard == 0; }

int CMouseEx::GetUpButton(bool& left, bool& right) {
  left = m_bLBN && !m_bSampledLB;
  right = m_bRBN && !m_bSampledRB;
  return left ? 1 : 0;
}

bool CMouseEx::IsRUp() { return m_bRBN && !m_bSampledRB && m_nGuard == 0; }

bool CMouseEx::IsLUp() { return m_bLBN && !m_bSampledLB && m_nGuard == 0; }

int CMouseEx::Flush() {
  // The guard starts at 2, so IsLPush, IsRPush, IsLUp and IsRUp can first answer true after the
  // second Flush.
  if (m_nGuard > 0) --m_nGuard;
  // The old sample must be saved before GetInfo and the lines below replace it.
  m_bLBN = m_bSampledLB;
  m_bRBN = m_bSampledRB;
  CMouse::GetInfo(m_nX, m_nY, m_nButton);
  // A press since the last sample is down in this one, released or not; a
  // button that was down, went up and down again is pushed anew.
  if (m_bLBDownSeen) {
    m_nButton |= 2;
    m_bLBN = false;
  }
  if (m_bRBDownSeen) {
    m_nButton |= 1;
    m_bRBN = false;
  }
  m_bLBDownSeen = m_bRBDownSeen = false;
  // Taken from the button word after the corrections above, so a short click reads as down now and
  // as released at the next Flush.
  m_bSampledRB = (m_nButton & 1) != 0;
  m_bSampledLB = (m_nButton & 2) != 0;
  return 0;
}

bool CMouseEx::IsGuardTime() { return m_nGuard != 0; }
