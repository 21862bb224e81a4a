// Test support: the smallest host and client that speak the protocol over
// the socket layer, driven frame by frame from the test's thread (as the game
// drives its network object). Shared by the tests and the benchmarks.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>  // std::chrono's clocks come with it
#include <vector>

#include "net/NetProtocol.h"
#include "net/socket/ServerSocket.h"
#include "net/socket/TCPSocket.h"

namespace tove_net_test {

using TestClock = std::chrono::steady_clock;

// Calls step every few milliseconds until done() holds or ms have passed
// (the default only bounds a wait for what must come, however loaded the
// machine).
inline bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step, int ms = 60000) {
  auto end = TestClock::now() + std::chrono::milliseconds(ms);
  while (TestClock::now() < end) {
    if (step) step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (step) step();
  return done();
}

// A listening host that answers every ended request block with one reply
// block per frame, carrying what was queued for the replies.
class MiniHost {
 public:
  struct Connection {
    Count_Ptr<TamselTools::CTCPSocket> socket;
    int requestsSeen = 0;
    int repliesOwed = 0;
  };

  bool Listen() {
    m_server.SetBindAddress(0x7F000001, 0);
    if (m_server.Listen() != 0) return false;
    m_port = m_server.GetLocalPort();
    return m_port > 0;
  }
  int Port() const { return m_port; }

  // Messages for the next reply blocks: the next reply carries all of them.
  void Queue(const std::string& message) { m_outgoing.push_back(message); }

  // One host frame: take new connections, read every complete line, send at
  // most one owed reply per connection.
  void Frame() {
    for (int n = m_server.GetAcceptedCount(); n > 0; --n) {
      Connection c;
      c.socket = m_server.TakeAccepted();
      if (c.socket) m_connections.push_back(c);
    }
    for (Connection& c : m_connections) {
      std::string line, message;
      while (c.socket->ReadLine(line)) {
        if (tove_protocol::ReadHostLine(line, c.requestsSeen, c.repliesOwed, message) ==
            tove_protocol::HostLine::kMessage) {
          received.push_back(message);
        }
      }
      if (tove_protocol::TakeOwedReply(c.repliesOwed)) {
        c.socket->AppendToSend(tove_protocol::MakeReplyBlock(m_outgoing));
        m_outgoing.clear();
        ++repliesSent;
      }
    }
  }

  int OwedReplies() const {
    int owed = 0;
    for (const Connection& c : m_connections) owed += c.repliesOwed;
    return owed;
  }
  std::size_t ConnectionCount() const { return m_connections.size(); }
  // Connections accepted by the poll thread and not yet taken by a frame.
  int WaitingConnections() { return m_server.GetAcceptedCount(); }
  // Bytes received and not yet read as lines, over all taken connections.
  std::size_t PendingBytes() const {
    std::size_t n = 0;
    for (const Connection& c : m_connections) n += c.socket->GetReceivePending();
    return n;
  }

  std::vector<std::string> received;  // every message, in arrival order
  int repliesSent = 0;

 private:
  TamselTools::CServerSocket m_server;
  int m_port = 0;
  std::vector<Connection> m_connections;
  std::deque<std::string> m_outgoing;
};

// A client link: request blocks out, reply blocks in.
class MiniClient {
 public:
  // Connects to target (the host or a proxy); requests name the host.
  bool Connect(const std::string& target, int targetPort, const std::string& host, int hostPort) {
    m_head = tove_protocol::MakeRequestHead(host, hostPort);
    return socket.Connect(target, targetPort) == 0;
  }
  void Send(const std::deque<std::string>& messages) {
    socket.AppendToSend(tove_protocol::MakeRequestBlock(m_head, messages));
  }
  // Reads lines of the connection; a finished reply block (its status line
  // up to the empty line) is moved to replies.
  void Frame() {
    std::string line;
    while (socket.ReadLine(line)) {
      std::string trimmed = line;
      while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 31) trimmed.pop_back();
      if (!m_inBlock) {
        if (trimmed.rfind("HTTP/", 0) == 0) {
          m_inBlock = true;
          m_current = Reply{};
          m_current.status = trimmed;
        }
        continue;
      }
      if (trimmed.empty()) {
        replies.push_back(m_current);
        m_inBlock = false;
        continue;
      }
      m_current.headers.push_back(trimmed);
      std::string message;
      if (tove_protocol::ReadClientLine(line, message)) m_current.messages.push_back(message);
    }
  }

  struct Reply {
    std::string status;
    std::vector<std::string> headers;   // every header line, in order
    std::vector<std::string> messages;  // the X-D messages, in order
  };
  std::vector<Reply> replies;
  TamselTools::CTCPSocket socket;

 private:
  std::string m_head;
  bool m_inBlock = false;
  Reply m_current;
};

}  // namespace tove_net_test
