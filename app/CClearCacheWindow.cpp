#include "app/CClearCacheWindow.h"

#include <algorithm>

#include "app/CClearCacheThread.h"
#include "uikit/CControlUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CProgressUI.h"
#include "uikit/CResourceManager.h"

namespace {
// A batch of steps ends after this long even while a worker keeps posting, and a window
// busy with steps paints at least this often.
constexpr ULONGLONG kStepBatchMs = 50;
}  // namespace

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
      OnCleanCacheSteps();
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

void CClearCacheWindow::OnCleanCacheSteps() {
  // Only while the next progress message is a step: totals and finishes, of this run or of
  // another worker's, keep their place. One look at the queue per message, so that the
  // window drains faster than workers post.
  int steps = 1;
  MSG next = {};
  bool tookOther = false;
  const ULONGLONG start = ::GetTickCount64();
  while (::GetTickCount64() - start < kStepBatchMs &&
         ::PeekMessageW(&next, m_hWnd, WM_CLEAN_CACHE_TOTAL, WM_CLEAN_CACHE_FINISH, PM_REMOVE)) {
    if (next.message != WM_CLEAN_CACHE_STEP) {
      tookOther = true;
      break;
    }
    ++steps;
  }
  if (m_pInfoLabel != nullptr)
    m_pInfoLabel->SetText(CResourceManager::GetInstance()->GetText(L"id_start_clean_cache"));
  AdvanceProgress(steps);
  // The total or finish that ended the batch, in its turn.
  if (tookOther) ::DispatchMessageW(&next);

  // While workers post faster than the queue empties, painting never gets its turn.
  const ULONGLONG now = ::GetTickCount64();
  if (now - m_lastUpdate >= kStepBatchMs) {
    m_lastUpdate = now;
    ::UpdateWindow(m_hWnd);
  }
}

void CClearCacheWindow::AdvanceProgress(int steps) {
  if (m_pProgress == nullptr || steps <= 0) return;
  // SetValue ignores a value outside the range, so a step that cannot advance the bar
  // changes nothing and neither does any step after it.
  const long long value = m_pProgress->GetValue();
  const long long maximum = m_pProgress->GetMaxValue();
  if (value + 1 < m_pProgress->GetMinValue() || value + 1 > maximum) return;
  m_pProgress->SetValue(static_cast<int>(std::min(value + steps, maximum)));
}
