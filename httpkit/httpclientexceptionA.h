#pragma once
// Error thrown by the HTTP client kit's narrow interface: a Win32/WinInet error code
// and a message.

#include <windows.h>

#include <string>

class httpclientexceptionA {
 public:
  httpclientexceptionA() = default;
  httpclientexceptionA(const char* message, DWORD lastError = 0)
      : m_message(message ? message : ""), m_lastError(lastError) {}

  const char* GetErrorMsg() const { return m_message.c_str(); }
  DWORD GetLastError() const { return m_lastError; }

 private:
  std::string m_message;
  DWORD m_lastError = 0;
};
