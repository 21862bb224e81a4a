// The clock of tests: a time source that only moves when told to, and the
// scope that installs one. Frame pacing, timers and the display manager's
// settle waits then take no real time and can be checked to the millisecond.
#pragma once

#include "platform/core/Clock.h"

// A clock that only moves when told to: sleeping advances it by the time slept
// and records the request. For tests of anything that paces itself.
class CManualTimeSource : public ITimeSource {
 public:
  explicit CManualTimeSource(DWORD start = 0) : now_(start) {}
  DWORD NowMs() override { return now_; }
  void SleepMs(DWORD ms) override {
    lastSleep_ = ms;
    totalSlept_ += ms;
    ++sleeps_;
    now_ += ms;
  }
  void Advance(DWORD ms) { now_ += ms; }
  void Set(DWORD now) { now_ = now; }
  DWORD LastSleep() const { return lastSleep_; }
  unsigned long long TotalSlept() const { return totalSlept_; }
  int Sleeps() const { return sleeps_; }
  void ClearSleeps() { lastSleep_ = 0; totalSlept_ = 0; sleeps_ = 0; }

 private:
  DWORD now_;
  DWORD lastSleep_ = 0;
  unsigned long long totalSlept_ = 0;
  int sleeps_ = 0;
};

// Installs a time source for the lifetime of a scope (tests).
class CScopedTimeSource {
 public:
  explicit CScopedTimeSource(ITimeSource* s) : old_(SetTimeSource(s)) {}
  ~CScopedTimeSource() { SetTimeSource(old_); }
  CScopedTimeSource(const CScopedTimeSource&) = delete;
  CScopedTimeSource& operator=(const CScopedTimeSource&) = delete;

 private:
  ITimeSource* old_;
};
