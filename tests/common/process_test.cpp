// Finding and terminating processes by executable name, with real processes: copies of
// a helper program started under the names the tests need.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>

#include "common/CShellFolder.h"
#include "common/ProcessList.h"
#include "test_processes.h"

using testsupport::ChildProcess;
using testsupport::TempDir;

namespace {

class ProcessTest : public ::testing::Test {
 protected:
  // Starts a copy of the stub named name; waits until it runs.
  ChildProcess StartAs(const std::wstring& name) {
    const std::wstring exe = m_dir / name;
    if (!testsupport::Exists(exe)) testsupport::CopyHelper(L"client_stub.exe", exe);
    ChildProcess child;
    const std::wstring ready = testsupport::EventName(L"stub");
    EXPECT_TRUE(child.Start(exe, L"--ready " + ready, ready.c_str()));
    return child;
  }

  int Kill(std::wstring name) { return CShellFolder().KillProcessFromName(&name[0]); }
  int Find(std::wstring name) { return CShellFolder().FindRunProcess(&name[0]); }

  TempDir m_dir{L"h1proc"};
};

}  // namespace

TEST_F(ProcessTest, KillTakesAToZWithoutCaseAndEndsEveryMatchWithExitCodeZero) {
  ChildProcess first = StartAs(L"MVXClient.exe");
  ChildProcess second = StartAs(L"MVXClient.exe");
  ChildProcess other = StartAs(L"MVXClientX.exe");
  EXPECT_EQ(1, Kill(L"mvxclient.EXE"));
  EXPECT_EQ(0u, first.WaitExit(10000));
  EXPECT_EQ(0u, second.WaitExit(10000));
  EXPECT_TRUE(other.Running());
}

TEST_F(ProcessTest, KillOfANameNobodyRunsChangesNothingAndStillSucceeds) {
  ChildProcess child = StartAs(L"ZOZIVeviri.exe");
  EXPECT_EQ(1, Kill(L"NoSuchProgram_h1.exe"));
  // A folder part never matches: snapshot entries hold the bare file name.
  EXPECT_EQ(1, Kill(m_dir / L"ZOZIVeviri.exe"));
  // A name too long for any snapshot entry.
  EXPECT_EQ(1, Kill(std::wstring(300, L'z') + L".exe"));
  Sleep(200);
  EXPECT_TRUE(child.Running());
}

// Only A to Z fold: other letters keep their case.
TEST_F(ProcessTest, KillDoesNotFoldLettersOutsideAToZ) {
  ChildProcess child = StartAs(L"\u00C4DAVEZivedoz.exe");  // Ä
  EXPECT_EQ(1, Kill(L"\u00E4davezivedoz.exe"));             // ä
  Sleep(200);
  EXPECT_TRUE(child.Running());
  EXPECT_EQ(1, Kill(L"\u00C4DAVEZIVEDOZ.EXE"));
  EXPECT_EQ(0u, child.WaitExit(10000));
}

TEST_F(ProcessTest, FindComparesExactly) {
  ChildProcess child = StartAs(L"MVXClient.exe");
  EXPECT_EQ(1, Find(L"MVXClient.exe"));
  EXPECT_EQ(0, Find(L"mvxclient.exe"));
  EXPECT_EQ(0, Find(m_dir / L"MVXClient.exe"));
  EXPECT_EQ(0, Find(L"NoSuchProgram_h1.exe"));
}

// The first snapshot entry is a real process under Wine (and never matches on Windows):
// it is compared like every other one.
TEST_F(ProcessTest, FindSeesTheFirstSnapshotEntry) {
  std::wstring first;
  int sameName = 0;
  ASSERT_TRUE(ProcessList::ForEach([&](const PROCESSENTRY32W& entry) {
    if (first.empty()) first = entry.szExeFile;
    if (first == entry.szExeFile) ++sameName;
    return true;
  }));
  if (sameName != 1) GTEST_SKIP() << "the first entry's name is not unique";
  EXPECT_EQ(1, Find(first));
}
