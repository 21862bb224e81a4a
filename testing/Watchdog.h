// A guard for a test step that could hang (a read that waits on a pipe for
// ever): when the step has not ended within its limit, the guard prints
// what hung and ends the whole test process with 1, so a regression fails
// the test at once instead of holding the run until its time-out.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>  // also brings std::chrono; <chrono> itself does not build with CP932 literals

#include "testing/ProcessExit.h"

namespace tove_testing {

class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds limit, std::string what) : what_(std::move(what)) {
    thread_ = std::thread([this, limit] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (ended_.wait_for(lock, limit, [this] { return done_; })) return;
      std::fprintf(stderr, "Watchdog: %s did not end within %lld ms\n", what_.c_str(),
                   static_cast<long long>(limit.count()));
      std::fflush(nullptr);
      ExitProcessNow(1);
    });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace tove_testing
