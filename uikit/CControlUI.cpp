/*
 * Holds the state and default behaviour of every control. Setters store the value and then either
 * repaint the control's own rectangle (Invalidate) or ask the manager for a new layout and a full
 * repaint (NeedParentUpdate) when size or visibility changes. SetAttribute maps skin attribute
 * names onto these setters, using the static parsers for colours, rectangles and booleans. DoPaint
 * draws in a fixed order (background, status image, text, border) inside a clip limited to the
 * control. Derived controls override those paint hooks. The destructor tells the manager, through
 * ReapControl, that the control is going away.
 */
#include "uikit/CControlUI.h"

#include <cwchar>
#include <cwctype>

#include "uikit/CMarkup.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CRenderEngine.h"
#include "uikit/CResourceManager.h"

namespace {

bool Is(LPCTSTR name, LPCTSTR expected) { return CMarkup::NameEquals(name, expected); }

// Decimal only; null or non-numeric text gives 0.
int ToInt(LPCTSTR value) { return value != nullptr ? static_cast<int>(wcstol(value, nullptr, 10)) : 0; }

}  // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  if (m_pManager != nullptr) m_pManager->ReapControl(this);
}

LPCTSTR CControlUI::GetClass() const { return L"ControlUI"; }

void* CControlUI::GetInterface(LPCTSTR name) {
  if (Is(name, L"Control")) return this;
  return nullptr;
}

void CControlUI::SetText(LPCTSTR text) {
  // Null compares as empty, so setting null on an empty text does nothing.
  if (m_sText == text) return;
  m_sText = text;
  Invalidate();
}

void CControlUI::SetResourceText(bool resource) {
  if (m_bResourceText == resource) return;
  m_bResourceText = resource;
  Invalidate();
}

CDuiString CControlUI::GetShownText() const {
  // With resourcetext, m_sText is a key into the resource manager's text table rather than the
  // text itself.
  return m_bResourceText ? CResourceManager::GetInstance()->GetText(m_sText) : m_sText;
}

CDuiString CControlUI::GetShownToolTip() const {
  return m_bResourceText ? CResourceManager::GetInstance()->GetText(m_sToolTip) : m_sToolTip;
}

void CControlUI::SetPos(const RECT& rc) {
  // Skipping an equal rectangle avoids two needless repaints on every layout pass.
  if (EqualRect(&rc, &m_rcItem)) return;
  // Invalidates before and after the move so the area left behind and the new area are both
  // repainted.
  Invalidate();
  m_rcItem = rc;
  Invalidate();
}

void CControlUI::SetFixedWidth(int cx) {
  // Negative widths are ignored; 0 means not fixed and lets the parent share space.
  if (cx < 0) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetBkColor(DWORD argb) {
  m_dwBkColor = argb;
  Invalidate();
}

void CControlUI::SetBorderColor(DWORD argb) {
  m_dwBorderColor = argb;
  Invalidate();
}

void CControlUI::SetBorderSize(int size) {
  m_nBorderSize = size < 0 ? 0 : size;
  Invalidate();
}

void CControlUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  m_bVisible = visible;
  // Visibility changes the layout, so the manager must lay out again rather than only repaint.
  NeedParentUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
  m_bEnabled = enabled;
  Invalidate();
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  m_pManager = manager;
  m_pParent = parent;
}

void CControlUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  if (Is(name, L"name")) SetName(value);
  else if (Is(name, L"text")) SetText(value);
  else if (Is(name, L"tooltip")) SetToolTip(value);
  else if (Is(name, L"resourcetext")) SetResourceText(ParseBool(value));
  else if (Is(name, L"width")) SetFixedWidth(ToInt(value));
  else if (Is(name, L"height")) SetFixedHeight(ToInt(value));
  else if (Is(name, L"bkcolor")) SetBkColor(ParseColor(value));
  else if (Is(name, L"bordercolor")) SetBorderColor(ParseColor(value));
  else if (Is(name, L"bordersize")) SetBorderSize(ToInt(value));
  else if (Is(name, L"visible")) SetVisible(ParseBool(value));
  else if (Is(name, L"enabled")) SetEnabled(ParseBool(value));
}

CControlUI* CControlUI::FindControl(LPCTSTR name) {
  // ASCII letters match without regard to case.
  if (name != nullptr && m_sName.CompareNoCase(name) == 0) return this;
  return nullptr;
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
  if (!m_bVisible || !PtInRect(&m_rcItem, pt)) return nullptr;
  return this;
}

void CControlUI::Invalidate() {
  // Does nothing before the control has a manager or a non-empty rectangle, for example before the
  // first layout.
  if (m_pManager != nullptr && m_rcItem.right > m_rcItem.left && m_rcItem.bottom > m_rcItem.top)
    m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedParentUpdate() {
  if (m_pManager != nullptr) {
    m_pManager->NeedUpdate();
    m_pManager->Invalidate();
  }
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  RECT area;
  if (!m_bVisible || !IntersectRect(&area, &m_rcItem, &rcPaint)) return;
  // The saved DC state and the clip keep every paint hook inside m_rcItem; RestoreDC puts the clip
  // back before siblings paint.
  const int saved = SaveDC(hDC);
  IntersectClipRect(hDC, m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.bottom);
  PaintBkColor(hDC);
  PaintStatusImage(hDC);
  PaintText(hDC);
  PaintBorder(hDC);
  RestoreDC(hDC, saved);
}

void CControlUI::DoEvent(TEventUI& /*event*/) {}

void CControlUI::PaintBkColor(HDC hDC) { CRenderEngine::DrawColor(hDC, m_rcItem, m_dwBkColor); }

void CControlUI::PaintStatusImage(HDC /*hDC*/) {}

void CControlUI::PaintText(HDC /*hDC*/) {}

void CControlUI::PaintBorder(HDC hDC) {
  if (m_nBorderSize > 0) CRenderEngine::DrawBorder(hDC, m_rcItem, m_nBorderSize, m_dwBorderColor);
}

DWORD CControlUI::ParseColor(LPCTSTR value) {
  if (value == nullptr) return 0;
  while (*value == L' ' || *value == L'#') ++value;
  if (value[0] == L'0' && (value[1] == L'x' || value[1] == L'X')) value += 2;
  if (*value == L'\0') return 0;
  wchar_t* end = nullptr;
  const unsigned long color = wcstoul(value, &end, 16);
  // Any trailing character, even a space, makes the whole value 0.
  if (end == value || *end != L'\0') return 0;
  return static_cast<DWORD>(color);
}

RECT CControlUI::ParseRect(LPCTSTR value) {
  RECT rc = {0, 0, 0, 0};
  if (value == nullptr) return rc;
  // Fills left, top, right and bottom in turn and stops at the first missing number or comma, so
  // "5,6" gives {5,6,0,0}.
  LONG* fields[4] = {&rc.left, &rc.top, &rc.right, &rc.bottom};
  const wchar_t* p = value;
  for (LONG* field : fields) {
    wchar_t* end = nullptr;
    *field = wcstol(p, &end, 10);
    if (end == p) break;
    p = end;
    while (*p == L' ') ++p;
    if (*p != L',') break;
    ++p;
  }
  return rc;
}

// Only text that NameEquals matches against "true" counts; "1" and "yes" give false.
bool CControlUI::ParseBool(LPCTSTR value) { return value != nullptr && Is(value, L"true"); }
