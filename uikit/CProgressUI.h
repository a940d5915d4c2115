#pragma once
// A horizontal progress bar: the background colour fills the bar, the fore image is
// stretched over the filled part.

#include "uikit/CLabelUI.h"

class CProgressUI : public CLabelUI {
 public:
  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;

  int GetMinValue() const { return m_nMin; }
  void SetMinValue(int value);
  int GetMaxValue() const { return m_nMax; }
  // Stores the maximum and repaints; the value is left alone.
  void SetMaxValue(int value);
  int GetValue() const { return m_nValue; }
  // Ignores a value equal to the current one, below the minimum or above the maximum.
  void SetValue(int value);
  void SetForeImage(LPCTSTR image) { m_sForeImage = image; Invalidate(); }
  CDuiString GetForeImage() const { return m_sForeImage; }

  // Width of the filled part for the current rectangle, never beyond it.
  int GetFilledWidth() const;

  void SetAttribute(LPCTSTR name, LPCTSTR value) override;

 protected:
  void PaintStatusImage(HDC hDC) override;

  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
  CDuiString m_sForeImage;
};
