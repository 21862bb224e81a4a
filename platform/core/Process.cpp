#include "platform/core/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Sync.h"

struct TovInstance {
  int unused;
};

namespace {

TovInstance g_instance{0};

std::atomic<int> g_requests{0};
std::atomic<bool> g_stop{false};
int g_listenFd = -1;
// Never destroyed: a program that ends through exit() with the listener still
// running must not meet a joinable std::thread among the static objects.
std::thread* g_listener = nullptr;

constexpr char kRequest[] = "tove-activate\n";

// Abstract socket address: a leading zero byte, then a name derived from the
// key (hashed, so that any key fits the 107-byte address).
socklen_t MakeAddress(const char* key, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  unsigned long long h = 1469598103934665603ull;
  for (const char* p = key; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  char name[80];
  const int n = std::snprintf(name, sizeof name, "tove-instance-%lu-%016llx", static_cast<unsigned long>(getuid()), h);
  std::memcpy(addr->sun_path + 1, name, static_cast<size_t>(n));
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
}

void ListenLoop(int fd) {
  while (!g_stop.load()) {
    pollfd pfd{fd, POLLIN, 0};
    // Wake every 100 ms to see the stop request.
    if (poll(&pfd, 1, 100) <= 0) continue;
    const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    // Only another copy running as the same user may ask (the abstract
    // socket has no file permissions of its own).
    ucred cred{};
    socklen_t len = sizeof cred;
    bool allowed = getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
    ActivationRequestReader reader;
    ActivationRequestReader::Verdict verdict = ActivationRequestReader::kMore;
    pollfd rp{c, POLLIN, 0};
    char buf[64];
    while (allowed && verdict == ActivationRequestReader::kMore && poll(&rp, 1, 1000) > 0) {
      const ssize_t r = read(c, buf, reader.Wanted() < sizeof buf ? reader.Wanted() : sizeof buf);
      if (r <= 0) break;
      verdict = reader.Feed(buf, static_cast<size_t>(r));
    }
    if (allowed && verdict == ActivationRequestReader::kAccept) {
      g_requests.fetch_add(1);
      (void)!write(c, "ok\n", 3);
    }
    close(c);
  }
}

}  // namespace

ActivationRequestReader::Verdict ActivationRequestReader::Feed(const char* data, size_t size) {
  if (verdict_ != kMore) return verdict_;
  for (size_t i = 0; i < size; ++i) {
    // Byte by byte against the one request there is: a wrong byte or one
    // past its end refuses the whole connection.
    if (got_ >= sizeof kRequest - 1 || data[i] != kRequest[got_]) return verdict_ = kReject;
    ++got_;
  }
  if (got_ == sizeof kRequest - 1) verdict_ = kAccept;
  return verdict_;
}

size_t ActivationRequestReader::Wanted() const { return verdict_ == kMore ? sizeof kRequest - 1 - got_ : 0; }

HINSTANCE GetModuleHandle(const char*) { return &g_instance; }

DWORD GetModuleFileName(HINSTANCE, char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) {
    buffer[0] = 0;
    return 0;
  }
  const size_t len = static_cast<size_t>(n) < size - 1 ? static_cast<size_t>(n) : size - 1;
  std::memcpy(buffer, path, len);
  buffer[len] = 0;
  return static_cast<DWORD>(len);
}

bool StartActivationListener(const char* key) {
  if (key == nullptr || g_listenFd >= 0) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr;
  const socklen_t len = MakeAddress(key, &addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return false;
  }
  g_listenFd = fd;
  g_stop = false;
  try {
    g_listener = new std::thread(ListenLoop, fd);
  } catch (...) {
    close(fd);
    g_listenFd = -1;
    return false;
  }
  return true;
}

void StopActivationListener() {
  if (g_listenFd < 0) return;
  g_stop = true;
  if (g_listener != nullptr) {
    g_listener->join();
    delete g_listener;
    g_listener = nullptr;
  }
  close(g_listenFd);
  g_listenFd = -1;
}

bool RequestActivation(const char* key) {
  if (key == nullptr) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr;
  const socklen_t len = MakeAddress(key, &addr);
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
      write(fd, kRequest, sizeof kRequest - 1) == static_cast<ssize_t>(sizeof kRequest - 1)) {
    char buf[4] = {};
    pollfd pfd{fd, POLLIN, 0};
    ok = poll(&pfd, 1, 2000) > 0 && read(fd, buf, 3) == 3 && std::memcmp(buf, "ok\n", 3) == 0;
  }
  close(fd);
  return ok;
}

int TakeActivationRequests() { return g_requests.exchange(0); }

// --- termination by signal -----------------------------------------------------------

namespace {

std::atomic<int> g_terminationSignal{0};
std::atomic<bool> g_terminationTaken{false};
int g_terminationPipe[2] = {-1, -1};
std::atomic<void (*)()> g_terminationFlush{nullptr};

// Runs the flush on a thread of its own and waits for it to finish, at
// most kTerminationFlushMs: a write stuck on a hung file system must not
// keep the program from ending.
void RunTerminationFlush() {
  void (*flush)() = g_terminationFlush.load();
  if (flush == nullptr) return;
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([flush, done] {
    flush();
    done->store(true);
  }).detach();
  const auto start = std::chrono::steady_clock::now();
  while (!done->load() &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kTerminationFlushMs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void OnTerminationSignal(int sig) {
  int none = 0;
  if (!g_terminationSignal.compare_exchange_strong(none, sig)) return;
  const char c = 1;
  if (g_terminationPipe[1] >= 0) (void)!::write(g_terminationPipe[1], &c, 1);
}

// Waits for the first signal, then for the program to end by itself.
void TerminationWatchdog() {
  char c = 0;
  while (::read(g_terminationPipe[0], &c, 1) < 0 && errno == EINTR) {
  }
  const auto start = std::chrono::steady_clock::now();
  while (!g_terminationTaken.load() &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kTerminationGraceMs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (g_terminationTaken.load()) std::this_thread::sleep_for(std::chrono::milliseconds(kOrderlyEndMs));
  // Still here: ended by the signal, as if it had never been caught, once
  // what an orderly end writes is written; the mutexes' lock files go as an
  // orderly end would take them.
  RunTerminationFlush();
  RemoveOwnedMutexFiles();
  const int sig = g_terminationSignal.load();
  std::fprintf(stderr, "%s: ended by signal %d\n", program_invocation_short_name, sig);
  ::signal(sig, SIG_DFL);
  ::kill(::getpid(), sig);
  ::_exit(128 + sig);
}

}  // namespace

void InstallTerminationHandler() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  if (::pipe2(g_terminationPipe, O_CLOEXEC) != 0) return;
  // Detached and never joined: it sleeps in read() until a signal comes.
  std::thread(TerminationWatchdog).detach();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

bool TerminationRequested() { return g_terminationSignal.load(std::memory_order_relaxed) != 0; }

void AcknowledgeTermination() { g_terminationTaken.store(true); }

void SetTerminationFlush(void (*flush)()) { g_terminationFlush.store(flush); }
