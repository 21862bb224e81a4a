#include "toveSDK/frame/Keyboard.h"

#include <cstring>

#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/JoyStick.h"

owner_ptr<ICDirectInput> g_pDirectInput;
int g_nDirectInputUsers = 0;
// The joystick table object lives here, after the shared object: at exit it
// is deleted first and can still count itself out of the shared object.
owner_ptr<CDirectInputJoyStick> g_pDirectInputJoyStick;
int g_nDIJoyStickUsers = 0;

void AddDirectInputUser() {
  if (g_nDirectInputUsers == 0) g_pDirectInput.Set(new ICDirectInput());
  ++g_nDirectInputUsers;
}

void RemoveDirectInputUser() {
  if (g_nDirectInputUsers <= 0) return;
  if (--g_nDirectInputUsers == 0) g_pDirectInput.Reset();
}

// --- ICDirectInput ------------------------------------------------------------

// There is no COM here: the DirectInput object is made directly or not at
// all, so "COM ready" is always true and codes 1 and 3 to 6 never happen.
ICDirectInput::ICDirectInput() : m_bComReady(true) { Init(); }

ICDirectInput::~ICDirectInput() { Release(); }

int ICDirectInput::Init() {
  Release();
  // Each failure is already in the log; a missing interface shows later as a
  // keyboard or joystick without a device.
  CreateInterface(m_pDirectInput3, 0x0300);
  CreateInterface(m_pDirectInput5, 0x0500);
  return 0;
}

int ICDirectInput::CreateInterface(DirectInputInterface*& slot, DWORD version) {
  if (!m_bComReady) {
    Err.Out("DirectInput::CoInitializeに失敗。OLE動作不良？");
    return 1;
  }
  slot = DirectInputInterface::Create(version);
  if (slot == nullptr) {
    Err.Out("DirectInputInterfaceが得られない");
    return 2;
  }
  return 0;
}

int ICDirectInput::Release() {
  delete m_pDirectInput3;
  m_pDirectInput3 = nullptr;
  delete m_pDirectInput5;
  m_pDirectInput5 = nullptr;
  return 0;
}

// --- CDirectInput ---------------------------------------------------------------

namespace {
// DISCL_NONEXCLUSIVE | DISCL_FOREGROUND.
constexpr DWORD kCooperation = 6;
// A lost input is re-acquired and read again; a focus that comes and goes
// faster than the reads must not hold the frame, so the rounds are bounded.
constexpr int kMaxReadRounds = 4;
}  // namespace

CDirectInput::CDirectInput() {
  AddDirectInputUser();
  if (g_pDirectInput.get() == nullptr || g_pDirectInput->GetDirectInput3() == nullptr) {
    Err.Out("CDirectInput ICDirectInput initialize error?");
    return;
  }
  Init();
}

CDirectInput::~CDirectInput() {
  Release();
  RemoveDirectInputUser();
}

int CDirectInput::Init() {
  Release();
  m_nKeyCurrent = 0;
  std::memset(m_byKeyBuffer, 0, sizeof m_byKeyBuffer);
  DirectInputInterface* di = g_pDirectInput.get() != nullptr ? g_pDirectInput->GetDirectInput3() : nullptr;
  if (di != nullptr) m_pDevice = di->CreateKeyboard();
  if (m_pDevice == nullptr) {
    Err.Out("DirectInputの初期化CreateDeviceに失敗");
    return 7;
  }
  // The data format is the keyboard's 256 bytes, the only one the device
  // has, so SetDataFormat (code 8) cannot fail here.
  if (m_pDevice->SetCooperativeLevel(GetHWnd(), kCooperation) != DI_OK) {
    delete m_pDevice;
    m_pDevice = nullptr;
    Err.Out("DirectInputの初期化SetCooperativeLevelに失敗");
    return 9;
  }
  m_bAcquired = false;
  AddWinHook(this);
  m_bAcquired = m_pDevice->Acquire() == DI_OK;
  return 0;
}

int CDirectInput::Release() {
  RemoveWinHook(this);
  if (m_pDevice != nullptr) {
    m_pDevice->Unacquire();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
  return 0;
}

int CDirectInput::GetKeyState() {
  if (m_pDevice == nullptr) return 1;
  m_nKeyCurrent = 1 - m_nKeyCurrent;
  BYTE* keys = Current();
  for (int round = 0; round < kMaxReadRounds; ++round) {
    if (!m_bAcquired) {
      if (m_pDevice->Acquire() != DI_OK) break;
      m_bAcquired = true;
    }
    const HRESULT hr = m_pDevice->GetDeviceState(256, keys);
    if (hr == DI_OK) return 0;
    if (hr != DIERR_INPUTLOST) break;
    if (m_pDevice->Acquire() != DI_OK) break;
  }
  std::memset(keys, 0, 256);
  m_bAcquired = false;
  return 1;
}

bool CDirectInput::IsKeyPress(int key) { return IsKeyNumber(key) && (Current()[key] & 0x80) != 0; }

bool CDirectInput::IsKeyPush(int key) {
  return IsKeyNumber(key) && (Current()[key] & 0x80) != 0 && (Previous()[key] & 0x80) == 0;
}

LRESULT CDirectInput::WndProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  // Keyboard messages are the device's: nothing after it sees them.
  if (message >= WM_KEYFIRST && message <= 0x0108) return 1;
  if (message == WM_ACTIVATEAPP && wParam != 0 && !m_bAcquired && m_pDevice != nullptr) {
    m_bAcquired = m_pDevice->Acquire() == DI_OK;
  }
  return 0;
}
