#include "toveSDK/frame/Window.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "toveSDK/frame/AppBase.h"
#include "toveSDK/frame/ErrorLog.h"

namespace {
std::atomic<bool> g_fullScreen{false};
std::atomic<bool> g_classRegistered{false};
std::atomic<int> g_imeState{-1};  // unknown until first switched
std::atomic<void (*)()> g_hookListTouched{nullptr};

void HookListTouched() {
  if (void (*observer)() = g_hookListTouched.load()) observer();
}
}  // namespace

// --- hook chain ----------------------------------------------------------------

void CWinHookList::SetTouchObserver(void (*observer)()) { g_hookListTouched = observer; }

void CWinHookList::Add(CWinHook* hook) {
  HookListTouched();
  CCriticalLock lock(m_lock);
  m_hooks.push_back(hook);
}

void CWinHookList::Remove(CWinHook* hook) {
  HookListTouched();
  CCriticalLock lock(m_lock);
  if (m_walking > 0) {
    // A walk is running on this thread (the lock is ours): blank the entries
    // and compact when the outermost walk ends.
    for (auto& h : m_hooks) {
      if (h == hook) {
        h = nullptr;
        m_holes = true;
      }
    }
    return;
  }
  m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), hook), m_hooks.end());
}

void CWinHookList::Compact() {
  if (!m_holes) return;
  m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), nullptr), m_hooks.end());
  m_holes = false;
}

int CWinHookList::Count() {
  CCriticalLock lock(m_lock);
  return static_cast<int>(std::count_if(m_hooks.begin(), m_hooks.end(), [](CWinHook* h) { return h != nullptr; }));
}

LRESULT CWinHookList::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous) {
  {
    CCriticalLock lock(m_lock);
    ++m_walking;
    LRESULT result = 0;
    // By index: hooks appended during the walk are seen; removed ones are
    // null and skipped.
    for (size_t i = 0; i < m_hooks.size(); ++i) {
      CWinHook* hook = m_hooks[i];
      if (hook == nullptr) continue;
      result = hook->WndProc(hwnd, message, wParam, lParam);
      if (result != 0) break;
    }
    if (--m_walking == 0) Compact();
    if (result != 0) return result;
  }
  return previous != nullptr ? CallWindowProc(previous, hwnd, message, wParam, lParam)
                             : DefWindowProc(hwnd, message, wParam, lParam);
}

// --- window ----------------------------------------------------------------------

LRESULT CWindow::ClassWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  // Messages that arrive while the window is being created.
  if (self == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  return self->m_hooks.Dispatch(hwnd, message, wParam, lParam, self->m_prevProc);
}

int CWindow::Create(const CWindowOption& option, HWND parent) {
  if (m_hWnd != nullptr) {
    // Created again (an application run a second time): the old window goes,
    // so that neither it nor a second entry of this hook is left behind.
    m_hooks.Remove(this);
    HWND old = m_hWnd;
    m_hWnd = nullptr;
    SetWindowLongPtr(old, GWLP_USERDATA, 0);
    DestroyWindow(old);
  }
  m_fullScreen = IsFullScreen();
  m_option = option;
  const char* cls = m_option.classname.c_str();
  const bool systemClass = IsSystemClassName(cls);

  if (!g_classRegistered && !systemClass) {
    // Counts as registered even when the registration fails: a later Create
    // does not try again.
    g_classRegistered = true;
    WNDCLASSEX wc{};
    wc.cbSize = 48;
    wc.style = 0;
    wc.lpfnWndProc = &CWindow::ClassWndProc;
    wc.hInstance = GetHInstance();
    wc.lpszMenuName = "IDR_MENU";
    wc.lpszClassName = cls;
    if (RegisterClassEx(&wc) == 0) {
      Err.Out("CWindow::CreateでRegisterClassEx失敗");
      return 1;
    }
  }

  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  if (m_fullScreen) {
    m_hWnd = CreateWindowEx(0, cls, m_option.caption.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, screenW, screenH, parent,
                            nullptr, GetHInstance(), nullptr);
    if (m_hWnd != nullptr) SetWindowFullScreen(m_hWnd, true);
  } else {
    RECT rc{0, 0, m_option.width, m_option.height};
    const bool menu = (m_option.style & WS_SYSMENU) != 0 && (m_menuResource || GetMenu(m_hWnd) != nullptr);
    AdjustWindowRect(&rc, m_option.style, menu ? TRUE : FALSE);
    DWORD style = m_option.style;
    if (parent != nullptr) style |= WS_CHILD;
    m_hWnd = CreateWindowEx(0, cls, m_option.caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                            rc.right - rc.left, rc.bottom - rc.top, parent, nullptr, GetHInstance(), nullptr);
  }
  if (m_hWnd == nullptr) {
    Err.Out("CWindow::CreateでCreateWindowに失敗。");
    return 1;
  }

  const bool sized = m_option.width != 0 && m_option.height != 0;
  if (!m_fullScreen && sized) {
    // Offset from the client size, halved by a shift (the frame is not
    // counted, so a framed window sits a little off centre).
    SetWindowPos(m_hWnd, nullptr, (screenW - m_option.width) >> 1, (screenH - m_option.height) >> 1, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  }
  if (sized) ShowWindow(m_hWnd, SW_SHOW);
  SetFocus(m_hWnd);
  SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(this));
  if (systemClass) {
    // A system class window is subclassed: what no hook consumes goes to the
    // class's own procedure.
    m_prevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<std::intptr_t>(&CWindow::ClassWndProc)));
  }
  m_hooks.Add(this);
  return 0;
}

LRESULT CWindow::WndProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_DESTROY:
      ShowWindow(hwnd, SW_HIDE);
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<std::intptr_t>(WS_POPUP));
      SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      break;
    case WM_NCDESTROY:
      m_hWnd = nullptr;
      break;
    default:
      break;
  }
  return 0;
}

void CWindow::ChangeScreen() {
  if (m_fullScreen == IsFullScreen() && !m_sizeChanged) return;
  m_fullScreen = IsFullScreen();
  m_sizeChanged = false;
  if (m_hWnd == nullptr) return;
  if (m_fullScreen) {
    SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<std::intptr_t>(WS_POPUP));
    ShowWindow(m_hWnd, SW_SHOW);
    SetWindowFullScreen(m_hWnd, true);
    DisableIME();
  } else {
    SetWindowFullScreen(m_hWnd, false);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - m_option.width) >> 1;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - m_option.height) >> 1;
    RECT rc{0, 0, m_option.width, m_option.height};
    const bool menu = (m_option.style & WS_SYSMENU) != 0 && (m_menuResource || GetMenu(m_hWnd) != nullptr);
    AdjustWindowRect(&rc, m_option.style, menu ? TRUE : FALSE);
    SetWindowPos(m_hWnd, nullptr, x, y, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER);
    SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<std::intptr_t>(m_option.style));
    ShowWindow(m_hWnd, SW_SHOW);
    EnableIME();
  }
}

void CWindow::SetSize(int width, int height) {
  if (width == m_option.width && height == m_option.height) return;
  m_option.width = width;
  m_option.height = height;
  m_sizeChanged = true;
}

void CWindow::ShowCursor(bool show) {
  if (m_softwareCursor) show = false;
  if (show == m_cursorShown) return;
  m_cursorShown = show;
  ::ShowCursor(show ? TRUE : FALSE);
}

void CWindow::SetSoftwareCursor(bool on) {
  if (on == m_softwareCursor) return;
  m_softwareCursor = on;
  if (on) {
    ShowCursor(false);
  } else if (!IsFullScreen()) {
    // In full screen the system cursor stays hidden.
    ShowCursor(true);
  }
}

CWindow::~CWindow() {
  m_hooks.Remove(this);
  if (m_hWnd != nullptr) {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    // Our user data would point at a dying object while the window is torn
    // down: the destroy messages go to the default procedure.
    SetWindowLongPtr(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
  }
}

// --- process-wide helpers ------------------------------------------------------

void AddWinHook(CWinHook* hook) {
  CAppBase* app = CAppManager::GetApp();
  if (app == nullptr) return;
  app->GetMyWindow()->GetHookList()->Add(hook);
}

void RemoveWinHook(CWinHook* hook) {
  CAppBase* app = CAppManager::GetApp();
  if (app == nullptr) return;
  app->GetMyWindow()->GetHookList()->Remove(hook);
}

bool IsFullScreen() { return g_fullScreen; }
void SetFullScreenFlag(bool fullScreen) { g_fullScreen = fullScreen; }

void EnableIME() {
  if (g_imeState.exchange(1) == 1) return;
  WINNLSEnableIME(GetHWnd(), TRUE);
}

void DisableIME() {
  if (g_imeState.exchange(0) == 0) return;
  WINNLSEnableIME(GetHWnd(), FALSE);
}
