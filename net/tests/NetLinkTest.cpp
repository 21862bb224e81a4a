// The protocol over real loopback connections: our own host and client, the
// third-party clients curl and Python's http.client against our host, and a
// real HTTP proxy (squid) between our client and our host.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/testing/MiniHost.h"
#include "platform/socket/testing/SquidProxy.h"
#include "testing/TempGameFolder.h"

using namespace tove_net_test;
using Messages = std::vector<std::string>;

namespace {

// A running host and a client connected to it directly.
class NetLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Listen());
    ASSERT_TRUE(client.Connect("127.0.0.1", host.Port(), "127.0.0.1", host.Port()));
  }
  void Frames() {
    host.Frame();
    client.Frame();
  }
  MiniHost host;
  MiniClient client;
};

TEST_F(NetLink, KeepAliveAloneGetsOneReplyWithoutMessages) {
  client.Send({tove_protocol::kKeepAlive});
  ASSERT_TRUE(PumpUntil([&] { return client.replies.size() == 1; }, [&] { Frames(); }));
  EXPECT_EQ(host.received, Messages{"n"});
  const auto& reply = client.replies[0];
  EXPECT_EQ(reply.status, "HTTP/1.1 200");
  EXPECT_EQ(reply.headers, (Messages{"Server: QuillMarsh", "Content-Type: text/html", "Connection: Keep-Alive"}));
  EXPECT_TRUE(reply.messages.empty());
  // Nothing more is owed: no second reply comes.
  PumpUntil([] { return false; }, [&] { Frames(); }, 200);
  EXPECT_EQ(client.replies.size(), 1u);
  EXPECT_EQ(host.repliesSent, 1);
}

TEST_F(NetLink, TwoBlocksInOneFrameAreAnsweredInTwoFrames) {
  ASSERT_TRUE(PumpUntil([&] { return host.WaitingConnections() == 1; }, nullptr));
  host.Frame();
  ASSERT_EQ(host.ConnectionCount(), 1u);
  client.Send({"ms:first"});
  client.Send({"n"});
  // Let both blocks arrive before the host's next frame reads them.
  const std::size_t both = client.socket.GetSendPending();
  ASSERT_TRUE(PumpUntil([&] { return host.PendingBytes() == both; }, nullptr));
  host.Queue("ms:for the first reply");
  host.Queue("bs:");
  host.Frame();
  EXPECT_EQ(host.received, (Messages{"ms:first", "n"}));
  EXPECT_EQ(host.repliesSent, 1);
  EXPECT_EQ(host.OwedReplies(), 1);
  host.Queue("ms:queued in between");
  host.Frame();
  EXPECT_EQ(host.repliesSent, 2);
  ASSERT_TRUE(PumpUntil([&] { return client.replies.size() == 2; }, [&] { client.Frame(); }));
  EXPECT_EQ(client.replies[0].messages, (Messages{"ms:for the first reply", "bs:"}));
  EXPECT_EQ(client.replies[1].messages, Messages{"ms:queued in between"});
}

TEST_F(NetLink, AWholeCharacterTransferCrossesInOneBlock) {
  std::deque<std::string> transfer = {tove_protocol::MakeTransferLine("Name=テスト"),
                                      tove_protocol::MakeTransferLine("CharaName=ソ表"),
                                      tove_protocol::MakeTransferLine("")};
  std::uint32_t row[tove_protocol::kFaceSize];
  for (int y = 0; y < tove_protocol::kFaceSize; ++y) {
    for (int x = 0; x < tove_protocol::kFaceSize; ++x) row[x] = static_cast<std::uint32_t>(y * 0x10101 + x);
    transfer.push_back(tove_protocol::MakeTransferLine(tove_protocol::MakeFaceRow(row)));
  }
  transfer.push_back(tove_protocol::MakeTransferEnd(1));
  client.Send(transfer);
  // About 10 KB at 256 bytes per 50 ms poll cycle.
  ASSERT_TRUE(PumpUntil([&] { return client.replies.size() == 1; }, [&] { Frames(); }, 20000));
  EXPECT_EQ(host.received, Messages(transfer.begin(), transfer.end()));
}

// --- third-party clients against our host ------------------------------------------------

// A tool's whole run may take this long: its own start-up (an
// interpreter's imports) can take many seconds on a loaded machine; the
// test waits for its end, not for the time.
constexpr int kToolLimitS = 120;

// Runs a command on another thread while the test thread plays host frames.
std::string RunBesideHost(MiniHost& host, const std::string& command, int& status) {
  std::string output;
  std::atomic<bool> done{false};
  std::thread tool([&] {
    status = RunTool(command, kToolLimitS, output);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, [&] { host.Frame(); }, (kToolLimitS + 10) * 1000);
  tool.join();
  return output;
}

TEST(NetThirdParty, CurlHeadWithMessageHeaders) {
  if (!HaveTool("curl")) GTEST_SKIP() << "curl is not installed";
  MiniHost host;
  ASSERT_TRUE(host.Listen());
  host.Queue("ms:welcome");
  host.Queue("b0:1 2 3 4 スライム");
  int status = -1;
  // -I sends HEAD; -H adds our message lines in order. The Shift-JIS bytes
  // of the second message travel as they are.
  const std::string command = "curl -sS -I --max-time 100 -H 'X-D: ms:hello' -H 'X-D: ms:ソ表' -H 'X-D: n' "
                              "http://127.0.0.1:" + std::to_string(host.Port()) + "/";
  std::string out = RunBesideHost(host, command, status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(host.received, (Messages{"ms:hello", "ms:ソ表", "n"}));
  EXPECT_EQ(out,
            "HTTP/1.1 200\r\nServer: QuillMarsh\r\nContent-Type: text/html\r\nConnection: Keep-Alive\r\n"
            "X-D: ms:welcome\r\nX-D: b0:1 2 3 4 スライム\r\n\r\n");
}

TEST(NetThirdParty, PythonHttpClientReadsTheReplies) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  MiniHost host;
  ASSERT_TRUE(host.Listen());
  // Two requests on one kept-alive connection; http.client parses each reply
  // (status line without reason, our headers, the repeated X-D lines).
  const std::string script =
      "import http.client, sys\n"
      "c = http.client.HTTPConnection('127.0.0.1', int(sys.argv[1]), timeout=100)\n"
      "for i, msgs in enumerate([[b'ms:py1', b'n'], [b'ms:\\x83\\x5c']]):\n"
      "    c.putrequest('HEAD', 'http://127.0.0.1:%s/' % sys.argv[1], skip_host=True)\n"
      "    c.putheader('Host', '127.0.0.1:' + sys.argv[1])\n"
      "    c.putheader('Connection', 'Keep-Alive')\n"
      "    for m in msgs: c.putheader('X-D', m)\n"
      "    c.endheaders()\n"
      "    r = c.getresponse()\n"
      "    r.read()\n"
      "    xd = [v.encode('latin-1').hex() for v in r.msg.get_all('X-D') or []]\n"
      "    print(r.status, repr(r.reason), r.getheader('Server'), r.getheader('Content-Type'), r.will_close, ','.join(xd))\n";
  std::string path = tove_testing::TemporaryPath("tove-netpy.XXXXXX");
  int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  {
    std::ofstream(path) << script;
  }
  // The host queues different messages for each reply.
  host.Queue("ms:one");
  host.Queue("bs:");
  int status = -1;
  std::string out;
  std::atomic<bool> done{false};
  std::thread tool([&] {
    status = RunTool("python3 " + path + " " + std::to_string(host.Port()), kToolLimitS, out);
    done = true;
  });
  bool queuedSecond = false;
  PumpUntil([&] { return done.load(); },
            [&] {
              host.Frame();
              if (host.repliesSent == 1 && !queuedSecond) {
                host.Queue("ms:ソ");
                queuedSecond = true;
              }
            },
            (kToolLimitS + 10) * 1000);
  tool.join();
  std::remove(path.c_str());
  ASSERT_EQ(status, 0) << out;
  auto hex = [](const std::string& s) {
    std::string h;
    char b[3];
    for (unsigned char c : s) {
      std::snprintf(b, sizeof b, "%02x", c);
      h += b;
    }
    return h;
  };
  EXPECT_EQ(out, "200 '' QuillMarsh text/html False " + hex("ms:one") + "," + hex("bs:") + "\n" +
                     "200 '' QuillMarsh text/html False " + hex("ms:ソ") + "\n");
  EXPECT_EQ(host.received, (Messages{"ms:py1", "n", "ms:\x83\x5c"}));
  EXPECT_EQ(host.ConnectionCount(), 1u);  // the connection was kept alive
}

// --- through a real proxy --------------------------------------------------------------------

class NetProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SquidProxy::FindBinary().empty()) {
      GTEST_SKIP() << "squid is not installed (Debian package squid): proxy tests skipped";
    }
    ASSERT_TRUE(squid.Start()) << squid.Error();
    ASSERT_TRUE(host.Listen());
    // The client connects to the proxy; its request lines name the host.
    ASSERT_TRUE(client.Connect("127.0.0.1", squid.Port(), "127.0.0.1", host.Port()));
  }
  void TearDown() override { squid.Stop(); }
  void Frames() {
    host.Frame();
    client.Frame();
  }
  SquidProxy squid;
  MiniHost host;
  MiniClient client;
};

TEST_F(NetProxy, RequestsAndRepliesPassUnchangedAndInOrder) {
  const std::vector<std::deque<std::string>> rounds = {
      {"n"},
      {"ms:こんにちは", "ch:", "cm:0 1 2 3", "n"},
      {"ms:ソ表", "dt:Name=アリス", "dt:", "dt:ch:0"},
  };
  const std::vector<std::deque<std::string>> answers = {
      {},
      {"ms:127.0.0.1:5000がログインしました。", "ch:0"},
      {"b0:1 2 3 4 スライムが現れた！", "bs:", "be:0", "o0:"},
  };
  std::vector<std::string> sent;
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    for (const std::string& m : answers[i]) host.Queue(m);
    client.Send(rounds[i]);
    sent.insert(sent.end(), rounds[i].begin(), rounds[i].end());
    ASSERT_TRUE(PumpUntil([&] { return client.replies.size() == i + 1; }, [&] { Frames(); }, 20000))
        << "round " << i << "\n"
        << squid.CacheLog();
    const auto& reply = client.replies[i];
    EXPECT_EQ(reply.messages, Messages(answers[i].begin(), answers[i].end())) << "round " << i;
    EXPECT_EQ(reply.status.substr(0, 12), "HTTP/1.1 200");
    // The host saw exactly our messages, in order, and nothing a proxy adds.
    EXPECT_EQ(host.received, sent) << "round " << i;
  }
  EXPECT_EQ(host.repliesSent, static_cast<int>(rounds.size()));
  EXPECT_FALSE(client.socket.IsEndOfStream());
}

TEST_F(NetProxy, AWholeCharacterTransferPassesInOneBlock) {
  std::deque<std::string> transfer = {"dt:Name=テスト", "dt:CharaName=ソ表", "dt:"};
  std::uint32_t row[tove_protocol::kFaceSize];
  for (int y = 0; y < tove_protocol::kFaceSize; ++y) {
    for (int x = 0; x < tove_protocol::kFaceSize; ++x) row[x] = static_cast<std::uint32_t>(0xFF000000u | (y << 16) | x);
    transfer.push_back(tove_protocol::MakeTransferLine(tove_protocol::MakeFaceRow(row)));
  }
  transfer.push_back(tove_protocol::MakeTransferEnd(2));
  // The host sends one back the other way in the same exchange.
  for (const std::string& m : transfer) host.Queue(m);
  client.Send(transfer);
  ASSERT_TRUE(PumpUntil([&] { return client.replies.size() == 1; }, [&] { Frames(); }, 30000)) << squid.CacheLog();
  EXPECT_EQ(host.received, Messages(transfer.begin(), transfer.end()));
  EXPECT_EQ(client.replies[0].messages, Messages(transfer.begin(), transfer.end()));
}

}  // namespace
