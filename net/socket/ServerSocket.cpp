#include "net/socket/ServerSocket.h"

#include "toveSDK/frame/ErrorLog.h"

namespace TamselTools {

CServerSocket::~CServerSocket() {
  Close();
  // The accepted list goes with the members: a connection whose last holder
  // it was is deleted, which closes it.
}

int CServerSocket::Listen() {
  if (IsOpen()) Close();
  Create();  // a failed create or bind makes listen fail below
  if (tove_winsock::listen(m_handle, m_backlog) == SOCKET_ERROR) {
    Err.Out("CServerSocket::Listenでlistenに失敗(%d)", tove_winsock::WSAGetLastError());
    return kListenFailed;
  }
  return kSocketOk;
}

int CServerSocket::OnReadable() {
  std::uint32_t address = 0;
  int port = 0;
  SOCKET s = tove_winsock::accept(m_handle, &address, &port);
  if (s == INVALID_SOCKET) return 0;
  CThreadBase::CLock lock(m_acceptLock);
  if (m_accepted.size() >= static_cast<std::size_t>(kMaxWaitingConnections)) {
    Err.Out("CServerSocket::OnReadable: 未処理の接続が多すぎるため切断");
    tove_winsock::closesocket(s);
    return 0;
  }
  Count_Ptr<CTCPSocket> connection(new CTCPSocket);
  m_accepted.push_back(connection);
  // Registered at once: the poll thread serves it from now on (in this cycle
  // too when it falls after us in the set's order).
  connection->SetIdleLimit(m_idleLimitMs.load());
  connection->Attach(s, address, port);
  return 0;
}

Count_Ptr<CTCPSocket> CServerSocket::TakeAccepted() {
  CThreadBase::CLock lock(m_acceptLock);
  if (m_accepted.empty()) return Count_Ptr<CTCPSocket>();
  Count_Ptr<CTCPSocket> newest = m_accepted.back();
  m_accepted.pop_back();
  return newest;
}

int CServerSocket::GetAcceptedCount() {
  CThreadBase::CLock lock(m_acceptLock);
  return static_cast<int>(m_accepted.size());
}

}  // namespace TamselTools
