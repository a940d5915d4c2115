#pragma once
// Counts the handles of this process, to see that a component keeps none it no longer
// needs. Wine's GetProcessHandleCount reports none, so there they are counted in the
// system's handle table.

#include <windows.h>
#include <winternl.h>

#include <vector>

namespace ProcessHandles {

inline int Count() {
  DWORD count = 0;
  if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count != 0) return static_cast<int>(count);
  struct Entry {
    PVOID object;
    ULONG_PTR process;
    ULONG_PTR handle;
    ULONG access;
    USHORT backTrace;
    USHORT type;
    ULONG attributes;
    ULONG reserved;
  };
  struct Table {
    ULONG_PTR count;
    ULONG_PTR reserved;
    Entry entries[1];
  };
  typedef NTSTATUS(WINAPI * Query)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  const Query query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == NULL) return -1;
  const SYSTEM_INFORMATION_CLASS extendedHandles = static_cast<SYSTEM_INFORMATION_CLASS>(64);
  const NTSTATUS tooSmall = static_cast<NTSTATUS>(0xC0000004L);
  std::vector<ULONG_PTR> buffer(1 << 14);
  NTSTATUS status = tooSmall;
  while (status == tooSmall && buffer.size() < (1u << 24)) {
    ULONG needed = 0;
    status = query(extendedHandles, buffer.data(), static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR)), &needed);
    if (status == tooSmall) buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return -1;
  const Table* table = reinterpret_cast<const Table*>(buffer.data());
  int own = 0;
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    if (table->entries[i].process == ::GetCurrentProcessId()) ++own;
  }
  return own;
}

}  // namespace ProcessHandles
