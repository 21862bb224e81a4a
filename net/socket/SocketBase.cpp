#include "net/socket/SocketBase.h"

#include <stdexcept>

#include "toveSDK/frame/ErrorLog.h"

namespace TamselTools {

// Definition order is set-up order; teardown at exit runs the other way, so
// the holder goes first and stops a poll thread that is still running while
// the set and its lock still exist.
CThreadBase::CCriticalSection g_socketSetLock;
std::set<SocketBaseClass*> g_liveSockets;
CThreadBase::CCriticalSection g_socketLifeLock;
std::atomic<int> g_socketUseCount{0};
owner_ptr<SocketBaseThreadClass> g_pollThread;

namespace {
constexpr int kPollIntervalMs = 50;
constexpr WORD kWinSockVersion = 0x0101;  // 1.1
}  // namespace

// --- poll thread -------------------------------------------------------------

SocketBaseThreadClass::~SocketBaseThreadClass() { Stop(0); }

int SocketBaseThreadClass::ThreadMain() {
  if (IsStopRequested()) return 0;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
    PollOnce();
  } while (!IsStopRequested());
  return 0;
}

void SocketBaseThreadClass::PollOnce() {
  CThreadBase::CLock lock(g_socketSetLock);
  // The successor is taken before a socket is served: the callbacks may add
  // sockets (accepted connections) to the set, never remove any.
  for (auto it = g_liveSockets.begin(); it != g_liveSockets.end();) {
    SocketBaseClass* socket = *it;
    ++it;
    SOCKET handle = socket->GetHandle();
    if (handle == INVALID_SOCKET) continue;
    int ready = tove_winsock::poll(handle);
    if (ready == SOCKET_ERROR) ready = 0;
    if (ready & tove_winsock::kReadable) socket->OnReadable();
    // The socket's own per-cycle step (silence limit, keep-alive filler)
    // comes after the reading: when this thread was held up past the
    // silence limit, a line that waited meanwhile still counts as the
    // sign of life it is, and a filler added here still goes out below.
    socket->OnCycle();
    if (ready & tove_winsock::kWritable) socket->OnWritable();
  }
}

// --- use count -----------------------------------------------------------------

SocketBaseClass::SocketBaseClass() {
  SetBindAddress(0, -1);
  // Only the game thread makes the first socket (the poll thread makes
  // sockets only for connections accepted by a live listener, while the count
  // is above 0), so the poll thread never takes the life lock: it could not
  // while holding the live-set lock without inverting the lock order.
  if (g_socketUseCount.load() <= 0) {
    CThreadBase::CLock life(g_socketLifeLock);
    if (g_socketUseCount.load() <= 0) {
      g_socketUseCount = 0;
      StartWinSock();  // may throw; the count stays as it was
    }
  }
  ++g_socketUseCount;
}

SocketBaseClass::~SocketBaseClass() {
  Close();
  // The last socket object cannot be the listener of a connection being
  // accepted right now (that listener would still count), so nothing else
  // changes the count while the poll thread is stopped.
  if (g_socketUseCount.fetch_sub(1) <= 1) {
    CThreadBase::CLock life(g_socketLifeLock);
    g_socketUseCount = 0;
    StopWinSock();
  }
}

void SocketBaseClass::StartWinSock() {
  if (tove_winsock::WSAStartup(kWinSockVersion) != 0) throw std::runtime_error("WinSockの初期化失敗\n");
  {
    CThreadBase::CLock lock(g_socketSetLock);
    g_liveSockets.clear();
  }
  // A poll thread still held is deleted first, which stops it.
  g_pollThread.Set(new SocketBaseThreadClass);
  try {
    g_pollThread->Start();
  } catch (...) {
    g_pollThread.Reset();
    tove_winsock::WSACleanup();
    throw;
  }
}

void SocketBaseClass::StopWinSock() {
  tove_winsock::WSACleanup();
  g_pollThread.Reset();  // stops the loop and waits for it
  CThreadBase::CLock lock(g_socketSetLock);
  g_liveSockets.clear();
}

int GetSocketUseCount() { return g_socketUseCount.load(); }

bool IsPollThreadRunning() {
  CThreadBase::CLock life(g_socketLifeLock);
  return g_pollThread.Get() != nullptr && g_pollThread->IsRunning();
}

std::size_t GetLiveSocketCount() {
  CThreadBase::CLock lock(g_socketSetLock);
  return g_liveSockets.size();
}

// --- peer and handle -------------------------------------------------------------

void SocketBaseClass::SetPort(int port) { m_port = (port >= 0 && port <= 65535) ? port : 0; }

void SocketBaseClass::SetAddress(std::uint32_t address, int port) {
  m_address = address;
  SetPort(port);
  m_host = AddressToText(address);
}

void SocketBaseClass::SetHost(const std::string& host, int port) {
  m_host = host;
  ResolvedPeer peer = Resolve(host, port);
  m_address = peer.address;
  m_port = peer.port;
}

std::uint32_t SocketBaseClass::GetAddress() { return m_address; }
int SocketBaseClass::GetPort() { return m_port; }
std::string SocketBaseClass::GetHost() { return m_host; }

std::string SocketBaseClass::AddressToText(std::uint32_t address) {
  return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string SocketBaseClass::GetAddressText() { return AddressToText(GetAddress()); }

bool SocketBaseClass::IsOpen() { return m_handle != INVALID_SOCKET; }

int SocketBaseClass::SetBindAddress(std::uint32_t address, int port) {
  m_bindAddress = address;
  m_bindPort = (port >= 0 && port <= 65535) ? port : -1;
  return 0;
}

int SocketBaseClass::Close() {
  if (!IsOpen()) return kSocketOk;
  Shutdown(SD_BOTH);
  // Out of the set first: this waits for a poll cycle that may be serving
  // this socket, so the poll thread never sees a closed handle.
  Unregister();
  int r = tove_winsock::closesocket(m_handle);
  m_handle = INVALID_SOCKET;
  return r == SOCKET_ERROR ? kCloseFailed : kSocketOk;
}

int SocketBaseClass::Shutdown(int how) {
  if (!IsOpen()) return kSocketOk;
  return tove_winsock::shutdown(m_handle, how) == SOCKET_ERROR ? kShutdownFailed : kSocketOk;
}

ResolvedPeer SocketBaseClass::Resolve(const std::string& text, int port) { return ResolveWithin(text, port, 0, nullptr); }

ResolvedPeer SocketBaseClass::ResolveWithin(const std::string& text, int port, int timeoutMs,
                                            const std::function<bool()>& keepWaiting) {
  ResolvedPeer peer;
  if (!tove_winsock::inet_addr(text.c_str(), &peer.address) &&
      !tove_winsock::gethostbyname_bounded(text.c_str(), &peer.address, timeoutMs, keepWaiting)) {
    return ResolvedPeer{};
  }
  peer.port = (port >= 0 && port <= 65535) ? port : 0;
  return peer;
}

int SocketBaseClass::Create() {
  if (IsOpen()) Close();
  SOCKET s = tove_winsock::socket();
  if (s == INVALID_SOCKET) {
    Err.Out("SocketBaseClass::Createでsocketに失敗(%d)", tove_winsock::WSAGetLastError());
    return kSocketFailed;
  }
  m_handle = s;
  Register();
  if (m_bindPort == -1) return kSocketOk;
  if (tove_winsock::bind(m_handle, m_bindAddress, m_bindPort) == SOCKET_ERROR) {
    Err.Out("SocketBaseClass::Createでbindに失敗(%d)", tove_winsock::WSAGetLastError());
    Close();
    return kBindFailed;
  }
  return kSocketOk;
}

void SocketBaseClass::Register() {
  CThreadBase::CLock lock(g_socketSetLock);
  g_liveSockets.insert(this);
}

void SocketBaseClass::Unregister() {
  CThreadBase::CLock lock(g_socketSetLock);
  g_liveSockets.erase(this);
}

int SocketBaseClass::GetLocalPort() { return IsOpen() ? tove_winsock::localport(m_handle) : -1; }

}  // namespace TamselTools
