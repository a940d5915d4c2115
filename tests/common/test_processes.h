#pragma once
// Test support: helper processes started from copies of a helper program under any
// executable name. The file helpers come from TestFiles.h.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/UniqueHandle.h"
#include "tests/common/TestFiles.h"

namespace testsupport {

// A helper program copied under a name of the test's choice and started from there.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&&) = default;
  ChildProcess& operator=(ChildProcess&&) = default;
  ~ChildProcess() {
    if (m_process && WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(m_process.get(), 99);
      WaitForSingleObject(m_process.get(), 5000);
    }
  }

  // Starts exe with the arguments; with readyEvent, waits until the child signals it.
  bool Start(const std::wstring& exe, const std::wstring& arguments, const wchar_t* readyEvent = nullptr) {
    std::wstring command = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    UniqueHandle ready;
    if (readyEvent) ready.reset(CreateEventW(nullptr, TRUE, FALSE, readyEvent));
    if (!CreateProcessW(LongForm(exe).c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
      return false;
    m_process.reset(info.hProcess);
    m_id = info.dwProcessId;
    CloseHandle(info.hThread);
    if (readyEvent) {
      HANDLE both[] = {ready.get(), m_process.get()};
      return WaitForMultipleObjects(2, both, FALSE, 30000) == WAIT_OBJECT_0;
    }
    return true;
  }

  // The exit code once the process has ended within timeoutMs; STILL_ACTIVE otherwise.
  DWORD WaitExit(DWORD timeoutMs) const {
    if (WaitForSingleObject(m_process.get(), timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_process.get(), &code);
    return code;
  }
  DWORD Id() const { return m_id; }
  bool Running() const { return WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT; }

 private:
  UniqueHandle m_process;
  DWORD m_id = 0;
};

// Copies a helper program from beside the test executable to dest.
inline void CopyHelper(const wchar_t* helper, const std::wstring& dest) {
  const std::wstring source = ExeDir() + L"\\" + helper;
  ASSERT_TRUE(CopyFileW(source.c_str(), LongForm(dest).c_str(), FALSE))
      << "copy of helper failed " << GetLastError();
}

// A unique event name for a child's "ready" signal.
inline std::wstring EventName(const wchar_t* tag) {
  static LONG counter = 0;
  return std::wstring(L"Local\\") + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
         std::to_wstring(InterlockedIncrement(&counter));
}

}  // namespace testsupport
