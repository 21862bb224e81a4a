/*
 * Checks tick count and sleep against the real clock, then against an installed manual one, and
 * the reported timer resolution.
 */
#include "platform/core/testing/ManualClock.h"

#include <gtest/gtest.h>

TEST(Clock, RealClockMovesForwardAndSleeps) {
  const DWORD a = GetTickCount();
  Sleep(15);
  const DWORD b = GetTickCount();
  // Unsigned subtraction keeps the difference right even if the count wraps between the readings.
  EXPECT_GE(static_cast<DWORD>(b - a), 10u);
  EXPECT_LT(static_cast<DWORD>(b - a), 5000u);
}

TEST(Clock, InjectedClockDrivesTimeAndSleep) {
  CManualTimeSource manual(0xFFFFFFF0u);  // close to the wrap
  {
    CScopedTimeSource scope(&manual);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    // The sleep only adds to the manual clock: 0xFFFFFFF0 + 32 is 0x100000010, cut to 0x10 in 32
    // bits.
    Sleep(32);
    EXPECT_EQ(timeGetTime(), 0x10u);  // wrapped
    EXPECT_EQ(manual.LastSleep(), 32u);
    EXPECT_EQ(manual.Sleeps(), 1);
  }
  // The real clock is back.
  const DWORD a = GetTickCount();
  EXPECT_NE(a, 0x10u);
}

TEST(Clock, TimerCapsReportOneMillisecond) {
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_NE(timeGetDevCaps(nullptr, sizeof caps), TIMERR_NOERROR);
}
