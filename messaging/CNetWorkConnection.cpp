/*
 * Owns one TCP socket and its receive thread on behalf of a sink. CreateSocket makes a fresh
 * overlapped socket with a one-second linger. Disconnect takes the callback lock and then the
 * connect lock, closes the socket, detaches the sink and wakes the receive thread and any waiting
 * Send, then joins the thread unless it is that thread. DeleteWhenReceiveEnds lets code running on
 * the receive thread ask for the connection and its sink to be deleted. OnReceiveThreadEnd carries
 * out that deletion when it is called.
 */
#include "messaging/CNetWorkConnection.h"

#include <cstring>

#include "common/ScopedLock.h"

CNetWorkConnection::CNetWorkConnection(CINetWorkClient* sink)
    : m_pSink(sink),
      m_szHost(),
      m_nPort(0),
      m_socket(INVALID_SOCKET),
      m_hSocketEvent(NULL),
      m_hWriteEvent(NULL),
      m_bWritable(0),
      m_hConnectEvent(NULL),
      m_hRecvThread(NULL),
      m_bStop(0),
      m_bDisconnected(1),
      m_nSockets(0),
      m_nReadSocket(0),
      m_bSendsEnded(0),
      m_bDeleteWithThread(false),
      m_pSinkToDelete(NULL) {
  ::InitializeCriticalSection(&m_csConnect);
  ::InitializeCriticalSection(&m_csCallback);
}

CNetWorkConnection::~CNetWorkConnection() {
  ::DeleteCriticalSection(&m_csCallback);
  ::DeleteCriticalSection(&m_csConnect);
  if (IsPresent(m_hConnectEvent)) ::CloseHandle(m_hConnectEvent);
  m_hConnectEvent = NULL;
  if (IsPresent(m_hWriteEvent)) ::CloseHandle(m_hWriteEvent);
  m_hWriteEvent = NULL;
  if (m_hSocketEvent != NULL) ::WSACloseEvent(m_hSocketEvent);
  m_hSocketEvent = NULL;
  // Left by a Disconnect that ran on the receive thread; the thread has ended.
  if (IsPresent(m_hRecvThread)) ::CloseHandle(m_hRecvThread);
  m_hRecvThread = NULL;
}

void CNetWorkConnection::Disconnect() {
  {
    // The same order of the two locks everywhere keeps Disconnect from deadlocking with a callback
    // or a connect.
    ScopedLock callbackLock(&m_csCallback);
    ScopedLock connectLock(&m_csConnect);
    if (m_socket != INVALID_SOCKET) {
      ::shutdown(m_socket, SD_BOTH);
      CloseSocket();
    }
    m_bStop = 1;
    // With no sink and the stop flag set, no further event reaches the client.
    m_pSink = NULL;
    m_bDisconnected = 1;
    WakeReceiveThread();
    // A Send waiting for write-readiness gives up at once.
    if (IsPresent(m_hWriteEvent)) ::SetEvent(m_hWriteEvent);
  }
  if (!IsPresent(m_hRecvThread)) return;
  // From inside a callback the thread ends after its pass; it cannot wait for itself.
  if (IsReceiveThread()) return;
  JoinReceiveThread();
}

void CNetWorkConnection::GetAddress(NetAddress* address) {
  if (address == NULL) return;
  std::memcpy(address->szHost, m_szHost, sizeof(address->szHost));
  address->nPort = m_nPort;
}

int CNetWorkConnection::CreateSocket() {
  // The connection counts as disconnected until a connect succeeds. The socket event is created
  // once and reused for every later socket.
  m_bDisconnected = 1;
  m_bStop = 0;
  if (m_hSocketEvent == NULL) {
    m_hSocketEvent = ::WSACreateEvent();
    if (m_hSocketEvent == WSA_INVALID_EVENT) {
      m_hSocketEvent = NULL;
      return 0;
    }
  }
  CloseSocket();
  // Counted before the socket is stored: a read that sees the new socket sees its number.
  ++m_nSockets;
  m_socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, NULL, 0, WSA_FLAG_OVERLAPPED);
  if (m_socket == INVALID_SOCKET) return 0;
  linger lingerTime;
  // With linger on and a one-second time-out, a blocking closesocket waits at most one second for
  // unsent data.
  lingerTime.l_onoff = 1;
  lingerTime.l_linger = 1;
  ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&lingerTime),
               sizeof(lingerTime));
  return 1;
}

void CNetWorkConnection::WakeReceiveThread() {
  if (m_hSocketEvent != NULL) ::WSASetEvent(m_hSocketEvent);
}

bool CNetWorkConnection::IsReceiveThread() const {
  // Thread identifiers are compared because a handle value differs between threads.
  return IsPresent(m_hRecvThread) && ::GetThreadId(m_hRecvThread) == ::GetCurrentThreadId();
}

bool CNetWorkConnection::DeleteWhenReceiveEnds(CINetWorkClient* sink) {
  // On any other thread it returns false, and the caller must delete the objects itself.
  if (!IsReceiveThread()) return false;
  m_bStop = 1;
  m_bDeleteWithThread = true;
  m_pSinkToDelete = sink;
  return true;
}

void CNetWorkConnection::CloseSocket() {
  if (m_socket == INVALID_SOCKET) return;
  ::WSAEventSelect(m_socket, NULL, 0);
  u_long nonBlocking = 0;
  ::ioctlsocket(m_socket, FIONBIO, &nonBlocking);
  ::closesocket(m_socket);
  m_socket = INVALID_SOCKET;
}

void CNetWorkConnection::JoinReceiveThread() {
  if (!IsPresent(m_hRecvThread)) return;
  // Every wait of the thread is bounded and it is woken on each round, so this ends.
  while (::WaitForSingleObject(m_hRecvThread, 3000) == WAIT_TIMEOUT) WakeReceiveThread();
  ::CloseHandle(m_hRecvThread);
  m_hRecvThread = NULL;
}

void CNetWorkConnection::OnReceiveThreadEnd() {
  if (!m_bDeleteWithThread) return;
  // The fields are copied to locals because the object no longer exists after delete this. The
  // sink is deleted first, and the thread handle is closed last.
  CINetWorkClient* sink = m_pSinkToDelete;
  HANDLE thread = m_hRecvThread;
  m_hRecvThread = NULL;
  delete sink;
  delete this;
  if (IsPresent(thread)) ::CloseHandle(thread);
}
