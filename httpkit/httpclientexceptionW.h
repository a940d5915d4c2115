#pragma once
// Error thrown by the HTTP client kit's wide interface: a Win32/WinInet error code and
// a message.

#include <windows.h>

#include <string>

class httpclientexceptionW {
 public:
  httpclientexceptionW();
  httpclientexceptionW(const wchar_t* message, DWORD lastError = 0);

  const wchar_t* GetErrorMsg() const;
  DWORD GetLastError() const;

 private:
  std::wstring m_message;
  DWORD m_lastError = 0;
};
