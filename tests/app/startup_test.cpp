// The start-up run in process, where the system refuses the window: without a window
// nobody posts the quit message, so the run must skip both loops and still release COM.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <thread>

#include "app/CClearCacheApp.h"

namespace {

// A class of the utility's name registered first: the kit accepts the existing class and
// the system then refuses every window of it at WM_NCCREATE.
LRESULT CALLBACK RefusingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) return FALSE;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(ClearCacheAppTest, WindowThatCannotBeCreatedEndsTheRunAndReleasesCom) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RefusingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"CClearCacheWindow";
  ASSERT_NE(0, RegisterClassExW(&wc));

  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, done);
  HRESULT comAfter = E_FAIL;
  bool quitLeft = true;
  std::thread ui([&] {
    CClearCacheApp app;
    app.m_hInstance = GetModuleHandleW(nullptr);
    app.Main(L"x");
    // S_OK, not S_FALSE: the run left COM uninitialised on its thread.
    comAfter = CoInitialize(nullptr);
    if (SUCCEEDED(comAfter)) CoUninitialize();
    MSG msg;
    quitLeft = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    SetEvent(done);
  });
  const DWORD wait = WaitForSingleObject(done, 15000);
  EXPECT_EQ(WAIT_OBJECT_0, wait) << "the run did not end without its window";
  if (wait != WAIT_OBJECT_0) {
    ui.detach();  // the loop waits for a quit message that never comes
    return;
  }
  ui.join();
  CloseHandle(done);
  EXPECT_EQ(S_OK, comAfter);
  EXPECT_FALSE(quitLeft);
}

}  // namespace
