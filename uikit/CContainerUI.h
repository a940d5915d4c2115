#pragma once
// A control that owns children and an inner margin (inset).

#include <vector>

#include "uikit/CControlUI.h"

class CContainerUI : public CControlUI {
 public:
  CContainerUI() = default;
  ~CContainerUI() override;

  LPCTSTR GetClass() const override;
  void* GetInterface(LPCTSTR name) override;

  // Takes ownership.
  bool Add(CControlUI* control);
  void RemoveAll();
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CControlUI* GetItemAt(int index) const;

  RECT GetInset() const { return m_rcInset; }
  void SetInset(const RECT& rc);

  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void SetAttribute(LPCTSTR name, LPCTSTR value) override;
  CControlUI* FindControl(LPCTSTR name) override;
  CControlUI* FindControlAt(POINT pt) override;
  void SetPos(const RECT& rc) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

 protected:
  RECT GetInnerRect(const RECT& rc) const;
  // Lays the visible children out in a line from the top (vertical) or the left:
  // fixed extents are kept, the other children share what is left, the last of them
  // taking the remainder; across the line a child takes its fixed extent or all.
  void LayoutLine(const RECT& rc, bool vertical);

  std::vector<CControlUI*> m_items;
  RECT m_rcInset = {0, 0, 0, 0};
};
