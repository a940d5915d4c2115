// Helper of the start-up test: what a user's desktop would show, asked through Win32.
//   startup_probe launch <exe> [tail]  starts "<exe>"<tail> with exactly that command line,
//                                      prints "window=<0|1> exit=<code>" once it has ended;
//                                      a message box that it shows is first reported as
//                                      "box=<caption>|<text of each control>" (UTF-8) and
//                                      then answered with OK
//   startup_probe find                 waits until the utility's window is active and its
//                                      program waits for input, prints its rectangle and
//                                      the work area of the nearest monitor
//   startup_probe close                posts WM_CLOSE to the utility's window
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

namespace {

constexpr wchar_t kClass[] = L"CClearCacheWindow";

struct Search {
  DWORD pid;
  bool found;
};

BOOL CALLBACK FindOwnWindow(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (pid == search->pid && wcscmp(cls, kClass) == 0) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

// The program's message box, if it shows one: a dialog of the standard class.
BOOL CALLBACK FindOwnBox(HWND hwnd, LPARAM param) {
  auto* box = reinterpret_cast<std::pair<DWORD, HWND>*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (pid == box->first && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd)) {
    box->second = hwnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK AppendControlText(HWND hwnd, LPARAM param) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  *reinterpret_cast<std::wstring*>(param) += std::wstring(L"|") + text;
  return TRUE;
}

void PrintUtf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &bytes[0], size, nullptr, nullptr);
  std::fwrite(bytes.c_str(), 1, std::strlen(bytes.c_str()), stdout);
  std::fputc('\n', stdout);
}

// Reports the program's message box once and answers it, so that the program goes on.
bool ReportMessageBox(DWORD pid) {
  std::pair<DWORD, HWND> box(pid, nullptr);
  EnumWindows(FindOwnBox, reinterpret_cast<LPARAM>(&box));
  if (box.second == nullptr) return false;
  wchar_t caption[256] = {};
  GetWindowTextW(box.second, caption, 256);
  std::wstring line = std::wstring(L"box=") + caption;
  EnumChildWindows(box.second, AppendControlText, reinterpret_cast<LPARAM>(&line));
  PrintUtf8(line);
  PostMessageW(box.second, WM_COMMAND, IDOK, 0);
  return true;
}

int Launch(const wchar_t* exe, const wchar_t* tail) {
  std::wstring cmd = L"\"" + std::wstring(exe) + L"\"" + tail;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("launch failed %lu\n", GetLastError());
    return 2;
  }
  CloseHandle(pi.hThread);
  Search search = {pi.dwProcessId, false};
  bool boxReported = false;
  const ULONGLONG deadline = GetTickCount64() + 20000;
  DWORD wait;
  do {
    EnumWindows(FindOwnWindow, reinterpret_cast<LPARAM>(&search));
    if (!boxReported) boxReported = ReportMessageBox(pi.dwProcessId);
    wait = WaitForSingleObject(pi.hProcess, 10);
  } while (wait == WAIT_TIMEOUT && GetTickCount64() < deadline);
  if (wait == WAIT_TIMEOUT) {
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
    std::printf("window=%d exit=timeout\n", search.found ? 1 : 0);
    CloseHandle(pi.hProcess);
    return 0;
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  std::printf("window=%d exit=%lu\n", search.found ? 1 : 0, code);
  return 0;
}

// Visible is not yet ready for a click: the program must be waiting for input in its
// message loop and its window must be the active one, or a click can go astray.
bool WaitUntilReadyForInput(HWND hwnd, ULONGLONG deadline) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid)) {
    const ULONGLONG now = GetTickCount64();
    WaitForInputIdle(process, now < deadline ? static_cast<DWORD>(deadline - now) : 0);
    CloseHandle(process);
  }
  while (GetForegroundWindow() != hwnd) {
    if (GetTickCount64() >= deadline || !IsWindow(hwnd)) return false;
    Sleep(20);
  }
  return true;
}

HWND WaitForWindow() {
  const ULONGLONG deadline = GetTickCount64() + 20000;
  while (GetTickCount64() < deadline) {
    HWND hwnd = FindWindowW(kClass, nullptr);
    if (hwnd != nullptr && IsWindowVisible(hwnd)) {
      if (!WaitUntilReadyForInput(hwnd, deadline)) return nullptr;
      // Created visible, the window is centred a moment later.
      Sleep(300);
      return hwnd;
    }
    Sleep(20);
  }
  return nullptr;
}

int Find() {
  HWND hwnd = WaitForWindow();
  if (hwnd == nullptr) {
    std::printf("nowindow\n");
    return 1;
  }
  RECT rc;
  GetWindowRect(hwnd, &rc);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
  std::printf("window %ld %ld %ld %ld work %ld %ld %ld %ld\n", rc.left, rc.top, rc.right,
              rc.bottom, mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom);
  return 0;
}

int Close() {
  HWND hwnd = FindWindowW(kClass, nullptr);
  if (hwnd == nullptr) return 1;
  return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && wcscmp(argv[1], L"launch") == 0) return Launch(argv[2], argc >= 4 ? argv[3] : L"");
  if (argc >= 2 && wcscmp(argv[1], L"find") == 0) return Find();
  if (argc >= 2 && wcscmp(argv[1], L"close") == 0) return Close();
  std::printf("usage: startup_probe launch <exe> [tail] | find | close\n");
  return 2;
}
