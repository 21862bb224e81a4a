// Connected TCP sockets: one connection each, with a receive buffer filled by
// the poll thread and a send buffer drained by it; the game thread takes
// complete lines out and appends bytes to send.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/socket/SocketBase.h"

namespace TamselTools {

class CClientSocketBase : public SocketBaseClass {
 public:
  CClientSocketBase() = default;
  ~CClientSocketBase() override = default;

  int OnReadable() override { return 0; }
  int OnWritable() override { return 0; }
  // Connects to the peer set with SetHost / SetAddress and waits until the
  // system has made or refused the connection (or, with a connect limit, at
  // most that long). 0, -4 (connect failed, timed out or cancelled) or -10
  // (no peer: address 0 and empty host text).
  virtual int Connect();
  // Bounds the wait of Connect: timeoutMs at most (0 = as long as the system
  // takes), and keepWaiting (asked every 20 ms; may be empty) can end it
  // early, e.g. when the player cancels.
  void SetConnectLimit(int timeoutMs, std::function<bool()> keepWaiting);

 protected:
  // Connect with the wait bounded by timeoutMs (0: unbounded) in place of
  // the connect limit.
  int ConnectWithin(int timeoutMs);

  int m_connectTimeoutMs = 0;
  std::function<bool()> m_keepWaiting;
  CThreadBase::CCriticalSection m_receiveLock;
  CThreadBase::CCriticalSection m_sendLock;
};

class CTCPSocket : public CClientSocketBase {
 public:
  // Receiving is cut off (the peer dropped as ended) when a line grows past
  // this many bytes without its LF: the longest line of the protocol is a
  // face row of about 250 bytes, and proxies' header lines stay far below it.
  static constexpr std::size_t kMaxLineBytes = 8192;
  // The poll thread stops taking bytes from the system while this many wait
  // unread in the receive buffer (TCP then holds the peer back) and goes on
  // once the game thread has taken lines out.
  static constexpr std::size_t kReceiveBufferLimit = 512 * 1024;
  // A peer that has not taken this many bytes of ours is dropped as ended
  // (it stopped reading); further bytes are discarded.
  static constexpr std::size_t kSendBufferLimit = 1024 * 1024;
  // Bytes taken from the system per receive call; a cycle reads until the
  // system has no more (or kReceivePerCycle were taken), so that a peer
  // that closed after a flood is noticed within a few cycles instead of
  // after its backlog drained at one chunk per cycle.
  static constexpr std::size_t kReceiveChunk = 4096;
  static constexpr std::size_t kReceivePerCycle = 256 * 1024;

  CTCPSocket();
  ~CTCPSocket() override;

  // Receive step (poll thread).
  int OnReadable() override;
  // Send step (poll thread): hands the whole send buffer to the system
  // without waiting; what it did not take stays, in order, for a later cycle.
  int OnWritable() override;
  // Closes, forgets the buffers and the end-of-stream mark, then connects.
  int Connect() override;
  using CClientSocketBase::Connect;
  // SetHost (host, port), then Connect. With a connect limit, the host
  // name's look-up and the connection share it: both together wait at most
  // that long, and the keepWaiting callback can end either.
  int Connect(const std::string& host, int port);

  // Takes the next complete line (the bytes before the first LF; a CR before
  // it stays) out of the receive buffer. False, with line unchanged, when no
  // complete line waits.
  bool ReadLine(std::string& line);
  // Appends bytes for the poll thread to send.
  void AppendToSend(const std::string& bytes);
  // The peer has closed or reset the connection (or was dropped for breaking
  // the limits above).
  bool IsEndOfStream() const { return m_endOfStream.load(); }
  // Forgets the handle (unregistering it, but without closing it), the peer,
  // both buffers and the end-of-stream mark.
  void Reset();

  // Gives an accepted connection to this object and registers it (poll
  // thread, from the server's accept step).
  void Attach(SOCKET handle, std::uint32_t address, int port);

  // Silence limit: a connection from which no complete line has arrived
  // (and that its owner has not marked alive with NoteAlive) for limitMs is
  // dropped as ended by the poll thread, so a peer that never logs in or
  // stops its keep-alive gives its place back. 0 = no limit (the default).
  // Setting a limit starts its clock.
  void SetIdleLimit(int limitMs);
  // The owner heard something that counts as a sign of life.
  void NoteAlive();
  // Bytes the poll thread sends by itself when nothing was appended for
  // intervalMs: the owner's keep-alive goes on while its own thread is held
  // (a modal dialog). Empty bytes: none (the default).
  void SetKeepAliveFiller(const std::string& bytes, int intervalMs);
  void OnCycle() override;

  // Bytes waiting in each buffer (tests, diagnostics).
  std::size_t GetReceivePending();
  std::size_t GetSendPending();

  // Takes the next line out of buffer as ReadLine does (shared with the
  // fuzz harness).
  static bool TakeLine(std::string& buffer, std::string& line);
  // Bytes after the last LF of buffer: the line still being received.
  static std::size_t PartialLineLength(const std::string& buffer);
  // The same after `added` was appended to a buffer whose line being
  // received had `before` bytes: only the new bytes are looked at, so a line
  // that comes a byte at a time costs no search of all it holds each time.
  static std::size_t PartialLineLength(std::size_t before, std::string_view added);

 private:
  void Drop(const char* why);
  // Empties both buffers and the end-of-stream mark for a new connection.
  void ClearForConnect();

  std::string m_receiveBuffer;
  // PartialLineLength(m_receiveBuffer), kept up as bytes come (under the
  // receive lock).
  std::size_t m_partialLine = 0;
  std::string m_sendBuffer;
  // Written by the poll thread and the game thread, read by both.
  std::atomic<bool> m_endOfStream{false};
  // Milliseconds of the steady clock; written by the game thread, read by
  // the poll thread.
  std::atomic<int> m_idleLimitMs{0};
  std::atomic<std::int64_t> m_lastAliveMs{0};
  // The filler and its interval (under the send lock) and the time bytes
  // were last appended.
  std::string m_filler;
  int m_fillerIntervalMs = 0;
  std::atomic<std::int64_t> m_lastAppendMs{0};
};

}  // namespace TamselTools
