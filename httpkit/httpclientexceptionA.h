#pragma once
// Error thrown by the HTTP client kit's narrow interface: a Win32/WinInet error code
// and a message.

#include <windows.h>

#include <string>

class httpclientexceptionA {
 public:
  httpclientexceptionA();
  httpclientexceptionA(const char* message, DWORD lastError = 0);

  const char* GetErrorMsg() const;
  DWORD GetLastError() const;

 private:
  std::string m_message;
  DWORD m_lastError = 0;
};
