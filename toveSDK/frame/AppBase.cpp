#include "toveSDK/frame/AppBase.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/core/Sync.h"
#include "toveSDK/frame/ErrorLog.h"
#include "toveSDK/frame/File.h"

namespace {

std::atomic<HINSTANCE> g_instance{nullptr};
std::atomic<CAppBase*> g_mainApp{nullptr};

struct CAppEntry {
  CAppBase* app;
  CFastDraw* draw;
  DWORD thread;
};

struct CAppTable {
  CCriticalSection lock;
  std::vector<CAppEntry> entries;
};

CAppTable& Apps() {
  static CAppTable* table = new CAppTable;  // lives for the whole process
  return *table;
}

// Polling waits use real time, whatever clock the frame pacing reads.
void RealSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

void SetStartupArgs(HINSTANCE instance, HINSTANCE, char*, int) {
  g_instance = instance;
  CFile::RefreshCurrentFolder();
}

HINSTANCE GetHInstance() { return g_instance; }

HWND GetHWnd() {
  CAppBase* app = CAppManager::GetApp();
  return app != nullptr ? app->GetHWnd() : nullptr;
}

// --- CAppBase --------------------------------------------------------------------

CAppBase* CAppBase::GetMainApp() { return g_mainApp; }

CAppBase::~CAppBase() {
  // A further application's body may still run on its own thread: stop it
  // while this object is whole.
  if (IsThreadValid() && GetThreadId() != 0 && GetThreadId() != GetCurrentThreadId()) StopThread();
  // The main application gone, the next one to run is the main one: the
  // pointer must not outlive the object (a later application at another
  // address would otherwise run as a further one on a thread of its own).
  CAppBase* self = this;
  g_mainApp.compare_exchange_strong(self, nullptr);
}

int CAppBase::Run() {
  CAppBase* expected = nullptr;
  g_mainApp.compare_exchange_strong(expected, this);
  if (g_mainApp == this) {
    RunInCallingThread();
    return 0;
  }
  if (CreateThread() != 0) return 1;
  // Wait until the main routine runs, or the body has ended without it.
  while (!m_running && IsThreadValid()) RealSleep(100);
  return 0;
}

void CAppBase::ThreadProc() {
  if (OnPreCreate() != 0) return;
  CWindowOption option;
  option.style = 0x10CA0000;  // visible, caption, system menu, minimise box
  if (SetWindowOption(option) != 0) return;
  if (m_window.Create(option, nullptr) != 0) return;
  if (OnInit() != 0) return;
  CAppManager::Add(this);
  AddWinHook(this);

  m_running = true;
  MainThread();
  m_running = false;

  OnExit();
  SendMessage(m_window.GetHWnd(), WM_DESTROY, 0, 0);
  RemoveWinHook(this);
  CAppManager::Remove(this);
  if (g_mainApp == this) CAppManager::StopAllThreads();
  InvalidateThread();
}

bool CAppBase::PumpMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return IsThreadExecute();
}

LRESULT CAppBase::WndProc(HWND, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      if (!m_closeRequested && OnPreClose() != 0) return 1;  // refused: the window stays
      InvalidateThread();
      return 1;  // consumed either way: the default procedure would destroy the window
    case WM_DESTROY:
      if (g_mainApp == this) PostQuitMessage(0);
      return 0;
    default:
      return 0;
  }
}

void CAppBase::Close() {
  m_closeRequested = true;
  SendMessage(m_window.GetHWnd(), WM_CLOSE, 0, 0);
}

int CAppBase::MainThread() {
  while (PumpMessages()) ThreadSleep(20);
  return 0;
}

int CAppBase::OnPreCreate() { return 0; }

int CAppBase::SetWindowOption(CWindowOption& option) {
  option.caption = "zovuvi";
  option.classname = "TOVEAPPLICATION";
  option.width = 640;
  option.height = 480;
  option.style = 0xCA0000;  // caption, system menu, minimise box; shown by Create
  return 0;
}

int CAppBase::OnInit() { return 0; }
int CAppBase::OnExit() { return 0; }
int CAppBase::OnPreClose() { return 0; }

// --- CAppManager -------------------------------------------------------------------

void CAppManager::Add(CAppBase* app) {
  CAppTable& t = Apps();
  CCriticalLock lock(t.lock);
  for (CAppEntry& e : t.entries) {
    if (e.app != app) continue;
    if (e.thread == 0) {
      e.thread = GetCurrentThreadId();
    } else {
      Err.Out("CAppManager::Addするのに空きが無い");
    }
    return;
  }
  t.entries.push_back(CAppEntry{app, nullptr, GetCurrentThreadId()});
}

void CAppManager::Remove(CAppBase* app) {
  CAppTable& t = Apps();
  CCriticalLock lock(t.lock);
  std::erase_if(t.entries, [app](const CAppEntry& e) { return e.app == app; });
}

CAppBase* CAppManager::GetApp() {
  CAppTable& t = Apps();
  CCriticalLock lock(t.lock);
  const DWORD me = GetCurrentThreadId();
  for (const CAppEntry& e : t.entries) {
    if (e.thread == me) return e.app;
  }
  return nullptr;
}

void CAppManager::SetFastDraw(CFastDraw* draw) {
  CAppTable& t = Apps();
  CCriticalLock lock(t.lock);
  const DWORD me = GetCurrentThreadId();
  for (CAppEntry& e : t.entries) {
    if (e.thread == me) {
      e.draw = draw;
      return;
    }
  }
  Err.Out("CAppManager::Addするのに空きが無い");
}

void CAppManager::ClearFastDraw(CFastDraw* draw) {
  CAppTable& t = Apps();
  CCriticalLock lock(t.lock);
  const DWORD me = GetCurrentThreadId();
  for (CAppEntry& e : t.entries) {
    if (e.thread == me && e.draw == draw) e.draw = nullptr;
  }
}

CFastDraw* CAppManager::GetFastDraw() {
  CAppTable& t = Apps();
  CCriticalLock lock(t.lock);
  const DWORD me = GetCurrentThreadId();
  for (const CAppEntry& e : t.entries) {
    if (e.thread == me) return e.draw;
  }
  return nullptr;
}

int CAppManager::GetDrawType() {
  // Tested in the order 2, 3, 4; only 3 can be bound in this system.
  if (GetDIBDraw() != nullptr) return 2;
  if (GetFastDraw() != nullptr) return 3;
  if (GetOtherDraw() != nullptr) return 4;
  return 0;
}

void CAppManager::StopAllThreads() {
  CAppTable& t = Apps();
  const DWORD me = GetCurrentThreadId();
  // An application on a thread of its own still ends its thread state (calls
  // on the object) after it has left the table, and the caller may destroy
  // it as soon as this returns: its thread itself is waited for as well.
  std::vector<HANDLE> threads;
  {
    CCriticalLock lock(t.lock);
    for (CAppEntry& e : t.entries) {
      e.app->InvalidateThread();
      if (e.thread == me) continue;
      if (HANDLE h = e.app->DuplicateThreadHandle()) threads.push_back(h);
    }
  }
  // The calling thread's own entry leaves only after this returns.
  for (;;) {
    size_t n;
    {
      CCriticalLock lock(t.lock);
      n = std::count_if(t.entries.begin(), t.entries.end(), [me](const CAppEntry& e) { return e.thread != me; });
    }
    if (n == 0) break;
    RealSleep(100);
  }
  for (HANDLE h : threads) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
}

int CAppManager::GetEntryCount() {
  CAppTable& t = Apps();
  CCriticalLock lock(t.lock);
  return static_cast<int>(t.entries.size());
}
