// A program whose skin resource is missing: the kit must report it and end with 1.
#include <windows.h>

#include "uikit/WindowImplBase.h"

namespace {

class ProbeWindow : public WindowImplBase {
 protected:
  LPCTSTR GetWindowClassName() const override { return L"UikitSkinFailureProbe"; }
  CDuiString GetSkinFile() override { return L"129"; }
  LPCTSTR GetSkinType() override { return L"XML"; }
  void OnFinalMessage(HWND) override { delete this; }
};

}  // namespace

int main() {
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  auto* window = new ProbeWindow;
  window->Create(nullptr, L"", 0x96C80000, 0x100);
  return 0;  // not reached when the skin is missing
}
