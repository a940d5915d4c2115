// Terminating the first entry of a process snapshot. Under Wine the first entry is the
// oldest process of the server, so this runs as the first process of a server of its
// own (first_entry.sh), under the client's name, and starts a copy of itself as the
// checker:
//   MVXClient.exe            starts FirstEntryCheck.exe beside it; exits 3 unless
//                            terminated first
//   FirstEntryCheck.exe --check
//                            makes sure that its parent is the first snapshot entry,
//                            terminates "mvxclient.EXE" and writes what happened to
//                            result.txt beside itself: "kill <result> exit <code>"
#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>
#include <string>

#include "common/CShellFolder.h"
#include "common/ProcessList.h"

namespace {

std::wstring Beside(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  return path.substr(0, path.rfind(L'\\') + 1) + name;
}

void WriteResult(const std::string& text) {
  HANDLE out = CreateFileW(Beside(L"result.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(out);
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

int Check() {
  PROCESSENTRY32W first = {};
  DWORD parent = 0;
  const DWORD self = GetCurrentProcessId();
  bool isFirst = true;
  ProcessList::ForEach([&](const PROCESSENTRY32W& entry) {
    if (isFirst) first = entry;
    isFirst = false;
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    return true;
  });
  if (first.th32ProcessID != parent || std::wcscmp(first.szExeFile, L"MVXClient.exe") != 0) {
    WriteResult("setup: the first entry is " + Narrow(first.szExeFile) + ", not the parent");
    return 2;
  }
  HANDLE target = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, first.th32ProcessID);
  if (!target) {
    WriteResult("setup: the first entry cannot be opened");
    return 2;
  }
  wchar_t name[] = L"mvxclient.EXE";
  const int killed = CShellFolder().KillProcessFromName(name);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(target, 10000) == WAIT_OBJECT_0) GetExitCodeProcess(target, &code);
  CloseHandle(target);
  WriteResult("kill " + std::to_string(killed) + " exit " + std::to_string(code));
  return killed == 1 && code == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wcscmp(argv[1], L"--check") == 0) return Check();

  std::wstring checker = Beside(L"FirstEntryCheck.exe");
  std::wstring command = L"\"" + checker + L"\" --check";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(checker.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return 4;
  WaitForSingleObject(info.hProcess, 60000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return 3;
}
