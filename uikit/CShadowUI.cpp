#include "uikit/CShadowUI.h"

#include "uikit/CPaintManagerUI.h"

namespace {

const wchar_t kShadowClass[] = L"UikitShadowWnd";

// After each show and each activation the shadow checks its place for a while: the display
// system restacks the window some time after either, and no message tells of it.
const UINT_PTR kOrderTimer = 1;
const UINT kOrderCheckMs = 50;
const int kOrderChecks = 20;

void StartOrderChecks(HWND shadow, int& checksLeft) {
  checksLeft = kOrderChecks;
  SetTimer(shadow, kOrderTimer, kOrderCheckMs, nullptr);
}

// No visible window above it but topmost ones.
bool OnTop(HWND hwnd) {
  for (HWND w = GetWindow(hwnd, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
    if (IsWindowVisible(w)) return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  }
  return true;
}

}  // namespace

CShadowUI::CShadowUI(const TImageInfo& image, int size, const RECT& corner)
    : m_image(image), m_size(size < 0 ? 0 : size), m_corner(corner) {}

CShadowUI::~CShadowUI() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

bool CShadowUI::EnsureWindow() {
  if (m_hWnd != nullptr) return true;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WndProc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.lpszClassName = kShadowClass;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // Not owned: an owned window would stay above its owner, and the shadow lies below it.
  m_hWnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kShadowClass,
                           nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, CPaintManagerUI::GetInstance(), nullptr);
  if (m_hWnd == nullptr) return false;
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

LRESULT CALLBACK CShadowUI::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CShadowUI*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && self->m_owner != nullptr) {
    if (msg == WM_WINDOWPOSCHANGING && !self->m_raising) {
      // Any other place in the order than just below the window is turned into that one.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if ((pos->flags & SWP_NOZORDER) == 0 && pos->hwndInsertAfter != self->m_owner && IsWindow(self->m_owner))
        pos->hwndInsertAfter = self->m_owner;
    } else if (msg == WM_TIMER && wParam == kOrderTimer) {
      self->KeepBelowOwner();
      if (--self->m_checksLeft <= 0) KillTimer(hwnd, kOrderTimer);
      return 0;
    } else if (msg == kOwnerActivated) {
      if (IsWindowVisible(hwnd)) {
        self->KeepBelowOwner();
        StartOrderChecks(hwnd, self->m_checksLeft);
      }
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CShadowUI::KeepBelowOwner() {
  if (!IsWindow(m_owner) || !IsWindowVisible(m_hWnd) || GetWindow(m_owner, GW_HWNDNEXT) == m_hWnd) return;
  HWND above = GetWindow(m_owner, GW_HWNDPREV);
  while (above != nullptr && above != m_hWnd) above = GetWindow(above, GW_HWNDPREV);
  if (above == nullptr) {
    if (!OnTop(m_owner)) {
      // Below the window but not next to it: bring the shadow up to it.
      SetWindowPos(m_hWnd, m_owner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return;
    }
    // Below the window on top, with others between (it was raised when activated again):
    // what X shows follows only a window raised to the top, so the shadow goes there first
    // and the window over it next.
    m_raising = true;
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_raising = false;
  }
  // Above it: raise the window to just over the shadow, or to the top of the ordinary
  // windows when the one over the shadow is topmost (the window would become topmost too).
  // Lowering the shadow instead would change only the system's order: what X shows follows
  // a window that is raised.
  HWND over = GetWindow(m_hWnd, GW_HWNDPREV);
  if (over == nullptr || (GetWindowLongPtrW(over, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) over = HWND_TOP;
  SetWindowPos(m_owner, over, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CShadowUI::Update(HWND owner) {
  if (m_size <= 0 || m_image.hBitmap == nullptr) return;
  if (!IsWindow(owner) || !IsWindowVisible(owner) || IsIconic(owner) || IsZoomed(owner)) {
    if (m_hWnd != nullptr) ShowWindow(m_hWnd, SW_HIDE);
    return;
  }
  if (!EnsureWindow()) return;
  m_owner = owner;
  RECT rc;
  GetWindowRect(owner, &rc);
  InflateRect(&rc, m_size, m_size);
  const int cx = rc.right - rc.left;
  const int cy = rc.bottom - rc.top;
  const POINT origin = {rc.left, rc.top};
  if (cx != m_painted.cx || cy != m_painted.cy) Paint(cx, cy, origin);
  const bool showing = !IsWindowVisible(m_hWnd);
  SetWindowPos(m_hWnd, owner, rc.left, rc.top, cx, cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (showing) StartOrderChecks(m_hWnd, m_checksLeft);
}

void CShadowUI::Paint(int cx, int cy, POINT origin) {
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = cx;
  bmi.bmiHeader.biHeight = -cy;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (canvas == nullptr) return;
  HDC canvasDC = CreateCompatibleDC(nullptr);
  HDC imageDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldCanvas = SelectObject(canvasDC, canvas);
  HGDIOBJ oldImage = SelectObject(imageDC, m_image.hBitmap);

  // Nine parts: source and destination edges, clamped so that the corners fit.
  const int iw = m_image.nX, ih = m_image.nY;
  const int sl = m_corner.left, st = m_corner.top, sr = m_corner.right, sb = m_corner.bottom;
  const int sx[4] = {0, sl, iw - sr, iw};
  const int sy[4] = {0, st, ih - sb, ih};
  const int dx[4] = {0, sl, cx - sr, cx};
  const int dy[4] = {0, st, cy - sb, cy};
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  if (sx[1] <= sx[2] && sy[1] <= sy[2] && dx[1] <= dx[2] && dy[1] <= dy[2] && sl >= 0 && st >= 0 && sr >= 0 &&
      sb >= 0) {
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        const int sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
        const int dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
        if (sw > 0 && sh > 0 && dw > 0 && dh > 0)
          AlphaBlend(canvasDC, dx[col], dy[row], dw, dh, imageDC, sx[col], sy[row], sw, sh, blend);
      }
    }
  } else {
    AlphaBlend(canvasDC, 0, 0, cx, cy, imageDC, 0, 0, iw, ih, blend);
  }

  POINT source = {0, 0};
  SIZE size = {cx, cy};
  POINT position = origin;
  HDC screen = GetDC(nullptr);
  UpdateLayeredWindow(m_hWnd, screen, &position, &size, canvasDC, &source, 0, const_cast<BLENDFUNCTION*>(&blend),
                      ULW_ALPHA);
  ReleaseDC(nullptr, screen);
  m_painted = size;

  SelectObject(imageDC, oldImage);
  SelectObject(canvasDC, oldCanvas);
  DeleteDC(imageDC);
  DeleteDC(canvasDC);
  DeleteObject(canvas);
}
