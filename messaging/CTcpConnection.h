#pragma once
// The TCP connection: connects (again) on demand, sends whole buffers with bounded
// waits (a buffer that goes out only in part ends the socket's stream), and runs one
// receive thread that reports reads and state changes to the sink.

#include "messaging/CNetWorkConnection.h"
#include "messaging/ReceiveBuffer.h"

class CTcpConnection : public CNetWorkConnection {
 public:
  explicit CTcpConnection(CINetWorkClient* sink);
  ~CTcpConnection() override;

  int Send(const char* data, int length) override;
  int Reconnect() override;
  int OnRead() override;

  // Sets the peer (a NULL host or port 0 keeps the stored one) and connects: the
  // result of Reconnect, or 0 when already connected to that peer or when the host is
  // longer than the 15 characters of dotted IPv4 text.
  int ConnectTo(const char* host, unsigned short port);
  // 1 when connected (connecting first when needed), else 0.
  int Connect();

  static unsigned __stdcall ReceiveThreadProc(void* connection);

 private:
  void ReceiveLoop();
  // A receive thread that stopped on its own (its sink said 0) is waited for and
  // forgotten, so that connecting again starts a new one.
  void DropStoppedReceiveThread();
  int Report(const char* data, int length, int code);
  // Waits on `socket` itself until it can take bytes (1) or has failed or gone (-1), or
  // gives up (0): 3 s after `since`, once sends are ended, or, when `whileConnected`,
  // once the connection is marked disconnected. Any thread may wait so, the receive
  // thread too.
  int WaitOnSocket(SOCKET socket, DWORD since, bool whileConnected);
  // Marks the connection (dis)connected for a network event of socket `socketNumber`,
  // unless a newer socket has replaced that one (false).
  bool MarkForSocket(unsigned socketNumber, int disconnected);
  // After a packet that went out in part: the socket sends nothing more and the next
  // Send connects anew.
  void EndPartialStream();
  // The sink to report to, or NULL once stopped or disconnected.
  CINetWorkClient* CurrentSink();

  ReceiveBuffer m_recvBuffer;
};
