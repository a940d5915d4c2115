#pragma once
// Makes GetModuleFileNameW report another path for this executable by rewriting the
// loader's record of it (the place the call reads from). No system lets a program run
// from a path beyond the 1024-character limit the program-location functions read
// with, so this is how the tests meet such a path.

#include <windows.h>
#include <winternl.h>

#include <string>

namespace testsupport {

class ModulePathOverride {
 public:
  explicit ModulePathOverride(const std::wstring& path) : m_text(path) {
    m_name = &MainEntry()->FullDllName;
    m_saved = *m_name;
    m_name->Buffer = &m_text[0];
    m_name->Length = static_cast<USHORT>(m_text.size() * sizeof(wchar_t));
    m_name->MaximumLength = static_cast<USHORT>(m_name->Length + sizeof(wchar_t));
  }
  ~ModulePathOverride() { *m_name = m_saved; }
  ModulePathOverride(const ModulePathOverride&) = delete;
  ModulePathOverride& operator=(const ModulePathOverride&) = delete;

 private:
  static LDR_DATA_TABLE_ENTRY* MainEntry() {
    PEB* peb = nullptr;
#if defined(_WIN64)
    __asm__("movq %%gs:0x60, %0" : "=r"(peb));
#else
    __asm__("movl %%fs:0x30, %0" : "=r"(peb));
#endif
    LIST_ENTRY* head = &peb->Ldr->InMemoryOrderModuleList;
    for (LIST_ENTRY* link = head->Flink; link != head; link = link->Flink) {
      auto* entry = CONTAINING_RECORD(link, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
      if (entry->DllBase == GetModuleHandleW(nullptr)) return entry;
    }
    return CONTAINING_RECORD(head->Flink, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
  }

  std::wstring m_text;
  UNICODE_STRING* m_name;
  UNICODE_STRING m_saved;
};

}  // namespace testsupport
