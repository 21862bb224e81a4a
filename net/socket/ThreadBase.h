// The small thread class of the socket layer and its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "toveSDK/frame/CriticalSection.h"

namespace TamselTools {

// A thread whose body (ThreadMain) is called again and again until a stop is
// requested. Subclasses that own the state their ThreadMain reads must stop
// the thread in their own destructor (see SocketBaseThreadClass): the base
// destructor runs after the subclass is gone.
class CThreadBase {
 public:
  // Every lock of the socket layer is the frame's re-entrant lock: the thread
  // that holds it may enter it again (the poll thread registers accepted
  // connections while it holds the live-socket-set lock).
  using CCriticalSection = ::CCriticalSection;
  // Holds a socket-layer lock for the lifetime of a scope.
  using CLock = ::CCriticalLock;

  CThreadBase() = default;
  CThreadBase(const CThreadBase&) = delete;
  CThreadBase& operator=(const CThreadBase&) = delete;
  // With stopOnDestroy set (the default) waits until the thread has left
  // ThreadMain, then reclaims the thread.
  virtual ~CThreadBase();

  // One pass of the thread's work.
  virtual int ThreadMain() = 0;

  // Starts the thread (with the system's normal stack size) and returns a
  // non-zero handle. Throws std::runtime_error("_beginthread failure.") when
  // the system cannot make a thread. A thread that is still running is not
  // started twice: its handle is returned.
  std::uintptr_t Start();

  // Requests the stop, then checks every 10 ms whether the thread has ended.
  // tries <= 0 waits without limit; otherwise false after that many checks
  // while the thread still runs (it keeps running with the stop requested).
  bool Stop(int tries);

  bool IsRunning() const { return m_running.load(); }
  bool IsStopRequested() const { return m_stopRequested.load(); }
  void SetStopOnDestroy(bool stop) { m_stopOnDestroy = stop; }

 private:
  static void ThreadEntry(CThreadBase* self);

  // Both flags are read and written by the game thread and the thread itself.
  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_running{false};
  bool m_stopOnDestroy = true;
  std::thread m_thread;
};

}  // namespace TamselTools
