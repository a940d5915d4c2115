#pragma once
// Test support: the process's working folder, set for a scope. A test that names a
// drive's root by "" or "\" makes a drive of its own the current one first.

#include <windows.h>

#include <string>

namespace testsupport {

class WorkingFolder {
 public:
  explicit WorkingFolder(const std::wstring& folder) {
    ::GetCurrentDirectoryW(MAX_PATH, m_previous);
    m_set = ::SetCurrentDirectoryW(folder.c_str()) != 0;
  }
  ~WorkingFolder() { ::SetCurrentDirectoryW(m_previous); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  bool Set() const { return m_set; }
  // Whether the working folder is now the given one (compared ignoring case).
  static bool Is(const std::wstring& folder) {
    wchar_t current[MAX_PATH + 1] = {};
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring text(current, length < MAX_PATH ? length : 0);
    if (!text.empty() && text.back() == L'\\' && text.size() > 3) text.pop_back();
    return ::_wcsicmp(text.c_str(), folder.c_str()) == 0;
  }

 private:
  wchar_t m_previous[MAX_PATH + 1] = {};
  bool m_set = false;
};

}  // namespace testsupport
