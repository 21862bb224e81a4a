/*
 * Keeps one flag under a mutex, raised by Set and consumed by the Wait that sees it, so several
 * Sets before a Wait still give a single wake-up.
 */
#include "platform/audio/SoundEvent.h"


void SoundEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  cond_.notify_one();
}

void SoundEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool SoundEvent::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (timeoutMs < 0) {
    cond_.wait(lock, [this] { return signalled_; });
  } else if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; })) {
    return false;
  }
  signalled_ = false;
  return true;
}
