// An auto-reset event that the mixer signals at position notifications.
//
// Stands in for the Win32 event handle that a sound buffer's position
// notifications set: Set wakes one waiter (or the next Wait) and the event
// clears itself when a Wait returns.
#pragma once

#include <condition_variable>
#include <mutex>

class SoundEvent {
 public:
  // Signals the event; one current or future Wait returns.
  void Set();
  // Clears a pending signal.
  void Reset();
  // Waits for the signal and clears it. timeoutMs < 0 waits forever.
  // Returns true when signalled, false on time-out.
  bool Wait(int timeoutMs = -1);

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool signalled_ = false;
};
