/*
 * Declares the label control; the getters return the stored style, colour, font id and padding,
 * and the setters defined out of line repaint the label.
 */
#pragma once
// One line of text: left-aligned and vertically centred unless align says center or right.

#include "uikit/CControlUI.h"

class CLabelUI : public CControlUI {
 public:
  CLabelUI();

  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;

  void SetTextStyle(UINT style);
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextColor(DWORD argb);
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetFont(int id);
  int GetFont() const { return m_iFont; }
  void SetTextPadding(const RECT& rc);
  RECT GetTextPadding() const { return m_rcTextPadding; }

  void SetAttribute(LPCTSTR name, LPCTSTR value) override;

 protected:
  void PaintText(HDC hDC) override;

  UINT m_uTextStyle;
  // Opaque black: the top byte is the alpha.
  DWORD m_dwTextColor = 0xFF000000;
  // -1 is an id with no font, so the manager's default font is used.
  int m_iFont = -1;
  RECT m_rcTextPadding = {0, 0, 0, 0};
};
