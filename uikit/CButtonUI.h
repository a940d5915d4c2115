#pragma once
// A pressable label: centred text, images for the normal, hot and pushed states;
// a press and release over it sends "click".

#include "uikit/CLabelUI.h"

class CButtonUI : public CLabelUI {
 public:
  enum State { kNormal = 0, kHot = 1, kPushed = 2 };

  CButtonUI();

  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;
  bool IsDragArea() const override { return false; }

  void SetNormalImage(LPCTSTR image) { m_sNormalImage = image; }
  CDuiString GetNormalImage() const { return m_sNormalImage; }
  void SetHotImage(LPCTSTR image) { m_sHotImage = image; }
  CDuiString GetHotImage() const { return m_sHotImage; }
  void SetPushedImage(LPCTSTR image) { m_sPushedImage = image; }
  CDuiString GetPushedImage() const { return m_sPushedImage; }

  int GetState() const { return m_state; }
  // Sends "click" as a press and release would.
  bool Activate();

  void SetAttribute(LPCTSTR name, LPCTSTR value) override;
  void DoEvent(TEventUI& event) override;

 protected:
  void PaintStatusImage(HDC hDC) override;

  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sPushedImage;
  bool m_hot = false;
  bool m_pressed = false;
  int m_state = kNormal;
};
