// The socket layer on real loopback sockets: the poll thread's life, the
// peer and handle bookkeeping, accepting, lines both ways, ends of stream,
// resets, and peers that flood or never read.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>  // also brings std::chrono's clocks; <chrono> does not build with CP932 literals
#include <vector>

#include "net/socket/ServerSocket.h"
#include "net/socket/TCPSocket.h"
#include "platform/socket/Socket.h"
#include "platform/socket/testing/StandInNameServer.h"
#include "toveSDK/frame/ErrorLog.h"

using namespace TamselTools;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
using Clock = std::chrono::steady_clock;

// Waits (bounded) until done() holds; the poll thread works in 50 ms cycles.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A plain connection made with the platform calls, as another program would
// hold it: it sends raw bytes and reads what arrives.
class RawPeer {
 public:
  explicit RawPeer(int port) {
    m_s = tove_winsock::socket();
    m_ok = m_s != INVALID_SOCKET && tove_winsock::connect(m_s, kLoopback, port) == 0;
  }
  ~RawPeer() { Close(); }
  bool ok() const { return m_ok; }
  int localPort() const { return tove_winsock::localport(m_s); }
  void Send(const std::string& bytes) {
    std::size_t done = 0;
    auto end = Clock::now() + std::chrono::seconds(3);
    while (done < bytes.size() && Clock::now() < end) {
      int n = tove_winsock::send(m_s, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }
  // Reads until want bytes arrived, the stream ended, or the time is up.
  std::string Receive(std::size_t want, int ms = 10000) {
    std::string got;
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (got.size() < want && Clock::now() < end) {
      int n = tove_winsock::recv(m_s, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || tove_winsock::WSAGetLastError() != WSAEWOULDBLOCK) {
        m_ended = true;
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return got;
  }
  bool ended() const { return m_ended; }
  void HardClose() {
    tove_winsock::setlinger(m_s, true, 0);
    Close();
  }
  void Close() {
    if (m_s != INVALID_SOCKET) tove_winsock::closesocket(m_s);
    m_s = INVALID_SOCKET;
  }

 private:
  SOCKET m_s = INVALID_SOCKET;
  bool m_ok = false;
  bool m_ended = false;
};

// Exposes the protected bookkeeping of a socket.
class ProbeSocket : public CTCPSocket {
 public:
  int bindPort() const { return m_bindPort; }
  std::uint32_t bindAddress() const { return m_bindAddress; }
};

// A listener on an ephemeral loopback port.
class NetSocketServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<CServerSocket>();
    server->SetBindAddress(kLoopback, 0);
    ASSERT_EQ(server->Listen(), 0);
    port = server->GetLocalPort();
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    server.reset();
    // Every test leaves the layer as it found it: no socket, no poll thread.
    EXPECT_EQ(GetSocketUseCount(), 0);
    EXPECT_FALSE(IsPollThreadRunning());
  }
  Count_Ptr<CTCPSocket> AcceptOne() {
    EXPECT_TRUE(WaitUntil([&] { return server->GetAcceptedCount() > 0; }));
    return server->TakeAccepted();
  }
  std::string ReadLineWithin(CTCPSocket& s, int ms = 10000) {
    std::string line = "<none>";
    WaitUntil([&] { return s.ReadLine(line); }, ms);
    return line;
  }

  std::unique_ptr<CServerSocket> server;
  int port = 0;
};

// A listener and one connection made by a CTCPSocket, taken on the server
// side.
class NetSocketLink : public NetSocketServer {
 protected:
  void SetUp() override {
    NetSocketServer::SetUp();
    client = std::make_unique<CTCPSocket>();
    ASSERT_EQ(client->Connect("127.0.0.1", port), 0);
    accepted = AcceptOne();
    ASSERT_TRUE(accepted);
  }
  void TearDown() override {
    accepted.Release();
    client.reset();
    NetSocketServer::TearDown();
  }
  std::unique_ptr<CTCPSocket> client;
  Count_Ptr<CTCPSocket> accepted;
};

// --- the poll thread and the use count ------------------------------------------

TEST(NetSocketLife, PollThreadLivesFromTheFirstSocketToTheLast) {
  ASSERT_EQ(GetSocketUseCount(), 0);
  EXPECT_FALSE(IsPollThreadRunning());
  for (int round = 0; round < 2; ++round) {  // and again after a full stop
    auto a = std::make_unique<CTCPSocket>();
    EXPECT_EQ(GetSocketUseCount(), 1);
    EXPECT_TRUE(WaitUntil([] { return IsPollThreadRunning(); }));
    auto b = std::make_unique<CServerSocket>();
    EXPECT_EQ(GetSocketUseCount(), 2);
    a.reset();
    EXPECT_EQ(GetSocketUseCount(), 1);
    EXPECT_TRUE(IsPollThreadRunning());
    b.reset();  // returns only after the poll thread has ended
    EXPECT_EQ(GetSocketUseCount(), 0);
    EXPECT_FALSE(IsPollThreadRunning());
    EXPECT_EQ(g_pollThread.Get(), nullptr);
  }
}

TEST(NetSocketLife, OnlyOpenSocketsAreInTheLiveSet) {
  CServerSocket server;
  CTCPSocket never;
  EXPECT_EQ(GetLiveSocketCount(), 0u);
  server.SetBindAddress(kLoopback, 0);
  ASSERT_EQ(server.Listen(), 0);
  EXPECT_EQ(GetLiveSocketCount(), 1u);
  CTCPSocket client;
  ASSERT_EQ(client.Connect("127.0.0.1", server.GetLocalPort()), 0);
  EXPECT_EQ(GetLiveSocketCount(), 2u);
  // Once accepted, the server's end is live too.
  ASSERT_TRUE(WaitUntil([&] { return GetLiveSocketCount() == 3u; }));
  client.Close();
  EXPECT_FALSE(client.IsOpen());
  EXPECT_EQ(GetLiveSocketCount(), 2u);
  Count_Ptr<CTCPSocket> end = server.TakeAccepted();
  ASSERT_TRUE(end);
  end.Release();  // its last holder: deleted, closed, out of the set
  EXPECT_EQ(GetLiveSocketCount(), 1u);
}

// A thread body that blocks until it is let go.
class BlockingThread : public CThreadBase {
 public:
  ~BlockingThread() override {
    release = true;
    Stop(0);
  }
  int ThreadMain() override {
    ++passes;
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  }
  std::atomic<bool> release{false};
  std::atomic<int> passes{0};
};

TEST(NetSocketThread, StopWaitsForTheBodyOrGivesUpAfterItsTries) {
  BlockingThread t;
  EXPECT_NE(t.Start(), 0u);
  ASSERT_TRUE(WaitUntil([&] { return t.passes.load() == 1; }));
  auto t0 = Clock::now();
  EXPECT_FALSE(t.Stop(3));  // three 10 ms checks, body still blocked
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(30));
  EXPECT_TRUE(t.IsRunning());
  EXPECT_TRUE(t.IsStopRequested());
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t.release = true;
  });
  EXPECT_TRUE(t.Stop(0));  // waits until the body has returned
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.passes.load(), 1);  // the stop was seen before a second pass
  releaser.join();
}

TEST(NetSocketThread, ABodyIsNotRunWhenTheStopCameFirst) {
  BlockingThread t;
  t.release = true;
  EXPECT_TRUE(t.Stop(1));  // not started: nothing to wait for
  t.Start();
  EXPECT_TRUE(WaitUntil([&] { return !t.IsRunning(); }));
  EXPECT_EQ(t.passes.load(), 0);
}

// --- peer, bind and handle bookkeeping -------------------------------------------

TEST(NetSocketPeer, PortsOutsideTheRangeBecomeZeroOrNoBind) {
  ProbeSocket s;
  struct Case {
    int in;
    int port;
    int bindPort;
  } cases[] = {{0, 0, 0}, {9348, 9348, 9348}, {65535, 65535, 65535}, {65536, 0, -1}, {70000, 0, -1}, {-1, 0, -1}};
  for (const Case& c : cases) {
    s.SetPort(c.in);
    EXPECT_EQ(s.GetPort(), c.port) << c.in;
    EXPECT_EQ(s.SetBindAddress(0x01020304, c.in), 0);
    EXPECT_EQ(s.bindPort(), c.bindPort) << c.in;
    EXPECT_EQ(s.bindAddress(), 0x01020304u);
    EXPECT_EQ(s.Resolve("10.0.0.1", c.in).port, c.port) << c.in;
  }
}

TEST(NetSocketPeer, AddressesHostsAndTheirTexts) {
  CTCPSocket s;
  EXPECT_EQ(s.AddressToText(0xC0A80001u), "192.168.0.1");
  EXPECT_EQ(s.AddressToText(0u), "0.0.0.0");
  EXPECT_EQ(s.AddressToText(0xFFFFFFFFu), "255.255.255.255");
  s.SetAddress(0x0A000102u, 9348);
  EXPECT_EQ(s.GetHost(), "10.0.1.2");
  EXPECT_EQ(s.GetAddressText(), "10.0.1.2");
  EXPECT_EQ(s.GetPort(), 9348);
  s.SetHost("127.0.0.1", 8080);
  EXPECT_EQ(s.GetAddress(), kLoopback);
  EXPECT_EQ(s.GetPort(), 8080);
  s.SetHost("localhost", 80);
  EXPECT_EQ(s.GetAddress() >> 24, 127u);
  EXPECT_EQ(s.GetHost(), "localhost");
  // Not an address and no such name on this machine: (0, 0), host text kept.
  s.SetHost("", 80);
  EXPECT_EQ(s.GetAddress(), 0u);
  EXPECT_EQ(s.GetPort(), 0);
}

TEST(NetSocketPeer, ConnectWithoutPeerLeavesTheHandleAlone) {
  CTCPSocket s;
  EXPECT_EQ(s.Connect(), -10);
  EXPECT_FALSE(s.IsOpen());
  // A host text that resolves to nothing is a peer: connect is tried, fails.
  s.SetHost("", 9348);
  EXPECT_EQ(s.Connect(), -10);  // empty text and address 0: still no peer
}

TEST(NetSocketPeer, ShutdownAndCloseReportTheirSteps) {
  CTCPSocket s;
  EXPECT_EQ(s.Shutdown(SD_BOTH), 0);  // not open: nothing to do
  EXPECT_EQ(s.Close(), 0);
  ASSERT_EQ(s.Create(), 0);
  EXPECT_TRUE(s.IsOpen());
  EXPECT_EQ(s.Shutdown(SD_BOTH), -7);  // not connected
  EXPECT_EQ(s.Shutdown(9), -7);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_FALSE(s.IsOpen());
}

// A loopback port that was just listened on and is free again.
int PortNobodyListensOn() {
  CServerSocket probe;
  probe.SetBindAddress(kLoopback, 0);
  EXPECT_EQ(probe.Listen(), 0);
  return probe.GetLocalPort();
}

TEST(NetSocketPeer, ConnectToAPortNobodyListensOnFails) {
  const int port = PortNobodyListensOn();
  ASSERT_GT(port, 0);
  CTCPSocket s;
  EXPECT_EQ(s.Connect("127.0.0.1", port), -4);
  EXPECT_FALSE(s.IsEndOfStream());
}

TEST(NetSocketPeer, ListeningOnATakenPortFailsAtListen) {
  CServerSocket a, b;
  a.SetBindAddress(kLoopback, 0);
  ASSERT_EQ(a.Listen(), 0);
  b.SetBindAddress(kLoopback, a.GetLocalPort());
  EXPECT_EQ(b.Create(), -11);  // bind refused: closed again
  EXPECT_FALSE(b.IsOpen());
  EXPECT_EQ(b.Listen(), -12);
}

// A failing system call comes back as the layer's negative code, and the
// error log names the call with the WinSock number the platform gave.
TEST(NetSocketPeer, FailuresGiveTheLayersCodeAndLogTheSystemsNumber) {
  const int freePort = PortNobodyListensOn();
  ASSERT_GT(freePort, 0);
  CServerSocket taken;
  taken.SetBindAddress(kLoopback, 0);
  ASSERT_EQ(taken.Listen(), 0);
  const int takenPort = taken.GetLocalPort();

  struct Case {
    const char* what;
    std::function<int()> call;
    int code;
    std::string log;
  };
  CTCPSocket client;
  CServerSocket second;
  const Case cases[] = {
      {"bind to an address this machine does not have",
       [&] {
         client.SetBindAddress(0xC0000201u, 0);
         return client.Create();
       },
       kBindFailed, "SocketBaseClass::Createでbindに失敗(10049)"},
      {"connect to a port nobody listens on",
       [&] {
         client.SetBindAddress(0, -1);
         return client.Connect("127.0.0.1", freePort);
       },
       kConnectFailed, "CClientSocketBase::Connectでconnectに失敗(127.0.0.1:" + std::to_string(freePort) + ", 10061)"},
      {"listen on a port another listener holds (the bind failure closed the handle)",
       [&] {
         second.SetBindAddress(kLoopback, takenPort);
         return second.Listen();
       },
       kListenFailed, "CServerSocket::Listenでlistenに失敗(10038)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.code) << c.what;
    EXPECT_EQ(Err.GetLastMessage(), c.log) << c.what;
  }
  EXPECT_FALSE(second.IsOpen());
}

TEST(NetSocketPeer, AListenerCanReopenItsPortRightAfterItsConnectionsWereReset) {
  CServerSocket server;
  server.SetBindAddress(kLoopback, 0);
  ASSERT_EQ(server.Listen(), 0);
  int port = server.GetLocalPort();
  {
    CTCPSocket client;
    ASSERT_EQ(client.Connect("127.0.0.1", port), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.GetAcceptedCount() == 1; }));
    server.TakeAccepted().Release();  // server side closes first: TIME_WAIT
  }
  server.Close();
  server.SetBindAddress(kLoopback, port);
  EXPECT_EQ(server.Listen(), 0);
  EXPECT_EQ(server.GetLocalPort(), port);
}

TEST(NetSocketLife, SocketsComeAndGoWhileThePollThreadServesThem) {
  // Closing and destroying waits for a poll cycle that may be inside the
  // socket's callbacks; connections made, fed and dropped in quick turns
  // must never be served after they are gone.
  auto server = std::make_unique<CServerSocket>();
  server->SetBindAddress(kLoopback, 0);
  ASSERT_EQ(server->Listen(), 0);
  const int port = server->GetLocalPort();
  std::vector<Count_Ptr<CTCPSocket>> ends;
  auto t0 = Clock::now();
  for (int round = 0; round < 12 && Clock::now() - t0 < std::chrono::seconds(20); ++round) {
    auto client = std::make_unique<CTCPSocket>();
    ASSERT_EQ(client->Connect("127.0.0.1", port), 0);
    client->AppendToSend("round " + std::to_string(round) + "\r\n");
    ASSERT_TRUE(WaitUntil([&] { return server->GetAcceptedCount() > 0; }));
    Count_Ptr<CTCPSocket> end = server->TakeAccepted();
    end->AppendToSend(std::string(300, 'r') + "\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 7 % 60));
    if (round % 3 == 0) {
      client.reset();  // destroyed with bytes on the way both ways
    } else if (round % 3 == 1) {
      end.Release();   // the server's end goes first
    } else {
      ends.push_back(end);  // kept, its peer goes
    }
  }
  ends.clear();
  server.reset();
  EXPECT_EQ(GetSocketUseCount(), 0);
  EXPECT_EQ(GetLiveSocketCount(), 0u);
  EXPECT_FALSE(IsPollThreadRunning());
}

// --- accepting ---------------------------------------------------------------------

TEST_F(NetSocketServer, ConnectionsAreTakenNewestFirst) {
  RawPeer first(port);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(WaitUntil([&] { return server->GetAcceptedCount() == 1; }));
  RawPeer second(port);
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(WaitUntil([&] { return server->GetAcceptedCount() == 2; }));
  Count_Ptr<CTCPSocket> a = server->TakeAccepted();
  Count_Ptr<CTCPSocket> b = server->TakeAccepted();
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(server->TakeAccepted());
  EXPECT_EQ(a->GetPort(), second.localPort());
  EXPECT_EQ(b->GetPort(), first.localPort());
  EXPECT_EQ(a->GetAddress(), kLoopback);
  EXPECT_EQ(a->GetAddressText(), "127.0.0.1");
  EXPECT_TRUE(a->IsOpen());
}

TEST_F(NetSocketServer, ConnectionsNobodyTakesAreClosedOnceTheListIsFull) {
  std::vector<std::unique_ptr<RawPeer>> peers;
  // One at a time: the listener takes one per 50 ms cycle with a backlog of
  // 2, and a connection the system's queue cannot take is retried only a
  // second later.
  for (int i = 0; i < CServerSocket::kMaxWaitingConnections; ++i) {
    peers.push_back(std::make_unique<RawPeer>(port));
    ASSERT_TRUE(peers.back()->ok());
    ASSERT_TRUE(WaitUntil([&] { return server->GetAcceptedCount() == i + 1; }));
  }
  RawPeer extra(port);
  ASSERT_TRUE(extra.ok());  // the system completes the connection ...
  EXPECT_EQ(extra.Receive(1), "");
  EXPECT_TRUE(extra.ended());  // ... and the server closes it at once
  EXPECT_EQ(server->GetAcceptedCount(), CServerSocket::kMaxWaitingConnections);
  // Those waiting are still good.
  Count_Ptr<CTCPSocket> newest = server->TakeAccepted();
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->GetPort(), peers.back()->localPort());
}

TEST_F(NetSocketServer, ConnectionsLeftInTheListGoWithTheServer) {
  RawPeer peer(port);
  ASSERT_TRUE(WaitUntil([&] { return server->GetAcceptedCount() == 1; }));
  server.reset();
  EXPECT_EQ(peer.Receive(1, 10000), "");
  EXPECT_TRUE(peer.ended());
}

// --- lines -----------------------------------------------------------------------------

TEST_F(NetSocketLink, LinesTravelBothWays) {
  client->AppendToSend("HEAD http://127.0.0.1:9348/ HTTP/1.1\r\nX-D: n\r\n\r\n");
  EXPECT_EQ(ReadLineWithin(*accepted), "HEAD http://127.0.0.1:9348/ HTTP/1.1\r");
  EXPECT_EQ(ReadLineWithin(*accepted), "X-D: n\r");
  EXPECT_EQ(ReadLineWithin(*accepted), "\r");
  accepted->AppendToSend("HTTP/1.1 200\r\n\n");
  EXPECT_EQ(ReadLineWithin(*client), "HTTP/1.1 200\r");
  EXPECT_EQ(ReadLineWithin(*client), "");  // a lone LF
  std::string none = "unchanged";
  EXPECT_FALSE(client->ReadLine(none));
  EXPECT_EQ(none, "unchanged");
}

TEST_F(NetSocketLink, ALineSplitOverSeveralReceivesComesWhole) {
  RawPeer peer(port);
  Count_Ptr<CTCPSocket> end = AcceptOne();
  ASSERT_TRUE(end);
  peer.Send("abc");
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  std::string line = "unchanged";
  EXPECT_FALSE(end->ReadLine(line));
  EXPECT_EQ(line, "unchanged");
  peer.Send("def\r\nghi");
  EXPECT_EQ(ReadLineWithin(*end), "abcdef\r");
  EXPECT_FALSE(end->ReadLine(line));
  peer.Send("\n");
  EXPECT_EQ(ReadLineWithin(*end), "ghi");
}

TEST_F(NetSocketLink, ManyBytesArriveCompleteAndInOrderBothWays) {
  // More than one receive chunk per line and more than fits one cycle: the
  // poll thread's pace (256 bytes per 50 ms cycle) is kept, so keep it short.
  std::string block;
  for (int i = 0; i < 6; ++i) block += "X-D: dt:PC" + std::string(240, static_cast<char>('a' + i)) + "\r\n";
  client->AppendToSend(block);
  accepted->AppendToSend(block);
  for (int i = 0; i < 6; ++i) {
    std::string expect = "X-D: dt:PC" + std::string(240, static_cast<char>('a' + i)) + "\r";
    EXPECT_EQ(ReadLineWithin(*accepted, 20000), expect);
    EXPECT_EQ(ReadLineWithin(*client, 20000), expect);
  }
}

// --- ends of stream ---------------------------------------------------------------------

TEST_F(NetSocketLink, PeerCloseEndsTheStreamButKeepsBufferedLines) {
  client->AppendToSend("one\r\ntwo\r\n");
  ASSERT_TRUE(WaitUntil([&] { return accepted->GetReceivePending() == 10; }));
  client->Close();
  ASSERT_TRUE(WaitUntil([&] { return accepted->IsEndOfStream(); }));
  EXPECT_EQ(ReadLineWithin(*accepted), "one\r");
  EXPECT_EQ(ReadLineWithin(*accepted), "two\r");
  // Ended: nothing more is sent for it.
  accepted->AppendToSend("late\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(accepted->GetSendPending(), 6u);
}

TEST_F(NetSocketServer, PeerResetEndsTheStream) {
  RawPeer peer(port);
  Count_Ptr<CTCPSocket> end = AcceptOne();
  ASSERT_TRUE(end);
  peer.Send("last words\r\n");
  ASSERT_EQ(ReadLineWithin(*end), "last words\r");
  peer.HardClose();
  EXPECT_TRUE(WaitUntil([&] { return end->IsEndOfStream(); }));
}

TEST_F(NetSocketLink, ConnectAgainClearsTheEndAndTheBuffers) {
  accepted->Close();
  ASSERT_TRUE(WaitUntil([&] { return client->IsEndOfStream(); }));
  client->AppendToSend("stale\r\n");
  ASSERT_EQ(client->Connect(), 0);  // same peer again
  EXPECT_FALSE(client->IsEndOfStream());
  EXPECT_EQ(client->GetSendPending(), 0u);
  Count_Ptr<CTCPSocket> again = AcceptOne();
  ASSERT_TRUE(again);
  client->AppendToSend("fresh\r\n");
  EXPECT_EQ(ReadLineWithin(*again), "fresh\r");
}

TEST_F(NetSocketLink, ResetForgetsEverything) {
  client->AppendToSend("pending");
  client->Reset();
  EXPECT_FALSE(client->IsOpen());
  EXPECT_EQ(client->GetPort(), 0);
  EXPECT_EQ(client->GetAddress(), 0u);
  EXPECT_EQ(client->GetHost(), "");
  EXPECT_EQ(client->GetSendPending(), 0u);
  EXPECT_FALSE(client->IsEndOfStream());
  // No longer polled (only the listener and the server's end remain).
  EXPECT_EQ(GetLiveSocketCount(), 2u);
}

// The length of the line being received, kept up from the bytes of each
// receive alone, is the length a search of the whole buffer finds, however
// the bytes are cut into receives.
TEST(NetSocketLines, TheLineBeingReceivedIsKeptUpReceiveByReceive) {
  const std::string texts[] = {"", "abc", "a\nbc", "ab\n", "\n\n", "x\ny\nzz\r", "\x83\n\x83", "long line\nand more"};
  for (const std::string& text : texts) {
    for (std::size_t piece = 1; piece <= 4; ++piece) {
      std::string buffer;
      std::size_t partial = 0;
      for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string added = text.substr(at, piece);
        buffer += added;
        partial = CTCPSocket::PartialLineLength(partial, added);
        ASSERT_EQ(partial, CTCPSocket::PartialLineLength(buffer)) << text << " in pieces of " << piece;
      }
      const std::size_t lf = text.rfind('\n');
      EXPECT_EQ(partial, lf == std::string::npos ? text.size() : text.size() - lf - 1) << text;
    }
  }
}

// --- misbehaving peers ----------------------------------------------------------------

TEST_F(NetSocketServer, APeerThatSendsNoLineEndIsDropped) {
  RawPeer peer(port);
  Count_Ptr<CTCPSocket> end = AcceptOne();
  ASSERT_TRUE(end);
  peer.Send("hello\r\n" + std::string(CTCPSocket::kMaxLineBytes + 600, 'x'));
  EXPECT_TRUE(WaitUntil([&] { return end->IsEndOfStream(); }, 20000));
  // The complete line before the flood is still there; the flood is not.
  EXPECT_EQ(ReadLineWithin(*end), "hello\r");
  EXPECT_LE(end->GetReceivePending(), 0u);
  // The peer learns that it was dropped.
  peer.Receive(1, 10000);
  EXPECT_TRUE(peer.ended());
}

TEST_F(NetSocketServer, APeerThatNeverReadsStallsNeitherThePollThreadNorTheGame) {
  RawPeer deaf(port);
  Count_Ptr<CTCPSocket> toDeaf = AcceptOne();
  RawPeer chatty(port);
  Count_Ptr<CTCPSocket> toChatty = AcceptOne();
  ASSERT_TRUE(toDeaf && toChatty);

  // Fill everything between us and the deaf peer: the system's buffers first,
  // then our own send buffer up to its limit.
  const std::string chunk(64 * 1024, 'q');
  auto t0 = Clock::now();
  int appended = 0;
  while (!toDeaf->IsEndOfStream() && appended < 400) {  // 400 * 64 KB would be 25 MB
    toDeaf->AppendToSend(chunk);
    ++appended;
    if (appended % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(10));
  EXPECT_TRUE(toDeaf->IsEndOfStream());  // dropped for not reading
  EXPECT_LE(toDeaf->GetSendPending(), CTCPSocket::kSendBufferLimit);

  // Meanwhile the poll thread goes on serving the other connection.
  chatty.Send("still here\r\n");
  EXPECT_EQ(ReadLineWithin(*toChatty), "still here\r");
  toChatty->AppendToSend("and you\r\n");
  EXPECT_EQ(chatty.Receive(9), "and you\r\n");
}

TEST_F(NetSocketServer, BytesThatDidNotGoOutAtOnceFollowInOrder) {
  RawPeer slow(port);
  Count_Ptr<CTCPSocket> toSlow = AcceptOne();
  ASSERT_TRUE(toSlow);
  // Fill the system's buffers while the peer does not read, so that sends
  // are partial or refused for a while and bytes wait with us.
  std::string expected;
  int line = 0;
  auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end && expected.size() < 32u * 1024 * 1024) {
    std::string chunk;
    while (chunk.size() < 64 * 1024) chunk += "line " + std::to_string(line++) + "\r\n";
    toSlow->AppendToSend(chunk);
    expected += chunk;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (toSlow->GetSendPending() > 256 * 1024) break;  // the system takes no more
  }
  ASSERT_GT(toSlow->GetSendPending(), 0u);
  ASSERT_FALSE(toSlow->IsEndOfStream());
  std::string got = slow.Receive(expected.size(), 30000);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  EXPECT_FALSE(toSlow->IsEndOfStream());
}

// --- peers that hold their place ----------------------------------------------------------

// Fifteen peers flood lines and close, as a hostile program would to hold
// every client place of a host: each close is noticed within about a
// second although megabytes wait behind it, while the game thread takes
// the lines as it would each frame.
TEST_F(NetSocketServer, PeersThatFloodAndCloseAreNoticedWithinASecond) {
  constexpr int kPeers = 15;
  const std::string flood = [] {
    std::string f;
    while (f.size() < 1024 * 1024) f += "X-D: ms:" + std::string(100, 'f') + "\r\n";
    return f;
  }();
  std::vector<std::unique_ptr<RawPeer>> peers;
  std::vector<Count_Ptr<CTCPSocket>> ends;
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<RawPeer>(port));
    ASSERT_TRUE(peers.back()->ok());
    ends.push_back(AcceptOne());
    ASSERT_TRUE(ends.back());
  }
  // Each sender pushes its megabyte into the system and closes at once.
  std::vector<std::thread> senders;
  for (auto& peer : peers)
    senders.emplace_back([&peer, &flood] {
      peer->Send(flood);
      peer->Close();
    });
  std::vector<std::size_t> lineCount(kPeers, 0);
  auto drain = [&] {
    std::string line;
    for (int i = 0; i < kPeers; ++i)
      while (ends[i]->ReadLine(line)) ++lineCount[i];
  };
  // The senders finish once the system took their bytes; from then on the
  // ends must be seen quickly.
  auto t0 = Clock::now();
  bool allEnded = false;
  while (Clock::now() - t0 < std::chrono::seconds(20) && !allEnded) {
    drain();
    allEnded = true;
    for (auto& e : ends) allEnded = allEnded && e->IsEndOfStream();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  for (auto& t : senders) t.join();
  const auto sendersDone = Clock::now();
  while (!allEnded && Clock::now() - sendersDone < std::chrono::seconds(2)) {
    drain();
    allEnded = true;
    for (auto& e : ends) allEnded = allEnded && e->IsEndOfStream();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  EXPECT_TRUE(allEnded);
  drain();
  // Nothing was lost on the way: every line of every peer arrived.
  const std::size_t linesSent = flood.size() / 110;
  for (int i = 0; i < kPeers; ++i) EXPECT_EQ(lineCount[i], linesSent) << "peer " << i;
}

// A connection whose owner never marks it alive gives its place back after
// the silence limit; one marked alive stays however long it is quiet. The
// silent one's end is waited for; the others are held to the rule only
// while their signs of life came closer together than the limit (a test
// thread held up longer by a loaded machine proves nothing about them).
TEST_F(NetSocketServer, ASilentPeerIsDroppedAfterTheIdleLimit) {
  constexpr int kLimitMs = 1000;
  server->SetIdleLimit(kLimitMs);
  const auto connected = Clock::now();
  RawPeer silent(port);
  Count_Ptr<CTCPSocket> toSilent = AcceptOne();
  RawPeer talker(port);
  Count_Ptr<CTCPSocket> toTalker = AcceptOne();
  RawPeer liner(port);  // sends a line now and then: alive by itself
  Count_Ptr<CTCPSocket> toLiner = AcceptOne();
  ASSERT_TRUE(toSilent && toTalker && toLiner);
  Clock::duration silentAfter{};
  Clock::time_point last = Clock::now();
  Clock::duration longestGap{};
  int tick = 0;
  // Until the silent one went and then as long again as the limit, at
  // most 40 s.
  Clock::time_point until = Clock::now() + std::chrono::seconds(40);
  while (Clock::now() < until) {
    const auto now = Clock::now();
    longestGap = std::max(longestGap, now - last);
    last = now;
    toTalker->NoteAlive();
    liner.Send("n\r\n");
    if (toSilent->IsEndOfStream() && silentAfter == Clock::duration{}) {
      silentAfter = Clock::now() - connected;
      until = Clock::now() + std::chrono::milliseconds(kLimitMs + 200);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(++tick % 2 == 0 ? 20 : 60));
  }
  ASSERT_TRUE(toSilent->IsEndOfStream());
  EXPECT_GE(silentAfter, std::chrono::milliseconds(kLimitMs - 50));
  if (longestGap < std::chrono::milliseconds(kLimitMs / 2)) {
    EXPECT_FALSE(toTalker->IsEndOfStream());
    EXPECT_FALSE(toLiner->IsEndOfStream());
  }
  // The dropped peer sees its end.
  silent.Receive(1, 5000);
  EXPECT_TRUE(silent.ended());
  // Without a limit nobody is dropped (the default for connections made
  // before the limit was set and for our own client sockets).
  server->SetIdleLimit(0);
  RawPeer later(port);
  Count_Ptr<CTCPSocket> toLater = AcceptOne();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(toLater->IsEndOfStream());
}

// A poll thread held up past the silence limit (a loaded machine) first
// reads what waited meanwhile: a peer whose line is there is not dropped.
TEST_F(NetSocketServer, ALineThatWaitedWhileThePollThreadWasHeldKeepsItsPeer) {
  constexpr int kLimitMs = 300;
  server->SetIdleLimit(kLimitMs);
  RawPeer peer(port);
  Count_Ptr<CTCPSocket> toPeer = AcceptOne();
  ASSERT_TRUE(toPeer);
  {
    // The poll thread serves the sockets under the set's lock: holding it
    // holds the thread.
    CThreadBase::CLock hold(g_socketSetLock);
    peer.Send("n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kLimitMs));
  }
  EXPECT_EQ(ReadLineWithin(*toPeer), "n\r");
  EXPECT_FALSE(toPeer->IsEndOfStream());
  // Without the line, the same hold ends the connection.
  {
    CThreadBase::CLock hold(g_socketSetLock);
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kLimitMs));
  }
  EXPECT_TRUE(WaitUntil([&] { return toPeer->IsEndOfStream(); }));
}

// A host that never answers the connection (its queue of waiting
// connections is full) holds a bounded connect only for its limit, and the
// caller can give up earlier.
TEST(NetSocketPeer, ABoundedConnectGivesUpAfterItsLimitOrWhenCancelled) {
  SOCKET deaf = tove_winsock::socket();
  ASSERT_NE(deaf, INVALID_SOCKET);
  ASSERT_EQ(tove_winsock::bind(deaf, kLoopback, 0), 0);
  ASSERT_EQ(tove_winsock::listen(deaf, 0), 0);
  const int port = tove_winsock::localport(deaf);
  // Fill its queue: later connection attempts get no answer at all.
  std::vector<SOCKET> fillers;
  for (int i = 0; i < 8; ++i) {
    SOCKET f = tove_winsock::socket();
    tove_winsock::connect_bounded(f, kLoopback, port, 100, {});
    fillers.push_back(f);
  }
  {
    CTCPSocket s;
    s.SetConnectLimit(600, {});
    auto t0 = Clock::now();
    EXPECT_EQ(s.Connect("127.0.0.1", port), -4);
    const auto took = Clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(550));
    EXPECT_LT(took, std::chrono::milliseconds(8000));
  }
  {
    CTCPSocket s;
    int asked = 0;
    s.SetConnectLimit(20000, [&] { return ++asked < 5; });
    auto t0 = Clock::now();
    EXPECT_EQ(s.Connect("127.0.0.1", port), -4);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(10000));
    EXPECT_EQ(asked, 5);
  }
  {
    // The time the callback itself takes (the game services its window
    // there) counts against the limit.
    CTCPSocket s;
    int asked = 0;
    s.SetConnectLimit(600, [&] {
      ++asked;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return true;
    });
    auto t0 = Clock::now();
    EXPECT_EQ(s.Connect("127.0.0.1", port), -4);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(6000));
    EXPECT_LE(asked, 6);
  }
  for (SOCKET f : fillers) tove_winsock::closesocket(f);
  tove_winsock::closesocket(deaf);
  // A bounded connect to a listener that answers works as the plain one.
  CServerSocket server;
  server.SetBindAddress(kLoopback, 0);
  ASSERT_EQ(server.Listen(), 0);
  CTCPSocket s;
  s.SetConnectLimit(2000, [] { return true; });
  ASSERT_EQ(s.Connect("127.0.0.1", server.GetLocalPort()), 0);
  ASSERT_TRUE(WaitUntil([&] { return server.GetAcceptedCount() > 0; }));
  Count_Ptr<CTCPSocket> end = server.TakeAccepted();
  s.AppendToSend("hello\r\n");
  std::string line;
  EXPECT_TRUE(WaitUntil([&] { return end->ReadLine(line); }));
  EXPECT_EQ(line, "hello\r");
}

// A bounded connect by host name: a name server that never answers holds it
// only for the limit, the cancel callback ends the look-up too, and without
// a limit the look-up is the plain one.
TEST(NetSocketPeer, ABoundedConnectBoundsTheNameLookUpToo) {
  {
    tove_socket_test::StandInNameServer names;
    CTCPSocket s;
    s.SetConnectLimit(500, {});
    const auto t0 = Clock::now();
    EXPECT_EQ(s.Connect("game.invalid", 9348), -4);
    const auto took = Clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(480));
    EXPECT_LT(took, std::chrono::milliseconds(8000));
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.GetAddress(), 0u);
    EXPECT_EQ(s.GetHost(), "game.invalid");
  }
  {
    tove_socket_test::StandInNameServer names;
    CTCPSocket s;
    int asked = 0;
    s.SetConnectLimit(20000, [&] { return ++asked < 4; });
    const auto t0 = Clock::now();
    EXPECT_EQ(s.Connect("game.invalid", 9348), -4);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(10000));
    EXPECT_EQ(asked, 4);
  }
  // A name answered after 200 ms of a 1 s limit: the connection gets the
  // rest and is made.
  CServerSocket server;
  server.SetBindAddress(kLoopback, 0);
  ASSERT_EQ(server.Listen(), 0);
  {
    tove_socket_test::StandInNameServer names(200, kLoopback);
    CTCPSocket s;
    s.SetConnectLimit(1000, {});
    EXPECT_EQ(s.Connect("game.example", server.GetLocalPort()), 0);
    EXPECT_EQ(s.GetAddress(), kLoopback);
    EXPECT_EQ(names.Asked(), 1);
  }
  {
    CTCPSocket s;
    s.SetConnectLimit(1000, {});
    EXPECT_EQ(s.Connect("", server.GetLocalPort()), -10);
  }
}

// While its owner appends nothing, the poll thread sends the filler at its
// interval, never sooner; regular appends hold it back. What a loaded
// machine can only make later is waited for; the holding back is judged
// only while the appends came closer together than the interval.
TEST_F(NetSocketLink, TheFillerKeepsAQuietConnectionAsking) {
  constexpr int kIntervalMs = 200;
  const auto t0 = Clock::now();
  client->SetKeepAliveFiller("n\r\n", kIntervalMs);
  std::string line;
  int got = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        while (accepted->ReadLine(line)) {
          EXPECT_EQ(line, "n\r");
          ++got;
        }
        return got >= 3;
      },
      60000));
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(3 * kIntervalMs));
  // An owner that sends every 20 ms leaves no room for it.
  client->SetKeepAliveFiller("n\r\n", 2 * kIntervalMs);
  while (accepted->ReadLine(line)) {
  }
  int fillers = 0;
  Clock::time_point last = Clock::now();
  Clock::duration longestGap{};
  const auto t1 = Clock::now();
  while (Clock::now() - t1 < std::chrono::milliseconds(1000)) {
    const auto now = Clock::now();
    longestGap = std::max(longestGap, now - last);
    last = now;
    client->AppendToSend("own\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (accepted->ReadLine(line)) fillers += line == "n\r";
  }
  if (longestGap < std::chrono::milliseconds(kIntervalMs)) {
    EXPECT_EQ(fillers, 0);
  }
}

}  // namespace
