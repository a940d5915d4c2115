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
  CProgressUI* m_pProgress = nullptr;
  CLabelUI* m_pInfoLabel = nullptr;
};
