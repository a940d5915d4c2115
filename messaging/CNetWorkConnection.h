#pragma once
// One IPv4 TCP client connection with event selection: the state and the socket
// set-up shared by the connection kinds. CTcpConnection adds connecting, sending and
// the receive thread.

#include <winsock2.h>
#include <windows.h>

#include <atomic>

#include "messaging/CINetWorkClient.h"
#include "messaging/NetAddress.h"

class CNetWorkConnection {
 public:
  virtual ~CNetWorkConnection();

  // 1 when all bytes went out, 0 on failure, -3 when the connection is gone.
  virtual int Send(const char* data, int length) = 0;
  // Closes the socket, drops the sink and ends the receive thread. Called by the
  // owner before it deletes the connection.
  virtual void Disconnect();
  virtual void GetAddress(NetAddress* address);
  // A fresh socket for the next connect attempt: 1, or 0 on failure.
  virtual int CreateSocket();
  virtual int Reconnect() = 0;
  // One read on the receive thread; the result counts as the sink's.
  virtual int OnRead() = 0;

  // Ends the receive thread's current wait at once.
  void WakeReceiveThread();
  // For an owner about to disconnect: sends and connects under way give up within a
  // few milliseconds (returning 0), and no new one begins.
  void EndSends() { m_bSendsEnded = 1; }

  // True when called on this connection's receive thread.
  bool IsReceiveThread() const;
  // Which socket the bytes of the data event under way came from: every socket that
  // the connection opens has a new number, so a sink can tell one stream from the next.
  unsigned ReadSocketNumber() const { return m_nReadSocket; }
  // For an owner that stops the connection from inside one of its own callbacks,
  // where the receive thread cannot be waited for: once Disconnect has run there, the
  // receive thread deletes `sink` and then this connection when its pass is over.
  // False (nothing scheduled) on any other thread.
  bool DeleteWhenReceiveEnds(CINetWorkClient* sink);

  // A handle counts as absent when it is NULL or INVALID_HANDLE_VALUE.
  static bool IsPresent(HANDLE handle) { return handle != NULL && handle != INVALID_HANDLE_VALUE; }

 protected:
  explicit CNetWorkConnection(CINetWorkClient* sink);
  CNetWorkConnection(const CNetWorkConnection&) = delete;
  CNetWorkConnection& operator=(const CNetWorkConnection&) = delete;

  // Closes the socket without leaving it behind: a non-blocking socket with a linger
  // time can refuse to close, so the event selection goes first.
  void CloseSocket();
  // Waits until the receive thread has ended, waking it on every round, then forgets
  // it. Never called on the receive thread itself.
  void JoinReceiveThread();
  // Runs as the receive thread's last step.
  void OnReceiveThreadEnd();

  friend class CNetWorkManager;

  std::atomic<CINetWorkClient*> m_pSink;
  char m_szHost[16];
  int m_nPort;
  SOCKET m_socket;
  WSAEVENT m_hSocketEvent;
  HANDLE m_hWriteEvent;
  std::atomic<int> m_bWritable;
  HANDLE m_hConnectEvent;
  HANDLE m_hRecvThread;
  std::atomic<int> m_bStop;
  std::atomic<int> m_bDisconnected;
  CRITICAL_SECTION m_csConnect;
  CRITICAL_SECTION m_csCallback;
  // Sockets opened so far; the number of the one being read.
  std::atomic<unsigned> m_nSockets;
  unsigned m_nReadSocket;
  // Set once by EndSends, never cleared.
  std::atomic<int> m_bSendsEnded;

 private:
  bool m_bDeleteWithThread;
  CINetWorkClient* m_pSinkToDelete;
};
