// The WinSock stand-in on real loopback sockets.
#include "platform/socket/Socket.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>
#include <thread>  // also brings std::chrono's clocks; <chrono> itself does not build with CP932 literals

namespace {

// Exercises the winsock functions over the kernel's loopback interface, passing addresses and
// ports as plain host-order numbers. Tests that need a live connection use a fixture that builds a
// listener, a client and an accepted server socket, and closes whatever is still open afterwards;
// the others open their own sockets. A failure shows in the return value, and its reason is read
// from WSAGetLastError before another call is made. Since accept, recv and send are expected to
// return at once, readiness is awaited by polling up to a deadline.
constexpr std::uint32_t kLoopback = 0x7F000001;

// Waits (bounded) until poll reports one of the wanted bits.
bool WaitFor(SOCKET s, int bits, int ms = 2000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    int r = winsock::poll(s);
    // In WinSock SOCKET_ERROR is -1, which has all bits set, so without the first test a failed
    // poll would match whatever bits were wanted. An error does not end the wait; polling goes on
    // until the deadline.
    if (r != SOCKET_ERROR && (r & bits)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A listening socket on an ephemeral loopback port and one connection to it.
struct PlatformSocketPair : ::testing::Test {
  // INVALID_SOCKET marks a member that holds nothing to close. A test that closes one of these
  // itself must set it back, or TearDown would close the same handle a second time.
  SOCKET listener = INVALID_SOCKET;
  SOCKET client = INVALID_SOCKET;
  SOCKET server = INVALID_SOCKET;
  int port = 0;

  // A failed ASSERT here skips the test body, but gtest still runs TearDown, which closes the
  // sockets opened so far.
  void SetUp() override {
    listener = winsock::socket();
    ASSERT_NE(listener, INVALID_SOCKET);
    // Port 0 lets the kernel pick a free port, so the number is known only by asking localport
    // afterwards.
    ASSERT_EQ(winsock::bind(listener, kLoopback, 0), 0);
    ASSERT_EQ(winsock::listen(listener, 2), 0);
    port = winsock::localport(listener);
    ASSERT_GT(port, 0);
    client = winsock::socket();
    ASSERT_EQ(winsock::connect(client, kLoopback, port), 0);
    // accept does not wait for a connection, so the listener must first be reported readable.
    ASSERT_TRUE(WaitFor(listener, winsock::kReadable));
    std::uint32_t address = 0;
    int peerPort = 0;
    server = winsock::accept(listener, &address, &peerPort);
    ASSERT_NE(server, INVALID_SOCKET);
    EXPECT_EQ(address, kLoopback);
    // The peer's port as seen by accept must be the client's own local port, which shows that this
    // is the client's connection.
    EXPECT_EQ(peerPort, winsock::localport(client));
  }
  void TearDown() override {
    for (SOCKET s : {client, server, listener}) {
      if (s != INVALID_SOCKET) winsock::closesocket(s);
    }
  }
  // Returns what a single recv delivers, at most 512 bytes. A timeout gives a text of its own,
  // while end of stream and a recv error both give an empty string.
  std::string ReadSome(SOCKET s) {
    if (!WaitFor(s, winsock::kReadable)) return "<timeout>";
    char buf[512];
    int n = winsock::recv(s, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
};

TEST(PlatformSocket, StartupAndCleanupAreNoOps) {
  EXPECT_EQ(winsock::WSAStartup(0x0101), 0);
  EXPECT_EQ(winsock::WSACleanup(), 0);
  EXPECT_EQ(winsock::WSAGetLastError(), 0);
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
    EXPECT_EQ(winsock::inet_addr(c.text, &a), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a, c.address) << c.text;
    }
  }
  EXPECT_FALSE(winsock::inet_addr(nullptr, nullptr));
}

TEST(PlatformSocket, LocalhostResolvesWithoutNetwork) {
  std::uint32_t a = 0;
  ASSERT_TRUE(winsock::gethostbyname("localhost", &a));
  // Only the top byte is compared (0x7F000001 >> 24 is 127), so any 127.x.x.x address for
  // localhost will do.
  EXPECT_EQ(a >> 24, 127u);
  EXPECT_FALSE(winsock::gethostbyname("", &a));
  EXPECT_EQ(winsock::WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST(PlatformSocket, ConnectToClosedPortIsRefused) {
  // Find a port nobody listens on: bind one, note it, close it.
  SOCKET probe = winsock::socket();
  ASSERT_EQ(winsock::bind(probe, kLoopback, 0), 0);
  int port = winsock::localport(probe);
  winsock::closesocket(probe);
  SOCKET s = winsock::socket();
  EXPECT_EQ(winsock::connect(s, kLoopback, port), SOCKET_ERROR);
  EXPECT_EQ(winsock::WSAGetLastError(), WSAECONNREFUSED);
  winsock::closesocket(s);
}

TEST(PlatformSocket, TheAnyAddressIsNoPeer) {
  SOCKET l = winsock::socket();
  ASSERT_EQ(winsock::bind(l, kLoopback, 0), 0);  // Linux would reach it through 0.0.0.0
  ASSERT_EQ(winsock::listen(l, 2), 0);
  SOCKET s = winsock::socket();
  // The listener is live on this port, so the failure must come from the address 0 and not from a
  // closed port.
  EXPECT_EQ(winsock::connect(s, 0, winsock::localport(l)), SOCKET_ERROR);
  EXPECT_EQ(winsock::WSAGetLastError(), WSAEADDRNOTAVAIL);
  winsock::closesocket(s);
  winsock::closesocket(l);
}

TEST(PlatformSocket, BadPortsAndHandlesAreRefused) {
  SOCKET s = winsock::socket();
  // 70000 is above 65535; cut to 16 bits it would become 4464, and the bind could succeed on the
  // wrong port.
  EXPECT_EQ(winsock::bind(s, kLoopback, 70000), SOCKET_ERROR);
  EXPECT_EQ(winsock::WSAGetLastError(), WSAEINVAL);
  EXPECT_EQ(winsock::connect(s, kLoopback, -1), SOCKET_ERROR);
  EXPECT_EQ(winsock::shutdown(s, 7), SOCKET_ERROR);
  winsock::closesocket(s);
  EXPECT_EQ(winsock::poll(INVALID_SOCKET), SOCKET_ERROR);
  EXPECT_EQ(winsock::closesocket(INVALID_SOCKET), SOCKET_ERROR);
}

TEST(PlatformSocket, AcceptWithNothingWaitingReturnsAtOnce) {
  SOCKET l = winsock::socket();
  ASSERT_EQ(winsock::bind(l, kLoopback, 0), 0);
  ASSERT_EQ(winsock::listen(l, 2), 0);
  EXPECT_EQ(winsock::poll(l) & winsock::kReadable, 0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(winsock::accept(l, nullptr, nullptr), INVALID_SOCKET);
  EXPECT_EQ(winsock::WSAGetLastError(), WSAEWOULDBLOCK);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  winsock::closesocket(l);
}

TEST_F(PlatformSocketPair, BytesTravelBothWays) {
  EXPECT_TRUE(winsock::poll(client) & winsock::kWritable);
  EXPECT_EQ(winsock::send(client, "ping\r\n", 6), 6);
  EXPECT_EQ(ReadSome(server), "ping\r\n");
  EXPECT_EQ(winsock::send(server, "pong\n", 5), 5);
  EXPECT_EQ(ReadSome(client), "pong\n");
}

TEST_F(PlatformSocketPair, RecvWithNothingWaitingDoesNotWait) {
  char buf[16];
  EXPECT_EQ(winsock::poll(server) & winsock::kReadable, 0);
  EXPECT_EQ(winsock::recv(server, buf, sizeof buf), SOCKET_ERROR);
  EXPECT_EQ(winsock::WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(PlatformSocketPair, PeerCloseReadsAsEndOfStream) {
  winsock::closesocket(client);
  client = INVALID_SOCKET;
  ASSERT_TRUE(WaitFor(server, winsock::kReadable));
  char buf[16];
  EXPECT_EQ(winsock::recv(server, buf, sizeof buf), 0);
}

TEST_F(PlatformSocketPair, HardCloseReadsAsResetAndSendingDoesNotKill) {
  // Make sure SIGPIPE is not ignored, so a send without MSG_NOSIGNAL would end
  // this test program.
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);

  // Linger switched on with a time of 0 makes the close send a reset instead of an orderly end of
  // stream.
  ASSERT_EQ(winsock::setlinger(client, true, 0), 0);
  winsock::closesocket(client);
  client = INVALID_SOCKET;
  ASSERT_TRUE(WaitFor(server, winsock::kReadable));
  char buf[16];
  EXPECT_EQ(winsock::recv(server, buf, sizeof buf), SOCKET_ERROR);
  EXPECT_EQ(winsock::WSAGetLastError(), WSAECONNRESET);
  // The connection is gone: sending fails with an error, not with a signal.
  int r = 0;
  for (int i = 0; i < 3 && r != SOCKET_ERROR; ++i) r = winsock::send(server, "x", 1);
  EXPECT_EQ(r, SOCKET_ERROR);
  EXPECT_NE(winsock::WSAGetLastError(), 0);
  // Signal handling belongs to the whole process, so the earlier setting is put back for the tests
  // that follow.
  sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(PlatformSocketPair, SendToAPeerThatNeverReadsStopsWithoutWaiting) {
  std::string chunk(64 * 1024, 'z');
  long total = 0;
  bool full = false;
  auto t0 = std::chrono::steady_clock::now();
  // Loopback buffers are a few MB at most; 4000 chunks would be 256 MB.
  for (int i = 0; i < 4000; ++i) {
    int n = winsock::send(server, chunk.data(), chunk.size());
    if (n == SOCKET_ERROR) {
      EXPECT_EQ(winsock::WSAGetLastError(), WSAEWOULDBLOCK);
      full = true;
      break;
    }
    ASSERT_GT(n, 0);
    // send may take only part of a chunk, so the bytes it reports are added, not the chunk's size.
    total += n;
  }
  EXPECT_TRUE(full);
  EXPECT_GT(total, 0);
  EXPECT_EQ(winsock::poll(server) & winsock::kWritable, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST_F(PlatformSocketPair, ShutdownOfOurSendSideEndsThePeersStream) {
  // Only the sending direction is closed; the server handle stays open until TearDown.
  EXPECT_EQ(winsock::shutdown(server, SD_SEND), 0);
  ASSERT_TRUE(WaitFor(client, winsock::kReadable));
  char buf[4];
  EXPECT_EQ(winsock::recv(client, buf, sizeof buf), 0);
}

TEST_F(PlatformSocketPair, PortCanBeListenedOnAgainRightAfterItsConnectionsWentAway) {
  // The listening side closes first, so its end of the connection waits in
  // TIME_WAIT; listening on the port again needs SO_REUSEADDR.
  winsock::closesocket(server);
  server = INVALID_SOCKET;
  winsock::closesocket(listener);
  listener = INVALID_SOCKET;
  // Seeing the client readable means the server's close has arrived, so the client closes second
  // and TIME_WAIT falls on the listening port's side.
  ASSERT_TRUE(WaitFor(client, winsock::kReadable));
  winsock::closesocket(client);
  client = INVALID_SOCKET;

  listener = winsock::socket();
  ASSERT_EQ(winsock::bind(listener, kLoopback, port), 0) << winsock::WSAGetLastError();
  // This must precede the second bind: on Linux, two sockets that both set SO_REUSEADDR may share
  // a port as long as neither listens.
  ASSERT_EQ(winsock::listen(listener, 2), 0);
  // Two live listeners on one port are still refused.
  SOCKET second = winsock::socket();
  EXPECT_EQ(winsock::bind(second, kLoopback, port), SOCKET_ERROR);
  EXPECT_EQ(winsock::WSAGetLastError(), WSAEADDRINUSE);
  winsock::closesocket(second);
}

}  // namespace
