#include "platform/socket/testing/SquidProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "testing/ProcessExit.h"
#include "testing/TempGameFolder.h"

namespace {

long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

void SleepMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool CanConnect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  ::close(fd);
  return ok;
}

// The test run's key in the squids' service names: the letters and digits
// of its name (TOVE_TEST_RUN, set by scripts/test), twelve at the most. The
// run's leftover check (scripts/leftovers) knows its squids' segments by
// it from those of another run's beside it.
std::string RunKey() {
  const char* run = std::getenv("TOVE_TEST_RUN");
  std::string key;
  for (const char* c = run != nullptr ? run : ""; *c != '\0' && key.size() < 12; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) key += *c;
  }
  return key;
}

// Closes every descriptor from `from` on; async-signal-safe, for a child
// between fork and its work. maxFd: the descriptor limit, found before the
// fork, for a kernel without close_range.
void CloseDescriptorsFrom(int from, int maxFd) {
  if (::close_range(static_cast<unsigned>(from), ~0U, 0) == 0) return;
  for (int fd = from; fd < maxFd; ++fd) ::close(fd);
}

}  // namespace

int FindFreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = 0;
  socklen_t len = sizeof sa;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0) {
    port = ntohs(sa.sin_port);
  }
  ::close(fd);
  return port;
}

bool HaveTool(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

int RunTool(const std::string& commandLine, int timeoutSeconds, std::string& output) {
  output.clear();
  const std::string line = "timeout -k 2 " + std::to_string(timeoutSeconds) + " " + commandLine + " 2>&1";
  FILE* p = ::popen(line.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  int status = ::pclose(p);
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string SquidProxy::FindBinary() {
  for (const char* candidate : {"/usr/sbin/squid", "/usr/local/sbin/squid", "/usr/bin/squid"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return HaveTool("squid") ? "squid" : "";
}

bool SquidProxy::Start(int timeoutMs) {
  Stop();
  m_failedAttempts.clear();
  if (FindBinary().empty()) {
    m_error = "squid is not installed";
    return false;
  }
  // A port found free can be taken before squid binds it: try a few.
  std::string reasons;
  const int first = std::exchange(m_firstPort, 0);
  for (int attempt = 0; attempt < 3; ++attempt) {
    int port = attempt == 0 && first > 0 ? first : FindFreeLoopbackPort();
    if (port > 0 && StartOnce(port, timeoutMs)) {
      m_error.clear();
      m_failedAttempts = reasons;
      return true;
    }
    reasons += m_error + "\n";
  }
  m_error = reasons;
  return false;
}

bool SquidProxy::StartOnce(int port, int timeoutMs) {
  std::string tmpl = tove_testing::TemporaryPath("tove-squid.XXXXXX");
  if (::mkdtemp(tmpl.data()) == nullptr) {
    m_error = "cannot make a temporary folder " + tmpl;
    return false;
  }
  m_dir = tmpl;
  // squid started as root runs as its own user, which writes the logs here.
  ::chmod(m_dir.c_str(), 0777);
  const std::string conf = m_dir + "/squid.conf";
  {
    std::ofstream out(conf);
    out << "http_port 127.0.0.1:" << port << "\n"
        << "udp_incoming_address 127.0.0.1\n"
        << "udp_outgoing_address 127.0.0.1\n"
        << "dns_nameservers 127.0.0.1\n"
        << "visible_hostname localhost\n"
        << "pinger_enable off\n"
        << "pid_filename " << m_dir << "/squid.pid\n"
        << "cache_log stdio:" << m_dir << "/cache.log\n"
        << "access_log stdio:" << m_dir << "/access.log\n"
        << "cache_store_log none\n"
        << "netdb_filename none\n"
        << "coredump_dir " << m_dir << "\n"
        << "shutdown_lifetime 0 seconds\n"
        << "acl loopback src 127.0.0.0/8\n"
        << m_extraConfig << (m_extraConfig.empty() || m_extraConfig.back() == '\n' ? "" : "\n")
        << "http_access allow loopback\n"
        << "http_access deny all\n";
    if (!out) {
      m_error = "cannot write " + conf;
      Stop();
      return false;
    }
  }
  ::chmod(conf.c_str(), 0644);

  // Everything the children need is prepared before fork: after it only
  // async-signal-safe calls are made (we may have other threads).
  const std::string binary = FindBinary();
  // A service name of its own: squid names its shared memory segments
  // after it (/dev/shm/NAME-cf__metadata.shm...), and two squids of one
  // name starting at once refuse each other's segments ("File exists").
  // It begins with the kit's prefix and the run's key.
  const std::string service = "tovesquid" + RunKey() + m_dir.substr(m_dir.size() - 6);
  m_service = service;
  std::vector<std::string> args = {binary, "-N", "-n", service, "-f", conf};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string logPath = m_dir + "/squid.out";
  // The guardian ends by removing the temporary folder (also when this
  // program died before it could) and the shared memory segments of
  // squid's service, which a killed squid leaves behind.
  std::string shBinary = "/bin/sh", shFlag = "-c", shScript = "rm -rf \"$1\" /dev/shm/\"$2\"-*.shm", shName = "sh",
              rmDir = m_dir, rmService = service;
  char* rmArgv[] = {shBinary.data(), shFlag.data(), shScript.data(), shName.data(), rmDir.data(), rmService.data(),
                    nullptr};

  const int maxFd = static_cast<int>(::sysconf(_SC_OPEN_MAX));
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    m_error = "pipe failed";
    Stop();
    return false;
  }
  pid_t guardian = ::fork();
  if (guardian < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    m_error = "fork failed";
    Stop();
    return false;
  }
  if (guardian == 0) {
    // Guardian: start squid, then wait for our pipe to close (Stop, or the
    // end of the test program), then stop squid and reap it. Of the
    // program's descriptors it keeps its standard ones and the read end of
    // its pipe: the write end of another proxy's pipe (made before this
    // fork, or by another thread during it) would keep that proxy's
    // guardian from ever seeing its pipe close.
    const int pipeRead = 3;
    if (fds[0] != pipeRead) ::dup2(fds[0], pipeRead);
    CloseDescriptorsFrom(pipeRead + 1, maxFd);
    ::setpgid(0, 0);
    pid_t squid = ::fork();
    if (squid == 0) {
      ::close(pipeRead);
      int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      int in = ::open("/dev/null", O_RDONLY);
      if (in >= 0) ::dup2(in, 0);
      ::execv(argv[0], argv.data());
      ::execvp("squid", argv.data());
      tove_testing::ExitProcessNow(127);
    }
    char c;
    while (::read(pipeRead, &c, 1) != 0) {
      if (errno != EINTR) break;
    }
    if (squid > 0) {
      ::kill(squid, SIGTERM);
      int status;
      bool ended = false;
      // squid's orderly shutdown takes about two seconds even with
      // shutdown_lifetime 0; a test proxy has nothing to save, so it gets
      // a moment and then is killed.
      for (int i = 0; i < 20 && !ended; ++i) {
        ended = ::waitpid(squid, &status, WNOHANG) == squid;
        if (!ended) {
          timespec ts{0, 10000000L};
          ::nanosleep(&ts, nullptr);
        }
      }
      if (!ended) {
        ::kill(squid, SIGKILL);
        ::waitpid(squid, &status, 0);
      }
    }
    tove_testing::FlushCoverage();
    ::execv(rmArgv[0], rmArgv);
    tove_testing::ExitProcessNow(0);
  }
  ::close(fds[0]);
  m_guardian = guardian;
  m_pipeWrite = fds[1];

  const long start = NowMs();
  while (NowMs() - start < timeoutMs) {
    if (CanConnect(port)) {
      m_port = port;
      m_startupMs = static_cast<int>(NowMs() - start);
      return true;
    }
    int status;
    if (::waitpid(guardian, &status, WNOHANG) == guardian) {
      m_guardian = -1;
      break;
    }
    // squid ended (bad port, bad configuration): the guardian keeps running
    // until the pipe closes, so look at the logs for a fatal line too
    // (squid writes it to its cache log, its output before that is open).
    if (CacheLog().find("FATAL") != std::string::npos) break;
    SleepMs(20);
  }
  m_error = "squid did not start on port " + std::to_string(port) + ":\n" + CacheLog();
  Stop();
  return false;
}

void SquidProxy::Stop() {
  StopProcesses();
  if (!m_dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
    m_dir.clear();
  }
  m_service.clear();
}

void SquidProxy::StopProcesses() {
  if (m_pipeWrite >= 0) {
    ::close(m_pipeWrite);
    m_pipeWrite = -1;
  }
  if (m_guardian > 0) {
    int status;
    // The guardian needs at most a few seconds (SIGTERM, then SIGKILL).
    for (int i = 0; i < 600; ++i) {
      if (::waitpid(m_guardian, &status, WNOHANG) != 0) break;
      SleepMs(10);
    }
    m_guardian = -1;
  }
  m_port = 0;
}

std::string SquidProxy::CacheLog() const {
  std::string all;
  for (const char* name : {"/squid.out", "/cache.log"}) {
    std::ifstream in(m_dir + name);
    std::stringstream ss;
    ss << in.rdbuf();
    all += ss.str();
  }
  if (all.size() > 4000) all = all.substr(all.size() - 4000);
  return all;
}
