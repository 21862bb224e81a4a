// The lock of the frame: a re-entrant critical section.
#pragma once

#include <mutex>

// A lock that the thread holding it may enter again (each Enter needs its
// Leave). Used by the application registry, each window's hook list and every
// structure shared between threads.
class CCriticalSection {
 public:
  CCriticalSection() = default;
  virtual ~CCriticalSection() = default;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  void Enter() { m_lock.lock(); }
  void Leave() { m_lock.unlock(); }
  // Enters only when no other thread holds the lock; true when entered.
  bool TryEnter() { return m_lock.try_lock(); }

 private:
  std::recursive_mutex m_lock;
};

// Holds a CCriticalSection for the lifetime of a scope.
class CCriticalLock {
 public:
  explicit CCriticalLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
  ~CCriticalLock() { m_cs.Leave(); }
  CCriticalLock(const CCriticalLock&) = delete;
  CCriticalLock& operator=(const CCriticalLock&) = delete;

 private:
  CCriticalSection& m_cs;
};
