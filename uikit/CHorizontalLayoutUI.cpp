/*
 * Answers class and interface queries for the horizontal layout and places it through the
 * container's LayoutLine, passing false.
 */
#include "uikit/CHorizontalLayoutUI.h"

#include "uikit/CMarkup.h"

LPCTSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

void* CHorizontalLayoutUI::GetInterface(LPCTSTR name) {
  if (CMarkup::NameEquals(name ? name : L"", L"HorizontalLayout")) return this;
  return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(const RECT& rc) { LayoutLine(rc, false); }
