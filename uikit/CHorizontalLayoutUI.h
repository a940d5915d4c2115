#pragma once
// Lines its children up from the left: fixed widths are kept, the other children
// share what is left; a child with a fixed height sits at the top.

#include "uikit/CContainerUI.h"

class CHorizontalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;
  void SetPos(const RECT& rc) override;
};
