#pragma once
// The event sink of a TCP connection.

class CNetWorkConnection;

// Event codes passed to OnNetEvent; no others are reported.
enum {
  NET_EVENT_DATA = 1,            // bytes were read: data/length are the bytes
  NET_EVENT_RECV_ERROR = 4,      // a read failed: NULL or the socket error text
  NET_EVENT_CLOSED = 5,          // the peer closed the connection
  NET_EVENT_CONNECTED = 6,       // Connect established the connection
  NET_EVENT_CONNECT_FAILED = 7,  // Connect failed: the error text or NULL
};

class CINetWorkClient {
 public:
  virtual ~CINetWorkClient() {}
  // `data` is valid only during the call. For codes 1, 4 and 5, a result of 0 stops
  // the receive thread and no further event is reported.
  virtual int OnNetEvent(CNetWorkConnection* connection, const char* data, int length, int code) = 0;
};
