#pragma once
// The utility's only window: skin, status line, progress bar and the "Clear" button.
// It deletes itself once its window is gone (OnFinalMessage).

#include <windows.h>

#include "uikit/WindowImplBase.h"

class CProgressUI;
class CLabelUI;

class CClearCacheWindow : public WindowImplBase {
 public:
  CClearCacheWindow() = default;

  LPCTSTR GetWindowClassName() const override;
  void OnFinalMessage(HWND hWnd) override;
  ~CClearCacheWindow() override;
  void InitWindow() override;
  LPCTSTR GetSkinType() override;
  CDuiString GetSkinFile() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  void Notify(TNotifyUI& msg) override;

 private:
  // A worker posts one step per file, and posted messages are taken before input and
  // painting: handled one by one they would keep both away for the whole run. So a step
  // takes the steps queued right behind it along and they count as one batch.
  void OnCleanCacheSteps();
  // What n steps handled one by one make of the bar: each stops at the maximum.
  void AdvanceProgress(int steps);

  CProgressUI* m_pProgress = nullptr;
  CLabelUI* m_pInfoLabel = nullptr;
  ULONGLONG m_lastUpdate = 0;  // when a batch last painted the window itself
};
