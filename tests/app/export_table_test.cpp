// Linked against ClearCache.exe's import library only (none of the static libraries):
// the symbols below resolve through the executable's export table.
//
// The loader maps an executable that serves as a library but does not resolve its own
// imports (it does so only for DLLs), so only code that calls no system function can
// run from it here: the exported base class below. Free functions are checked to
// resolve into the executable's image.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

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
