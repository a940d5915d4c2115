#pragma once
// Test support for tests that name roots: only ever through a drive letter and a share of
// the test's own (HostLinks.h), and the working folder set for a scope, so that a test
// that names a drive's root by "" or "\" makes a drive of its own the current one first.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/common/HostLinks.h"

namespace testsupport {

// Whether a test of roots can go on with its drive letter and share. Under Wine both must
// have been made (a failure otherwise: such a test must not quietly test less); elsewhere
// a missing drive letter skips the test (*skip), and a missing share drops its cases.
inline bool OwnPlacesReady(const MappedDrive& drive, const MappedShare& share, bool* skip) {
  *skip = false;
  if (WineUnixName()) {
    EXPECT_FALSE(drive.Drive().empty()) << "no drive letter could be made to lead to the test's folder";
    EXPECT_FALSE(share.Share().empty()) << "no share could be made to lead to the test's folder";
    return !drive.Drive().empty() && !share.Share().empty();
  }
  *skip = drive.Drive().empty();
  return !*skip;
}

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
