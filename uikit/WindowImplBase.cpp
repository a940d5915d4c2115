/*
 * Runs a skinned window. HandleMessage answers the frame messages itself so the client area covers
 * the whole window. Each remaining message goes to HandleCustomMessage, then the paint manager,
 * then CWindowWnd's default handling, stopping at the first that handles it. OnCreate builds the
 * control tree from the skin and registers the window as a notifier, so clicks come back through
 * Notify to OnClick.
 */
#include "uikit/WindowImplBase.h"

#include <windowsx.h>

#include "uikit/CControlUI.h"
#include "uikit/CDialogBuilder.h"

void WindowImplBase::Notify(TNotifyUI& msg) {
  if (msg.sType == L"click") OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
  // The code 1 goes to Close and becomes what ShowModal returns.
  if (msg.pSender != nullptr && msg.pSender->GetName() == L"closebtn") Close(1);
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  return wParam == VK_ESCAPE ? TRUE : FALSE;
}

void WindowImplBase::OnFinalMessage(HWND /*hWnd*/) {}

LRESULT WindowImplBase::HandleCustomMessage(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnCreate(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL& bHandled) {
  bHandled = TRUE;
  // The skin draws the whole window: no caption of the system's.
  const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // Init must come first because the builder is handed this paint manager.
  m_PaintManager.Init(m_hWnd);
  const CDuiString skin = GetSkinFile();
  CDialogBuilder builder;
  CControlUI* root = builder.Create(skin, GetSkinType(), &m_PaintManager);
  // A skin that fails to load shows a message box naming the skin and ends the process with code
  // 1.
  if (root == nullptr) {
    const CDuiString text = CDuiString(L"\u52A0\u8F7D\u8D44\u6E90\u6587\u4EF6\u5931\u8D25\uFF1A") + skin;
    ::MessageBoxW(nullptr, text, L"Duilib", MB_OK);
    ::ExitProcess(1);
  }
  m_PaintManager.AttachDialog(root);
  m_PaintManager.AddNotifier(this);

  // The skin's initial size applies only when both sides are positive.
  const SIZE size = m_PaintManager.GetInitSize();
  if (size.cx > 0 && size.cy > 0)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_PaintManager.UpdateLayout();

  // InitWindow runs after layout, so controls already have their positions.
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWnd, &pt);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // No size box: the edges are ordinary client area.
  const RECT caption = m_PaintManager.GetCaptionRect();
  // The caption rectangle's left and right are insets from the client edges, while top and bottom
  // are measured from the client top; with caption {0,0,0,30} the top 30 rows count as caption.
  if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= client.top + caption.top &&
      pt.y < client.top + caption.bottom) {
    CControlUI* control = m_PaintManager.FindControl(pt);
    // Points over no control, or over a drag-area control, move the window; other controls get
    // HTCLIENT and so receive mouse input.
    if (control == nullptr || control->IsDragArea()) return HTCAPTION;
  }
  return HTCLIENT;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  BOOL bHandled = TRUE;
  switch (uMsg) {
    case WM_CREATE:
      lRes = OnCreate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCCALCSIZE:
      lRes = 0;  // the client area is the whole window
      break;
    case WM_NCACTIVATE:
      // A minimised window keeps the default handling.
      if (::IsIconic(m_hWnd)) bHandled = FALSE;
      else lRes = TRUE;  // nothing of the system's frame to repaint
      break;
    case WM_NCPAINT:
      lRes = 0;
      break;
    case WM_NCHITTEST:
      lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
      break;
    case WM_KEYDOWN:
      // A nonzero answer swallows the key with result 0.
      if (ResponseDefaultKeyEvent(wParam)) lRes = 0;
      else bHandled = FALSE;
      break;
    default:
      bHandled = FALSE;
      break;
  }
  if (bHandled) return lRes;

  lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return lRes;

  if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}
