#include "app/CClearCacheWindow.h"

#include "app/CClearCacheThread.h"
#include "uikit/CControlUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CProgressUI.h"
#include "uikit/CResourceManager.h"

LPCTSTR CClearCacheWindow::GetWindowClassName() const { return L"CClearCacheWindow"; }

void CClearCacheWindow::OnFinalMessage(HWND /*hWnd*/) { delete this; }

CClearCacheWindow::~CClearCacheWindow() = default;

void CClearCacheWindow::InitWindow() {
  m_pProgress = static_cast<CProgressUI*>(m_PaintManager.FindControl(L"cleanprogress"));
  m_pInfoLabel = static_cast<CLabelUI*>(m_PaintManager.FindControl(L"showinfolb"));
}

LPCTSTR CClearCacheWindow::GetSkinType() { return L"XML"; }

// The skin is resource 129; the kit takes the number from this text.
CDuiString CClearCacheWindow::GetSkinFile() { return CDuiString(L"129"); }

void CClearCacheWindow::Notify(TNotifyUI& msg) {
  if (msg.sType == L"click" && msg.pSender != nullptr && msg.pSender->GetName() == L"clearbtn") {
    // The worker owns itself from here on: its supervisor deletes it after the run.
    CClearCacheThread* worker = new CClearCacheThread(m_hWnd);
    worker->Start(true);
  }
  WindowImplBase::Notify(msg);
}

LRESULT CClearCacheWindow::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam,
                                               BOOL& bHandled) {
  switch (uMsg) {
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
    case WM_CLEAN_CACHE_TOTAL:
      if (m_pProgress != nullptr) m_pProgress->SetMaxValue(static_cast<int>(wParam));
      break;
    case WM_CLEAN_CACHE_STEP:
      if (m_pInfoLabel != nullptr)
        m_pInfoLabel->SetText(CResourceManager::GetInstance()->GetText(L"id_start_clean_cache"));
      // SetValue ignores values above the maximum, so extra steps leave the bar full.
      if (m_pProgress != nullptr) m_pProgress->SetValue(m_pProgress->GetValue() + 1);
      break;
    case WM_CLEAN_CACHE_FINISH:
      if (m_pProgress != nullptr) m_pProgress->SetValue(m_pProgress->GetMaxValue());
      if (m_pInfoLabel != nullptr)
        m_pInfoLabel->SetText(CResourceManager::GetInstance()->GetText(L"id_clean_cache_finish"));
      break;
    default:
      break;
  }
  // Every message also goes on to the kit's and the system's default handling.
  return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
