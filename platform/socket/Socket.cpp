// POSIX implementation of the WinSock stand-in (see Socket.h).
#include "platform/socket/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace tove_winsock {
namespace {

thread_local int t_lastError = 0;

// errno to the WinSock number that WSAGetLastError reports.
int FromErrno(int e) {
  switch (e) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: case EALREADY: return WSAEINPROGRESS;
    case EBADF: case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    // Writing after our own or the peer's shutdown: WinSock says WSAESHUTDOWN.
    case EPIPE: case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: case EHOSTDOWN: return WSAEHOSTUNREACH;
    default: return WSAEOTHER;
  }
}

int Fail() {
  t_lastError = FromErrno(errno);
  return SOCKET_ERROR;
}

int Succeed(int result) {
  t_lastError = 0;
  return result;
}

sockaddr_in MakeAddress(std::uint32_t address, int port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  return sa;
}

bool ValidPort(int port) { return port >= 0 && port <= 65535; }

int Fd(SOCKET s) { return static_cast<int>(s); }

// Binds s to the outgoing address the environment names, if any. False
// (with the error set) when the setting is unusable.
bool BindOutgoing(SOCKET s) {
  const char* text = std::getenv("TOVE_OUTGOING_ADDRESS");
  if (text == nullptr || *text == '\0') return true;
  std::uint32_t address = 0;
  if (!tove_winsock::inet_addr(text, &address) || address == 0) {
    t_lastError = WSAEADDRNOTAVAIL;
    return false;
  }
  sockaddr_in sa = MakeAddress(address, 0);
  if (::bind(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    Fail();
    return false;
  }
  return true;
}

}  // namespace

int WSAStartup(WORD) { return Succeed(0); }
int WSACleanup() { return Succeed(0); }
int WSAGetLastError() { return t_lastError; }

SOCKET socket() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Fail();
    return INVALID_SOCKET;
  }
  // Windows lets a port be listened on again while old connections of it are
  // still in TIME_WAIT; Linux needs SO_REUSEADDR for that. (Unlike Windows it
  // still refuses two live listeners on one port.)
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  Succeed(0);
  return fd;
}

int bind(SOCKET s, std::uint32_t address, int port) {
  if (!ValidPort(port)) {
    t_lastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  sockaddr_in sa = MakeAddress(address, port);
  if (::bind(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return Fail();
  return Succeed(0);
}

int listen(SOCKET s, int backlog) {
  if (::listen(Fd(s), backlog) != 0) return Fail();
  // A connection reported as waiting may be gone by the time accept runs
  // (the peer reset it); accept must then fail instead of stalling the poll
  // thread.
  int flags = ::fcntl(Fd(s), F_GETFL);
  if (flags < 0 || ::fcntl(Fd(s), F_SETFL, flags | O_NONBLOCK) != 0) return Fail();
  return Succeed(0);
}

SOCKET accept(SOCKET s, std::uint32_t* address, int* port) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  int fd;
  do {
    fd = ::accept4(Fd(s), reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Fail();
    return INVALID_SOCKET;
  }
  if (address) *address = sa.sin_family == AF_INET ? ntohl(sa.sin_addr.s_addr) : 0;
  if (port) *port = sa.sin_family == AF_INET ? ntohs(sa.sin_port) : 0;
  Succeed(0);
  return fd;
}

int connect(SOCKET s, std::uint32_t address, int port) {
  if (!ValidPort(port)) {
    t_lastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  // Linux takes 0.0.0.0 as this machine; WinSock refuses it, and a peer that
  // could not be resolved (address 0) must not end up on our own host.
  if (address == 0) {
    t_lastError = WSAEADDRNOTAVAIL;
    return SOCKET_ERROR;
  }
  if (!BindOutgoing(s)) return SOCKET_ERROR;
  sockaddr_in sa = MakeAddress(address, port);
  if (::connect(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return Succeed(0);
  if (errno != EINTR) return Fail();
  // Interrupted: the connection goes on being made; wait for its outcome.
  pollfd p{Fd(s), POLLOUT, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return Fail();
  }
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return Fail();
  if (err != 0) {
    errno = err;
    return Fail();
  }
  return Succeed(0);
}

int connect_bounded(SOCKET s, std::uint32_t address, int port, int timeoutMs,
                    const std::function<bool()>& keepWaiting) {
  if (!ValidPort(port)) {
    t_lastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  if (address == 0) {
    t_lastError = WSAEADDRNOTAVAIL;
    return SOCKET_ERROR;
  }
  if (!BindOutgoing(s)) return SOCKET_ERROR;
  const int flags = ::fcntl(Fd(s), F_GETFL);
  if (flags < 0 || ::fcntl(Fd(s), F_SETFL, flags | O_NONBLOCK) != 0) return Fail();
  sockaddr_in sa = MakeAddress(address, port);
  int r = ::connect(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (r != 0 && errno != EINPROGRESS && errno != EINTR) {
    const int e = errno;
    ::fcntl(Fd(s), F_SETFL, flags);
    errno = e;
    return Fail();
  }
  if (r != 0) {
    // Asked in short slices, so that the caller can give up (a cancel button)
    // and the whole wait stays within timeoutMs. The time is read from the
    // clock, not summed from the slices: the callback itself takes time (the
    // game services its window there) and that counts against the limit too.
    constexpr int kSliceMs = 20;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      pollfd p{Fd(s), POLLOUT, 0};
      const int n = ::poll(&p, 1, kSliceMs);
      if (n < 0 && errno != EINTR) return Fail();
      if (n > 0) break;
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (waited >= timeoutMs) {
        t_lastError = WSAETIMEDOUT;
        return SOCKET_ERROR;
      }
      if (keepWaiting && !keepWaiting()) {
        t_lastError = WSAEINTR;
        return SOCKET_ERROR;
      }
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return Fail();
    if (err != 0) {
      errno = err;
      return Fail();
    }
  }
  // Back to the waiting mode the rest of the layer expects of a connection.
  if (::fcntl(Fd(s), F_SETFL, flags) != 0) return Fail();
  return Succeed(0);
}

int send(SOCKET s, const void* data, std::size_t length) {
  ssize_t n;
  do {
    n = ::send(Fd(s), data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail();
  return Succeed(static_cast<int>(n));
}

int recv(SOCKET s, void* buffer, std::size_t length) {
  ssize_t n;
  do {
    n = ::recv(Fd(s), buffer, length, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail();
  return Succeed(static_cast<int>(n));
}

int shutdown(SOCKET s, int how) {
  int mode;
  switch (how) {
    case SD_RECEIVE: mode = SHUT_RD; break;
    case SD_SEND: mode = SHUT_WR; break;
    case SD_BOTH: mode = SHUT_RDWR; break;
    default:
      t_lastError = WSAEINVAL;
      return SOCKET_ERROR;
  }
  if (::shutdown(Fd(s), mode) != 0) return Fail();
  return Succeed(0);
}

int closesocket(SOCKET s) {
  if (s < 0) {
    t_lastError = WSAENOTSOCK;
    return SOCKET_ERROR;
  }
  // Linux releases the descriptor even when close reports EINTR; retrying
  // could close a descriptor that another thread has just been given.
  if (::close(Fd(s)) != 0 && errno != EINTR) return Fail();
  return Succeed(0);
}

int setlinger(SOCKET s, bool on, int seconds) {
  linger l;
  l.l_onoff = on ? 1 : 0;
  l.l_linger = seconds < 0 ? 0 : seconds;
  if (::setsockopt(Fd(s), SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) return Fail();
  return Succeed(0);
}

int poll(SOCKET s) {
  if (s < 0) {
    t_lastError = WSAENOTSOCK;
    return SOCKET_ERROR;
  }
  pollfd p{Fd(s), POLLIN | POLLOUT, 0};
  int n;
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail();
  if (p.revents & POLLNVAL) {
    t_lastError = WSAENOTSOCK;
    return SOCKET_ERROR;
  }
  int ready = 0;
  // select counts a hang-up or an error as readable: the next recv tells
  // which (0 or a reset).
  if (p.revents & (POLLIN | POLLHUP | POLLERR)) ready |= kReadable;
  if (p.revents & POLLOUT) ready |= kWritable;
  return Succeed(ready);
}

int localport(SOCKET s) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (::getsockname(Fd(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) {
    Fail();
    return -1;
  }
  Succeed(0);
  return ntohs(sa.sin_port);
}

bool inet_addr(const char* text, std::uint32_t* address) {
  in_addr a;
  if (text == nullptr || ::inet_aton(text, &a) == 0) return false;
  if (address) *address = ntohl(a.s_addr);
  return true;
}

namespace {

// The system's look-up: getaddrinfo, not gethostbyname, which shares one
// static result between threads.
bool SystemLookup(const char* name, std::uint32_t* address) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = false;
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET && ai->ai_addr != nullptr) {
      const auto* sa = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
      *address = ntohl(sa->sin_addr.s_addr);
      ok = true;
      break;
    }
  }
  ::freeaddrinfo(found);
  return ok;
}

std::mutex g_lookupLock;
NameLookup g_lookup;  // empty: SystemLookup

NameLookup CurrentLookup() {
  std::lock_guard<std::mutex> lock(g_lookupLock);
  return g_lookup ? g_lookup : NameLookup(SystemLookup);
}

// One look-up on its worker thread; shared with the caller, who may have
// stopped waiting long before it ends.
struct LookupJob {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool found = false;
  std::uint32_t address = 0;
};

}  // namespace

void set_name_lookup(NameLookup lookup) {
  std::lock_guard<std::mutex> lock(g_lookupLock);
  g_lookup = std::move(lookup);
}

bool gethostbyname(const char* name, std::uint32_t* address) {
  if (name == nullptr || *name == '\0') {
    t_lastError = WSAHOST_NOT_FOUND;
    return false;
  }
  std::uint32_t found = 0;
  const bool ok = CurrentLookup()(name, &found);
  if (ok && address) *address = found;
  t_lastError = ok ? 0 : WSAHOST_NOT_FOUND;
  return ok;
}

bool gethostbyname_bounded(const char* name, std::uint32_t* address, int timeoutMs,
                           const std::function<bool()>& keepWaiting) {
  if (timeoutMs <= 0 && !keepWaiting) return gethostbyname(name, address);
  if (name == nullptr || *name == '\0') {
    t_lastError = WSAHOST_NOT_FOUND;
    return false;
  }
  auto job = std::make_shared<LookupJob>();
  try {
    std::thread([job, lookup = CurrentLookup(), text = std::string(name)] {
      std::uint32_t found = 0;
      const bool ok = lookup(text.c_str(), &found);
      std::lock_guard<std::mutex> lock(job->lock);
      job->found = ok;
      job->address = found;
      job->finished = true;
      job->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    t_lastError = WSAENOBUFS;  // no thread to be had
    return false;
  }
  // Short slices, as connect_bounded waits: the caller can give up (a cancel
  // button) and the whole wait stays within timeoutMs.
  constexpr int kSliceMs = 20;
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(job->lock);
  for (;;) {
    if (job->done.wait_for(lock, std::chrono::milliseconds(kSliceMs), [&job] { return job->finished; })) break;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (timeoutMs > 0 && waited >= timeoutMs) {
      t_lastError = WSAETIMEDOUT;
      return false;
    }
    if (keepWaiting) {
      lock.unlock();  // the callback may take its time; the worker need not wait for it
      const bool goOn = keepWaiting();
      lock.lock();
      if (!goOn && !job->finished) {
        t_lastError = WSAEINTR;
        return false;
      }
    }
  }
  if (job->found && address) *address = job->address;
  t_lastError = job->found ? 0 : WSAHOST_NOT_FOUND;
  return job->found;
}

}  // namespace tove_winsock
