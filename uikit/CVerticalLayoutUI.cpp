/*
 * A container whose layout is done entirely by the shared LayoutLine, with true selecting the
 * vertical direction.
 */
#include "uikit/CVerticalLayoutUI.h"

#include "uikit/CMarkup.h"

LPCTSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

void* CVerticalLayoutUI::GetInterface(LPCTSTR name) {
  if (CMarkup::NameEquals(name ? name : L"", L"VerticalLayout")) return this;
  return CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetPos(const RECT& rc) { LayoutLine(rc, true); }
