#pragma once
// Base of every control: name, text, tooltip, position, fixed size, colours, border,
// visibility, and the hooks that layouts, painting and input use.

#include <windows.h>

#include "uikit/CDuiString.h"
#include "uikit/TEventUI.h"

class CPaintManagerUI;

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual LPCTSTR GetClass() const;
  // This control seen as the named kind ("Control", "Label", "Button", ...), or null.
  virtual void* GetInterface(LPCTSTR name);

  CDuiString GetName() const { return m_sName; }
  void SetName(LPCTSTR name) { m_sName = name; }

  // The stored text; with resourcetext it is an id that is looked up when drawn.
  virtual CDuiString GetText() const { return m_sText; }
  // Stores a new text and repaints; an equal text is ignored.
  virtual void SetText(LPCTSTR text);
  CDuiString GetToolTip() const { return m_sToolTip; }
  void SetToolTip(LPCTSTR text) { m_sToolTip = text; }
  bool IsResourceText() const { return m_bResourceText; }
  void SetResourceText(bool resource);
  // The text as drawn: looked up in the language table when resourcetext is set.
  CDuiString GetShownText() const;
  CDuiString GetShownToolTip() const;

  // Position in the window's client coordinates, set by the parent's layout.
  RECT GetPos() const { return m_rcItem; }
  virtual void SetPos(const RECT& rc);
  // 0 means "not fixed": the parent shares what is left.
  int GetFixedWidth() const { return m_cxyFixed.cx; }
  void SetFixedWidth(int cx);
  int GetFixedHeight() const { return m_cxyFixed.cy; }
  void SetFixedHeight(int cy);

  DWORD GetBkColor() const { return m_dwBkColor; }
  void SetBkColor(DWORD argb);
  DWORD GetBorderColor() const { return m_dwBorderColor; }
  void SetBorderColor(DWORD argb);
  int GetBorderSize() const { return m_nBorderSize; }
  void SetBorderSize(int size);

  bool IsVisible() const { return m_bVisible; }
  void SetVisible(bool visible);
  bool IsEnabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled);

  // Whether a press on this control inside the caption rectangle drags the window.
  virtual bool IsDragArea() const { return true; }

  CPaintManagerUI* GetManager() const { return m_pManager; }
  CControlUI* GetParent() const { return m_pParent; }
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);

  // Reads one skin attribute (names without regard to case); unknown ones are ignored.
  virtual void SetAttribute(LPCTSTR name, LPCTSTR value);

  // Depth-first search by name (ASCII case ignored), or by point (deepest visible).
  virtual CControlUI* FindControl(LPCTSTR name);
  virtual CControlUI* FindControlAt(POINT pt);

  void Invalidate();
  void NeedParentUpdate();

  virtual void DoPaint(HDC hDC, const RECT& rcPaint);
  virtual void DoEvent(TEventUI& event);

  // Parses "AARRGGBB" or "0xAARRGGBB"; 0 on anything else.
  static DWORD ParseColor(LPCTSTR value);
  // Parses "l,t,r,b".
  static RECT ParseRect(LPCTSTR value);
  static bool ParseBool(LPCTSTR value);

 protected:
  virtual void PaintBkColor(HDC hDC);
  virtual void PaintStatusImage(HDC hDC);
  virtual void PaintText(HDC hDC);
  virtual void PaintBorder(HDC hDC);

  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  CDuiString m_sName;
  CDuiString m_sText;
  CDuiString m_sToolTip;
  bool m_bResourceText = false;
  RECT m_rcItem = {0, 0, 0, 0};
  SIZE m_cxyFixed = {0, 0};
  DWORD m_dwBkColor = 0;
  DWORD m_dwBorderColor = 0;
  int m_nBorderSize = 0;
  bool m_bVisible = true;
  bool m_bEnabled = true;
};
