#pragma once
// A notification that a control sends to the window's notifiers ("click", ...).

#include <windows.h>

#include "uikit/CDuiString.h"

class CControlUI;

struct TNotifyUI {
  CDuiString sType;
  CDuiString sVirtualWnd;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse = {0, 0};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
