#include "toveSDK/frame/Timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/testing/ManualClock.h"

namespace {

// Every test drives the time base itself: nothing here depends on real time.
class Pacing : public ::testing::Test {
 protected:
  CManualTimeSource clock_{1000};
  CScopedTimeSource scope_{&clock_};
};

// Whole ms of frame k (1-based) when the 16.16 fractions carry over: the
// difference of the cumulative floors.
DWORD ExpectedTarget(int fps, int k) {
  const unsigned long long period = 65536000ull / static_cast<unsigned long long>(fps);
  return static_cast<DWORD>((k * period) / 65536 - ((k - 1) * period) / 65536);
}

}  // namespace

TEST_F(Pacing, FrameLengthsCarryTheFraction) {
  for (int fps : {60, 30, 15}) {
    SCOPED_TRACE(fps);
    CFrameRateKeeper keeper;
    keeper.SetFPS(fps);
    EXPECT_EQ(keeper.GetFPS(), fps);
    clock_.ClearSleeps();
    DWORD total = 0;
    for (int k = 1; k <= fps; ++k) {
      const DWORD before = clock_.NowMs();
      keeper.WaitFrame();  // a frame that took no time sleeps its whole length
      const DWORD slept = clock_.NowMs() - before;
      ASSERT_EQ(slept, ExpectedTarget(fps, k)) << "frame " << k;
      total += slept;
    }
    EXPECT_EQ(total, 999u);  // one second of frames, short by the dropped fraction
  }
}

TEST_F(Pacing, SixtyFramesPerSecondAlternate16And17) {
  CFrameRateKeeper keeper;  // 60 by default
  std::vector<DWORD> lengths;
  for (int k = 0; k < 8; ++k) {
    const DWORD before = clock_.NowMs();
    keeper.WaitFrame();
    lengths.push_back(clock_.NowMs() - before);
  }
  EXPECT_EQ(lengths, (std::vector<DWORD>{16, 17, 16, 17, 17, 16, 17, 17}));
}

TEST_F(Pacing, ShortFrameSleepsTheRest) {
  CFrameRateKeeper keeper;
  clock_.Advance(5);
  keeper.WaitFrame();
  EXPECT_EQ(clock_.Sleeps(), 1);
  EXPECT_EQ(clock_.LastSleep(), 11u);
}

TEST_F(Pacing, FrameOfExactlyItsTargetDoesNotSleep) {
  CFrameRateKeeper keeper;
  clock_.Advance(16);
  keeper.WaitFrame();
  EXPECT_EQ(clock_.Sleeps(), 0);
  // The schedule moved by the target: a quick next frame sleeps to 16 + 17.
  clock_.Advance(2);
  keeper.WaitFrame();
  EXPECT_EQ(clock_.LastSleep(), 15u);
}

TEST_F(Pacing, LateBelow250MsIsMadeUpByLaterFrames) {
  CFrameRateKeeper keeper;
  const DWORD start = clock_.NowMs();
  clock_.Advance(100);  // a stall of 100 ms in the first frame
  keeper.WaitFrame();
  EXPECT_EQ(clock_.Sleeps(), 0);
  // The following quick frames do not sleep until the schedule is caught up,
  // then pacing resumes on the original phase.
  int framesWithoutSleep = 0;
  for (int k = 2; k <= 12; ++k) {
    clock_.Advance(1);
    const int sleepsBefore = clock_.Sleeps();
    keeper.WaitFrame();
    if (clock_.Sleeps() == sleepsBefore) ++framesWithoutSleep;
  }
  EXPECT_GE(framesWithoutSleep, 4);
  // After 12 frames the clock stands exactly at the schedule's end.
  DWORD scheduled = 0;
  for (int k = 1; k <= 12; ++k) scheduled += ExpectedTarget(60, k);
  EXPECT_EQ(clock_.NowMs() - start, scheduled);
}

TEST_F(Pacing, StallOf250MsOrMoreRestartsFromNow) {
  for (DWORD stall : {16u + 250u, 16u + 300u}) {  // late by 250 and by 300
    SCOPED_TRACE(stall);
    CFrameRateKeeper keeper;
    clock_.Advance(stall);
    keeper.WaitFrame();
    clock_.ClearSleeps();
    keeper.WaitFrame();  // the lost time is forgiven: a full frame's wait
    EXPECT_EQ(clock_.LastSleep(), ExpectedTarget(60, 2));
  }
}

TEST_F(Pacing, JustBelow250MsKeepsTheSchedule) {
  CFrameRateKeeper keeper;
  clock_.Advance(16 + 249);  // late by 249
  keeper.WaitFrame();
  clock_.ClearSleeps();
  keeper.WaitFrame();
  EXPECT_EQ(clock_.Sleeps(), 0);
}

TEST_F(Pacing, ZeroFramesPerSecondNeverWaits) {
  CFrameRateKeeper keeper;
  keeper.SetFPS(0);
  EXPECT_EQ(keeper.GetFPS(), 0);
  for (int i = 0; i < 10; ++i) keeper.WaitFrame();
  EXPECT_EQ(clock_.Sleeps(), 0);
}

TEST_F(Pacing, ScheduleSurvivesTheWrapOfTheTimeBase) {
  clock_.Set(0xFFFFFFF8u);
  CFrameRateKeeper keeper;
  clock_.Advance(5);
  keeper.WaitFrame();
  EXPECT_EQ(clock_.LastSleep(), 11u);
  EXPECT_EQ(clock_.NowMs(), 0x00000008u);
}

TEST_F(Pacing, TimerMeasuresAcrossTheWrap) {
  CTimer timer;
  EXPECT_EQ(timer.Get(), 0u);
  clock_.Set(0xFFFFFFFFu);
  timer.Reset();
  clock_.Advance(42);
  EXPECT_EQ(timer.Get(), 42u);
}

TEST(TimePeriod, ResolutionStaysRaisedUntilTheLastEnd) {
  const int before = TimePeriodUsers();
  EXPECT_EQ(BeginTimePeriod(), 1u);
  BeginTimePeriod();
  EXPECT_EQ(TimePeriodUsers(), before + 2);
  EndTimePeriod();
  EXPECT_EQ(TimePeriodUsers(), before + 1);
  EndTimePeriod();
  EXPECT_EQ(TimePeriodUsers(), before);
}
