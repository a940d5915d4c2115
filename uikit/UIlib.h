#pragma once
// Everything of the kit in one include.

#include "uikit/CButtonUI.h"
#include "uikit/CContainerUI.h"
#include "uikit/CControlUI.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CDuiString.h"
#include "uikit/CHorizontalLayoutUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CProgressUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CTextUI.h"
#include "uikit/CVerticalLayoutUI.h"
#include "uikit/CWindowWnd.h"
#include "uikit/INotifyUI.h"
#include "uikit/TNotifyUI.h"
#include "uikit/WindowImplBase.h"
