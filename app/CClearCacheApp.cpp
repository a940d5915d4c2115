#include "app/CClearCacheApp.h"

#include <objbase.h>
#include <ole2.h>

#include "app/CClearCacheWindow.h"
#include "common/LanguageManager.h"
#include "uikit/CPaintManagerUI.h"

namespace {
constexpr DWORD kWindowStyle = 0x96C80000;  // popup, visible, clip siblings/children, caption, system menu
constexpr DWORD kWindowExStyle = 0x100;     // WS_EX_WINDOWEDGE
constexpr int kResourceTypeZipResource = 4;
constexpr WORD kLanguageArchiveId = 136;
}  // namespace

void CClearCacheApp::Main(LPCWSTR lpCmdLine) {
  if (lpCmdLine == nullptr || lpCmdLine[0] == L'\0') return;

  CPaintManagerUI::SetInstance(m_hInstance);
  CDuiString strInstancePath = CPaintManagerUI::GetInstancePath();
  CPaintManagerUI::SetResourceType(kResourceTypeZipResource);

  HINSTANCE hResourceDll = CPaintManagerUI::GetResourceDll();
  HRSRC hResource = FindResourceW(hResourceDll, MAKEINTRESOURCEW(kLanguageArchiveId), L"ZIPRES");
  if (hResource == nullptr) return;
  HGLOBAL hGlobal = LoadResource(hResourceDll, hResource);
  if (hGlobal == nullptr) return;
  DWORD dwSize = SizeofResource(hResourceDll, hResource);
  if (dwSize == 0) return;
  // The kit keeps its own copy of the bytes.
  CPaintManagerUI::SetResourceZip(LockResource(hGlobal), dwSize);
  FreeResource(hGlobal);

  CPaintManagerUI::SetResourcePath(strInstancePath);

  LanguageManager::GetInstance().Init();

  // S_FALSE (already initialised on this thread) counts as success.
  if (FAILED(CoInitialize(nullptr))) return;
  if (FAILED(OleInitialize(nullptr))) return;

  CClearCacheWindow* pWindow = new CClearCacheWindow();
  HWND hWnd = pWindow->Create(nullptr, L"", kWindowStyle, kWindowExStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
  // Without a window nobody posts the quit message, so neither loop may run. The object
  // is left alone then: a window that failed after WM_NCCREATE has deleted it already.
  if (hWnd != nullptr) {
    pWindow->CenterWindow();
    // From here the window may delete itself at any time; only the kit's loops run.
    pWindow->ShowModal();
    CPaintManagerUI::MessageLoop();
  }

  OleUninitialize();
  CoUninitialize();
}
