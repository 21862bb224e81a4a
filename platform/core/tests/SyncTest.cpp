#include "platform/core/Sync.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "testing/ProcessExit.h"

TEST(Event, AutoResetWakesOneWaitAndResets) {
  HANDLE e = CreateEvent(false, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // reset by the wait
  CloseHandle(e);
}

TEST(Event, ManualResetStaysSignalled) {
  HANDLE e = CreateEvent(true, true);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Event, SetFromAnotherThreadWakesWaiter) {
  HANDLE e = CreateEvent(false, false);
  std::thread t([e] { SetEvent(e); });
  EXPECT_EQ(WaitForSingleObject(e, 10000), WAIT_OBJECT_0);
  t.join();
  CloseHandle(e);
}

TEST(Thread, HandleIsSignalledWhenThreadEnds) {
  static std::atomic<DWORD> seenId{0};
  DWORD id = 0;
  HANDLE h = CreateThread(
      [](void*) -> DWORD {
        seenId = GetCurrentThreadId();
        return 0;
      },
      nullptr, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(seenId.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_NE(id, 0u);
  CloseHandle(h);
}

TEST(NamedMutex, HeldNameIsSeenAndReleasedNameIsFree) {
  const std::string name = "C:+odd/name\\..+" + std::to_string(getpid());
  bool existed = true;
  HANDLE a = CreateNamedMutex(name.c_str(), &existed);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(existed);
  HANDLE b = CreateNamedMutex(name.c_str(), &existed);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(existed);
  EXPECT_FALSE(ReleaseMutex(b));  // not ours
  CloseHandle(b);
  EXPECT_TRUE(ReleaseMutex(a));
  HANDLE c = CreateNamedMutex(name.c_str(), &existed);
  EXPECT_FALSE(existed);
  CloseHandle(c);
  CloseHandle(a);
  EXPECT_EQ(unlink(NamedMutexFile(name.c_str()).c_str()), 0);
}

TEST(NamedMutex, OtherProcessSeesTheHolder) {
  const std::string name = "tove-fork-test-" + std::to_string(getpid());
  bool existed = true;
  HANDLE a = CreateNamedMutex(name.c_str(), &existed);
  ASSERT_FALSE(existed);
  const pid_t child = fork();
  if (child == 0) {
    bool seen = false;
    HANDLE b = CreateNamedMutex(name.c_str(), &seen);
    tove_testing::ExitProcessNow(b != nullptr && seen ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CloseHandle(a);
  unlink(NamedMutexFile(name.c_str()).c_str());
}

TEST(NamedMutex, NameCannotLeaveTheLockFolder) {
  const std::string file = NamedMutexFile("../../etc/passwd");
  const std::string folder = file.substr(0, file.rfind('/'));
  EXPECT_NE(folder.find("/tove-locks-"), std::string::npos);
  EXPECT_EQ(file.find("/../"), std::string::npos);
  EXPECT_EQ(file.substr(folder.size() + 1).find('/'), std::string::npos);
}
