#pragma once
// Wrapping text, left- and top-aligned, with a 2-pixel margin left and right.

#include "uikit/CLabelUI.h"

class CTextUI : public CLabelUI {
 public:
  CTextUI();

  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;
};
