#pragma once
// HTTP client of the kit, over WinInet, parameterised by character width. What is
// here: construction, cancellation of a request in progress and destruction. Nothing
// in the system sends a request, so no request code lives here.

#include <windows.h>
#include <wininet.h>

template <typename HttpTool, typename HttpEncoder>
class CHttpClientT {
 public:
  CHttpClientT() = default;
  ~CHttpClientT() { Cancel(); }

  CHttpClientT(const CHttpClientT&) = delete;
  CHttpClientT& operator=(const CHttpClientT&) = delete;

  // Closes the handles of a request in progress; does nothing when none is.
  void Cancel() {
    Close(m_hRequest);
    Close(m_hConnection);
    Close(m_hInternet);
  }

 private:
  static void Close(HINTERNET& handle) {
    if (handle) {
      ::InternetCloseHandle(handle);
      handle = nullptr;
    }
  }

  HINTERNET m_hInternet = nullptr;
  HINTERNET m_hConnection = nullptr;
  HINTERNET m_hRequest = nullptr;
};
