// Millisecond time base and sleeping.
//
// Everything in the system measures time in milliseconds as an unsigned 32-bit
// count that wraps. The clock is a replaceable source so that frame pacing and
// timers can be tested against a clock the test drives instead of real time
// (the manual clock of platform/core/testing/ManualClock.h).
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
