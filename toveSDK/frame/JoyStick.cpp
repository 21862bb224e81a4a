#include "toveSDK/frame/JoyStick.h"

#include <algorithm>
#include <cstring>

#include "platform/input/Joystick.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {
// The multimedia functions report 32 button bits; more buttons are clamped
// so no poll writes beyond key 35.
constexpr int kMaxButtons = 32;
int ClampButtons(int n) { return std::clamp(n, 0, kMaxButtons); }
bool IsKeyNumber(int key) { return key >= 0 && key < 256; }
}  // namespace

// --- IJoyStick ------------------------------------------------------------------

IJoyStick::IJoyStick() : m_nKeyCurrent(0) { std::memset(m_byKeyBuffer, 0, sizeof m_byKeyBuffer); }

IJoyStick::~IJoyStick() = default;

bool IJoyStick::IsKeyPress(int key) { return IsKeyNumber(key) && m_byKeyBuffer[m_nKeyCurrent][key] != 0; }

bool IJoyStick::IsKeyPush(int key) {
  return IsKeyNumber(key) && m_byKeyBuffer[m_nKeyCurrent][key] != 0 && m_byKeyBuffer[1 - m_nKeyCurrent][key] == 0;
}

BYTE* IJoyStick::GetKeyData() { return m_byKeyBuffer[m_nKeyCurrent]; }

// --- CWIN32JoyStick ---------------------------------------------------------------

CWIN32JoyStick::CWIN32JoyStick(int number, int buttons)
    : m_nButtonMax(ClampButtons(buttons)), m_nJoyStickNumber(number) {
  Init();
}

int CWIN32JoyStick::Init() {
  m_bInitialized = false;
  if (m_nJoyStickNumber == 19) return 2;
  if (joyGetNumDevs() == 0) return 1;
  JOYCAPSA caps;
  int id = -1;
  switch (m_nJoyStickNumber) {
    case 0:
      if (joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps) == JOYERR_NOERROR) id = 0;
      break;
    case 1:
      if (joyGetDevCapsA(JOYSTICKID2, &caps, sizeof caps) == JOYERR_NOERROR) id = 1;
      break;
    case 2:
      if (joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps) == JOYERR_NOERROR) {
        id = 0;
      } else if (joyGetDevCapsA(JOYSTICKID2, &caps, sizeof caps) == JOYERR_NOERROR) {
        id = 1;
      }
      break;
    default:
      break;
  }
  if (id < 0) {
    m_nJoyStickNumber = 19;
    return 2;
  }
  m_nJoyStickId = id;
  // A third of the range each side of the centre counts as pushed; unsigned
  // arithmetic, rounding down (0..65535 gives 21845 and 43690).
  m_uXLow = (caps.wXmax + 2 * caps.wXmin) / 3;
  m_uXHigh = (caps.wXmin + 2 * caps.wXmax) / 3;
  m_uYLow = (caps.wYmax + 2 * caps.wYmin) / 3;
  m_uYHigh = (caps.wYmin + 2 * caps.wYmax) / 3;
  JOYINFO info;
  if (joyGetPos(static_cast<UINT>(id), &info) != JOYERR_NOERROR) return 2;
  m_bInitialized = true;
  ClearKeyState();
  return 0;
}

int CWIN32JoyStick::GetKeyState() {
  if (!m_bInitialized) return 1;
  m_nKeyCurrent = 1 - m_nKeyCurrent;
  unsigned x, y;
  DWORD buttons;
  if (m_nButtonMax <= 4) {
    JOYINFO info;
    if (joyGetPos(static_cast<UINT>(m_nJoyStickId), &info) != JOYERR_NOERROR) return 2;
    x = info.wXpos;
    y = info.wYpos;
    buttons = info.wButtons;
  } else {
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    if (joyGetPosEx(static_cast<UINT>(m_nJoyStickId), &info) != JOYERR_NOERROR) return 2;
    x = info.dwXpos;
    y = info.dwYpos;
    buttons = info.dwButtons;
  }
  x &= 0xFFFF;
  y &= 0xFFFF;
  BYTE* keys = m_byKeyBuffer[m_nKeyCurrent];
  keys[0] = y < m_uYLow;
  keys[1] = y > m_uYHigh;
  keys[2] = x < m_uXLow;
  keys[3] = x > m_uXHigh;
  for (int i = 0; i < m_nButtonMax; ++i) keys[4 + i] = (buttons >> i) & 1;
  return 0;
}

void CWIN32JoyStick::ClearKeyState() { std::memset(m_byKeyBuffer, 0, sizeof m_byKeyBuffer); }

int CWIN32JoyStick::SetButtonMax(int buttons) {
  m_nButtonMax = ClampButtons(buttons);
  ClearKeyState();
  return 0;
}

int CWIN32JoyStick::SelectJoyStick(int number) {
  m_nJoyStickNumber = number;
  return Init();
}

// --- CJoyStick --------------------------------------------------------------------

CJoyStick::CJoyStick() = default;

CJoyStick::~CJoyStick() { m_pJoyStick.Reset(); }

int CJoyStick::CreateJoyStick() {
  if (m_nJoyStickNumber == 19) return 2;
  IJoyStick* made = nullptr;
  if (m_nJoyStickNumber >= 0 && m_nJoyStickNumber <= 2) {
    made = new CWIN32JoyStick(m_nJoyStickNumber, m_nButtonMax);
  } else {
    // DirectInput joysticks (3 to 18) are not available in this build.
    return 1;
  }
  m_pJoyStick.Set(made);
  return made->IsInitialized() ? 0 : 2;
}

int CJoyStick::GetKeyState() {
  if (m_pJoyStick.get() == nullptr) {
    const int result = CreateJoyStick();
    if (result != 0) {
      Err.Out("JoyStick Number %d", m_nJoyStickNumber + 1);
      Err.Out(result == 1 ? "CJoyStick::GetKeyState IJoyStickの生成に失敗"
                          : "CJoyStick::GetKeyState IJoyStickの初期化に失敗");
      return -1;
    }
  }
  return m_pJoyStick->GetKeyState();
}

bool CJoyStick::IsKeyPress(int key) { return m_pJoyStick.get() != nullptr && m_pJoyStick->IsKeyPress(key); }

bool CJoyStick::IsKeyPush(int key) { return m_pJoyStick.get() != nullptr && m_pJoyStick->IsKeyPush(key); }

BYTE* CJoyStick::GetKeyData() { return m_pJoyStick.get() != nullptr ? m_pJoyStick->GetKeyData() : nullptr; }

void CJoyStick::ClearKeyState() {
  if (m_pJoyStick.get() != nullptr) m_pJoyStick->ClearKeyState();
}

int CJoyStick::SetButtonMax(int buttons) {
  m_nButtonMax = ClampButtons(buttons);
  if (m_pJoyStick.get() != nullptr) return m_pJoyStick->SetButtonMax(m_nButtonMax);
  return 0;
}

int CJoyStick::GetButtonMax() { return m_nButtonMax; }

int CJoyStick::SelectJoyStick(int number) {
  m_nJoyStickNumber = number;
  m_pJoyStick.Reset();
  return 0;
}
