#include "platform/core/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>  // also brings std::chrono; <chrono> itself does not build with CP932 literals
#include <vector>

#include "platform/core/Sync.h"
#include "testing/ProcessExit.h"
#include "testing/TempGameFolder.h"

TEST(Process, ModulePathIsTheRunningProgram) {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileName(GetModuleHandle(nullptr), path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(path[0], '/');
  EXPECT_NE(std::strstr(path, "platform_core_test"), nullptr);
  char small[5];
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 4u);
  EXPECT_EQ(std::strlen(small), 4u);
}

TEST(Process, ActivationRequestReachesTheListener) {
  const std::string key = "tove-activation-test-" + std::to_string(getpid());
  TakeActivationRequests();
  EXPECT_FALSE(RequestActivation(key.c_str()));  // nobody listens yet
  ASSERT_TRUE(StartActivationListener(key.c_str()));
  EXPECT_TRUE(RequestActivation(key.c_str()));
  EXPECT_TRUE(RequestActivation(key.c_str()));
  EXPECT_EQ(TakeActivationRequests(), 2);
  EXPECT_EQ(TakeActivationRequests(), 0);
  StopActivationListener();
  EXPECT_FALSE(RequestActivation(key.c_str()));
}

// A termination signal while the program's thread is held where it never
// pumps (a dialog's own loop, a blocked write): the watchdog runs the flush
// and then ends the program by the signal. A flush that takes its time (a
// file flushed to a loaded disk) is let finish; one that never returns (a
// hung file system) holds that end for kTerminationFlushMs and no longer.
namespace {

int g_flushMark = -1;

void WriteMark() { (void)!::write(g_flushMark, "flushed", 7); }
// A flush that takes its time: a second, as a small file's flush to a
// loaded disk may; well within kTerminationFlushMs.
constexpr int kSlowFlushMs = 1000;
void SlowWrite() {
  std::this_thread::sleep_for(std::chrono::milliseconds(kSlowFlushMs));
  WriteMark();
}
void NeverReturn() {
  WriteMark();
  for (;;) ::pause();
}

}  // namespace

TEST(Process, TheWatchdogRunsTheFlushBeforeItEndsTheProgram) {
  struct Case {
    const char* what;
    void (*flush)();
    int atLeastMs;  // after the grace
  };
  for (const Case& c : {Case{"a flush that returns", WriteMark, 0}, Case{"a slow flush", SlowWrite, kSlowFlushMs},
                        Case{"a flush that never returns", NeverReturn, kTerminationFlushMs},
                        Case{"no flush", nullptr, 0}}) {
    SCOPED_TRACE(c.what);
    int mark[2];
    ASSERT_EQ(::pipe(mark), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(mark[0]);
      g_flushMark = mark[1];
      InstallTerminationHandler();
      SetTerminationFlush(c.flush);
      ::kill(::getpid(), SIGTERM);
      // Held: nothing here takes the request up.
      for (;;) ::pause();
    }
    ::close(mark[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const auto took = std::chrono::steady_clock::now() - start;
    char got[16] = {};
    const ssize_t n = ::read(mark[0], got, sizeof got);
    ::close(mark[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0u), c.flush != nullptr ? "flushed" : "");
    EXPECT_GE(took, std::chrono::milliseconds(kTerminationGraceMs + c.atLeastMs));
    // The bound is loose for a busy machine; without its own bound a
    // flush that never returns would hold the child for ever.
    EXPECT_LT(took, std::chrono::milliseconds(kTerminationGraceMs + kTerminationFlushMs + 3000));
  }
}

// Ended by the watchdog, the program takes the lock files of the mutexes it
// owns with it (a single-instance guard), as an orderly end would.
TEST(Process, TheWatchdogsEndRemovesTheOwnedMutexesLockFiles) {
  tove_testing::TempGameFolder runtime("tove-watchdog-run");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    InstallTerminationHandler();
    bool existed = true;
    if (CreateNamedMutex("watchdog+Dungeon", &existed) == nullptr || existed) tove_testing::ExitProcessNow(1);
    if (!std::filesystem::exists(NamedMutexFile("watchdog+Dungeon"))) tove_testing::ExitProcessNow(2);
    ::kill(::getpid(), SIGTERM);
    for (;;) ::pause();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not take the mutex: " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(runtime.Path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{});
}
