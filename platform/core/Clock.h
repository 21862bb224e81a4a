// Millisecond time base and sleeping.
//
// Everything in the system measures time in milliseconds as an unsigned 32-bit
// count that wraps. The clock is a replaceable source so that frame pacing and
// timers can be tested against a clock the test drives instead of real time.
#pragma once

#include "platform/core/wintypes.h"

// A source of the current time and of sleeping. The default one reads the
// monotonic clock and really sleeps.
class ITimeSource {
 public:
  virtual ~ITimeSource() = default;
  // Current time in ms; only differences matter (it wraps after ~49 days).
  virtual DWORD NowMs() = 0;
  // Suspends the calling thread for about ms milliseconds.
  virtual void SleepMs(DWORD ms) = 0;
};

// Installs a time source for the whole process (null restores the real one).
// Returns the source that was installed before.
ITimeSource* SetTimeSource(ITimeSource* source);

// The current time in ms of the installed source.
DWORD GetTickCount();
// The same time base; kept as a separate name because callers choose between
// the fine and the coarse base and both read the same clock here.
DWORD timeGetTime();
// Sleeps through the installed source.
void Sleep(DWORD ms);

// Multimedia timer resolution. Linux has no global timer resolution to raise:
// the monotonic clock already counts in ms, so the minimum period is 1 and
// raising or lowering it changes nothing.
struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};
constexpr UINT TIMERR_NOERROR = 0;
UINT timeGetDevCaps(TIMECAPS* caps, UINT size);
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);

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
