// Runs the cache-clearing worker the way the window does (new + Start(true)) against
// the "Cache" beside this executable, receives its messages in a real window and
// writes what arrived to result.txt beside itself:
//   messages <T<n>|S|F ...>, deleted <objects deleted>, done <1 when every run finished>
// A parameter that is not 0 (other than TOTAL's count) follows its message as
// "(wParam,lParam)", so no expected sequence matches it.
// Options:
//   --runs <n>          start n workers at once
//   --repost            the first try of every post fails as on a full queue
//   --throw-on-step     the first step post throws (an exception the worker does not expect)
//   --gone              the window is destroyed before the (single, supervised here) run
//   --module-path <p>   GetModuleFileNameW reports p for this executable
//   --stack-left <n>    each run's work has only about n bytes of stack below it
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/CClearCacheThread.h"
#include "tests/common/StackLeft.h"
#include "tests/common/module_path_override.h"

namespace {

std::atomic<int> g_deleted{0};
std::wstring g_messages;
int g_finishes = 0;
std::atomic<long> g_posts{0};
bool g_thrown = false;
std::wstring g_resultFile;
size_t g_stackLeft = 0;

class ProbeThread : public CClearCacheThread {
 public:
  using CClearCacheThread::CClearCacheThread;
  ~ProbeThread() override { ++g_deleted; }

  void Run() override {
    if (g_stackLeft)
      testsupport::CallWithStackLeft(g_stackLeft, [this] { CClearCacheThread::Run(); });
    else
      CClearCacheThread::Run();
  }
};

BOOL WINAPI RefuseEveryFirstTry(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_posts++ % 2 == 0) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  return PostMessageW(hwnd, message, wParam, lParam);
}

BOOL WINAPI ThrowOnFirstStep(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLEAN_CACHE_STEP && !g_thrown) {
    g_thrown = true;
    throw std::runtime_error("unexpected");
  }
  return PostMessageW(hwnd, message, wParam, lParam);
}

// Parameters that must be 0, shown only when they are not: "(wParam,lParam)".
std::wstring Unexpected(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0 && lParam == 0) return L"";
  return L"(" + std::to_wstring(wParam) + L"," + std::to_wstring(lParam) + L")";
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLEAN_CACHE_TOTAL:
      g_messages += L"T" + std::to_wstring(wParam) + Unexpected(0, lParam) + L" ";
      return 0;
    case WM_CLEAN_CACHE_STEP:
      g_messages += L"S" + Unexpected(wParam, lParam) + L" ";
      return 0;
    case WM_CLEAN_CACHE_FINISH:
      g_messages += L"F" + Unexpected(wParam, lParam) + L" ";
      ++g_finishes;
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void WriteResult(bool done) {
  const std::wstring text = L"messages " + g_messages + L"\ndeleted " + std::to_wstring(g_deleted.load()) +
                            L"\ndone " + (done ? L"1" : L"0") + L"\n";
  std::string bytes(text.begin(), text.end());
  HANDLE out = CreateFileW(g_resultFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  g_resultFile = self;
  g_resultFile = g_resultFile.substr(0, g_resultFile.rfind(L'\\')) + L"\\result.txt";

  int runs = 1;
  bool gone = false;
  std::unique_ptr<testsupport::ModulePathOverride> modulePath;
  for (int i = 1; i < argc; ++i) {
    if (!std::wcscmp(argv[i], L"--runs") && i + 1 < argc) runs = std::wcstol(argv[++i], nullptr, 10);
    if (!std::wcscmp(argv[i], L"--repost")) CClearCacheThread::s_postMessage = &RefuseEveryFirstTry;
    if (!std::wcscmp(argv[i], L"--throw-on-step")) CClearCacheThread::s_postMessage = &ThrowOnFirstStep;
    if (!std::wcscmp(argv[i], L"--gone")) gone = true;
    if (!std::wcscmp(argv[i], L"--stack-left") && i + 1 < argc) g_stackLeft = std::wcstoul(argv[++i], nullptr, 10);
    if (!std::wcscmp(argv[i], L"--module-path") && i + 1 < argc)
      modulePath = std::make_unique<testsupport::ModulePathOverride>(argv[++i]);
  }

  WNDCLASSW wc = {};
  wc.lpfnWndProc = &WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"WorkerProbeWindow";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 2;

  if (gone) {
    DestroyWindow(hwnd);
    // Posts to a window that no longer exists fail; the run must still end.
    (new ProbeThread(hwnd))->Start(false);
    WriteResult(g_deleted == 1);
    return 0;
  }

  for (int i = 0; i < runs; ++i) (new ProbeThread(hwnd))->Start(true);

  // Until every run has posted its finish and its object is gone (at most 120 s).
  const ULONGLONG deadline = GetTickCount64() + 120000;
  SetTimer(hwnd, 1, 20, nullptr);
  MSG msg;
  while ((g_finishes < runs || g_deleted < runs) && GetTickCount64() < deadline && GetMessageW(&msg, nullptr, 0, 0)) {
    DispatchMessageW(&msg);
  }
  WriteResult(g_finishes == runs && g_deleted == runs);
  return 0;
}
