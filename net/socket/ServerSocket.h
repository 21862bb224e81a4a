// The listening socket: the poll thread accepts connections into a list that
// the game thread takes them from, newest first.
#pragma once

#include <list>

#include "net/socket/TCPSocket.h"

namespace TamselTools {

class CServerSocket : public SocketBaseClass {
 public:
  // Connections accepted while this many wait untaken are closed at once:
  // a game that does not take them (the host takes at most 15 clients) must
  // not run out of handles however many peers knock.
  static constexpr int kMaxWaitingConnections = 16;

  CServerSocket() = default;
  // Closes first, so that the poll thread is done with the accepted list
  // before it goes.
  ~CServerSocket() override;

  // Accept step (poll thread): takes one waiting connection into a new
  // CTCPSocket at the end of the accepted list and registers it (or closes
  // it when the list is full).
  int OnReadable() override;
  int OnWritable() override { return 0; }

  // Closes an open handle, creates (and binds, see SetBindAddress) a new one
  // and listens with the backlog. 0, or -12 when listening failed (also after
  // a failed create or bind).
  int Listen();
  // The newest accepted connection, taken out of the list; an empty holder
  // when none waits.
  Count_Ptr<CTCPSocket> TakeAccepted();
  // Connections waiting to be taken.
  int GetAcceptedCount();
  // The silence limit every connection accepted from now on starts with
  // (CTCPSocket::SetIdleLimit); 0 = none.
  void SetIdleLimit(int limitMs) { m_idleLimitMs = limitMs > 0 ? limitMs : 0; }

 private:
  std::atomic<int> m_idleLimitMs{0};
  int m_backlog = 2;
  std::list<Count_Ptr<CTCPSocket>> m_accepted;  // oldest first
  CThreadBase::CCriticalSection m_acceptLock;
};

}  // namespace TamselTools
