// Where the running executable lies: its path, name and folder, never the working
// directory; and the empty text when the path cannot be read in full.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/FileOps.h"
#include "module_path_override.h"
#include "test_processes.h"

using testsupport::ChildProcess;
using testsupport::TempDir;

namespace {

struct Location {
  std::wstring path, name, dir;
};

Location InProcess() {
  wchar_t path[1100], name[1100], dir[1100];
  FileOps::GetMainProgramPath(path);
  FileOps::GetMainProgramName(name);
  FileOps::GetCurrentDir(dir);
  return {path, name, dir};
}

// Runs a copy of the probe at exe and reads what it found.
bool Probe(const std::wstring& exe, const std::wstring& output, Location& found) {
  ChildProcess child;
  if (!child.Start(exe, L"\"" + output + L"\"")) return false;
  if (child.WaitExit(30000) != 0) return false;
  UniqueFile file(CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  std::vector<wchar_t> text(8192);
  DWORD read = 0;
  ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
  std::wstring all(text.data(), read / sizeof(wchar_t));
  std::vector<std::wstring> lines;
  for (size_t start = 0, end; (end = all.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    lines.push_back(all.substr(start, end - start));
  if (lines.size() != 3) return false;
  found = {lines[0], lines[1], lines[2]};
  return true;
}

}  // namespace

TEST(ProgramLocation, PathNameAndFolderOfThisExecutableWhateverTheWorkingDirectory) {
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  const std::wstring expected(module);
  const size_t slash = expected.rfind(L'\\');

  Location before = InProcess();
  EXPECT_EQ(expected, before.path);
  EXPECT_EQ(expected.substr(slash + 1), before.name);
  EXPECT_EQ(expected.substr(0, slash + 1), before.dir);

  TempDir elsewhere(L"h1cwd");
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  ASSERT_TRUE(SetCurrentDirectoryW(elsewhere.Path().c_str()));
  Location after = InProcess();
  SetCurrentDirectoryW(cwd);
  EXPECT_EQ(before.path, after.path);
  EXPECT_EQ(before.name, after.name);
  EXPECT_EQ(before.dir, after.dir);
}

TEST(ProgramLocation, ExecutableInADriveRootKeepsTheBackslash) {
  TempDir out(L"h1loc");
  const std::wstring exe = L"C:\\h1loc_" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  testsupport::CopyHelper(L"location_probe.exe", exe);
  Location found;
  const bool ran = Probe(exe, out / L"out.txt", found);
  DeleteFileW(exe.c_str());
  ASSERT_TRUE(ran);
  EXPECT_EQ(exe, found.path);
  EXPECT_EQ(exe.substr(3), found.name);
  EXPECT_EQ(L"C:\\", found.dir);
}

// A path that reaches the 1024-character limit would be cut, and a cut path can name
// another file: all three give the empty text instead. One character less still fits.
TEST(ProgramLocation, PathAtTheLimitGivesEmptyTextsOneLessFits) {
  const std::wstring folder = L"C:\\" + std::wstring(1000, L'f') + L"\\";
  for (size_t length : {1023u, 1024u, 1100u}) {
    SCOPED_TRACE(length);
    const std::wstring path = folder + std::wstring(length - folder.size() - 4, L'n') + L".exe";
    ASSERT_EQ(length, path.size());
    Location found;
    {
      testsupport::ModulePathOverride override(path);
      found = InProcess();
    }
    if (length < 1024) {
      EXPECT_EQ(path, found.path);
      EXPECT_EQ(path.substr(folder.size()), found.name);
      EXPECT_EQ(folder, found.dir);
    } else {
      EXPECT_EQ(L"", found.path);
      EXPECT_EQ(L"", found.name);
      EXPECT_EQ(L"", found.dir);
    }
  }
}
