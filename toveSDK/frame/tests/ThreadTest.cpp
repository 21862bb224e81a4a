#include "toveSDK/frame/Thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Process.h"
#include "platform/core/Sync.h"
#include "testing/TempGameFolder.h"
#include "toveSDK/frame/CriticalSection.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A body that loops until told to stop, sleeping on its wake-up event.
class CLoopThread : public CThread {
 public:
  std::atomic<int> rounds{0};
  std::atomic<DWORD> ranOn{0};
  void ThreadProc() override {
    ranOn = GetCurrentThreadIdForTest();
    while (IsThreadExecute()) {
      ++rounds;
      ThreadSleep(1000);
    }
  }
  ~CLoopThread() override { StopThread(); }
  static DWORD GetCurrentThreadIdForTest();
};

}  // namespace

#include "platform/core/Sync.h"
DWORD CLoopThread::GetCurrentThreadIdForTest() { return GetCurrentThreadId(); }

TEST(Thread, NewObjectIsIdle) {
  CLoopThread t;
  EXPECT_FALSE(t.IsThreadValid());
  EXPECT_FALSE(t.IsThreadExecute());
  EXPECT_EQ(t.GetThreadId(), 0u);
  EXPECT_EQ(t.ThreadSleep(20), -1);  // no event yet
  const auto start = Clock::now();
  EXPECT_EQ(t.StopThread(), 0);  // idle: returns at once
  EXPECT_LT(MsSince(start), 1000);
}

TEST(Thread, StopWakesTheSleepingBodyAtOnce) {
  CLoopThread t;
  ASSERT_EQ(t.CreateThread(), 0);
  EXPECT_NE(t.GetThreadId(), 0u);
  EXPECT_TRUE(t.IsThreadValid());
  while (t.rounds == 0) std::this_thread::yield();
  const auto start = Clock::now();
  t.StopThread();
  // The body sleeps 1000 ms per round; the stop request wakes it at once.
  EXPECT_LT(MsSince(start), 900);
  EXPECT_FALSE(t.IsThreadValid());
  EXPECT_EQ(t.ranOn.load(), t.GetThreadId());
  EXPECT_NE(t.ranOn.load(), GetCurrentThreadId());
}

TEST(Thread, StopRightAfterCreateIsNotLost) {
  for (int i = 0; i < 50; ++i) {
    CLoopThread t;
    ASSERT_EQ(t.CreateThread(), 0);
    t.InvalidateThread();
    t.StopThread();
    EXPECT_FALSE(t.IsThreadValid());
    EXPECT_LE(t.rounds.load(), 1);
  }
}

TEST(Thread, CanBeStartedAgainAfterEnding) {
  CLoopThread t;
  ASSERT_EQ(t.CreateThread(), 0);
  const DWORD first = t.GetThreadId();
  ASSERT_EQ(t.CreateThread(), 0);  // stops the first run, then starts anew
  EXPECT_NE(t.GetThreadId(), first);
  while (t.rounds == 0) std::this_thread::yield();
  EXPECT_TRUE(t.IsThreadExecute());
}

TEST(Thread, RunInCallingThreadRunsTheBodyHere) {
  struct CProbe : CThread {
    bool validInside = false, executeInside = false;
    int sleepAfterStop = 99;
    DWORD on = 0;
    void ThreadProc() override {
      on = GetCurrentThreadId();
      validInside = IsThreadValid();
      executeInside = IsThreadExecute();
      InvalidateThread();
      // The stop request set the event: the sleep returns 1 at once.
      sleepAfterStop = ThreadSleep(5000);
    }
  } probe;
  const auto start = Clock::now();
  EXPECT_EQ(probe.RunInCallingThread(), 0);
  EXPECT_LT(MsSince(start), 4000);
  EXPECT_EQ(probe.on, GetCurrentThreadId());
  EXPECT_TRUE(probe.validInside);
  EXPECT_TRUE(probe.executeInside);
  EXPECT_EQ(probe.sleepAfterStop, 1);
  EXPECT_FALSE(probe.IsThreadValid());
}

TEST(Thread, SleepTimesOutWithoutStopRequest) {
  struct CProbe : CThread {
    int result = 99;
    long long took = 0;
    void ThreadProc() override {
      const auto start = Clock::now();
      result = ThreadSleep(20);
      took = MsSince(start);
    }
  } probe;
  probe.RunInCallingThread();
  EXPECT_EQ(probe.result, 0);
  EXPECT_GE(probe.took, 15);
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
  CCriticalSection cs;
  cs.Enter();
  cs.Enter();  // the holder may enter again
  std::atomic<bool> otherGotIt{false};
  std::thread other([&] { otherGotIt = cs.TryEnter(); });
  other.join();
  EXPECT_FALSE(otherGotIt);
  cs.Leave();
  std::thread other2([&] { otherGotIt = cs.TryEnter(); });
  other2.join();
  EXPECT_FALSE(otherGotIt);  // still held once
  cs.Leave();
  std::thread other3([&] {
    CCriticalLock lock(cs);
    otherGotIt = true;
  });
  other3.join();
  EXPECT_TRUE(otherGotIt);
}

// --- named mutex and single-instance guard -----------------------------------

namespace {
// A module path unique to this test process, so parallel test runs do not see
// each other's guards.
std::string FakeModulePath(const char* tag) {
  return tove_testing::TemporaryPath("tove-guard-test/") + tag + "-" + std::to_string(getpid()) + "/Dungeon";
}
// Whether the lock file of a guard or mutex of this path is there: it is
// while the mutex is held and goes with its release.
bool LockFileThere(const std::string& path) {
  return access(NamedMutexFile(CSingleInstanceGuard::MutexName(path.c_str()).c_str()).c_str(), F_OK) == 0;
}
}  // namespace

TEST(Mutex, SecondOpenOfTheSameNameSeesTheFirst) {
  const std::string name = CSingleInstanceGuard::MutexName(FakeModulePath("mutex").c_str());
  CMutex first, second;
  EXPECT_EQ(first.Open(name.c_str()), 0);
  EXPECT_EQ(second.Open(name.c_str()), 1);
  first.Close();
  // Open again on one object closes its first handle before opening anew.
  EXPECT_EQ(second.Open(name.c_str()), 0);
  EXPECT_EQ(first.Open(name.c_str()), 1);
  EXPECT_TRUE(LockFileThere(FakeModulePath("mutex")));
  first.Close();
  second.Close();
  EXPECT_FALSE(LockFileThere(FakeModulePath("mutex")));
}

TEST(SingleInstanceGuard, MutexNameReplacesSeparators) {
  EXPECT_EQ(CSingleInstanceGuard::MutexName("C:\\Games\\Dungeon.exe"), "C:+Games+Dungeon.exe");
  EXPECT_EQ(CSingleInstanceGuard::MutexName("/opt/tove/Dungeon"), "+opt+tove+Dungeon");
}

TEST(SingleInstanceGuard, SecondCopyAsksTheFirstToComeForward) {
  const std::string path = FakeModulePath("guard");
  TakeActivationRequests();
  auto first = std::make_unique<CSingleInstanceGuard>(path.c_str());
  ASSERT_TRUE(first->IsValid());
  {
    CSingleInstanceGuard second(path.c_str());
    EXPECT_FALSE(second.IsValid());
  }
  EXPECT_EQ(TakeActivationRequests(), 1);
  // A copy from another folder runs beside the first.
  {
    CSingleInstanceGuard elsewhere(FakeModulePath("guard-other").c_str());
    EXPECT_TRUE(elsewhere.IsValid());
  }
  EXPECT_FALSE(LockFileThere(FakeModulePath("guard-other")));
  EXPECT_TRUE(LockFileThere(path));
  first.reset();
  EXPECT_FALSE(LockFileThere(path));
}

TEST(SingleInstanceGuard, ReleasedGuardLetsTheNextCopyRun) {
  const std::string path = FakeModulePath("release");
  { CSingleInstanceGuard first(path.c_str()); ASSERT_TRUE(first.IsValid()); }
  CSingleInstanceGuard next(path.c_str());
  EXPECT_TRUE(next.IsValid());
  EXPECT_FALSE(ActivateRunningInstance(FakeModulePath("nobody-runs-this").c_str()));
}
