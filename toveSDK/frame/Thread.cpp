#include "toveSDK/frame/Thread.h"

#include <thread>

#include "platform/core/Process.h"
#include "platform/core/Sync.h"

namespace {
// Polling waits use real time, whatever clock the frame pacing reads.
void RealSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

void CThread::OnThreadBegin() {
  OnThreadEnd();
  HANDLE event = ::CreateEvent(false, false);
  {
    std::lock_guard<std::mutex> lk(m_eventLock);
    m_event = event;
  }
  m_valid = true;
  m_execute = true;
}

void CThread::OnThreadEnd() {
  HANDLE event;
  {
    std::lock_guard<std::mutex> lk(m_eventLock);
    event = m_event;
    m_event = nullptr;
  }
  if (event != nullptr) CloseHandle(event);
  m_valid = false;
}

int CThread::RunInCallingThread() {
  OnThreadBegin();
  ThreadProc();
  OnThreadEnd();
  return 0;
}

DWORD CThread::Entry(void* self) {
  auto* t = static_cast<CThread*>(self);
  t->ThreadProc();
  t->OnThreadEnd();
  return 0;
}

int CThread::CreateThread() {
  StopThread();
  // The thread state is set up before the thread starts, so a stop request
  // made right after this returns cannot be lost to a later begin.
  OnThreadBegin();
  {
    std::lock_guard<std::mutex> lk(m_threadLock);
    CloseHandle(m_thread);  // the previous thread has ended its state
    DWORD id = 0;
    m_thread = ::CreateThread(&CThread::Entry, this, &id);
    if (m_thread != nullptr) {
      m_threadId = id;
      return 0;
    }
  }
  OnThreadEnd();
  return 1;
}

HANDLE CThread::DuplicateThreadHandle() {
  std::lock_guard<std::mutex> lk(m_threadLock);
  if (m_thread == nullptr || m_threadId == GetCurrentThreadId()) return nullptr;
  return ::DuplicateHandle(m_thread);
}

int CThread::StopThread() {
  InvalidateThread();
  while (IsThreadValid()) RealSleep(10);
  return 0;
}

bool CThread::IsThreadValid() { return m_valid; }
bool CThread::IsThreadExecute() { return m_execute; }

void CThread::InvalidateThread() {
  m_execute = false;
  std::lock_guard<std::mutex> lk(m_eventLock);
  if (m_event != nullptr) ::SetEvent(m_event);
}

int CThread::ThreadSleep(int ms) {
  HANDLE event;
  {
    std::lock_guard<std::mutex> lk(m_eventLock);
    event = m_event;
  }
  if (event == nullptr) return -1;
  const DWORD r = WaitForSingleObject(event, ms < 0 ? INFINITE : static_cast<DWORD>(ms));
  return r == WAIT_TIMEOUT ? 0 : 1;
}

void CThread::StopSelf() {
  // The CThread operations themselves: a subclass's overrides are gone here.
  m_execute = false;
  {
    std::lock_guard<std::mutex> lk(m_eventLock);
    if (m_event != nullptr) ::SetEvent(m_event);
  }
  while (m_valid) RealSleep(10);
}

CThread::~CThread() {
  StopSelf();
  // A state set up by RunInCallingThread that never ended (the body threw)
  // still has its event.
  if (m_event != nullptr) CloseHandle(m_event);
  CloseHandle(m_thread);
}

// ---------------------------------------------------------------------------

int CMutex::Open(const char* name) {
  Close();
  bool existed = false;
  m_handle = CreateNamedMutex(name, &existed);
  return existed ? 1 : 0;
}

void CMutex::Close() {
  if (m_handle == nullptr) return;
  ReleaseMutex(m_handle);
  CloseHandle(m_handle);
  m_handle = nullptr;
}

// ---------------------------------------------------------------------------

std::string CSingleInstanceGuard::MutexName(const char* modulePath) {
  std::string name = modulePath != nullptr ? modulePath : "";
  if (name.size() > MAX_PATH - 1) name.resize(MAX_PATH - 1);
  for (char& c : name) {
    if (c == '\\' || c == '/') c = '+';
  }
  return name;
}

CSingleInstanceGuard::CSingleInstanceGuard() {
  char path[MAX_PATH] = {};
  GetModuleFileName(GetModuleHandle(nullptr), path, sizeof path);
  Take(path);
}

CSingleInstanceGuard::CSingleInstanceGuard(const char* modulePath) { Take(modulePath); }

void CSingleInstanceGuard::Take(const char* modulePath) {
  const std::string name = MutexName(modulePath);
  if (m_mutex.Open(name.c_str()) == 1) {
    ActivateRunningInstance(modulePath);
    m_valid = false;
    return;
  }
  m_valid = true;
  // The first copy answers later copies' requests to come to the front.
  m_listening = StartActivationListener(name.c_str());
}

CSingleInstanceGuard::~CSingleInstanceGuard() {
  if (m_listening) StopActivationListener();
}

bool ActivateRunningInstance(const char* modulePath) {
  if (modulePath == nullptr) return false;
  return RequestActivation(CSingleInstanceGuard::MutexName(modulePath).c_str());
}
