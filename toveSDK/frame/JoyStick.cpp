#include "toveSDK/frame/JoyStick.h"

#include <algorithm>
#include <cstring>

#include "platform/input/Joystick.h"
#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/Keyboard.h"

// g_pDirectInputJoyStick and g_nDIJoyStickUsers are defined beside the shared
// DirectInput object (Keyboard.cpp): a table object still alive at exit
// counts itself out of that object, which must outlive it.
std::vector<DIJoyStickDevice> g_DIJoyStickTable;
int g_nDIJoyStickCount = 0;

namespace {
// The multimedia functions report 32 button bits and the DirectInput state
// holds 32 buttons; more buttons are clamped so no poll reads or writes
// beyond button 31 (key 35).
constexpr int kMaxButtons = 32;
constexpr int kTableSize = 16;
constexpr int kNoJoyStick = 19;
// DISCL_NONEXCLUSIVE | DISCL_FOREGROUND.
constexpr DWORD kCooperation = 6;
// A lost input is re-acquired and read again; a focus that comes and goes
// faster than the reads must not hold the frame, so the rounds are bounded.
constexpr int kMaxReadRounds = 4;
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

// --- CDirectInputJoyStick ---------------------------------------------------------

CDirectInputJoyStick::CDirectInputJoyStick() {
  g_DIJoyStickTable.assign(kTableSize, DIJoyStickDevice{});
  g_nDIJoyStickCount = 0;
  AddDirectInputUser();
  DirectInputInterface* di = g_pDirectInput.get() != nullptr ? g_pDirectInput->GetDirectInput5() : nullptr;
  if (di != nullptr) {
    di->EnumDevices(DIDEVTYPE_JOYSTICK, &CDirectInputJoyStick::EnumJoyStick, this, DIEDFL_ATTACHEDONLY);
    m_bEnumerated = true;
  }
}

CDirectInputJoyStick::~CDirectInputJoyStick() { RemoveDirectInputUser(); }

BOOL CDirectInputJoyStick::EnumJoyStick(const DIDEVICEINSTANCEA* instance, void*) {
  if (g_nDIJoyStickCount >= kTableSize || g_nDIJoyStickCount >= static_cast<int>(g_DIJoyStickTable.size())) {
    return DIENUM_STOP;
  }
  DIJoyStickDevice& entry = g_DIJoyStickTable[g_nDIJoyStickCount];
  entry.guidInstance = instance->guidInstance;
  entry.bPresent = true;
  ++g_nDIJoyStickCount;
  return DIENUM_CONTINUE;
}

// --- CDIJoyStick -----------------------------------------------------------------

CDIJoyStick::CDIJoyStick(int number, int buttons) : m_nButtonMax(ClampButtons(buttons)), m_nJoyStickNumber(number) {
  AddDirectInputUser();
  if (g_nDIJoyStickUsers++ == 0) g_pDirectInputJoyStick.Set(new CDirectInputJoyStick());
  AddWinHook(this);
  InitDI();
}

CDIJoyStick::~CDIJoyStick() {
  Release();
  RemoveWinHook(this);
  if (g_nDIJoyStickUsers > 0 && --g_nDIJoyStickUsers == 0) g_pDirectInputJoyStick.Reset();
  RemoveDirectInputUser();
}

int CDIJoyStick::Release() {
  if (m_pDevice != nullptr) {
    m_pDevice->Unacquire();
    delete m_pDevice;
  }
  m_bInitialized = false;
  m_bAcquired = false;
  m_pDevice = nullptr;
  return 0;
}

namespace {
// Thresholds a third of the range either side: signed, rounding toward zero
// as the integer division does, in 64 bits so that wide ranges (down to
// -2^31) cannot overflow; the results lie between min and max.
LONG LowThird(LONG min, LONG max) {
  return static_cast<LONG>((static_cast<long long>(max) + 2 * static_cast<long long>(min)) / 3);
}
LONG HighThird(LONG min, LONG max) {
  return static_cast<LONG>((static_cast<long long>(min) + 2 * static_cast<long long>(max)) / 3);
}
}  // namespace

int CDIJoyStick::InitDI() {
  Release();
  if (m_nJoyStickNumber == kNoJoyStick) return 2;
  m_nKeyCurrent = 0;
  std::memset(m_byKeyBuffer, 0, sizeof m_byKeyBuffer);
  if (g_nDIJoyStickCount == 0) {
    Err.Out("CDIJoyStick::Init ジョイスティックがない？");
    return 2;
  }
  DirectInputInterface* di = g_pDirectInput.get() != nullptr ? g_pDirectInput->GetDirectInput5() : nullptr;
  if (di == nullptr) return 2;
  // A number outside the table (SelectJoyStick takes any) is an entry that
  // is not there, not a read beyond the table.
  const long long entry = static_cast<long long>(m_nJoyStickNumber) - 3;
  if (entry < 0 || entry >= static_cast<long long>(g_DIJoyStickTable.size()) || !g_DIJoyStickTable[entry].bPresent) {
    Err.Out("CDIJoyStick::InitDI JoyStickNumber %lld は存在しません", entry + 1);
    m_nJoyStickNumber = kNoJoyStick;
    return 2;
  }
  if (di->CreateJoystick(g_DIJoyStickTable[entry].guidInstance, &m_pDevice) != DI_OK || m_pDevice == nullptr) {
    m_pDevice = nullptr;
    Err.Out("CDIJoyStick::InitDI CreateDeviceError");
    return 2;
  }
  // The device made is already the one that can be polled: there is no
  // second interface to ask for, so that step cannot fail here.
  if (m_pDevice->SetDataFormat(sizeof(DIJOYSTATE)) != DI_OK) {
    delete m_pDevice;
    m_pDevice = nullptr;
    Err.Out("DirectInputJoystickの初期化SetDataFormatに失敗");
    return 2;
  }
  if (m_pDevice->SetCooperativeLevel(GetHWnd(), kCooperation) != DI_OK) {
    delete m_pDevice;
    m_pDevice = nullptr;
    Err.Out("DirectInputJoystickの初期化SetCooperativeLevelに失敗");
    return 2;
  }
  // The range of each axis from the device; an axis it cannot tell about
  // leaves 0..0, so it never reads as pushed.
  LONG* thresholds[2][2] = {{&m_nXLow, &m_nXHigh}, {&m_nYLow, &m_nYHigh}};
  const DWORD offsets[2] = {DIJOFS_X, DIJOFS_Y};
  for (int axis = 0; axis < 2; ++axis) {
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwObj = offsets[axis];
    range.diph.dwHow = DIPH_BYOFFSET;
    if (m_pDevice->GetProperty(DIPROP_RANGE, &range.diph) != DI_OK) range.lMin = range.lMax = 0;
    *thresholds[axis][0] = LowThird(range.lMin, range.lMax);
    *thresholds[axis][1] = HighThird(range.lMin, range.lMax);
  }
  m_bInitialized = true;
  m_bAcquired = m_pDevice->Acquire() == DI_OK;
  return 0;
}

int CDIJoyStick::GetKeyState() {
  if (!m_bInitialized) {
    InitDI();
    if (!m_bInitialized) return 1;
  }
  m_nKeyCurrent = 1 - m_nKeyCurrent;
  BYTE* keys = m_byKeyBuffer[m_nKeyCurrent];
  // Only the window's activation acquires again (WndProc).
  if (!m_bAcquired) {
    std::memset(keys, 0, 256);
    return 1;
  }
  DIJOYSTATE state;
  for (int round = 0;; ++round) {
    m_pDevice->Poll();
    const HRESULT hr = m_pDevice->GetDeviceState(sizeof state, &state);
    if (hr == DI_OK) break;
    if (hr == DIERR_INPUTLOST && m_pDevice->Acquire() == DI_OK) {
      // Acquired again: read once more, but not for ever.
      if (round + 1 < kMaxReadRounds) continue;
      std::memset(keys, 0, 256);
      return 1;
    }
    std::memset(keys, 0, 256);
    m_bAcquired = false;
    return 1;
  }
  keys[0] = state.lY < m_nYLow;
  keys[1] = state.lY > m_nYHigh;
  keys[2] = state.lX < m_nXLow;
  keys[3] = state.lX > m_nXHigh;
  for (int i = 0; i < m_nButtonMax; ++i) keys[4 + i] = state.rgbButtons[i] & 0x80;
  return 0;
}

void CDIJoyStick::ClearKeyState() { std::memset(m_byKeyBuffer, 0, sizeof m_byKeyBuffer); }

int CDIJoyStick::SetButtonMax(int buttons) {
  m_nButtonMax = ClampButtons(buttons);
  Release();
  return 0;
}

int CDIJoyStick::SelectJoyStick(int number) {
  m_nJoyStickNumber = number;
  Release();
  return 0;
}

LRESULT CDIJoyStick::WndProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  // Keyboard messages end the chain here, as at the keyboard.
  if (message >= WM_KEYFIRST && message <= 0x0108) return 1;
  if (message == WM_ACTIVATEAPP && wParam != 0 && !m_bAcquired && m_pDevice != nullptr) {
    m_bAcquired = m_pDevice->Acquire() == DI_OK;
  }
  return 0;
}

// --- CJoyStick --------------------------------------------------------------------

CJoyStick::CJoyStick() = default;

CJoyStick::~CJoyStick() { m_pJoyStick.Reset(); }

int CJoyStick::CreateJoyStick() {
  if (m_nJoyStickNumber == 19) return 2;
  IJoyStick* made = nullptr;
  if (m_nJoyStickNumber >= 0 && m_nJoyStickNumber <= 2) {
    made = new CWIN32JoyStick(m_nJoyStickNumber, m_nButtonMax);
  } else if (m_nJoyStickNumber >= 3 && m_nJoyStickNumber <= 18) {
    made = new CDIJoyStick(m_nJoyStickNumber, m_nButtonMax);
  } else {
    return 1;
  }
  m_pJoyStick.Set(made);
  return made->IsInitialized() ? 0 : 2;
}

int CJoyStick::GetKeyState() {
  if (m_pJoyStick.get() == nullptr) {
    const int result = CreateJoyStick();
    if (result != 0) {
      Err.Out("JoyStick Number %lld", static_cast<long long>(m_nJoyStickNumber) + 1);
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
