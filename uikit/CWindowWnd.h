#pragma once
// A Win32 window owned by a C++ object: class registration, creation with the object
// as creation parameter, message dispatch to HandleMessage, centring, a modal loop.

#include <windows.h>

class CWindowWnd {
 public:
  CWindowWnd() = default;
  virtual ~CWindowWnd() = default;
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }  // NOLINT

  bool RegisterWindowClass();
  // Registers the class and creates the window; null when either fails. A failure after
  // WM_NCCREATE has already run OnFinalMessage, so the caller must not touch the object then.
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle,
              int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT,
              int cy = CW_USEDEFAULT, HMENU hMenu = NULL);
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
              HMENU hMenu = NULL);

  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Shows the window and runs a message loop until it is destroyed; returns the
  // code given to Close (IDCANCEL when closed otherwise). The loop keeps the window
  // handle itself and never touches this object once the window is gone.
  UINT ShowModal();
  // Posts WM_CLOSE with the code as wParam.
  void Close(UINT nRet = IDOK);
  // Centres on the owner, or on the work area of the nearest monitor, kept inside it.
  void CenterWindow();
  void SetIcon(UINT nRes);
  void ResizeClient(int cx = -1, int cy = -1);

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

 protected:
  virtual LPCTSTR GetWindowClassName() const = 0;
  virtual UINT GetClassStyle() const { return 0; }
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Called after the window's last message (WM_NCDESTROY), the handle already gone.
  virtual void OnFinalMessage(HWND hWnd);

  static LRESULT CALLBACK __WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
};
