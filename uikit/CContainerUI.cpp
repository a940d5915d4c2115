/*
 * Owns its children in m_items, deleting them on RemoveAll and in the destructor, and passes its
 * manager down to each of them. Name search, hit testing and painting walk the children. SetPos
 * gives each visible child the whole inner rectangle, so the children overlap. LayoutLine is the
 * alternative line layout that derived layouts can call. Hit testing walks the children last to
 * first because later children are painted over earlier ones.
 */
#include "uikit/CContainerUI.h"

#include "uikit/CMarkup.h"
#include "uikit/CPaintManagerUI.h"

CContainerUI::~CContainerUI() { RemoveAll(); }

LPCTSTR CContainerUI::GetClass() const { return L"ContainerUI"; }

void* CContainerUI::GetInterface(LPCTSTR name) {
  if (CMarkup::NameEquals(name ? name : L"", L"Container")) return this;
  return CControlUI::GetInterface(name);
}

bool CContainerUI::Add(CControlUI* control) {
  if (control == nullptr) return false;
  m_items.push_back(control);
  // If this container has no manager yet, the child gets null now; SetManager later passes the
  // real one down through every level.
  control->SetManager(m_pManager, this);
  NeedParentUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  // Each child's destructor reports itself to the manager through ReapControl before it is freed.
  for (CControlUI* item : m_items) delete item;
  m_items.clear();
  NeedParentUpdate();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_items[static_cast<size_t>(index)];
}

void CContainerUI::SetInset(const RECT& rc) {
  m_rcInset = rc;
  NeedParentUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  CControlUI::SetManager(manager, parent);
  for (CControlUI* item : m_items) item->SetManager(manager, this);
}

void CContainerUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  if (CMarkup::NameEquals(name ? name : L"", L"inset")) SetInset(ParseRect(value));
  else CControlUI::SetAttribute(name, value);
}

CControlUI* CContainerUI::FindControl(LPCTSTR name) {
  // Depth-first search, this control before its children and children in order; the first match
  // wins.
  if (CControlUI* self = CControlUI::FindControl(name)) return self;
  for (CControlUI* item : m_items)
    if (CControlUI* found = item->FindControl(name)) return found;
  return nullptr;
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  if (!m_bVisible || !PtInRect(&m_rcItem, pt)) return nullptr;
  // Last to first because DoPaint draws the children in order, so the topmost child under the
  // point wins; with no child hit, the container itself is returned.
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    if (CControlUI* found = (*it)->FindControlAt(pt)) return found;
  return this;
}

RECT CContainerUI::GetInnerRect(const RECT& rc) const {
  RECT inner = {rc.left + m_rcInset.left, rc.top + m_rcInset.top, rc.right - m_rcInset.right,
                rc.bottom - m_rcInset.bottom};
  // Clamps to zero size when the insets exceed the rectangle: a width of 10 with left and right
  // insets of 8 would give right < left.
  if (inner.right < inner.left) inner.right = inner.left;
  if (inner.bottom < inner.top) inner.bottom = inner.top;
  return inner;
}

void CContainerUI::LayoutLine(const RECT& rc, bool vertical) {
  CControlUI::SetPos(rc);
  const RECT inner = GetInnerRect(rc);
  const LONG start = vertical ? inner.top : inner.left;
  const LONG length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  const LONG across = vertical ? inner.right - inner.left : inner.bottom - inner.top;
  auto along = [vertical](const CControlUI* c) { return vertical ? c->GetFixedHeight() : c->GetFixedWidth(); };
  auto crossing = [vertical](const CControlUI* c) { return vertical ? c->GetFixedWidth() : c->GetFixedHeight(); };

  LONG fixed = 0;
  int flexible = 0;
  for (const CControlUI* item : m_items) {
    if (!item->IsVisible()) continue;
    // Fixed extents are summed first so the flexible children can share only what remains.
    if (along(item) > 0) fixed += along(item);
    else ++flexible;
  }
  // Example: length 301, fixed 100, two flexible children gives rest 201; the first gets 201/2 =
  // 100, leaving 101 for the last. When the fixed extents exceed the length, rest is 0 and
  // flexible children get nothing.
  LONG rest = length - fixed > 0 ? length - fixed : 0;
  LONG pos = start;
  for (CControlUI* item : m_items) {
    if (!item->IsVisible()) continue;
    LONG extent = along(item);
    if (extent <= 0) {
      // Only reached for a child counted as flexible in the first loop, so flexible is at least 1
      // here.
      extent = rest / flexible;
      rest -= extent;
      --flexible;
    }
    // Across the line, a child without a fixed extent fills the whole inner width or height.
    const LONG cross = crossing(item) > 0 ? crossing(item) : across;
    const RECT itemRect = vertical ? RECT{inner.left, pos, inner.left + cross, pos + extent}
                                   : RECT{pos, inner.top, pos + extent, inner.top + cross};
    item->SetPos(itemRect);
    pos += extent;
  }
}

void CContainerUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  const RECT inner = GetInnerRect(rc);
  for (CControlUI* item : m_items)
    if (item->IsVisible()) item->SetPos(inner);
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT area;
  if (!m_bVisible || !IntersectRect(&area, &m_rcItem, &rcPaint)) return;
  CControlUI::DoPaint(hDC, rcPaint);
  // Children receive the clipped area, not rcPaint, and are drawn in order, so later children
  // cover earlier ones.
  for (CControlUI* item : m_items) item->DoPaint(hDC, area);
}
