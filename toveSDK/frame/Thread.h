// Threads, named mutexes and the single-instance guard.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/core/wintypes.h"

// A thread object: a subclass supplies the body (ThreadProc), which runs
// either on a new thread (CreateThread) or on the calling thread
// (RunInCallingThread). A body that loops polls IsThreadExecute and may wait
// with ThreadSleep, so that InvalidateThread both ends its loop and wakes it.
class CThread {
 public:
  CThread() = default;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // The body.
  virtual void ThreadProc() = 0;
  // Runs the body on a new thread (after stopping a previous one). 0 done,
  // 1 when the system could not make a thread (the object stays idle).
  virtual int CreateThread();
  // Stop request, then waits until the thread state has ended. Result 0.
  virtual int StopThread();
  // Runs begin, body and end on the calling thread. Result 0.
  virtual int RunInCallingThread();
  // True while a thread state is set up (between begin and end).
  virtual bool IsThreadValid();
  // True from the begin of the thread state until the first stop request.
  virtual bool IsThreadExecute();
  // The stop request: clears execute, then wakes the body's ThreadSleep.
  virtual void InvalidateThread();
  // Waits up to ms on the wake-up event: 1 woken, 0 timed out, -1 no event.
  virtual int ThreadSleep(int ms);
  // Stops the thread and waits for it (a CThread cannot be destroyed while
  // its thread runs). A subclass whose body uses its own members should stop
  // the thread in its own destructor, before those members go.
  virtual ~CThread();

  // Id of the thread started by CreateThread (0 before).
  DWORD GetThreadId() const { return m_threadId; }
  // Another handle of the thread started by the last CreateThread, to wait
  // for the end of the thread itself (the valid flag is cleared while the
  // thread still runs in the object); it stays good when the object is gone
  // and is closed by the caller. Null when the object never started a thread
  // or that thread is the calling one.
  HANDLE DuplicateThreadHandle();

 protected:
  // Sets up the thread state: a fresh auto-reset wake-up event, valid and
  // execute set.
  virtual void OnThreadBegin();
  // Ends it: closes the event, clears valid.
  virtual void OnThreadEnd();

 private:
  static DWORD Entry(void* self);
  void StopSelf();

  std::atomic<bool> m_valid{false};
  std::atomic<bool> m_execute{false};
  std::atomic<DWORD> m_threadId{0};
  // The event is set from other threads (stop requests) and closed by the
  // thread that ends the state, so both go through this lock.
  std::mutex m_eventLock;
  HANDLE m_event = nullptr;
  // The handle of the last thread started, kept until the next start or the
  // end of the object. A new thread may be seen (registered) before
  // CreateThread returns, so handle and id are stored under this lock, which
  // DuplicateThreadHandle waits for.
  std::mutex m_threadLock;
  HANDLE m_thread = nullptr;
};

// A named mutex shared between processes.
class CMutex {
 public:
  CMutex() = default;
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;
  virtual ~CMutex() { Close(); }

  // Closes a held mutex, then creates and takes the mutex of that name.
  // 1 when another holder had it already (then it is not ours), else 0 (also
  // when it could not be made).
  int Open(const char* name);
  // Releases and closes the mutex.
  void Close();
  bool IsOpen() const { return m_handle != nullptr; }

 private:
  HANDLE m_handle = nullptr;
};

// Makes sure that only one copy of the program runs. The mutex is named after
// the program's full path ('/' and '\\' become '+'), so copies started from
// different folders do not see each other. A second copy asks the first one to
// raise its window and learns from IsValid that it must end.
class CSingleInstanceGuard {
 public:
  // The guard of this program (its module path).
  CSingleInstanceGuard();
  // The guard of the program at modulePath (for tools and tests).
  explicit CSingleInstanceGuard(const char* modulePath);
  ~CSingleInstanceGuard();
  CSingleInstanceGuard(const CSingleInstanceGuard&) = delete;
  CSingleInstanceGuard& operator=(const CSingleInstanceGuard&) = delete;

  // True when this process is the only running copy.
  bool IsValid() const { return m_valid; }
  // The mutex name made from the module path.
  static std::string MutexName(const char* modulePath);

 private:
  void Take(const char* modulePath);

  CMutex m_mutex;
  bool m_valid = false;
  bool m_listening = false;
};

// Asks the running copy of the program at modulePath to show its window and
// come to the front. True when a running copy took the request.
bool ActivateRunningInstance(const char* modulePath);
