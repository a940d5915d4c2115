// The application manifest of ClearCache.exe (the copy beside this program), as Windows
// finds it (resource 1 of type 24) and as the system's own activation-context code reads
// it: the program runs as its caller, which also ends file and registry virtualisation
// (a write it may not make then fails instead of landing in a virtual store), and names
// Windows 7 to 11; it changes neither the DPI handling nor the common controls, so the
// window looks as without it.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::wstring ClearCachePath() {
  wchar_t self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"ClearCache.exe";
}

std::string ManifestText() {
  HMODULE exe = LoadLibraryExW(ClearCachePath().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (exe == nullptr) return "";
  std::string text;
  if (HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const DWORD size = SizeofResource(exe, found);
    HGLOBAL loaded = LoadResource(exe, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes != nullptr) text.assign(static_cast<const char*>(bytes), size);
  }
  FreeLibrary(exe);
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

struct ActCtx {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ActCtx() {
    const std::wstring path = ClearCachePath();
    ACTCTXW ctx = {};
    ctx.cbSize = sizeof(ctx);
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.lpSource = path.c_str();
    ctx.lpResourceName = MAKEINTRESOURCEW(1);
    handle = CreateActCtxW(&ctx);
  }
  ~ActCtx() {
    if (handle != INVALID_HANDLE_VALUE) ReleaseActCtx(handle);
  }
  ActCtx(const ActCtx&) = delete;
  ActCtx& operator=(const ActCtx&) = delete;

  std::vector<BYTE> Query(ULONG what) const {
    SIZE_T needed = 0;
    QueryActCtxW(0, handle, nullptr, what, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed == 0 || !QueryActCtxW(0, handle, nullptr, what, info.data(), needed, &needed)) info.clear();
    return info;
  }
};

TEST(Manifest, IsResourceOneOfTypeManifestWithoutDpiOrCommonControlsSettings) {
  const std::string text = ManifestText();
  ASSERT_FALSE(text.empty()) << "no resource 1 of type 24 in ClearCache.exe";
  const std::string lower = Lower(text);
  EXPECT_EQ(0u, lower.find("<?xml")) << text;
  for (const char* absent : {"dpiaware", "dpiawareness", "common-controls", "<dependency"}) {
    EXPECT_EQ(std::string::npos, lower.find(absent)) << absent;
  }
}

TEST(Manifest, SystemReadsItAsInvokerWithoutUiAccessForWindows7To11) {
  ActCtx ctx;
  ASSERT_NE(INVALID_HANDLE_VALUE, ctx.handle) << "the system cannot read the manifest: " << GetLastError();

  const std::vector<BYTE> run = ctx.Query(RunlevelInformationInActivationContext);
  ASSERT_GE(run.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
  std::memcpy(&level, run.data(), sizeof(level));
  EXPECT_EQ(ACTCTX_RUN_LEVEL_AS_INVOKER, level.RunLevel);
  EXPECT_EQ(0u, level.UiAccess);

  // Newer systems append the highest version tested to each element: the size tells.
  const std::vector<BYTE> compat = ctx.Query(CompatibilityInformationInActivationContext);
  ASSERT_GE(compat.size(), sizeof(DWORD));
  DWORD count = 0;
  std::memcpy(&count, compat.data(), sizeof(count));
  ASSERT_GT(count, 0u);
  const size_t wide = 8 + 32 * static_cast<size_t>(count);
  const size_t narrow = 4 + 20 * static_cast<size_t>(count);
  ASSERT_TRUE(compat.size() == wide || compat.size() == narrow) << compat.size() << " bytes for " << count;
  const size_t first = compat.size() == wide ? 8 : 4, stride = compat.size() == wide ? 32 : 20;
  std::set<std::wstring> os;
  for (DWORD i = 0; i < count; ++i) {
    COMPATIBILITY_CONTEXT_ELEMENT element;
    std::memcpy(&element, compat.data() + first + stride * i, sizeof(element));
    if (element.Type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
    wchar_t text[40] = {};
    StringFromGUID2(element.Id, text, 40);
    os.insert(text);
  }
  const std::set<std::wstring> expected = {
      L"{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",  // Windows 7
      L"{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",  // Windows 8
      L"{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",  // Windows 8.1
      L"{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",  // Windows 10 and 11
  };
  EXPECT_EQ(expected, os);

  // No DPI setting, and no assembly beside the program's own (the common controls).
  for (const wchar_t* setting : {L"dpiAware", L"dpiAwareness"}) {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    EXPECT_FALSE(QueryActCtxSettingsW(0, ctx.handle, nullptr, setting, value, 64, &written)) << setting;
  }
  const std::vector<BYTE> detail = ctx.Query(ActivationContextDetailedInformation);
  ASSERT_GE(detail.size(), sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION));
  ACTIVATION_CONTEXT_DETAILED_INFORMATION info;
  std::memcpy(&info, detail.data(), sizeof(info));
  EXPECT_EQ(1u, info.ulAssemblyCount);
}

}  // namespace
