// The WinSock stand-in on real loopback sockets.
#include "platform/socket/Socket.h"
#include "platform/socket/testing/StandInNameServer.h"
#include "testing/WaitUntil.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>  // also brings std::chrono's clocks; <chrono> itself does not build with CP932 literals

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

// Waits (bounded) until poll reports one of the wanted bits.
bool WaitFor(SOCKET s, int bits) {
  return tove_testing::WaitUntil([&] {
    const int r = tove_winsock::poll(s);
    return r != SOCKET_ERROR && (r & bits) != 0;
  });
}

// A listening socket on an ephemeral loopback port and one connection to it.
struct PlatformSocketPair : ::testing::Test {
  SOCKET listener = INVALID_SOCKET;
  SOCKET client = INVALID_SOCKET;
  SOCKET server = INVALID_SOCKET;
  int port = 0;

  void SetUp() override {
    listener = tove_winsock::socket();
    ASSERT_NE(listener, INVALID_SOCKET);
    ASSERT_EQ(tove_winsock::bind(listener, kLoopback, 0), 0);
    ASSERT_EQ(tove_winsock::listen(listener, 2), 0);
    port = tove_winsock::localport(listener);
    ASSERT_GT(port, 0);
    client = tove_winsock::socket();
    ASSERT_EQ(tove_winsock::connect(client, kLoopback, port), 0);
    ASSERT_TRUE(WaitFor(listener, tove_winsock::kReadable));
    std::uint32_t address = 0;
    int peerPort = 0;
    server = tove_winsock::accept(listener, &address, &peerPort);
    ASSERT_NE(server, INVALID_SOCKET);
    EXPECT_EQ(address, kLoopback);
    EXPECT_EQ(peerPort, tove_winsock::localport(client));
  }
  void TearDown() override {
    for (SOCKET s : {client, server, listener}) {
      if (s != INVALID_SOCKET) tove_winsock::closesocket(s);
    }
  }
  std::string ReadSome(SOCKET s) {
    if (!WaitFor(s, tove_winsock::kReadable)) return "<timeout>";
    char buf[512];
    int n = tove_winsock::recv(s, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
};

TEST(PlatformSocket, StartupAndCleanupAreNoOps) {
  EXPECT_EQ(tove_winsock::WSAStartup(0x0101), 0);
  EXPECT_EQ(tove_winsock::WSACleanup(), 0);
  EXPECT_EQ(tove_winsock::WSAGetLastError(), 0);
}

TEST(PlatformSocket, DottedAddressesInHostOrder) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t address;
  } cases[] = {
      {"192.168.0.1", true, 0xC0A80001u},
      {"127.0.0.1", true, 0x7F000001u},
      {"127.1", true, 0x7F000001u},  // inet_addr's short forms
      {"0x7f.0.0.1", true, 0x7F000001u},
      {"255.255.255.255", true, 0xFFFFFFFFu},  // not confused with a failure
      {"0.0.0.0", true, 0u},
      {"256.0.0.1", false, 0},
      {"1.2.3.4.5", false, 0},
      {"localhost", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t a = 0xDEADBEEF;
    EXPECT_EQ(tove_winsock::inet_addr(c.text, &a), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a, c.address) << c.text;
    }
  }
  EXPECT_FALSE(tove_winsock::inet_addr(nullptr, nullptr));
}

TEST(PlatformSocket, LocalhostResolvesWithoutNetwork) {
  std::uint32_t a = 0;
  ASSERT_TRUE(tove_winsock::gethostbyname("localhost", &a));
  EXPECT_EQ(a >> 24, 127u);
  EXPECT_FALSE(tove_winsock::gethostbyname("", &a));
  EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAHOST_NOT_FOUND);
}

// The bounded look-up: the system's resolver on its worker gives what the
// plain call gives; a name server that never answers holds the caller only
// for the limit, or until the caller gives up.
TEST(PlatformSocket, ABoundedLookUpEndsAtItsLimitOrWhenCancelled) {
  using Clock = std::chrono::steady_clock;
  std::uint32_t plain = 0, bounded = 0;
  ASSERT_TRUE(tove_winsock::gethostbyname("localhost", &plain));
  ASSERT_TRUE(tove_winsock::gethostbyname_bounded("localhost", &bounded, 5000, [] { return true; }));
  EXPECT_EQ(bounded, plain);
  EXPECT_EQ(tove_winsock::WSAGetLastError(), 0);
  EXPECT_FALSE(tove_winsock::gethostbyname_bounded("", &bounded, 5000, {}));
  EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAHOST_NOT_FOUND);

  struct Case {
    const char* what;
    int timeoutMs;
    int cancelAfterAsks;  // keepWaiting says stop at this ask (0: never)
    int answerAfterMs;    // the stand-in's delay (-1: never answers)
    bool found;
    int error;
    int atLeastMs, belowMs;
  };
  const Case cases[] = {
      {"never answers: the limit", 400, 0, -1, false, WSAETIMEDOUT, 380, 1500},
      {"never answers: cancelled", 60000, 5, -1, false, WSAEINTR, 60, 1500},
      {"answers within the limit", 3000, 0, 150, true, 0, 140, 1500},
      {"answers after the limit", 200, 0, 2000, false, WSAETIMEDOUT, 180, 1500},
  };
  for (const Case& c : cases) {
    tove_socket_test::StandInNameServer names(c.answerAfterMs, 0x0A000005);
    int asks = 0;
    std::function<bool()> keepWaiting;
    if (c.cancelAfterAsks > 0) keepWaiting = [&] { return ++asks < c.cancelAfterAsks; };
    std::uint32_t address = 0;
    const auto t0 = Clock::now();
    EXPECT_EQ(tove_winsock::gethostbyname_bounded("game.invalid", &address, c.timeoutMs, keepWaiting), c.found) << c.what;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_EQ(tove_winsock::WSAGetLastError(), c.error) << c.what;
    EXPECT_EQ(address, c.found ? 0x0A000005u : 0u) << c.what;
    EXPECT_GE(took, c.atLeastMs) << c.what;
    EXPECT_LT(took, c.belowMs) << c.what;
    EXPECT_EQ(names.Asked(), 1) << c.what;
    EXPECT_EQ(names.LastName(), "game.invalid") << c.what;
    if (c.cancelAfterAsks > 0) { EXPECT_EQ(asks, c.cancelAfterAsks) << c.what; }
  }
  // The stand-in gone, the system's look-up is back.
  ASSERT_TRUE(tove_winsock::gethostbyname_bounded("localhost", &bounded, 5000, {}));
  EXPECT_EQ(bounded, plain);
}

TEST(PlatformSocket, ConnectToClosedPortIsRefused) {
  // Find a port nobody listens on: bind one, note it, close it.
  SOCKET probe = tove_winsock::socket();
  ASSERT_EQ(tove_winsock::bind(probe, kLoopback, 0), 0);
  int port = tove_winsock::localport(probe);
  tove_winsock::closesocket(probe);
  SOCKET s = tove_winsock::socket();
  EXPECT_EQ(tove_winsock::connect(s, kLoopback, port), SOCKET_ERROR);
  EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAECONNREFUSED);
  tove_winsock::closesocket(s);
}

TEST(PlatformSocket, TheAnyAddressIsNoPeer) {
  SOCKET l = tove_winsock::socket();
  ASSERT_EQ(tove_winsock::bind(l, kLoopback, 0), 0);  // Linux would reach it through 0.0.0.0
  ASSERT_EQ(tove_winsock::listen(l, 2), 0);
  SOCKET s = tove_winsock::socket();
  EXPECT_EQ(tove_winsock::connect(s, 0, tove_winsock::localport(l)), SOCKET_ERROR);
  EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAEADDRNOTAVAIL);
  tove_winsock::closesocket(s);
  tove_winsock::closesocket(l);
}

// The outgoing address the environment names is the one the peer sees, for
// both connects; a setting that cannot be used fails the connect instead of
// sending from another address.
TEST(PlatformSocket, ConnectsSendFromTheOutgoingAddressSetting) {
  SOCKET l = tove_winsock::socket();
  ASSERT_EQ(tove_winsock::bind(l, 0, 0), 0);  // every local address: 127.0.0.x all reach it
  ASSERT_EQ(tove_winsock::listen(l, 4), 0);
  const int port = tove_winsock::localport(l);
  struct Case {
    const char* setting;  // nullptr: not set
    bool bounded;
    std::uint32_t seen;  // 0: the connect fails
    int error;
  };
  const Case cases[] = {
      {nullptr, false, kLoopback, 0},
      {"", true, kLoopback, 0},
      {"127.0.0.3", false, 0x7F000003, 0},
      {"127.0.0.4", true, 0x7F000004, 0},
      {"mein-rechner", false, 0, WSAEADDRNOTAVAIL},
      {"0.0.0.0", true, 0, WSAEADDRNOTAVAIL},
      {"192.0.2.1", false, 0, WSAEADDRNOTAVAIL},  // TEST-NET-1: never this machine's
      {"192.0.2.1", true, 0, WSAEADDRNOTAVAIL},
  };
  for (const Case& c : cases) {
    if (c.setting != nullptr) {
      setenv("TOVE_OUTGOING_ADDRESS", c.setting, 1);
    } else {
      unsetenv("TOVE_OUTGOING_ADDRESS");
    }
    SOCKET s = tove_winsock::socket();
    const int r = c.bounded ? tove_winsock::connect_bounded(s, kLoopback, port, 2000, nullptr)
                            : tove_winsock::connect(s, kLoopback, port);
    const char* what = c.setting != nullptr ? c.setting : "(unset)";
    if (c.seen == 0) {
      EXPECT_EQ(r, SOCKET_ERROR) << what;
      EXPECT_EQ(tove_winsock::WSAGetLastError(), c.error) << what;
    } else {
      ASSERT_EQ(r, 0) << what;
      ASSERT_TRUE(WaitFor(l, tove_winsock::kReadable)) << what;
      std::uint32_t address = 0;
      SOCKET server = tove_winsock::accept(l, &address, nullptr);
      EXPECT_NE(server, INVALID_SOCKET) << what;
      EXPECT_EQ(address, c.seen) << what;
      tove_winsock::closesocket(server);
    }
    tove_winsock::closesocket(s);
  }
  unsetenv("TOVE_OUTGOING_ADDRESS");
  tove_winsock::closesocket(l);
}

TEST(PlatformSocket, BadPortsAndHandlesAreRefused) {
  SOCKET s = tove_winsock::socket();
  EXPECT_EQ(tove_winsock::bind(s, kLoopback, 70000), SOCKET_ERROR);
  EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAEINVAL);
  EXPECT_EQ(tove_winsock::connect(s, kLoopback, -1), SOCKET_ERROR);
  EXPECT_EQ(tove_winsock::shutdown(s, 7), SOCKET_ERROR);
  tove_winsock::closesocket(s);
  EXPECT_EQ(tove_winsock::poll(INVALID_SOCKET), SOCKET_ERROR);
  EXPECT_EQ(tove_winsock::closesocket(INVALID_SOCKET), SOCKET_ERROR);
}

TEST(PlatformSocket, AcceptWithNothingWaitingReturnsAtOnce) {
  SOCKET l = tove_winsock::socket();
  ASSERT_EQ(tove_winsock::bind(l, kLoopback, 0), 0);
  ASSERT_EQ(tove_winsock::listen(l, 2), 0);
  EXPECT_EQ(tove_winsock::poll(l) & tove_winsock::kReadable, 0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(tove_winsock::accept(l, nullptr, nullptr), INVALID_SOCKET);
  EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAEWOULDBLOCK);
  // A blocking accept would never return; the bound is loose for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  tove_winsock::closesocket(l);
}

// What the system says goes back as the WinSock number of the same failure,
// for this thread only, until the next call of this thread succeeds.
TEST(PlatformSocket, SystemErrorsBecomeTheirWinSockNumbers) {
  struct Case {
    const char* what;
    std::function<int(SOCKET fresh)> call;  // SOCKET_ERROR expected
    int error;
  };
  SOCKET l = tove_winsock::socket();
  ASSERT_EQ(tove_winsock::bind(l, kLoopback, 0), 0);
  ASSERT_EQ(tove_winsock::listen(l, 4), 0);
  const int listening = tove_winsock::localport(l);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  char buf[4];
  const Case cases[] = {
      {"bind to an address this machine does not have",  // TEST-NET-1: never local
       [](SOCKET s) { return tove_winsock::bind(s, 0xC0000201u, 0); }, WSAEADDRNOTAVAIL},
      {"bind to the port of a live listener",
       [&](SOCKET s) { return tove_winsock::bind(s, kLoopback, listening); }, WSAEADDRINUSE},
      {"bind a bound socket again",
       [](SOCKET s) { tove_winsock::bind(s, kLoopback, 0); return tove_winsock::bind(s, kLoopback, 0); }, WSAEINVAL},
      {"accept on a socket that does not listen",
       [](SOCKET s) { return static_cast<int>(tove_winsock::accept(s, nullptr, nullptr)); }, WSAEINVAL},
      {"connect a connected socket again",
       [&](SOCKET s) { tove_winsock::connect(s, kLoopback, listening); return tove_winsock::connect(s, kLoopback, listening); },
       WSAEISCONN},
      {"shut down a socket that is not connected", [](SOCKET s) { return tove_winsock::shutdown(s, SD_BOTH); },
       WSAENOTCONN},
      {"receive on a socket that is not connected", [&](SOCKET s) { return tove_winsock::recv(s, buf, sizeof buf); },
       WSAENOTCONN},
      {"receive on a pipe", [&](SOCKET) { return tove_winsock::recv(pipeEnds[0], buf, sizeof buf); }, WSAENOTSOCK},
      {"receive on a handle never opened", [&](SOCKET) { return tove_winsock::recv(1 << 20, buf, sizeof buf); },
       WSAENOTSOCK},
      {"linger on a handle never opened", [](SOCKET) { return tove_winsock::setlinger(1 << 20, true, 0); },
       WSAENOTSOCK},
  };
  for (const Case& c : cases) {
    SOCKET s = tove_winsock::socket();
    ASSERT_NE(s, INVALID_SOCKET) << c.what;
    EXPECT_EQ(c.call(s), SOCKET_ERROR) << c.what;
    EXPECT_EQ(tove_winsock::WSAGetLastError(), c.error) << c.what;
    // Another thread has its own last error.
    int there = -1;
    std::thread([&] { there = tove_winsock::WSAGetLastError(); }).join();
    EXPECT_EQ(there, 0) << c.what;
    // The next call that succeeds clears it.
    EXPECT_EQ(tove_winsock::closesocket(s), 0) << c.what;
    EXPECT_EQ(tove_winsock::WSAGetLastError(), 0) << c.what;
    SOCKET accepted;
    while ((accepted = tove_winsock::accept(l, nullptr, nullptr)) != INVALID_SOCKET) tove_winsock::closesocket(accepted);
  }
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  tove_winsock::closesocket(l);
}

// A connect that the system is still making when a signal interrupts it
// goes on: connect waits for the outcome instead of failing with WSAEINTR.
// The listener's queue is kept full so that the connection cannot be made
// until the test takes the waiting one; the system then retries it (after
// about a second).
class PlatformSocketSlowConnect : public ::testing::Test {
 protected:
  static void OnSignal(int) { signals_.fetch_add(1); }
  void SetUp() override {
    struct sigaction interrupt {};
    interrupt.sa_handler = OnSignal;
    interrupt.sa_flags = 0;  // no SA_RESTART: the system call sees EINTR
    sigemptyset(&interrupt.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &previous_), 0);
    signals_ = 0;
    listener = tove_winsock::socket();
    ASSERT_EQ(tove_winsock::bind(listener, kLoopback, 0), 0);
    ASSERT_EQ(tove_winsock::listen(listener, 0), 0);  // one waiting connection fills it
    port = tove_winsock::localport(listener);
    first = tove_winsock::socket();
    ASSERT_EQ(tove_winsock::connect(first, kLoopback, port), 0);
  }
  void TearDown() override {
    if (connecting.joinable()) connecting.join();
    for (SOCKET s : {first, second, listener}) {
      if (s != INVALID_SOCKET) tove_winsock::closesocket(s);
    }
    sigaction(SIGUSR1, &previous_, nullptr);
  }
  // Starts the second connect on its own thread, checks that it is still
  // being made, interrupts it, and checks that it is still being made.
  void ConnectAndInterrupt() {
    second = tove_winsock::socket();
    ASSERT_NE(second, INVALID_SOCKET);
    connecting = std::thread([this] {
      result = tove_winsock::connect(second, kLoopback, port);
      error = tove_winsock::WSAGetLastError();
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_FALSE(done.load()) << "the connection was made at once; the queue was not full";
    ASSERT_EQ(pthread_kill(connecting.native_handle(), SIGUSR1), 0);
    tove_testing::WaitUntil([] { return signals_.load() != 0; });
    ASSERT_EQ(signals_.load(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(done.load()) << "connect gave up when interrupted: " << error.load();
  }
  bool WaitDone() {
    return tove_testing::WaitUntil([this] { return done.load(); });
  }

  static inline std::atomic<int> signals_{0};
  struct sigaction previous_ {};
  SOCKET listener = INVALID_SOCKET, first = INVALID_SOCKET, second = INVALID_SOCKET;
  int port = 0;
  std::thread connecting;
  std::atomic<bool> done{false};
  std::atomic<int> result{0}, error{0};
};

TEST_F(PlatformSocketSlowConnect, AnInterruptedConnectIsMadeOnceThereIsRoom) {
  ConnectAndInterrupt();
  SOCKET taken = tove_winsock::accept(listener, nullptr, nullptr);  // room for the retry
  ASSERT_NE(taken, INVALID_SOCKET);
  tove_winsock::closesocket(taken);
  ASSERT_TRUE(WaitDone());
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(error.load(), 0);
  ASSERT_TRUE(WaitFor(listener, tove_winsock::kReadable));
  SOCKET server = tove_winsock::accept(listener, nullptr, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  EXPECT_EQ(tove_winsock::send(second, "late\n", 5), 5);
  char buf[8] = {};
  ASSERT_TRUE(WaitFor(server, tove_winsock::kReadable));
  EXPECT_EQ(tove_winsock::recv(server, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "late\n");
  tove_winsock::closesocket(server);
}

TEST_F(PlatformSocketSlowConnect, AnInterruptedConnectReportsTheRefusalThatEndsIt) {
  ConnectAndInterrupt();
  tove_winsock::closesocket(listener);  // the retry finds nobody listening
  listener = INVALID_SOCKET;
  ASSERT_TRUE(WaitDone());
  EXPECT_EQ(result.load(), SOCKET_ERROR);
  EXPECT_EQ(error.load(), WSAECONNREFUSED);
}

TEST_F(PlatformSocketPair, BytesTravelBothWays) {
  EXPECT_TRUE(tove_winsock::poll(client) & tove_winsock::kWritable);
  EXPECT_EQ(tove_winsock::send(client, "ping\r\n", 6), 6);
  EXPECT_EQ(ReadSome(server), "ping\r\n");
  EXPECT_EQ(tove_winsock::send(server, "pong\n", 5), 5);
  EXPECT_EQ(ReadSome(client), "pong\n");
}

TEST_F(PlatformSocketPair, RecvWithNothingWaitingDoesNotWait) {
  char buf[16];
  EXPECT_EQ(tove_winsock::poll(server) & tove_winsock::kReadable, 0);
  EXPECT_EQ(tove_winsock::recv(server, buf, sizeof buf), SOCKET_ERROR);
  EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(PlatformSocketPair, PeerCloseReadsAsEndOfStream) {
  tove_winsock::closesocket(client);
  client = INVALID_SOCKET;
  ASSERT_TRUE(WaitFor(server, tove_winsock::kReadable));
  char buf[16];
  EXPECT_EQ(tove_winsock::recv(server, buf, sizeof buf), 0);
}

TEST_F(PlatformSocketPair, HardCloseReadsAsResetAndSendingDoesNotKill) {
  // Make sure SIGPIPE is not ignored, so a send without MSG_NOSIGNAL would end
  // this test program.
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);

  ASSERT_EQ(tove_winsock::setlinger(client, true, 0), 0);
  tove_winsock::closesocket(client);
  client = INVALID_SOCKET;
  ASSERT_TRUE(WaitFor(server, tove_winsock::kReadable));
  char buf[16];
  EXPECT_EQ(tove_winsock::recv(server, buf, sizeof buf), SOCKET_ERROR);
  EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAECONNRESET);
  // The connection is gone: sending fails with an error, not with a signal.
  int r = 0;
  for (int i = 0; i < 3 && r != SOCKET_ERROR; ++i) r = tove_winsock::send(server, "x", 1);
  EXPECT_EQ(r, SOCKET_ERROR);
  EXPECT_NE(tove_winsock::WSAGetLastError(), 0);
  sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(PlatformSocketPair, SendToAPeerThatNeverReadsStopsWithoutWaiting) {
  std::string chunk(64 * 1024, 'z');
  long total = 0;
  bool full = false;
  auto t0 = std::chrono::steady_clock::now();
  // Loopback buffers are a few MB at most; 4000 chunks would be 256 MB.
  for (int i = 0; i < 4000; ++i) {
    int n = tove_winsock::send(server, chunk.data(), chunk.size());
    if (n == SOCKET_ERROR) {
      EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAEWOULDBLOCK);
      full = true;
      break;
    }
    ASSERT_GT(n, 0);
    total += n;
  }
  EXPECT_TRUE(full);
  EXPECT_GT(total, 0);
  EXPECT_EQ(tove_winsock::poll(server) & tove_winsock::kWritable, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST_F(PlatformSocketPair, ShutdownOfOurSendSideEndsThePeersStream) {
  EXPECT_EQ(tove_winsock::shutdown(server, SD_SEND), 0);
  ASSERT_TRUE(WaitFor(client, tove_winsock::kReadable));
  char buf[4];
  EXPECT_EQ(tove_winsock::recv(client, buf, sizeof buf), 0);
}

TEST_F(PlatformSocketPair, PortCanBeListenedOnAgainRightAfterItsConnectionsWentAway) {
  // The listening side closes first, so its end of the connection waits in
  // TIME_WAIT; listening on the port again needs SO_REUSEADDR.
  tove_winsock::closesocket(server);
  server = INVALID_SOCKET;
  tove_winsock::closesocket(listener);
  listener = INVALID_SOCKET;
  ASSERT_TRUE(WaitFor(client, tove_winsock::kReadable));
  tove_winsock::closesocket(client);
  client = INVALID_SOCKET;

  listener = tove_winsock::socket();
  ASSERT_EQ(tove_winsock::bind(listener, kLoopback, port), 0) << tove_winsock::WSAGetLastError();
  ASSERT_EQ(tove_winsock::listen(listener, 2), 0);
  // Two live listeners on one port are still refused.
  SOCKET second = tove_winsock::socket();
  EXPECT_EQ(tove_winsock::bind(second, kLoopback, port), SOCKET_ERROR);
  EXPECT_EQ(tove_winsock::WSAGetLastError(), WSAEADDRINUSE);
  tove_winsock::closesocket(second);
}

}  // namespace
