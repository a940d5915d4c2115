#pragma once
// Windows Sockets started for the lifetime of the object (declare it before any
// member that opens sockets).

#include <winsock2.h>

class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data = {};
    m_started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (m_started) ::WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool Started() const { return m_started; }

 private:
  bool m_started = false;
};
