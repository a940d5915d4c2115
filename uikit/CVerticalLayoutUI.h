#pragma once
// Stacks its children from the top: fixed heights are kept, the other children share
// what is left; a child takes its fixed width or the whole inner width.

#include "uikit/CContainerUI.h"

class CVerticalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;
  void SetPos(const RECT& rc) override;
};
