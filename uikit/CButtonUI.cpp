/*
 * Turns mouse events into hot and pressed flags, folds them into one state (normal, hot or pushed)
 * that chooses the image PaintStatusImage draws, and sends "click" through the paint manager when
 * a press ends over the control. DoEvent first updates the flags, then repaints only when the
 * folded state changed, and calls Activate as its final step.
 */
#include "uikit/CButtonUI.h"

#include "uikit/CMarkup.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CRenderEngine.h"

CButtonUI::CButtonUI() { m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

LPCTSTR CButtonUI::GetClass() const { return L"ButtonUI"; }

void* CButtonUI::GetInterface(LPCTSTR name) {
  if (CMarkup::NameEquals(name ? name : L"", L"Button")) return this;
  return CLabelUI::GetInterface(name);
}

bool CButtonUI::Activate() {
  if (!IsEnabled() || !IsVisible() || m_pManager == nullptr) return false;
  m_pManager->SendNotify(this, L"click");
  return true;
}

void CButtonUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
  const std::wstring attr(name ? name : L"");
  if (CMarkup::NameEquals(attr, L"normalimage")) SetNormalImage(value);
  else if (CMarkup::NameEquals(attr, L"hotimage")) SetHotImage(value);
  else if (CMarkup::NameEquals(attr, L"pushedimage")) SetPushedImage(value);
  else CLabelUI::SetAttribute(name, value);
}

void CButtonUI::DoEvent(TEventUI& event) {
  bool activate = false;
  switch (event.Type) {
    case UIEVENT_MOUSEENTER:
      m_hot = true;
      break;
    case UIEVENT_MOUSELEAVE:
      m_hot = false;
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) m_pressed = true;
      break;
    case UIEVENT_BUTTONUP:
      // A click needs the press to have begun on this control and the release to land inside
      // m_rcItem, so pressing, dragging off and releasing outside sends nothing.
      activate = m_pressed && PtInRect(&m_rcItem, event.ptMouse);
      m_pressed = false;
      m_hot = PtInRect(&m_rcItem, event.ptMouse) != FALSE;
      break;
    default:
      // Other event types leave the flags, the state and the painting untouched.
      return;
  }
  // Pushed needs both flags: a press that moves out of the control (mouse leave clears m_hot)
  // shows normal, and moving back in shows pushed again.
  const int state = (m_pressed && m_hot) ? kPushed : (m_hot ? kHot : kNormal);
  if (state != m_state) {
    m_state = state;
    Invalidate();
  }
  if (activate) Activate();  // last: the notification may close the window
}

void CButtonUI::PaintStatusImage(HDC hDC) {
  if (m_pManager == nullptr) return;
  const TImageInfo* image = nullptr;
  if (m_state == kPushed) image = m_pManager->GetImage(m_sPushedImage);
  else if (m_state == kHot) image = m_pManager->GetImage(m_sHotImage);
  // Falls back to the normal image when the lookup for the hot or pushed image yields null.
  if (image == nullptr) image = m_pManager->GetImage(m_sNormalImage);
  if (image != nullptr) CRenderEngine::DrawImage(hDC, *image, m_rcItem, m_rcItem);
}
