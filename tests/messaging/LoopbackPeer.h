#pragma once
// A TCP server on 127.0.0.1 driven by the test thread: accepts one connection at a
// time, sends and reads with bounded waits, and can play a host that never answers.

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

class LoopbackPeer {
 public:
  explicit LoopbackPeer(int backlog = 8) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
    address.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(m_listen, backlog);
    int size = sizeof(address);
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
  }
  ~LoopbackPeer() {
    CloseConnection();
    for (SOCKET s : m_fillers) ::closesocket(s);
    if (m_listen != INVALID_SOCKET) ::closesocket(m_listen);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  unsigned short Port() const { return m_port; }
  bool Listening() const { return m_listen != INVALID_SOCKET && m_port != 0; }

  // Accepts the next pending connection in place of the current one.
  bool Accept(DWORD timeoutMs = 5000) {
    if (!Readable(m_listen, timeoutMs)) return false;
    CloseConnection();
    m_conn = ::accept(m_listen, NULL, NULL);
    m_received.clear();
    return m_conn != INVALID_SOCKET;
  }

  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const int n = ::send(m_conn, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads until at least `count` bytes have come in since Accept, or the time is up.
  bool WaitReceived(size_t count, DWORD timeoutMs = 5000) {
    return ReadUntil([&] { return m_received.size() >= count; }, timeoutMs);
  }

  // Reads until `text` has come in since Accept, or the time is up.
  bool WaitForText(const std::string& text, DWORD timeoutMs = 5000) {
    return ReadUntil([&] { return m_received.find(text) != std::string::npos; }, timeoutMs);
  }

  // Reads for `ms` milliseconds (to see that nothing more comes).
  void Drain(DWORD ms) {
    const DWORD start = ::GetTickCount();
    for (;;) {
      const DWORD spent = ::GetTickCount() - start;
      if (spent >= ms || !ReadOnce(ms - spent)) return;
    }
  }

  // True once the other side has closed the connection (recv gives 0 or fails).
  bool WaitClosedByOther(DWORD timeoutMs = 5000) {
    const DWORD start = ::GetTickCount();
    for (;;) {
      const DWORD spent = ::GetTickCount() - start;
      if (spent >= timeoutMs) return false;
      if (!Readable(m_conn, timeoutMs - spent)) return false;
      char buffer[4096];
      const int n = ::recv(m_conn, buffer, sizeof(buffer), 0);
      if (n <= 0) return true;
      m_received.append(buffer, static_cast<size_t>(n));
    }
  }

  const std::string& Received() const { return m_received; }

  void CloseConnection() {
    if (m_conn == INVALID_SOCKET) return;
    ::closesocket(m_conn);
    m_conn = INVALID_SOCKET;
  }

  // Drops the connection with a reset instead of an orderly close.
  void ResetConnection() {
    if (m_conn == INVALID_SOCKET) return;
    linger abort = {};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    ::setsockopt(m_conn, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof(abort));
    CloseConnection();
  }

  // Fills the listen queue with connections nobody accepts, so that a further connect
  // attempt gets no answer. False when the queue could not be seen to be full.
  bool FillBacklog() {
    for (int i = 0; i < 32; ++i) {
      SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      u_long nonBlocking = 1;
      ::ioctlsocket(s, FIONBIO, &nonBlocking);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
      address.sin_port = htons(m_port);
      ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
      m_fillers.push_back(s);
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(s, &writable);
      timeval wait = {0, 500 * 1000};
      if (::select(0, NULL, &writable, NULL, &wait) == 0) return true;
    }
    return false;
  }

 private:
  static bool Readable(SOCKET s, DWORD timeoutMs) {
    if (s == INVALID_SOCKET) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait = {static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
    return ::select(0, &readable, NULL, NULL, &wait) == 1;
  }

  template <class Done>
  bool ReadUntil(Done done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
      const DWORD spent = ::GetTickCount() - start;
      if (spent >= timeoutMs || !ReadOnce(timeoutMs - spent)) return done();
    }
    return true;
  }

  bool ReadOnce(DWORD timeoutMs) {
    if (!Readable(m_conn, timeoutMs)) return false;
    char buffer[65536];
    const int n = ::recv(m_conn, buffer, sizeof(buffer), 0);
    if (n <= 0) return false;
    m_received.append(buffer, static_cast<size_t>(n));
    return true;
  }

  SOCKET m_listen = INVALID_SOCKET;
  SOCKET m_conn = INVALID_SOCKET;
  unsigned short m_port = 0;
  std::string m_received;
  std::vector<SOCKET> m_fillers;
};
