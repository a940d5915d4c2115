#include "messaging/CTcpConnection.h"

#include <process.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "common/ScopedLock.h"
#include "messaging/GetSocketErrorText.h"

namespace {

const DWORD kWaitMs = 3000;
// A send that waits looks at the connection's state this often.
const DWORD kWaitSliceMs = 20;
const int kReadSize = 8191;

}  // namespace

CTcpConnection::CTcpConnection(CINetWorkClient* sink) : CNetWorkConnection(sink), m_recvBuffer() {}

CTcpConnection::~CTcpConnection() { m_recvBuffer.Release(); }

int CTcpConnection::Report(const char* data, int length, int code) {
  CINetWorkClient* sink = m_pSink;
  if (sink == NULL) return 1;
  return sink->OnNetEvent(this, data, length, code);
}

int CTcpConnection::ConnectTo(const char* host, unsigned short port) {
  try {
    ScopedLock lock(&m_csConnect);
    // Longer text is no dotted IPv4 address; cutting it would name another host.
    if (host != NULL && ::strnlen(host, sizeof(m_szHost)) >= sizeof(m_szHost)) return 0;
    const int newPort = port != 0 ? port : m_nPort;
    if (!m_bDisconnected && (host == NULL || std::strcmp(host, m_szHost) == 0) && newPort == m_nPort) {
      return 0;
    }
    if (host != NULL) {
      std::memset(m_szHost, 0, sizeof(m_szHost));
      std::memcpy(m_szHost, host, std::strlen(host));
    }
    m_nPort = newPort;
    return Reconnect();
  } catch (const std::exception&) {
    return 0;
  }
}

int CTcpConnection::Reconnect() {
  m_bDisconnected = 1;
  return Connect();
}

CINetWorkClient* CTcpConnection::CurrentSink() {
  ScopedLock lock(&m_csCallback);
  return m_bStop ? NULL : m_pSink.load();
}

void CTcpConnection::DropStoppedReceiveThread() {
  if (!IsPresent(m_hRecvThread) || !m_bStop || IsReceiveThread()) return;
  JoinReceiveThread();
}

int CTcpConnection::Connect() {
  try {
    ScopedLock lock(&m_csConnect);
    if (!m_bDisconnected) return 1;
    if (m_bSendsEnded) return 0;
    DropStoppedReceiveThread();
    if (!CreateSocket() || m_nPort == 0) return 0;

    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::inet_addr(m_szHost);
    address.sin_port = ::htons(static_cast<u_short>(m_nPort));

    if (!IsPresent(m_hRecvThread)) {
      m_hRecvThread = reinterpret_cast<HANDLE>(::_beginthreadex(NULL, 0, &ReceiveThreadProc, this, 0, NULL));
    }
    ::WSAEventSelect(m_socket, m_hSocketEvent, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);

    if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == SOCKET_ERROR &&
        ::WSAGetLastError() != WSAEWOULDBLOCK) {
      const std::string text = GetSocketErrorText();
      Report(text.c_str(), 0, NET_EVENT_CONNECT_FAILED);
      return 0;
    }
    // The socket itself tells when the attempt has ended, not the receive thread: that
    // may be the caller (a sink or observer replying) and cannot see FD_CONNECT meanwhile.
    // Its FD_CONNECT waits for this lock, so this attempt decides its own outcome.
    if (WaitOnSocket(m_socket, ::GetTickCount(), false) == 1) {
      int error = 0;
      int size = sizeof(error);
      if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 &&
          error == 0) {
        m_bDisconnected = 0;
        Report(NULL, 0, NET_EVENT_CONNECTED);
        return 1;
      }
    }
    Report(NULL, 0, NET_EVENT_CONNECT_FAILED);
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
}

int CTcpConnection::WaitOnSocket(SOCKET socket, DWORD since, bool whileConnected) {
  for (;;) {
    if (m_bSendsEnded || (whileConnected && m_bDisconnected)) return 0;
    const DWORD spent = ::GetTickCount() - since;
    if (spent >= kWaitMs) return 0;
    const DWORD slice = std::min<DWORD>(kWaitMs - spent, kWaitSliceMs);
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket, &writable);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(socket, &failed);
    timeval wait = {0, static_cast<long>(slice * 1000)};
    const int ready = ::select(0, NULL, &writable, &failed, &wait);
    if (ready == 0) continue;
    return ready > 0 && FD_ISSET(socket, &writable) && !FD_ISSET(socket, &failed) ? 1 : -1;
  }
}

bool CTcpConnection::MarkForSocket(unsigned socketNumber, int disconnected) {
  // Under the connection lock, so that it never overrides a Connect under way.
  ScopedLock lock(&m_csConnect);
  if (m_nSockets != socketNumber) return false;
  m_bDisconnected = disconnected;
  return true;
}

void CTcpConnection::EndPartialStream() {
  ScopedLock lock(&m_csConnect);
  if (m_socket != INVALID_SOCKET) ::shutdown(m_socket, SD_SEND);
  m_bDisconnected = 1;
}

int CTcpConnection::Send(const char* data, int length) {
  try {
    if (!Connect()) return 0;
    int sent = 0;
    // The waits ask the socket itself, not the receive thread, whether it can take more:
    // the receive thread may be the caller (an observer replying) or busy elsewhere.
    DWORD progress = ::GetTickCount();
    while (sent < length && !m_bDisconnected && !m_bSendsEnded) {
      const SOCKET socket = m_socket;
      WSABUF buffer;
      buffer.len = static_cast<ULONG>(length - sent);
      buffer.buf = const_cast<char*>(data + sent);
      DWORD count = 0;
      if (::WSASend(socket, &buffer, 1, &count, 0, NULL, NULL) == 0) {
        sent += static_cast<int>(count);
        progress = ::GetTickCount();
        continue;
      }
      bool wait = false;
      switch (::WSAGetLastError()) {
        case WSAEWOULDBLOCK:
          wait = true;
          break;
        case WSAENOTSOCK:
        case WSAEADDRNOTAVAIL:
        case WSAENETDOWN:
        case WSAENETRESET:
        case WSAECONNABORTED:
        case WSAECONNRESET:
        case WSAENOTCONN:
        case WSAESHUTDOWN:
          return -3;
        default:
          m_bDisconnected = 1;
          return 0;
      }
      // Failed or gone: the next send tells how.
      if (wait && WaitOnSocket(socket, progress, true) == 0) break;
    }
    if (sent == length) return 1;
    // Part of the bytes went out and the rest will not: nothing may follow them on
    // this socket, or the peer would read the next packet glued to this fragment.
    if (sent > 0) EndPartialStream();
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
}

int CTcpConnection::OnRead() {
  int result = 1;
  try {
    CINetWorkClient* sink = NULL;
    bool failed = false;
    {
      // Disconnect closes the socket under this lock; the sink is called after it.
      ScopedLock lock(&m_csCallback);
      sink = m_pSink;
      if (sink == NULL || m_bStop) return 1;
      char buffer[kReadSize + 1];
      std::memset(buffer, 0, sizeof(buffer));
      WSABUF wsaBuffer;
      wsaBuffer.len = kReadSize;
      wsaBuffer.buf = buffer;
      DWORD received = 0;
      DWORD flags = 0;
      // The socket before its number: CreateSocket counts a socket before it stores it.
      const SOCKET socket = m_socket;
      m_nReadSocket = m_nSockets;
      if (::WSARecv(socket, &wsaBuffer, 1, &received, &flags, NULL, NULL) == SOCKET_ERROR) {
        if (::WSAGetLastError() == WSAEWOULDBLOCK) return 1;
        failed = true;
      } else if (received == 0) {
        return 1;
      } else if (!m_recvBuffer.Append(buffer, received)) {
        // The batch is lost; the sink learns of it as a failed read.
        failed = true;
      }
    }
    if (failed) return sink->OnNetEvent(this, NULL, 0, NET_EVENT_RECV_ERROR);
    result = sink->OnNetEvent(this, reinterpret_cast<const char*>(m_recvBuffer.m_pData + m_recvBuffer.m_nOffset),
                              static_cast<int>(m_recvBuffer.m_nLength), NET_EVENT_DATA);
    m_recvBuffer.ConsumeReceived(m_recvBuffer.m_nLength);
    return result;
  } catch (const std::exception&) {
    return result;
  }
}

unsigned __stdcall CTcpConnection::ReceiveThreadProc(void* connection) {
  CTcpConnection* self = static_cast<CTcpConnection*>(connection);
  try {
    self->ReceiveLoop();
  } catch (const std::exception&) {
    // Ending on its own: the next Connect starts a new thread.
    self->m_bStop = 1;
  }
  self->OnReceiveThreadEnd();
  return 0;
}

void CTcpConnection::ReceiveLoop() {
  // A dropped sink alone does not end the thread: after a reconnection it still has
  // to see FD_CONNECT, FD_WRITE and FD_CLOSE; it only reports nothing.
  while (!m_bStop) {
    const DWORD wait = ::WSAWaitForMultipleEvents(1, &m_hSocketEvent, TRUE, kWaitMs, FALSE);
    if (wait == WSA_WAIT_TIMEOUT) continue;
    if (wait == WSA_WAIT_FAILED) {
      ::Sleep(100);
      continue;
    }
    if (m_bStop) break;
    ::WSAResetEvent(m_hSocketEvent);
    WSANETWORKEVENTS events;
    std::memset(&events, 0, sizeof(events));
    // The socket before its number, as in OnRead. A sink may connect anew during the
    // pass: the events then belong to a socket that is gone.
    const SOCKET socket = m_socket;
    const unsigned socketNumber = m_nSockets;
    if (::WSAEnumNetworkEvents(socket, m_hSocketEvent, &events) != 0) continue;

    // The sink runs without the callback lock: an observer behind it may call the
    // manager, whose locks come before that one, and Disconnect can close the socket
    // meanwhile. Disconnect still waits for this thread, so no call outlives it.
    int result = 1;
    if (events.lNetworkEvents & FD_READ) {
      const int error = events.iErrorCode[FD_READ_BIT];
      if (error == 0) {
        result = OnRead();
      } else if (CINetWorkClient* sink = CurrentSink()) {
        ::WSASetLastError(error);
        const std::string text = GetSocketErrorText();
        result = sink->OnNetEvent(this, text.c_str(), 0, NET_EVENT_RECV_ERROR);
      }
    }
    if (events.lNetworkEvents & FD_WRITE) {
      if (events.iErrorCode[FD_WRITE_BIT] == 0) m_bWritable = 1;
      if (IsPresent(m_hWriteEvent)) ::SetEvent(m_hWriteEvent);
    }
    // The close of a socket that has been replaced meanwhile ends nothing.
    if ((events.lNetworkEvents & FD_CLOSE) && MarkForSocket(socketNumber, 1)) {
      if (IsPresent(m_hWriteEvent)) ::SetEvent(m_hWriteEvent);
      if (CINetWorkClient* sink = CurrentSink()) result = sink->OnNetEvent(this, NULL, 0, NET_EVENT_CLOSED);
    }
    if (events.lNetworkEvents & FD_CONNECT) {
      // Connect has reported its attempt by now; this marks one that succeeded only
      // after Connect gave up, unless it was closed at once.
      if (events.iErrorCode[FD_CONNECT_BIT] == 0 && !(events.lNetworkEvents & FD_CLOSE)) {
        MarkForSocket(socketNumber, 0);
      }
      if (IsPresent(m_hConnectEvent)) ::SetEvent(m_hConnectEvent);
    }
    if (result == 0) {
      m_bStop = 1;
      m_pSink = NULL;
    }
  }
}
