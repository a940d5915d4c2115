#pragma once
// Counts the threads of this process, to see that a component has ended its own.

#include <windows.h>
#include <tlhelp32.h>

namespace ProcessThreads {

inline int Count() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  int count = 0;
  const DWORD self = ::GetCurrentProcessId();
  for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == self) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

// Waits (bounded) until the count is at most `limit`; gives the last count.
inline int WaitAtMost(int limit, DWORD timeoutMs = 10000) {
  const DWORD start = ::GetTickCount();
  int count = Count();
  while (count > limit && ::GetTickCount() - start < timeoutMs) {
    ::Sleep(20);
    count = Count();
  }
  return count;
}

}  // namespace ProcessThreads
