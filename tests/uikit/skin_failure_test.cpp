// A skin that cannot be loaded: message box "加载资源文件失败：129" captioned "Duilib", exit code 1.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/TestFiles.h"

namespace {

// Shared between the test and FindBox. The probe's process id goes in, and the handle of the first
// top-level window of that process with the expected caption comes out. The handle stays null
// until such a window appears.
struct Search {
  DWORD pid;
  HWND box;
};

// EnumWindows callback. Returning FALSE stops the enumeration at the first match, so search->box
// holds a single window. The caption buffer holds 64 wide characters, so a longer title is cut
// short and cannot match.
BOOL CALLBACK FindBox(HWND hWnd, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hWnd, &pid);
  wchar_t caption[64] = {};
  GetWindowTextW(hWnd, caption, 64);
  if (pid == search->pid && std::wstring(caption) == L"Duilib") {
    search->box = hWnd;
    return FALSE;
  }
  return TRUE;
}

// EnumChildWindows callback that appends each child's text, up to 255 characters, to the vector
// passed in lParam. It never stops early, so every child is collected, whatever its kind.
BOOL CALLBACK CollectTexts(HWND hWnd, LPARAM lParam) {
  wchar_t text[256] = {};
  GetWindowTextW(hWnd, text, 256);
  reinterpret_cast<std::vector<std::wstring>*>(lParam)->push_back(text);
  return TRUE;
}

TEST(SkinFailure, MessageBoxThenExitCodeOne) {
  const std::wstring probe = testsupport::ExeDir() + L"\\uikit_skin_failure_probe.exe";
  // The command line is a separate, writable copy because CreateProcessW may write into its
  // lpCommandLine buffer.
  std::wstring command = L"\"" + probe + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(probe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));

  Search search = {pi.dwProcessId, nullptr};
  // Polls up to 300 times with a 50 ms sleep between tries, about 15 seconds in all. It stops
  // early once the probe has exited, since then no box can appear.
  for (int i = 0; i < 300 && search.box == nullptr; ++i) {
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.box == nullptr) Sleep(50);
  }
  ASSERT_NE(nullptr, search.box) << "no message box";
  std::vector<std::wstring> texts;
  EnumChildWindows(search.box, CollectTexts, reinterpret_cast<LPARAM>(&texts));
  bool found = false;
  // The message text sits in one of the box's child windows, so a match in any child counts.
  for (const auto& t : texts) found = found || t == L"\u52A0\u8F7D\u8D44\u6E90\u6587\u4EF6\u5931\u8D25\uFF1A129";
  EXPECT_TRUE(found);

  // Posting IDOK as WM_COMMAND dismisses the box as if OK were pressed. Only after that can the
  // probe exit, which is why the 20-second wait comes second.
  PostMessageW(search.box, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 20000));
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(1u, code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
