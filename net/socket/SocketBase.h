// The base of every socket of the socket layer, the poll thread that serves
// them and the set of live sockets it walks.
//
// The game thread never calls recv or send: it creates, connects, closes and
// destroys sockets, appends to send buffers and takes lines out of receive
// buffers. One background thread, the poll thread, asks every 50 ms socket by
// socket (without waiting) whether it can be read or written and calls the
// socket's OnReadable / OnWritable. The poll thread lives exactly as long as
// at least one socket object exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "net/socket/ThreadBase.h"
#include "platform/socket/Socket.h"
#include "toveSDK/frame/Holders.h"

namespace TamselTools {

class SocketBaseClass;

// The poll thread.
class SocketBaseThreadClass : public CThreadBase {
 public:
  // Stops the loop before this object goes (ThreadMain is ours).
  ~SocketBaseThreadClass() override;
  // The poll loop: sleeps 50 ms, then serves every live socket once, until a
  // stop is requested. Result 0.
  int ThreadMain() override;
  // One cycle of the loop without the sleep: for every live socket with a
  // handle, in the set's order, OnReadable when it can be read, then
  // OnCycle, then OnWritable when it can be written. Runs under
  // g_socketSetLock.
  static void PollOnce();
};

// Result of SocketBaseClass::Resolve.
struct ResolvedPeer {
  std::uint32_t address = 0;  // host byte order; 0 = not found
  int port = 0;
};

// Result codes of the socket operations (0 is success).
enum SocketResult {
  kSocketOk = 0,
  kSocketFailed = -2,        // socket
  kConnectFailed = -4,       // connect
  kShutdownFailed = -7,      // shutdown
  kCloseFailed = -8,         // closesocket
  kNoPeer = -10,             // neither an address nor a host text
  kBindFailed = -11,         // bind
  kListenFailed = -12,       // listen
};

class SocketBaseClass {
 public:
  // Takes part in the use count; the first socket object starts the poll
  // thread (which may throw std::runtime_error).
  SocketBaseClass();
  // Closes, then leaves the use count; the last socket object stops the poll
  // thread and returns only after it has ended.
  virtual ~SocketBaseClass();
  SocketBaseClass(const SocketBaseClass&) = delete;
  SocketBaseClass& operator=(const SocketBaseClass&) = delete;

  // The peer's port: the value when it lies in 0..65535, else 0.
  virtual void SetPort(int port);
  // The peer's address (host byte order) and port; the host text becomes the
  // dotted address.
  virtual void SetAddress(std::uint32_t address, int port);
  // The peer's host name or dotted address, resolved at once (address and
  // port 0 when it cannot be resolved).
  virtual void SetHost(const std::string& host, int port);
  virtual std::uint32_t GetAddress();
  virtual int GetPort();
  virtual std::string GetHost();
  // "a.b.c.d", most significant byte first.
  virtual std::string AddressToText(std::uint32_t address);
  virtual std::string GetAddressText();
  virtual bool IsOpen();
  // Local address to bind to (0 = any) and port (0..65535, anything else =
  // do not bind). Result 0.
  virtual int SetBindAddress(std::uint32_t address, int port);
  // Shuts down, unregisters and releases the handle. 0, or -8 when the
  // system refused to close it.
  virtual int Close();
  // shutdown in direction how (SD_RECEIVE, SD_SEND, SD_BOTH) when open.
  // 0 or -7.
  virtual int Shutdown(int how);
  // Dotted address, else host name look-up (first address). The port is kept
  // when it lies in 0..65535, else 0. (0, 0) when the text cannot be
  // resolved.
  virtual ResolvedPeer Resolve(const std::string& text, int port);
  // Resolve with the host name look-up bounded: at most timeoutMs, ended
  // early when keepWaiting (asked every 20 ms) returns false; (0, 0) then.
  ResolvedPeer ResolveWithin(const std::string& text, int port, int timeoutMs,
                             const std::function<bool()>& keepWaiting);
  // Makes a new handle (closing an open one), registers it and binds it when
  // a bind port is set. 0, -2 (socket) or -11 (bind; the socket is closed).
  virtual int Create();
  // Into / out of the live-socket set (under g_socketSetLock).
  virtual void Register();
  virtual void Unregister();
  // Callbacks of the poll thread.
  virtual int OnReadable() = 0;
  virtual int OnWritable() = 0;
  // Called by the poll thread once per cycle for every open socket, after
  // what could be read was read and before writing (time limits of a
  // connection, bytes it sends by itself).
  virtual void OnCycle() {}
  // Start and end of the socket library and of the poll thread (driven by the
  // use count; see the constructor and destructor).
  virtual void StopWinSock();
  virtual void StartWinSock();

  // The local port the open socket is bound to, or -1 (a listener bound to
  // port 0 gets one from the system).
  int GetLocalPort();
  SOCKET GetHandle() const { return m_handle; }

 protected:
  std::string m_host;
  std::uint32_t m_address = 0;
  int m_port = 0;
  std::uint32_t m_bindAddress = 0;
  int m_bindPort = -1;
  // Changed only on the game thread, and only while the socket is out of the
  // live set (or, for an accepted connection, before it is registered), so
  // the poll thread reads it under g_socketSetLock without a race.
  SOCKET m_handle = INVALID_SOCKET;
};

// The sockets the poll thread serves, in ascending pointer order, with their
// lock. A socket is in the set while its handle is open.
extern std::set<SocketBaseClass*> g_liveSockets;
extern CThreadBase::CCriticalSection g_socketSetLock;
// The number of socket objects in existence. Atomic: sockets are made on the
// game thread and, for accepted connections, on the poll thread.
extern std::atomic<int> g_socketUseCount;
// Taken (on the game thread) around the start and stop of the library and
// the poll thread.
extern CThreadBase::CCriticalSection g_socketLifeLock;
// The one poll thread; empty while no socket object exists.
extern owner_ptr<SocketBaseThreadClass> g_pollThread;

// Thread-safe readings for tests and diagnostics.
int GetSocketUseCount();
bool IsPollThreadRunning();
std::size_t GetLiveSocketCount();

}  // namespace TamselTools
