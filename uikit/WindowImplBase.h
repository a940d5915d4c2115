#pragma once
// Base of the kit's skinned windows: loads the skin on WM_CREATE, removes the system
// frame, makes the skin's caption rectangle a drag area, and turns notifications into
// OnClick. Derived windows name their class and skin.

#include <windows.h>

#include "uikit/CDuiString.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CWindowWnd.h"
#include "uikit/INotifyUI.h"
#include "uikit/TNotifyUI.h"

class WindowImplBase : public CWindowWnd, public INotifyUI {
 public:
  WindowImplBase() = default;
  ~WindowImplBase() override = default;

  void Notify(TNotifyUI& msg) override;

  CPaintManagerUI& GetPaintManager() { return m_PaintManager; }

 protected:
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  void OnFinalMessage(HWND hWnd) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // Called once the control tree is built, while the window is being created.
  virtual void InitWindow() {}
  // The skin: with a non-empty type, GetSkinFile is a resource number in decimal (or a
  // resource name) of that type in the resource module; otherwise a file name read
  // through the resource archive or folder.
  virtual CDuiString GetSkinFile() = 0;
  virtual LPCTSTR GetSkinType() { return NULL; }
  // Clears the handled flag and returns 0, so the kit's and the system's handling follow.
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Closes the window with code 1 on a click from "closebtn".
  virtual void OnClick(TNotifyUI& msg);
  // Escape is swallowed; other keys are left to the system.
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);

  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

  CPaintManagerUI m_PaintManager;
};
