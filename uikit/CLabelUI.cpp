/*
 * Holds a label's text style, colour, font id and padding, reads them from markup attributes and
 * draws the shown text inside the padded item rectangle. Each setter stores its value and calls
 * Invalidate, so the next paint uses it. The align attribute changes the horizontal bits of
 * m_uTextStyle itself rather than going through SetTextStyle.
 */
#include "uikit/CLabelUI.h"

#include <cwchar>

#include "uikit/CMarkup.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CRenderEngine.h"

// The horizontal bit is the only part that the align attribute later changes.
CLabelUI::CLabelUI() : m_uTextStyle(DT_LEFT | DT_VCENTER | DT_SINGLELINE) {}

LPCTSTR CLabelUI::GetClass() const { return L"LabelUI"; }

void* CLabelUI::GetInterface(LPCTSTR name) {
  // A null name is compared as empty, so it matches nothing here and falls through to CControlUI.
  if (CMarkup::NameEquals(name ? name : L"", L"Label")) return this;
  return CControlUI::GetInterface(name);
}

void CLabelUI::SetTextStyle(UINT style) {
  m_uTextStyle = style;
  Invalidate();
}

void CLabelUI::SetTextColor(DWORD argb) {
  m_dwTextColor = argb;
  Invalidate();
}

void CLabelUI::SetFont(int id) {
  m_iFont = id;
  Invalidate();
}

void CLabelUI::SetTextPadding(const RECT& rc) {
  m_rcTextPadding = rc;
  Invalidate();
}

void CLabelUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  const std::wstring attr(name ? name : L"");
  if (CMarkup::NameEquals(attr, L"font")) {
    // wcstol reads a leading decimal number: "12" gives id 12, text with no digits gives 0. A null
    // value gives -1, the default id that has no font.
    SetFont(value != nullptr ? static_cast<int>(wcstol(value, nullptr, 10)) : -1);
  } else if (CMarkup::NameEquals(attr, L"textcolor")) {
    SetTextColor(ParseColor(value));
  } else if (CMarkup::NameEquals(attr, L"textpadding")) {
    SetTextPadding(ParseRect(value));
  } else if (CMarkup::NameEquals(attr, L"align")) {
    // Only the horizontal words count; anything else (such as "top") changes nothing.
    const std::wstring v(value ? value : L"");
    // Each word clears the other two horizontal flags before setting its own. The checks run left,
    // then center, then right, so the last one found wins: "left right" ends as DT_RIGHT.
    if (v.find(L"left") != std::wstring::npos) {
      m_uTextStyle &= ~(DT_CENTER | DT_RIGHT);
      m_uTextStyle |= DT_LEFT;
    }
    if (v.find(L"center") != std::wstring::npos) {
      m_uTextStyle &= ~(DT_LEFT | DT_RIGHT);
      m_uTextStyle |= DT_CENTER;
    }
    if (v.find(L"right") != std::wstring::npos) {
      m_uTextStyle &= ~(DT_LEFT | DT_CENTER);
      m_uTextStyle |= DT_RIGHT;
    }
  } else {
    // Any attribute not named here goes to the base control.
    CControlUI::SetAttribute(name, value);
  }
}

void CLabelUI::PaintText(HDC hDC) {
  const CDuiString text = GetShownText();
  if (text.IsEmpty()) return;
  // Padding shrinks each side: item {0,0,100,20} with padding {4,2,4,2} draws into {4,2,96,18}.
  RECT rc = {m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
             m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  // With a manager, an id that has no font of its own yields the default GUI font, as GetFont
  // shows.
  HFONT font = m_pManager != nullptr ? m_pManager->GetFont(m_iFont) : nullptr;
  CRenderEngine::DrawText(hDC, rc, text, m_dwTextColor, font, m_uTextStyle);
}
