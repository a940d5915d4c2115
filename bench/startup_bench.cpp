// Start-up to a visible window: the utility against a bare Win32 program that creates one
// window of the same size. Both are started alternately; medians and their ratio printed.
//   startup_bench [runs] [ClearCache.exe] [startup_bare_window.exe]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

// Milliseconds from CreateProcessW to the window of the class being visible; -1 on failure.
double TimeToWindow(const std::wstring& exe, const wchar_t* cls) {
  std::wstring cmd = L"\"" + exe + L"\" bench";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::printf("cannot start %ls (%lu)\n", exe.c_str(), GetLastError());
    return -1;
  }
  CloseHandle(pi.hThread);
  HWND hwnd = nullptr;
  for (;;) {
    hwnd = FindWindowW(cls, nullptr);
    if (hwnd != nullptr && IsWindowVisible(hwnd)) break;
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT) {
      hwnd = nullptr;
      break;
    }
    Sleep(0);
  }
  QueryPerformanceCounter(&t1);
  if (hwnd != nullptr) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  if (hwnd == nullptr) {
    std::printf("%ls ended without a window\n", exe.c_str());
    return -1;
  }
  return 1000.0 * bench::Seconds(t0, t1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int runs = argc > 1 ? _wtoi(argv[1]) : 15;
  if (runs < 1) runs = 1;
  std::wstring app = argc > 2 ? argv[2] : bench::ExeFolder() + L"..\\app\\ClearCache.exe";
  std::wstring bare = argc > 3 ? argv[3] : bench::ExeFolder() + L"startup_bare_window.exe";

  // One start of each first, untimed: the first start of an executable pays for loading it.
  if (TimeToWindow(app, L"CClearCacheWindow") < 0 || TimeToWindow(bare, L"BareBenchWindow") < 0)
    return 1;
  std::vector<double> appTimes, bareTimes;
  for (int i = 0; i < runs; ++i) {
    double a = TimeToWindow(app, L"CClearCacheWindow");
    double b = TimeToWindow(bare, L"BareBenchWindow");
    if (a < 0 || b < 0) return 1;
    appTimes.push_back(a);
    bareTimes.push_back(b);
  }
  double a = bench::Median(appTimes), b = bench::Median(bareTimes);
  std::printf("start-up to a visible window, median of %d runs each\n", runs);
  std::printf("  ClearCache.exe   %8.1f ms (min %.1f, max %.1f)\n", a,
              *std::min_element(appTimes.begin(), appTimes.end()),
              *std::max_element(appTimes.begin(), appTimes.end()));
  std::printf("  bare window      %8.1f ms (min %.1f, max %.1f)\n", b,
              *std::min_element(bareTimes.begin(), bareTimes.end()),
              *std::max_element(bareTimes.begin(), bareTimes.end()));
  std::printf("  ratio            %8.2fx (target <= 1.20x)\n", a / b);
  return 0;
}
