// The proxy fixture itself: squid starts on loopback, answers, and leaves no
// process and no folder behind, even when the program that started it dies.
#include "platform/socket/testing/SquidProxy.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testing/ProcessExit.h"
#include "testing/WaitUntil.h"

namespace {

// Processes whose command line mentions text.
int ProcessesMentioning(const std::string& text) {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  while (dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline");
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str().find(text) != std::string::npos) ++count;
  }
  ::closedir(proc);
  return count;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool WaitGone(const std::string& marker) {
  return tove_testing::WaitUntil([&] { return ProcessesMentioning(marker) == 0; }, tove_testing::kEventLimit,
                                 std::chrono::milliseconds(10));
}

TEST(PlatformSquid, StartsOnLoopbackAnswersAndLeavesNothingBehind) {
  if (SquidProxy::FindBinary().empty()) GTEST_SKIP() << "squid is not installed (Debian package squid): proxy tests skipped";
  SquidProxy squid;
  ASSERT_TRUE(squid.Start()) << squid.Error();
  EXPECT_GT(squid.Port(), 0);
  std::printf("squid accepted connections %d ms after its start\n", squid.StartupMs());
  // squid itself answers a request for a URL it may not fetch with an error
  // page of its own: proof that it is an HTTP proxy listening there.
  std::string out;
  int rc = RunTool("curl -sS -o /dev/null -w '%{http_code}' --max-time 5 http://127.0.0.1:" +
                       std::to_string(squid.Port()) + "/",
                   10, out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "400");  // not a proxy request
  const std::string dir = squid.Dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_GE(ProcessesMentioning(dir), 1);
  squid.Stop();
  EXPECT_TRUE(WaitGone(dir));
  EXPECT_FALSE(Exists(dir));
}

TEST(PlatformSquid, SquidIsStoppedWhenItsProgramDiesWithoutStopping) {
  if (SquidProxy::FindBinary().empty()) GTEST_SKIP() << "squid is not installed (Debian package squid): proxy tests skipped";
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A "test program" that starts squid and dies without a word.
    ::close(pipefd[0]);
    auto* squid = new SquidProxy;
    int port = squid->Start() ? squid->Port() : 0;
    char dir[256] = {};
    std::snprintf(dir, sizeof dir, "%s", squid->Dir().c_str());
    (void)!::write(pipefd[1], &port, sizeof port);
    (void)!::write(pipefd[1], dir, sizeof dir);
    tove_testing::ExitProcessNow(0);
  }
  ::close(pipefd[1]);
  int port = 0;
  char dir[256] = {};
  ASSERT_EQ(::read(pipefd[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  ASSERT_EQ(::read(pipefd[0], dir, sizeof dir), static_cast<ssize_t>(sizeof dir));
  ::close(pipefd[0]);
  int status;
  ::waitpid(child, &status, 0);
  ASSERT_GT(port, 0);
  ASSERT_NE(dir[0], 0);
  // The guardian saw its pipe close: squid goes, and its folder with it.
  EXPECT_TRUE(WaitGone(dir)) << "squid of " << dir << " still runs";
  EXPECT_TRUE(tove_testing::WaitUntil([&] { return !Exists(dir); })) << dir;
}

TEST(PlatformSquid, ToolsRunWithATimeLimit) {
  std::string out;
  EXPECT_EQ(RunTool("printf abc", 5, out), 0);
  EXPECT_EQ(out, "abc");
  EXPECT_EQ(RunTool("sleep 5", 1, out), 124);
  EXPECT_TRUE(HaveTool("sh"));
  EXPECT_FALSE(HaveTool("no-such-tool-here"));
  EXPECT_GT(FindFreeLoopbackPort(), 0);
}

}  // namespace
