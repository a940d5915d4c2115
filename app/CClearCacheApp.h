#pragma once
// The application object: the whole run of the utility on the user-interface thread.

#include <windows.h>

class CClearCacheApp {
 public:
  // Does nothing unless the command-line tail holds something; what it holds is never read.
  void Main(LPCWSTR lpCmdLine);

  HINSTANCE m_hInstance = nullptr;
};
