#pragma once
// Error thrown by the HTTP client kit's wide interface: a Win32/WinInet error code and
// a message.

#include <windows.h>

#include <string>

class httpclientexceptionW {
 public:
  httpclientexceptionW() = default;
  httpclientexceptionW(const wchar_t* message, DWORD lastError = 0)
      : m_message(message ? message : L""), m_lastError(lastError) {}

  const wchar_t* GetErrorMsg() const { return m_message.c_str(); }
  DWORD GetLastError() const { return m_lastError; }

 private:
  std::wstring m_message;
  DWORD m_lastError = 0;
};
