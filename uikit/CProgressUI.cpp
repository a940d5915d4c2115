/*
 * A progress bar on top of the label. Each setter stores its number and repaints, and markup
 * attributes are read as decimal numbers and routed to the same setters. Painting takes the filled
 * width from the current rectangle. The value is checked against the range only when it is set, so
 * the width computation clamps on its own.
 */
#include "uikit/CProgressUI.h"

#include <cwchar>

#include "uikit/CMarkup.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CRenderEngine.h"

LPCTSTR CProgressUI::GetClass() const { return L"ProgressUI"; }

void* CProgressUI::GetInterface(LPCTSTR name) {
  if (CMarkup::NameEquals(name ? name : L"", L"Progress")) return this;
  return CLabelUI::GetInterface(name);
}

void CProgressUI::SetMinValue(int value) {
  m_nMin = value;
  Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
  m_nMax = value;
  Invalidate();
}

void CProgressUI::SetValue(int value) {
  if (value == m_nValue || value < m_nMin || value > m_nMax) return;
  m_nValue = value;
  Invalidate();
}

int CProgressUI::GetFilledWidth() const {
  const long long width = m_rcItem.right - m_rcItem.left;
  if (width <= 0) return 0;
  // The differences are taken in long long so that a range such as INT_MIN to INT_MAX cannot
  // overflow and done times width still fits. With min 0, max 200, value 50 and a width of 120,
  // the result is 50 * 120 / 200 = 30.
  const long long range = static_cast<long long>(m_nMax) - m_nMin;
  const long long done = static_cast<long long>(m_nValue) - m_nMin;
  // An empty or reversed range fills the whole bar once the value is past the minimum, and nothing
  // otherwise.
  if (range <= 0) return done > 0 ? static_cast<int>(width) : 0;
  // A maximum that shrank below the value must not paint past the bar.
  long long filled = done * width / range;
  // A minimum raised above the value gives a negative share.
  if (filled < 0) filled = 0;
  if (filled > width) filled = width;
  return static_cast<int>(filled);
}

void CProgressUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  const std::wstring attr(name ? name : L"");
  const int number = value != nullptr ? static_cast<int>(wcstol(value, nullptr, 10)) : 0;
  if (CMarkup::NameEquals(attr, L"value")) SetValue(number);
  else if (CMarkup::NameEquals(attr, L"min")) SetMinValue(number);
  else if (CMarkup::NameEquals(attr, L"max")) SetMaxValue(number);
  else if (CMarkup::NameEquals(attr, L"foreimage")) SetForeImage(value);
  else CLabelUI::SetAttribute(name, value);
}

void CProgressUI::PaintStatusImage(HDC hDC) {
  if (m_pManager == nullptr) return;
  const int filled = GetFilledWidth();
  if (filled <= 0) return;
  const TImageInfo* image = m_pManager->GetImage(m_sForeImage);
  if (image == nullptr) return;
  // The whole image is squeezed into the filled width and not cut off; the full item rectangle
  // serves as the clip.
  const RECT part = {m_rcItem.left, m_rcItem.top, m_rcItem.left + filled, m_rcItem.bottom};
  CRenderEngine::DrawImage(hDC, *image, part, m_rcItem);
}
