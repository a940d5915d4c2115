/*
 * A label that starts out wrapping words, aligned left and top, with 2 pixels of horizontal text
 * padding.
 */
#include "uikit/CTextUI.h"

#include "uikit/CMarkup.h"

CTextUI::CTextUI() {
  m_uTextStyle = DT_LEFT | DT_TOP | DT_WORDBREAK;
  m_rcTextPadding.left = 2;
  m_rcTextPadding.right = 2;
}

LPCTSTR CTextUI::GetClass() const { return L"TextUI"; }

void* CTextUI::GetInterface(LPCTSTR name) {
  if (CMarkup::NameEquals(name ? name : L"", L"Text")) return this;
  return CLabelUI::GetInterface(name);
}
