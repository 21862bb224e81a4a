#include "net/socket/TCPSocket.h"

#include <cstring>
#include <thread>  // std::chrono's clocks come with it

#include "toveSDK/frame/ErrorLog.h"

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

namespace TamselTools {

// --- CClientSocketBase -----------------------------------------------------------

int CClientSocketBase::Connect() { return ConnectWithin(m_connectTimeoutMs); }

int CClientSocketBase::ConnectWithin(int timeoutMs) {
  if (m_address == 0 && m_host.empty()) return kNoPeer;
  if (IsOpen()) Close();
  Create();  // a failed create makes the connect below fail
  const int r = timeoutMs > 0 ? tove_winsock::connect_bounded(m_handle, m_address, m_port, timeoutMs, m_keepWaiting)
                              : tove_winsock::connect(m_handle, m_address, m_port);
  if (r == SOCKET_ERROR) {
    Err.Out("CClientSocketBase::Connectでconnectに失敗(%s:%d, %d)", m_host.c_str(), m_port,
            tove_winsock::WSAGetLastError());
    return kConnectFailed;
  }
  return kSocketOk;
}

void CClientSocketBase::SetConnectLimit(int timeoutMs, std::function<bool()> keepWaiting) {
  m_connectTimeoutMs = timeoutMs > 0 ? timeoutMs : 0;
  m_keepWaiting = std::move(keepWaiting);
}

// --- CTCPSocket ------------------------------------------------------------------

CTCPSocket::CTCPSocket() { Reset(); }

CTCPSocket::~CTCPSocket() {
  Close();
  Reset();
}

void CTCPSocket::ClearForConnect() {
  Close();
  {
    CThreadBase::CLock lock(m_receiveLock);
    m_receiveBuffer.clear();
    m_partialLine = 0;
  }
  {
    CThreadBase::CLock lock(m_sendLock);
    m_sendBuffer.clear();
  }
  m_endOfStream = false;
}

int CTCPSocket::Connect() {
  ClearForConnect();
  return CClientSocketBase::Connect();
}

int CTCPSocket::Connect(const std::string& host, int port) {
  if (m_connectTimeoutMs <= 0) {
    SetHost(host, port);
    return Connect();
  }
  ClearForConnect();
  // A name server that never answers would hold the game as long as the
  // system's resolver likes; the look-up spends the limit first and the
  // connection gets what is left of it.
  const std::int64_t start = NowMs();
  m_host = host;
  const ResolvedPeer peer = ResolveWithin(host, port, m_connectTimeoutMs, m_keepWaiting);
  m_address = peer.address;
  m_port = peer.port;
  if (host.empty()) return kNoPeer;
  if (peer.address == 0) {
    Err.Out("CTCPSocket::Connectで名前を解決できない(%s, %d)", host.c_str(), tove_winsock::WSAGetLastError());
    return kConnectFailed;
  }
  const std::int64_t left = m_connectTimeoutMs - (NowMs() - start);
  if (left <= 0) return kConnectFailed;
  return ConnectWithin(static_cast<int>(left));
}

void CTCPSocket::Reset() {
  // Out of the live set as well: an object left there with a forgotten
  // handle would be served after its destruction.
  Unregister();
  m_handle = INVALID_SOCKET;
  m_address = 0;
  m_port = 0;
  m_host.clear();
  {
    CThreadBase::CLock lock(m_receiveLock);
    m_receiveBuffer.clear();
    m_partialLine = 0;
  }
  {
    CThreadBase::CLock lock(m_sendLock);
    m_sendBuffer.clear();
  }
  m_endOfStream = false;
  m_idleLimitMs = 0;
  {
    CThreadBase::CLock lock(m_sendLock);
    m_filler.clear();
    m_fillerIntervalMs = 0;
  }
}

void CTCPSocket::Attach(SOCKET handle, std::uint32_t address, int port) {
  m_handle = handle;
  SetAddress(address, port);
  Register();
}

void CTCPSocket::Drop(const char* why) {
  if (m_endOfStream.exchange(true)) return;
  Err.Out("CTCPSocket: %sため %s:%d を切断", why, GetAddressText().c_str(), m_port);
  // Both directions: the peer sees the end, and the system stops taking its
  // bytes. The handle itself is closed by the game thread (Close).
  if (m_handle != INVALID_SOCKET) tove_winsock::shutdown(m_handle, SD_BOTH);
}

int CTCPSocket::OnReadable() {
  std::size_t taken = 0;
  while (!m_endOfStream.load() && taken < kReceivePerCycle) {
    {
      CThreadBase::CLock lock(m_receiveLock);
      if (m_receiveBuffer.size() >= kReceiveBufferLimit) return 0;
    }
    char buffer[kReceiveChunk];
    int n = tove_winsock::recv(m_handle, buffer, sizeof buffer);
    if (n == 0) {
      m_endOfStream = true;
      return 0;
    }
    if (n < 0) {
      // Nothing more waits (WSAEWOULDBLOCK) or some other error: the next
      // cycle asks again. Only a reset ends the stream.
      if (tove_winsock::WSAGetLastError() == WSAECONNRESET) m_endOfStream = true;
      return 0;
    }
    taken += static_cast<std::size_t>(n);
    bool tooLong;
    {
      CThreadBase::CLock lock(m_receiveLock);
      m_receiveBuffer.append(buffer, static_cast<std::size_t>(n));
      if (std::memchr(buffer, '\n', static_cast<std::size_t>(n)) != nullptr) m_lastAliveMs = NowMs();
      m_partialLine = PartialLineLength(m_partialLine, std::string_view(buffer, static_cast<std::size_t>(n)));
      tooLong = m_partialLine > kMaxLineBytes;
      // The unfinished line is worthless; the complete lines before it stay
      // readable.
      if (tooLong) {
        m_receiveBuffer.resize(m_receiveBuffer.size() - m_partialLine);
        m_partialLine = 0;
      }
    }
    if (tooLong) {
      Drop("改行のない長すぎる行を受信した");
      return 0;
    }
  }
  return 0;
}

void CTCPSocket::SetIdleLimit(int limitMs) {
  m_lastAliveMs = NowMs();
  m_idleLimitMs = limitMs > 0 ? limitMs : 0;
}

void CTCPSocket::NoteAlive() { m_lastAliveMs = NowMs(); }

void CTCPSocket::SetKeepAliveFiller(const std::string& bytes, int intervalMs) {
  CThreadBase::CLock lock(m_sendLock);
  m_filler = bytes;
  m_fillerIntervalMs = intervalMs > 0 ? intervalMs : 0;
  m_lastAppendMs = NowMs();
}

void CTCPSocket::OnCycle() {
  if (m_endOfStream.load()) return;
  const std::int64_t now = NowMs();
  const int limit = m_idleLimitMs.load();
  if (limit > 0 && now - m_lastAliveMs.load() > limit) {
    Drop("一定時間応答がない");
    return;
  }
  CThreadBase::CLock lock(m_sendLock);
  if (m_filler.empty() || m_fillerIntervalMs <= 0 || now - m_lastAppendMs.load() <= m_fillerIntervalMs) return;
  if (m_sendBuffer.size() + m_filler.size() > kSendBufferLimit) return;
  m_sendBuffer += m_filler;
  m_lastAppendMs = now;
}

int CTCPSocket::OnWritable() {
  if (m_endOfStream.load()) return 0;
  CThreadBase::CLock lock(m_sendLock);
  if (m_sendBuffer.empty()) return 0;
  int n = tove_winsock::send(m_handle, m_sendBuffer.data(), m_sendBuffer.size());
  // Only what the system took leaves the buffer; a full system buffer
  // (WSAEWOULDBLOCK) or an error keeps everything for a later cycle.
  if (n > 0) m_sendBuffer.erase(0, std::min(static_cast<std::size_t>(n), m_sendBuffer.size()));
  return 0;
}

bool CTCPSocket::ReadLine(std::string& line) {
  CThreadBase::CLock lock(m_receiveLock);
  return TakeLine(m_receiveBuffer, line);
}

void CTCPSocket::AppendToSend(const std::string& bytes) {
  bool overflow = false;
  {
    CThreadBase::CLock lock(m_sendLock);
    if (m_sendBuffer.size() + bytes.size() > kSendBufferLimit) {
      overflow = true;
    } else {
      m_sendBuffer += bytes;
      m_lastAppendMs = NowMs();
    }
  }
  if (overflow) Drop("送信データを受け取らない");
}

std::size_t CTCPSocket::GetReceivePending() {
  CThreadBase::CLock lock(m_receiveLock);
  return m_receiveBuffer.size();
}

std::size_t CTCPSocket::GetSendPending() {
  CThreadBase::CLock lock(m_sendLock);
  return m_sendBuffer.size();
}

bool CTCPSocket::TakeLine(std::string& buffer, std::string& line) {
  std::size_t lf = buffer.find('\n');
  if (lf == std::string::npos) return false;
  line.assign(buffer, 0, lf);
  buffer.erase(0, lf + 1);
  return true;
}

std::size_t CTCPSocket::PartialLineLength(const std::string& buffer) { return PartialLineLength(0, buffer); }

std::size_t CTCPSocket::PartialLineLength(std::size_t before, std::string_view added) {
  const std::size_t lf = added.rfind('\n');
  return lf == std::string_view::npos ? before + added.size() : added.size() - lf - 1;
}

}  // namespace TamselTools
