/*
 * Starts the application with the module instance and command-line tail, then exits with 0
 * whatever happened.
 */
#include <windows.h>

#include "app/CClearCacheApp.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR lpCmdLine,
                    int /*nCmdShow*/) {
  CClearCacheApp app;
  // Must be set before Main, which hands it to the kit.
  app.m_hInstance = hInstance;
  app.Main(lpCmdLine);
  return 0;
}
