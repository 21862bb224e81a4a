// The proxy fixture itself: squid starts on loopback, answers, and leaves no
// process, no folder and no shared memory behind, even when the program that
// started it dies; squids started at once each start, a squid that refuses
// its start is told at once, and a start that had to try another port tells
// why the first failed.
#include "platform/socket/testing/SquidProxy.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/ProcessExit.h"
#include "testing/TempGameFolder.h"
#include "testing/WaitUntil.h"
#include "testing/Watchdog.h"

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

// The guardian ends with one command that removes squid's folder and its
// segments; before that only squid names the folder on its command line (the
// guardian is a copy of the test program, and is named by nothing between
// squid's end and that command). So it is done once the folder is gone and
// no process names it.
bool WaitGuardianDone(const std::string& dir) {
  return tove_testing::WaitUntil([&] { return !Exists(dir) && ProcessesMentioning(dir) == 0; },
                                 tove_testing::kEventLimit, std::chrono::milliseconds(10));
}

// The shared memory segments of a squid service (/dev/shm/NAME-...).
std::vector<std::string> SegmentsOf(const std::string& service) {
  std::vector<std::string> names;
  DIR* shm = ::opendir("/dev/shm");
  if (shm == nullptr) return names;
  while (dirent* e = ::readdir(shm)) {
    if (std::string(e->d_name).rfind(service + "-", 0) == 0) names.push_back(e->d_name);
  }
  ::closedir(shm);
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : " ") + n;
  return all;
}

// What a child "test program" says of the squid it started (port 0 when it
// did not start).
struct OrphanedSquid {
  int port = 0;
  char dir[256] = {};
  char service[64] = {};
};

// Starts squid in a child that then dies without stopping it: it ends on
// its own, or is killed.
OrphanedSquid StartInAProgramThatDies(bool killed) {
  OrphanedSquid squid;
  int pipefd[2];
  if (::pipe(pipefd) != 0) return squid;
  pid_t child = ::fork();
  if (child < 0) return squid;
  if (child == 0) {
    // A "test program" that starts squid and dies without a word.
    ::close(pipefd[0]);
    auto* proxy = new SquidProxy;
    OrphanedSquid started;
    started.port = proxy->Start() ? proxy->Port() : 0;
    std::snprintf(started.dir, sizeof started.dir, "%s", proxy->Dir().c_str());
    std::snprintf(started.service, sizeof started.service, "%s", proxy->ServiceName().c_str());
    (void)!::write(pipefd[1], &started, sizeof started);
    if (killed) {
      for (;;) ::pause();
    }
    tove_testing::ExitProcessNow(0);
  }
  ::close(pipefd[1]);
  if (::read(pipefd[0], &squid, sizeof squid) != static_cast<ssize_t>(sizeof squid)) squid = OrphanedSquid{};
  ::close(pipefd[0]);
  if (killed) ::kill(child, SIGKILL);
  int status;
  ::waitpid(child, &status, 0);
  return squid;
}

// An HTTP server on loopback for the requests a proxy passes on: it answers
// each with the path asked for ("served /a"), one connection at a time.
class LoopbackOrigin {
 public:
  LoopbackOrigin() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, 16) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
      return;
    }
    m_port = ntohs(sa.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~LoopbackOrigin() {
    // A listening socket shut down wakes the accept that waits on it.
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
  }
  LoopbackOrigin(const LoopbackOrigin&) = delete;
  LoopbackOrigin& operator=(const LoopbackOrigin&) = delete;

  int Port() const { return m_port; }

 private:
  void Serve() {
    for (;;) {
      const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      timeval limit{10, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      std::string request;
      char buf[2048];
      ssize_t n = 0;
      while (request.find("\r\n\r\n") == std::string::npos && (n = ::recv(c, buf, sizeof buf, 0)) > 0)
        request.append(buf, static_cast<std::size_t>(n));
      const std::size_t path = request.find(' ') + 1, end = request.find(' ', path);
      const std::string body = "served " + (path > 0 && end != std::string::npos ? request.substr(path, end - path) : "");
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      (void)!::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  int m_fd = -1;
  int m_port = 0;
  std::thread m_thread;
};

// What a request through the proxy brings back from the origin (curl's
// error when it fails).
std::string ThroughProxy(int proxyPort, int originPort, const std::string& path) {
  std::string out;
  RunTool("curl -sS --max-time 20 -x http://127.0.0.1:" + std::to_string(proxyPort) + " http://127.0.0.1:" +
              std::to_string(originPort) + path,
          30, out);
  return out;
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
  const OrphanedSquid squid = StartInAProgramThatDies(false);
  const char* dir = squid.dir;
  ASSERT_GT(squid.port, 0);
  ASSERT_NE(dir[0], 0);
  // The guardian saw its pipe close: squid goes, and its folder with it.
  EXPECT_TRUE(WaitGone(dir)) << "squid of " << dir << " still runs";
  EXPECT_TRUE(tove_testing::WaitUntil([&] { return !Exists(dir); })) << dir;
}

// Squids started at the same moment each start at their first attempt and
// pass requests on. Squids of one service name make their shared memory
// segments under the same names, and one that finds another's segment made
// between removing an old one and making its own refuses to start ("shm_open
// ... File exists"): so each runs with segments named after a service of its
// own, and the starts are made to meet, in several rounds.
TEST(PlatformSquid, SquidsStartedAtOnceEachStartAndPassRequestsOn) {
  if (SquidProxy::FindBinary().empty()) GTEST_SKIP() << "squid is not installed (Debian package squid): proxy tests skipped";
  if (!HaveTool("curl")) GTEST_SKIP() << "curl is not installed";
  LoopbackOrigin origin;
  ASSERT_GT(origin.Port(), 0);
  constexpr int kSquids = 4, kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<SquidProxy>> squids;
    for (int i = 0; i < kSquids; ++i) squids.push_back(std::make_unique<SquidProxy>());
    std::atomic<int> waiting{0};
    std::atomic<bool> go{false};
    std::vector<char> started(kSquids, 0);
    std::vector<std::thread> starters;
    for (int i = 0; i < kSquids; ++i) {
      starters.emplace_back([&, i] {
        ++waiting;
        while (!go) std::this_thread::yield();
        started[i] = squids[i]->Start();
      });
    }
    tove_testing::WaitUntil([&] { return waiting == kSquids; });
    go = true;
    for (std::thread& t : starters) t.join();
    for (int i = 0; i < kSquids; ++i) {
      SCOPED_TRACE("squid " + std::to_string(i));
      ASSERT_TRUE(started[i]) << squids[i]->Error();
      EXPECT_EQ(squids[i]->FailedAttempts(), "") << "it did not start at its first attempt";
      EXPECT_FALSE(SegmentsOf(squids[i]->ServiceName()).empty())
          << "no shared memory named after its service " << squids[i]->ServiceName();
      const std::string path = "/round" + std::to_string(round) + "/squid" + std::to_string(i);
      EXPECT_EQ(ThroughProxy(squids[i]->Port(), origin.Port(), path), "served " + path) << squids[i]->CacheLog();
    }
    // Each stops on its own, whichever was started first.
    for (const auto& squid : squids) {
      const std::string dir = squid->Dir();
      squid->Stop();
      ASSERT_TRUE(WaitGone(dir)) << "the squid or guardian of " << dir << " still runs";
    }
  }
}

// Squid makes shared memory segments under its service's name, and a squid
// that is killed leaves them: its guardian removes them once squid has
// ended, however that came (squid is given a moment after its signal and
// then killed).
TEST(PlatformSquid, NoSharedMemoryOutlivesASquid) {
  if (SquidProxy::FindBinary().empty()) GTEST_SKIP() << "squid is not installed (Debian package squid): proxy tests skipped";
  {
    SCOPED_TRACE("stopped");
    SquidProxy squid;
    ASSERT_TRUE(squid.Start()) << squid.Error();
    const std::string service = squid.ServiceName(), dir = squid.Dir();
    ASSERT_FALSE(service.empty());
    EXPECT_FALSE(SegmentsOf(service).empty()) << "squid made no segments under its service name " << service;
    squid.Stop();
    EXPECT_TRUE(WaitGuardianDone(dir)) << "the guardian of " << dir << " still runs";
    EXPECT_EQ(Joined(SegmentsOf(service)), "");
  }
  {
    SCOPED_TRACE("its program killed");
    const OrphanedSquid squid = StartInAProgramThatDies(true);
    ASSERT_GT(squid.port, 0);
    ASSERT_NE(squid.service[0], 0);
    EXPECT_TRUE(WaitGuardianDone(squid.dir)) << "the guardian of " << squid.dir << " still runs";
    EXPECT_EQ(Joined(SegmentsOf(squid.service)), "");
  }
}

// A squid that refuses its start (a fatal line in its log: here an access
// log in a folder that does not exist) fails the start at once, naming the
// cause, instead of waiting out the limit for a port that will never open.
TEST(PlatformSquid, AStartSquidRefusesFailsAtOnceSayingWhy) {
  if (SquidProxy::FindBinary().empty()) GTEST_SKIP() << "squid is not installed (Debian package squid): proxy tests skipped";
  tove_testing::TempGameFolder folder("tove-squid-test");
  const std::string log = folder / "no-such-folder/access.log";
  SquidProxy squid;
  squid.SetExtraConfig("access_log stdio:" + log + "\n");
  bool started = true;
  {
    tove_testing::Watchdog guard(std::chrono::seconds(30), "a squid start that squid refused");
    started = squid.Start();
  }
  EXPECT_FALSE(started);
  EXPECT_NE(squid.Error().find("FATAL: Cannot open '" + log + "'"), std::string::npos) << squid.Error();
  EXPECT_EQ(squid.Port(), 0);
}

// The test run's leftover check (scripts/leftovers) knows the shared memory
// of the run's squids by its names, and only that: while a squid started in
// the run (TOVE_TEST_RUN) runs, the check names each of its segments; once
// it has stopped, the check passes.
TEST(PlatformSquid, TheRunsLeftoverCheckKnowsItsSquidsSegments) {
  if (SquidProxy::FindBinary().empty()) GTEST_SKIP() << "squid is not installed (Debian package squid): proxy tests skipped";
  const char* source = std::getenv("TOVE_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "TOVE_SOURCE_DIR names no source tree";
  tove_testing::TempGameFolder folder("tove-squid-run");
  // The tree and the temporary folder may sit in folders whose names hold
  // a space: each path is one word of the command.
  // The run is named as runs are, by a UUID of its own: this test in two
  // runs side by side (two builds, or a run inside a test) must not see
  // the other's squid's segments as its own.
  std::string run;
  {
    std::ifstream uuid("/proc/sys/kernel/random/uuid");
    std::getline(uuid, run);
  }
  ASSERT_EQ(run.size(), 36u) << "no UUID from the kernel";
  const std::string runFolder = "'" + folder / "test-run" + "'";
  const std::string leftovers = "'" + std::string(source) + "/scripts/leftovers' ";
  std::string out;
  ASSERT_EQ(RunTool(leftovers + "start " + runFolder + " " + run, 30, out), 0) << out;
  // Only the squid and its guardian are of that run, not the check.
  const char* outer = std::getenv("TOVE_TEST_RUN");
  const std::string kept = outer != nullptr ? outer : "";
  ::setenv("TOVE_TEST_RUN", run.c_str(), 1);
  SquidProxy squid;
  const bool started = squid.Start();
  if (outer != nullptr) ::setenv("TOVE_TEST_RUN", kept.c_str(), 1);
  else ::unsetenv("TOVE_TEST_RUN");
  ASSERT_TRUE(started) << squid.Error();
  const std::string check = "env TOVE_LEFTOVERS_WAIT=0 " + leftovers + "check " + runFolder;
  EXPECT_EQ(RunTool(check, 30, out), 1) << out;
  const std::vector<std::string> segments = SegmentsOf(squid.ServiceName());
  EXPECT_FALSE(segments.empty());
  for (const std::string& segment : segments) {
    EXPECT_NE(out.find("  shared memory of the run's squids: /dev/shm/" + segment + "\n"), std::string::npos) << out;
  }
  const std::string dir = squid.Dir();
  squid.Stop();
  ASSERT_TRUE(WaitGuardianDone(dir)) << "the guardian of " << dir << " still runs";
  EXPECT_EQ(RunTool(check, 30, out), 0) << out;
}

// The port a start tries first is taken before squid binds it (here one
// this test holds, bound and not listening, so that squid cannot bind it
// and nothing answers there): the start goes on to another port, and tells
// what became of its first attempt.
TEST(PlatformSquid, AStartWhoseFirstPortIsTakenTellsItsFailedAttempt) {
  if (SquidProxy::FindBinary().empty()) GTEST_SKIP() << "squid is not installed (Debian package squid): proxy tests skipped";
  const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(held, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&sa), &len), 0);
  const int taken = ntohs(sa.sin_port);
  SquidProxy squid;
  squid.SetFirstPort(taken);
  const bool started = squid.Start();
  ::close(held);
  ASSERT_TRUE(started) << squid.Error();
  EXPECT_NE(squid.Port(), taken);
  // Squid's own word for it comes with it.
  const std::string failed = squid.FailedAttempts();
  EXPECT_NE(failed.find("squid did not start on port " + std::to_string(taken) + ":"), std::string::npos)
      << "failed attempts: " << failed;
  EXPECT_NE(failed.find("127.0.0.1:" + std::to_string(taken) + ": (98) Address already in use"), std::string::npos)
      << "failed attempts: " << failed;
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
