#include "net/socket/ThreadBase.h"

#include <stdexcept>
#include <system_error>

namespace TamselTools {

CThreadBase::~CThreadBase() {
  if (m_stopOnDestroy) Stop(0);
  if (m_thread.joinable()) {
    if (m_running.load()) {
      // Asked not to stop it: the thread keeps running on its own.
      m_thread.detach();
    } else {
      m_thread.join();
    }
  }
}

std::uintptr_t CThreadBase::Start() {
  if (m_thread.joinable()) {
    if (m_running.load()) return static_cast<std::uintptr_t>(m_thread.native_handle());
    m_thread.join();
  }
  // Marked running before the thread exists, so that a Stop that comes
  // before the thread got going still waits for it.
  m_running = true;
  try {
    m_thread = std::thread(&CThreadBase::ThreadEntry, this);
  } catch (const std::system_error&) {
    m_running = false;
    throw std::runtime_error("_beginthread failure.");
  }
  return static_cast<std::uintptr_t>(m_thread.native_handle());
}

void CThreadBase::ThreadEntry(CThreadBase* self) {
  self->m_running = true;
  while (!self->m_stopRequested.load()) self->ThreadMain();
  // Last touch of the object: once running is false, the owner may delete it.
  self->m_running = false;
}

bool CThreadBase::Stop(int tries) {
  m_stopRequested = true;
  for (int n = 0;; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!m_running.load()) return true;
    if (tries > 0 && n + 1 >= tries) return false;
  }
}

}  // namespace TamselTools
