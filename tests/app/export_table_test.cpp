// Linked against ClearCache.exe's import library only (none of the static libraries):
// the symbols below resolve through the executable's export table.
//
// The loader maps an executable that serves as a library but does not resolve its own
// imports (it does so only for DLLs), so only code that calls no system function can
// run from it here: the exported base class below. Free functions are checked to
// resolve into the executable's image.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/CFacadeBase.h"
#include "common/FileOps.h"

namespace {

bool InsideClearCacheImage(const void* address) {
  HMODULE exe = ::GetModuleHandleW(L"ClearCache.exe");
  if (exe == nullptr) return false;
  const BYTE* base = reinterpret_cast<const BYTE*>(exe);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const BYTE* target = static_cast<const BYTE*>(address);
  return target >= base && target < base + nt->OptionalHeader.SizeOfImage;
}

// The names of the executable's export directory.
std::vector<std::string> ExportedNames() {
  std::vector<std::string> names;
  HMODULE exe = ::GetModuleHandleW(L"ClearCache.exe");
  if (exe == nullptr) return names;
  const BYTE* base = reinterpret_cast<const BYTE*>(exe);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (entry.VirtualAddress == 0) return names;
  const IMAGE_EXPORT_DIRECTORY* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const DWORD* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.push_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
  }
  return names;
}

// The class or namespace that a decorated name belongs to: "_ZN12CShellFolder..." and
// "_ZTV12CShellFolder" give CShellFolder; "" for a name outside any.
std::string OwnerOf(const std::string& name) {
  size_t at = 0;
  if (name.compare(0, 4, "_ZTV") == 0 || name.compare(0, 4, "_ZTI") == 0 ||
      name.compare(0, 4, "_ZTS") == 0) {
    at = 4;
  } else if (name.compare(0, 4, "_ZTh") == 0 || name.compare(0, 4, "_ZTv") == 0) {
    // Thunks: one or two offsets, each ended by '_'.
    size_t end = name.find('_', 4);
    if (name[3] == 'v' && end != std::string::npos) end = name.find('_', end + 1);
    if (end == std::string::npos) return "";
    at = end + 1;
  } else if (name.compare(0, 2, "_Z") != 0) {
    return "";
  } else {
    at = 2;
  }
  if (at < name.size() && name[at] == 'N') {
    ++at;
    while (at < name.size() && std::strchr("rVKRO", name[at]) != nullptr) ++at;
  } else if (at == 2) {
    return "";  // a free function outside any namespace
  }
  size_t digits = at;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == at) return "";
  size_t length = std::strtoul(name.substr(at, digits - at).c_str(), nullptr, 10);
  return name.substr(digits, length);
}

TEST(ExportTable, HoldsTheLibraryClassesAndNothingElse) {
  const std::vector<std::string> names = ExportedNames();
  ASSERT_FALSE(names.empty());
  const std::set<std::string> exported(names.begin(), names.end());

  // One name of each group that must be there, header-only classes of the libraries
  // included.
  const char* const required[] = {
      "_ZN7FileOps9FileExistEPKw",
      "_ZN12CShellFolder17CreateNQDQuickWayEPKw",
      "_ZN10CNQDConfigaSERKS_",
      "_ZTV11CFacadeBase",
      "_ZTV15CHttpThreadBase",
      "_ZTV13CObserverBase",
      "_ZN15CNetWorkManager12AttachModuleEP13CObserverBasei",
      "_ZN12CHttpClientTI10CHttpToolW13CHttpEncoderWE6CancelEv",
      "_ZNK20httpclientexceptionW11GetErrorMsgEv",
      "_ZN15CPaintManagerUI11MessageLoopEv",
  };
  for (const char* name : required) {
    EXPECT_EQ(1u, exported.count(name)) << name;
  }

  // The messaging library's connection and client classes, the utility's own classes,
  // and helpers that are not part of the interface.
  const std::set<std::string> forbidden = {
      "CNetWorkConnection", "CTcpConnection",    "CNetWorkClient", "CINetWorkClient",
      "ReceiveBuffer",      "CClearCacheWindow", "CClearCacheThread", "CClearCacheApp",
      "ProcessList",
  };
  for (const std::string& name : names) {
    const std::string owner = OwnerOf(name);
    EXPECT_FALSE(owner.empty()) << name << " belongs to no class or namespace";
    EXPECT_EQ(0u, forbidden.count(owner)) << name;
  }
}

// Follows the import stub (jmp *[rip+disp32]) to the function it jumps to.
const void* ThroughImportStub(const void* function) {
  const BYTE* code = static_cast<const BYTE*>(function);
  if (code[0] == 0xFF && code[1] == 0x25) {
    INT32 displacement;
    memcpy(&displacement, code + 2, sizeof(displacement));
    return *reinterpret_cast<const void* const*>(code + 6 + displacement);
  }
  return function;
}

TEST(ExportTable, FileOpsFunctionsResolveIntoTheExecutable) {
  int (*fileExist)(const wchar_t*) = &FileOps::FileExist;
  int (*makeSureDirExist)(const wchar_t*) = &FileOps::MakeSureDirExist;
  EXPECT_TRUE(InsideClearCacheImage(ThroughImportStub(reinterpret_cast<void*>(fileExist))));
  EXPECT_TRUE(
      InsideClearCacheImage(ThroughImportStub(reinterpret_cast<void*>(makeSureDirExist))));
}

// A class of this program derives from an exported one: its constructors, virtual table
// and type information come from the executable.
class CountingFacade : public CFacadeBase {
 public:
  void Execute() override { ++calls; }
  int calls = 0;
};

TEST(ExportTable, ExportedBaseClassCanBeDerivedFrom) {
  CountingFacade facade;
  CFacadeBase& base = facade;
  base.Execute();
  CountingFacade copy(facade);
  copy = facade;
  copy.Execute();
  EXPECT_EQ(1, facade.calls);
  EXPECT_EQ(2, copy.calls);
  EXPECT_NE(nullptr, dynamic_cast<CountingFacade*>(&base));
}

}  // namespace
