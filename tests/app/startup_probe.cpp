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
//   startup_probe modules <exe>        starts "<exe>" x, prints "loaded=" and which of the
//                                      DLLs that can wait were loaded once its window shows
//   startup_probe shadow               prints whether the utility's shadow window stands
//                                      just below its window, then again after a request
//                                      to raise the shadow to the top
//   startup_probe reactivate <how>     raises a window of its own over the utility, has the
//                                      utility activated again (how: "foreground" or
//                                      "wait" for a click), prints "covered=<0|1>
//                                      active=<0|1> below=<0|1> edge=<rrggbb>"
//   startup_probe glyphs <text>...     draws each character of the texts (\uXXXX escapes
//                                      allowed) in the skin's fonts and in the tooltip and
//                                      message-box fonts, prints per font how many come
//                                      out as the empty box
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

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

// Starts "<exe>"<tail> with exactly that command line; says so when it cannot.
bool Start(const wchar_t* exe, const wchar_t* tail, PROCESS_INFORMATION& pi) {
  std::wstring cmd = L"\"" + std::wstring(exe) + L"\"" + tail;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  if (!CreateProcessW(exe, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("launch failed %lu\n", GetLastError());
    return false;
  }
  CloseHandle(pi.hThread);
  return true;
}

int Launch(const wchar_t* exe, const wchar_t* tail) {
  PROCESS_INFORMATION pi = {};
  if (!Start(exe, tail, pi)) return 2;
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

// The DLLs that the utility only needs once a user acts: none may be loaded before.
int Modules(const wchar_t* exe) {
  PROCESS_INFORMATION pi = {};
  if (!Start(exe, L" x", pi)) return 2;
  const ULONGLONG deadline = GetTickCount64() + 20000;
  HWND hwnd = nullptr;
  while (hwnd == nullptr && GetTickCount64() < deadline &&
         WaitForSingleObject(pi.hProcess, 10) == WAIT_TIMEOUT) {
    HWND candidate = FindWindowW(kClass, nullptr);
    DWORD pid = 0;
    if (candidate != nullptr) GetWindowThreadProcessId(candidate, &pid);
    if (pid == pi.dwProcessId && IsWindowVisible(candidate)) hwnd = candidate;
  }
  int rc = 1;
  if (hwnd != nullptr) {
    WaitForInputIdle(pi.hProcess, 5000);
    std::string loaded;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pi.dwProcessId);
    if (snap != INVALID_HANDLE_VALUE) {
      MODULEENTRY32W me = {};
      me.dwSize = sizeof(me);
      for (BOOL more = Module32FirstW(snap, &me); more; more = Module32NextW(snap, &me)) {
        for (const wchar_t* dll : {L"wininet.dll", L"ws2_32.dll", L"shell32.dll", L"comctl32.dll"}) {
          if (_wcsicmp(me.szModule, dll) == 0) {
            char name[32];
            std::snprintf(name, sizeof(name), "%ls ", dll);
            loaded += name;
          }
        }
      }
      CloseHandle(snap);
      std::printf("loaded=%s\n", loaded.c_str());
      rc = 0;
    } else {
      std::printf("nosnapshot %lu\n", GetLastError());
    }
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  } else {
    std::printf("nowindow\n");
  }
  if (WaitForSingleObject(pi.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hProcess);
  return rc;
}

// The utility's visible shadow window, or nullptr.
HWND FindShadow(HWND hwnd) {
  DWORD pid = 0, shadowPid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  HWND shadow = nullptr;
  do {
    shadow = FindWindowExW(nullptr, shadow, L"UikitShadowWnd", nullptr);
    if (shadow != nullptr) GetWindowThreadProcessId(shadow, &shadowPid);
  } while (shadow != nullptr && (shadowPid != pid || !IsWindowVisible(shadow)));
  return shadow;
}

int Shadow() {
  HWND hwnd = WaitForWindow();
  if (hwnd == nullptr) {
    std::printf("nowindow\n");
    return 1;
  }
  HWND shadow = FindShadow(hwnd);
  if (shadow == nullptr) {
    std::printf("shadow=0\n");
    return 0;
  }
  const bool below = GetWindow(hwnd, GW_HWNDNEXT) == shadow;
  // Past the first second after the show: only the shadow's own handling can answer now.
  Sleep(1500);
  SetWindowPos(shadow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Sleep(300);
  const bool raisedBelow = GetWindow(hwnd, GW_HWNDNEXT) == shadow;
  std::printf("shadow=1 below=%d raised_below=%d\n", below ? 1 : 0, raisedBelow ? 1 : 0);
  return 0;
}

// Whether window a lies above window b in the system's order.
bool Above(HWND a, HWND b) {
  for (HWND w = GetWindow(b, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
    if (w == a) return true;
  }
  return false;
}

// Lets time pass while this program's own window answers its messages.
void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// Another program's window is raised over the utility, covering its lower right quarter,
// and the utility is then made active again: by SetForegroundWindow from here ("foreground"),
// or by the caller ("wait": once the other window's title is "cover ready", for up to 15 s).
// Prints whether the other window was over it, whether the utility is active again, whether
// its shadow is just below it, and the colour on the screen where the shadow's right edge
// and the other window overlap.
int Reactivate(const wchar_t* how) {
  HWND hwnd = WaitForWindow();
  HWND shadow = hwnd != nullptr ? FindShadow(hwnd) : nullptr;
  if (shadow == nullptr) {
    std::printf(hwnd == nullptr ? "nowindow\n" : "shadow=0\n");
    return 1;
  }
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"StartupProbeCover";
  RegisterClassExW(&wc);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  HWND cover = CreateWindowExW(0, wc.lpszClassName, L"cover", WS_POPUP | WS_VISIBLE, rc.left + cx / 2,
                               rc.top + cy / 2, cx, cy, nullptr, nullptr, wc.hInstance, nullptr);
  SetForegroundWindow(cover);
  Pump(500);
  const bool covered = Above(cover, hwnd) && GetForegroundWindow() == cover;
  if (wcscmp(how, L"wait") == 0) {
    // The caller clicks once the other window's title says so.
    SetWindowTextW(cover, L"cover ready");
    const ULONGLONG deadline = GetTickCount64() + 15000;
    while (GetForegroundWindow() != hwnd && GetTickCount64() < deadline) Pump(50);
  } else {
    SetForegroundWindow(hwnd);
  }
  Pump(500);
  const bool active = GetForegroundWindow() == hwnd;
  const bool below = GetWindow(hwnd, GW_HWNDNEXT) == shadow;
  // What the screen shows where the shadow's right edge and the other window overlap.
  HDC screen = GetDC(nullptr);
  const COLORREF edge = GetPixel(screen, rc.right + 1, rc.top + cy * 3 / 4);
  ReleaseDC(nullptr, screen);
  std::printf("covered=%d active=%d below=%d edge=%02x%02x%02x\n", covered ? 1 : 0, active ? 1 : 0, below ? 1 : 0,
              GetRValue(edge), GetGValue(edge), GetBValue(edge));
  DestroyWindow(cover);
  return 0;
}

// A character counts as a box when it is drawn exactly like one that no font has.
class GlyphCanvas {
 public:
  GlyphCanvas() {
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = kSize;
    bmi.bmiHeader.biHeight = -kSize;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~GlyphCanvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  GlyphCanvas(const GlyphCanvas&) = delete;
  GlyphCanvas& operator=(const GlyphCanvas&) = delete;

  std::vector<DWORD> Draw(HFONT font, wchar_t ch) {
    RECT all = {0, 0, kSize, kSize};
    FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old = SelectObject(m_dc, font);
    SetBkMode(m_dc, TRANSPARENT);
    SetTextColor(m_dc, RGB(0, 0, 0));
    TextOutW(m_dc, 4, 4, &ch, 1);
    SelectObject(m_dc, old);
    GdiFlush();
    return std::vector<DWORD>(m_bits, m_bits + kSize * kSize);
  }

 private:
  static constexpr int kSize = 64;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  DWORD* m_bits = nullptr;
};

// The texts arrive with "\uXXXX" escapes: a command line passes through the host's locale.
std::wstring Unescape(const wchar_t* text) {
  std::wstring out;
  for (const wchar_t* p = text; *p != 0; ++p) {
    if (p[0] == L'\\' && p[1] == L'u' && std::iswxdigit(p[2]) && std::iswxdigit(p[3]) && std::iswxdigit(p[4]) &&
        std::iswxdigit(p[5])) {
      out += static_cast<wchar_t>(std::wcstoul(std::wstring(p + 2, 4).c_str(), nullptr, 16));
      p += 5;
    } else {
      out += *p;
    }
  }
  return out;
}

int Glyphs(int count, wchar_t** texts) {
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = sizeof(ncm);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
  struct Font {
    const char* name;
    HFONT handle;
  };
  // The skin's two fonts as the kit makes them, the tooltip's and the message box's.
  const Font fonts[] = {
      {"skin0", CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial")},
      {"skin1", CreateFontW(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial")},
      {"tooltip", CreateFontIndirectW(&ncm.lfStatusFont)},
      {"messagebox", CreateFontIndirectW(&ncm.lfMessageFont)},
  };
  GlyphCanvas canvas;
  const std::vector<DWORD> blank = canvas.Draw(fonts[0].handle, L' ');
  int rc = 0;
  for (const Font& font : fonts) {
    if (font.handle == nullptr) {
      std::printf("%s nofont\n", font.name);
      rc = 1;
      continue;
    }
    const std::vector<DWORD> missing = canvas.Draw(font.handle, 0xFFFF);
    int chars = 0, boxes = 0;
    for (int i = 0; i < count; ++i) {
      for (wchar_t ch : Unescape(texts[i])) {
        if (ch < 0x80) continue;  // Latin letters are drawn by every font
        ++chars;
        const std::vector<DWORD> drawn = canvas.Draw(font.handle, ch);
        if (drawn == missing || drawn == blank) ++boxes;
      }
    }
    std::printf("%s chars=%d boxes=%d\n", font.name, chars, boxes);
    DeleteObject(font.handle);
  }
  return rc;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && wcscmp(argv[1], L"launch") == 0) return Launch(argv[2], argc >= 4 ? argv[3] : L"");
  if (argc >= 2 && wcscmp(argv[1], L"find") == 0) return Find();
  if (argc >= 2 && wcscmp(argv[1], L"close") == 0) return Close();
  if (argc >= 3 && wcscmp(argv[1], L"modules") == 0) return Modules(argv[2]);
  if (argc >= 2 && wcscmp(argv[1], L"shadow") == 0) return Shadow();
  if (argc >= 3 && wcscmp(argv[1], L"reactivate") == 0) return Reactivate(argv[2]);
  if (argc >= 3 && wcscmp(argv[1], L"glyphs") == 0) return Glyphs(argc - 2, argv + 2);
  std::printf("usage: startup_probe launch <exe> [tail] | find | close | modules <exe> | shadow | reactivate <foreground|wait> | glyphs <text>...\n");
  return 2;
}
