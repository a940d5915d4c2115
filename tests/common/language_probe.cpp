// Chooses the language the way the program's start-up does and writes what came out,
// one item per line in UTF-8, to the file named by the first argument: the code, the
// display name, the kit's current language and the texts of "id_clear_cache" and
// "id_close". With "--no-archive" the kit gets no archive, as when the resource is lost;
// with "--module-path=<path>" the executable reports that path as its own.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "common/CCharacterConversion.h"
#include "common/LanguageManager.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "tests/common/module_path_override.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  bool withArchive = true;
  std::unique_ptr<testsupport::ModulePathOverride> modulePath;
  const std::wstring modulePathOption = L"--module-path=";
  for (int i = 2; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (option == L"--no-archive") {
      withArchive = false;
    } else if (option.compare(0, modulePathOption.size(), modulePathOption) == 0) {
      modulePath.reset(new testsupport::ModulePathOverride(option.substr(modulePathOption.size())));
    }
  }

  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  if (withArchive) {
    std::vector<unsigned char> zip;
    if (!CPaintManagerUI::LoadResourceData(L"136", L"ZIPRES", zip)) return 3;
    if (!CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned int>(zip.size()))) {
      return 4;
    }
  }
  CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath());

  LanguageManager& manager = LanguageManager::GetInstance();
  manager.Init();

  CResourceManager* resources = CResourceManager::GetInstance();
  std::string report;
  report += manager.GetCurrentLanguageCode() + "\n";
  report += manager.GetCurrentLanguage() + "\n";
  report += CCharacterConversion::GetUtf8FromeUnicode(resources->GetLanguage().str()) + "\n";
  report += CCharacterConversion::GetUtf8FromeUnicode(resources->GetText(L"id_clear_cache").str()) + "\n";
  report += CCharacterConversion::GetUtf8FromeUnicode(resources->GetText(L"id_close").str()) + "\n";

  FILE* out = _wfopen(argv[1], L"wb");
  if (!out) return 5;
  const bool written = std::fwrite(report.data(), 1, report.size(), out) == report.size();
  return (std::fclose(out) == 0 && written) ? 0 : 6;
}
