#pragma once
// Test support: temporary folders, files with attributes, and helper processes started
// from copies of a helper program under any executable name.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/UniqueHandle.h"

namespace testsupport {

inline std::wstring ExeDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path);
  return text.substr(0, text.rfind(L'\\'));
}

inline std::wstring LongForm(const std::wstring& path) {
  return path.size() >= MAX_PATH - 12 && path.compare(0, 4, L"\\\\?\\") != 0 ? L"\\\\?\\" + path : path;
}

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(LongForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void MakeDir(const std::wstring& path) {
  ASSERT_TRUE(CreateDirectoryW(LongForm(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
      << "mkdir failed " << GetLastError();
}

inline void MakeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL,
                     const std::string& content = "cache") {
  UniqueFile file(CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr));
  ASSERT_TRUE(file) << "create failed " << GetLastError();
  DWORD written = 0;
  WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

// Removes a tree, clearing read-only bits; never follows folder links.
inline void RemoveTree(const std::wstring& folder) {
  const std::wstring base = LongForm(folder);
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((base + L"\\*").c_str(), &data));
  if (find) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = LongForm(folder + L"\\" + name);
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(folder + L"\\" + name);
      else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find.get(), &data));
  }
  find.reset();
  RemoveDirectoryW(base.c_str());
}

// A fresh folder under %TEMP%, removed with everything in it at the end of the scope.
class TempDir {
 public:
  explicit TempDir(const wchar_t* tag) {
    static LONG counter = 0;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    m_path = std::wstring(temp) + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
             std::to_wstring(InterlockedIncrement(&counter));
    RemoveTree(m_path);
    CreateDirectoryW(m_path.c_str(), nullptr);
  }
  ~TempDir() { RemoveTree(m_path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& Path() const { return m_path; }
  std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

 private:
  std::wstring m_path;
};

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
