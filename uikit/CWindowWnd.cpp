/*
 * Wraps a Win32 window. The class is registered on each Create, with the shared static __WndProc.
 * The object pointer travels as the create parameter, is stored in GWLP_USERDATA at WM_NCCREATE,
 * and every later message goes to the virtual HandleMessage. At WM_NCDESTROY the link is cut and
 * OnFinalMessage runs last. ShowModal runs its own message loop with the owner disabled.
 */
#include "uikit/CWindowWnd.h"

#include "uikit/CPaintManagerUI.h"

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = GetClassStyle();
  wc.lpfnWndProc = CWindowWnd::__WndProc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = GetWindowClassName();
  if (RegisterClassExW(&wc) != 0) return true;
  // A class that is already registered counts as success.
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                        int cy, HMENU hMenu) {
  if (!RegisterWindowClass()) return nullptr;
  // On failure after WM_NCCREATE the object may already be gone (OnFinalMessage):
  // only the returned handle is used here.
  return CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy, hwndParent, hMenu,
                         CPaintManagerUI::GetInstance(), this);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                        HMENU hMenu) {
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                hMenu);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!::IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
  const HWND hWnd = m_hWnd;  // the object may be deleted while the loop runs
  if (!::IsWindow(hWnd)) return 0;
  UINT nRet = IDCANCEL;
  // Disabling the owner makes the window modal.
  const HWND owner = ::GetWindow(hWnd, GW_OWNER);
  ::ShowWindow(hWnd, SW_SHOWNORMAL);
  if (owner != nullptr) ::EnableWindow(owner, FALSE);
  MSG msg;
  while (::IsWindow(hWnd)) {
    // Waiting input goes first: posted messages are otherwise always taken before it, so a
    // thread that keeps posting to the window would keep its clicks and keys away.
    const BOOL rc =
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT) ? TRUE : ::GetMessageW(&msg, nullptr, 0, 0);
    if (rc == -1) break;
    // A zero return means WM_QUIT.
    if (rc == 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the outer loop
      break;
    }
    // Only a WM_CLOSE that passes through this loop, such as the one Close posts, sets the result;
    // otherwise IDCANCEL stays. The owner is enabled again before the close is dispatched, so it
    // is usable once the window goes away.
    if (msg.hwnd == hWnd && msg.message == WM_CLOSE) {
      nRet = static_cast<UINT>(msg.wParam);
      if (owner != nullptr) ::EnableWindow(owner, TRUE);
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  // This also covers the exits on error and on WM_QUIT.
  if (owner != nullptr) {
    ::EnableWindow(owner, TRUE);
    ::SetFocus(owner);
  }
  return nRet;
}

void CWindowWnd::Close(UINT nRet) {
  // The message is posted, so the caller returns before the window handles it, and nRet reaches
  // ShowModal in wParam.
  if (::IsWindow(m_hWnd)) ::PostMessageW(m_hWnd, WM_CLOSE, static_cast<WPARAM>(nRet), 0);
}

void CWindowWnd::CenterWindow() {
  if (!::IsWindow(m_hWnd)) return;
  RECT rcWindow;
  ::GetWindowRect(m_hWnd, &rcWindow);
  const int cx = rcWindow.right - rcWindow.left;
  const int cy = rcWindow.bottom - rcWindow.top;

  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  const RECT work = mi.rcWork;

  RECT center = work;
  const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &center);

  // The window centres on a visible, non-minimized owner, otherwise on the work area, and is then
  // pushed inside the work area. Example: work area 0..1920 wide, window 800 wide, owner
  // 1500..1900: x = (3400 - 800) / 2 = 1300, which ends at 2100, so x becomes 1120. The left and
  // top limits come last, so a window larger than the work area keeps its top-left corner visible.
  int x = (center.left + center.right - cx) / 2;
  int y = (center.top + center.bottom - cy) / 2;
  if (x + cx > work.right) x = work.right - cx;
  if (y + cy > work.bottom) y = work.bottom - cy;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT nRes) {
  const HINSTANCE module = CPaintManagerUI::GetResourceDll();
  // Both sizes come from the resource module, and each is set only if it loads. LR_SHARED leaves
  // the icons to the system, so they are not destroyed here.
  HICON big = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(nRes), IMAGE_ICON,
                                              ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                                              LR_DEFAULTCOLOR | LR_SHARED));
  if (big != nullptr) ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  HICON small = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(nRes), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                LR_DEFAULTCOLOR | LR_SHARED));
  if (small != nullptr) ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  RECT rc;
  if (!::GetClientRect(m_hWnd, &rc)) return;
  // The client rectangle starts at 0,0, so right and bottom are its size; -1 keeps that dimension.
  // AdjustWindowRectEx then turns the client size into the outer size, menu included.
  if (cx != -1) rc.right = cx;
  if (cy != -1) rc.bottom = cy;
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
  if (!::AdjustWindowRectEx(&rc, style, ::GetMenu(m_hWnd) != nullptr, exStyle)) return;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND /*hWnd*/) {}

LRESULT CALLBACK CWindowWnd::__WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  // Messages that arrive before WM_NCCREATE find USERDATA still empty and go to DefWindowProc.
  if (uMsg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    self = static_cast<CWindowWnd*>(cs->lpCreateParams);
    if (self != nullptr) {
      self->m_hWnd = hWnd;
      ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (uMsg == WM_NCDESTROY && self != nullptr) {
      // Default handling runs while the object still exists. The link is then cleared so no later
      // message reaches the object, and OnFinalMessage comes last, with the result saved
      // beforehand.
      const LRESULT result = ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
      ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
      self->m_hWnd = nullptr;
      self->OnFinalMessage(hWnd);  // may delete the object
      return result;
    }
  }
  if (self != nullptr) return self->HandleMessage(uMsg, wParam, lParam);
  return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}
