// The reference for the start-up benchmark: one centred 470x295 popup window, nothing else.
#include <windows.h>

namespace {

// WM_DESTROY posts quit code 0, which ends the loop in wWinMain. Everything else goes to
// DefWindowProcW, which turns the benchmark's WM_CLOSE into the window's destruction.
LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = CreateSolidBrush(RGB(0x23, 0x23, 0x23));
  // The benchmark finds the window by this class name, so the two texts must match.
  wc.lpszClassName = L"BareBenchWindow";
  if (!RegisterClassExW(&wc)) return 1;
  const int w = 470, h = 295;
  RECT work;
  // The window is centred in the work area: for a work area of 0,0 to 1920,1040 it starts at x =
  // (1920 - 470) / 2 = 725 and y = (1040 - 295) / 2 = 372.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  HWND hwnd = CreateWindowExW(WS_EX_WINDOWEDGE, wc.lpszClassName, L"",
                              WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU,
                              work.left + (work.right - work.left - w) / 2,
                              work.top + (work.bottom - work.top - h) / 2, w, h, nullptr,
                              nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 on error; testing for > 0 ends the loop on both.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
