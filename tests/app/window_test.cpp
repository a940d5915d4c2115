// The main window built from the real skin and language files embedded in this test
// executable, driven by the worker's posted messages and by notifications.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CClearCacheThread.h"
#include "app/CClearCacheWindow.h"
#include "common/LanguageManager.h"
#include "uikit/CControlUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CProgressUI.h"

namespace fs = std::filesystem;

namespace {

// The kit gets what the start-up gives it: the instance, the language archive from
// resource 136 and the executable's folder.
void PrepareKitOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  CPaintManagerUI::SetInstance(instance);
  CDuiString folder = CPaintManagerUI::GetInstancePath();
  CPaintManagerUI::SetResourceType(4);
  HINSTANCE module = CPaintManagerUI::GetResourceDll();
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(136), L"ZIPRES");
  ASSERT_NE(nullptr, res);
  HGLOBAL data = LoadResource(module, res);
  ASSERT_NE(nullptr, data);
  CPaintManagerUI::SetResourceZip(LockResource(data), SizeofResource(module, res));
  FreeResource(data);
  CPaintManagerUI::SetResourcePath(folder);
}

// Dispatches everything that is waiting for this thread; keeps a quit message aside.
bool Pump() {
  bool quit = false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return quit;
}

std::wstring Text(const CDuiString& s) { return s.GetData(); }

class ClearCacheWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareKitOnce();
    LanguageManager::GetInstance().ResetLanguage(Language());
    window_ = MakeWindow();
    hwnd_ = window_->Create(nullptr, L"", 0x96C80000, 0x100, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
    ASSERT_NE(nullptr, hwnd_);
    Pump();
    progress_ = static_cast<CProgressUI*>(window_->GetPaintManager().FindControl(L"cleanprogress"));
    label_ = static_cast<CLabelUI*>(window_->GetPaintManager().FindControl(L"showinfolb"));
    ASSERT_NE(nullptr, progress_);
    ASSERT_NE(nullptr, label_);
  }

  void TearDown() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Pump();
  }

  virtual std::string Language() const { return "en"; }
  virtual CClearCacheWindow* MakeWindow() { return new CClearCacheWindow(); }

  void Post(UINT message, WPARAM wParam = 0) {
    ASSERT_TRUE(PostMessageW(hwnd_, message, wParam, 0));
    Pump();
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) PostMessageW(hwnd_, WM_CLEAN_CACHE_STEP, 0, 0);
    Pump();
  }
  // What the kit sends the window when the control is clicked.
  void ClickNotification(const wchar_t* name) {
    CControlUI* control = window_->GetPaintManager().FindControl(name);
    ASSERT_NE(nullptr, control);
    TNotifyUI msg;
    msg.sType = L"click";
    msg.pSender = control;
    window_->Notify(msg);
  }
  // The label's text as drawn: resourcetext looks it up again as an id.
  std::wstring Shown() const { return Text(label_->GetShownText()); }

  CClearCacheWindow* window_ = nullptr;
  HWND hwnd_ = nullptr;
  CProgressUI* progress_ = nullptr;
  CLabelUI* label_ = nullptr;
};

TEST_F(ClearCacheWindowTest, IsTheSkinnedWindowOfItsClass) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd_, cls, 64);
  EXPECT_STREQ(L"CClearCacheWindow", cls);
  RECT rc;
  GetWindowRect(hwnd_, &rc);
  EXPECT_EQ(470, rc.right - rc.left);
  EXPECT_EQ(295, rc.bottom - rc.top);
  LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
  EXPECT_EQ(0L, style & WS_CAPTION);  // the kit took the system's caption away
  EXPECT_NE(0L, style & WS_SYSMENU);
  EXPECT_NE(0L, style & WS_POPUP);
  EXPECT_EQ(0L, style & WS_THICKFRAME);
}

TEST_F(ClearCacheWindowTest, ControlsStandWhereTheSkinPutsThem) {
  struct Case {
    const wchar_t* name;
    RECT pos;
  };
  const Case cases[] = {
      {L"textTitle", {20, 16, 440, 50}},    {L"closebtn", {440, 10, 470, 36}},
      {L"showinfolb", {20, 100, 370, 130}}, {L"cleanprogress", {20, 130, 370, 150}},
      {L"clearbtn", {380, 120, 460, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << fs::path(c.name).string());
    CControlUI* control = window_->GetPaintManager().FindControl(c.name);
    ASSERT_NE(nullptr, control);
    RECT pos = control->GetPos();
    EXPECT_EQ(c.pos.left, pos.left);
    EXPECT_EQ(c.pos.top, pos.top);
    EXPECT_EQ(c.pos.right, pos.right);
    EXPECT_EQ(c.pos.bottom, pos.bottom);
  }
}

TEST_F(ClearCacheWindowTest, IdleShowsTheStartTextsAndAnEmptyBar) {
  EXPECT_EQ(L"Clear Progress", Shown());
  EXPECT_EQ(0, progress_->GetValue());
  EXPECT_EQ(100, progress_->GetMaxValue());
  CControlUI* title = window_->GetPaintManager().FindControl(L"textTitle");
  ASSERT_NE(nullptr, title);
  EXPECT_EQ(L"Clear Cache", Text(title->GetShownText()));
}

// A run as the window sees it: the messages of one worker, then the bar and the label.
struct RunCase {
  const char* name;
  std::vector<int> totals;  // one entry per run: 0 = no total message
  std::vector<int> steps;   // step messages of each run
  int value;
  int maximum;
};

void PrintTo(const RunCase& run, std::ostream* os) { *os << run.name; }

class ClearCacheWindowRunTest : public ClearCacheWindowTest,
                                public ::testing::WithParamInterface<RunCase> {};

TEST_P(ClearCacheWindowRunTest, BarAndStatusFollowTheWorker) {
  const RunCase& run = GetParam();
  for (size_t i = 0; i < run.totals.size(); ++i) {
    if (run.totals[i] > 0) Post(WM_CLEAN_CACHE_TOTAL, static_cast<WPARAM>(run.totals[i]));
    Steps(run.steps[i]);
    if (run.steps[i] > 0) {
      EXPECT_EQ(L"Start clearing cache", Shown());
    }
    Post(WM_CLEAN_CACHE_FINISH);
  }
  EXPECT_EQ(run.value, progress_->GetValue());
  EXPECT_EQ(run.maximum, progress_->GetMaxValue());
  EXPECT_EQ(L"Cache cleared successfully.", Shown());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ClearCacheWindowRunTest,
    ::testing::Values(RunCase{"NoFreeFile", {0}, {0}, 100, 100},
                      RunCase{"FiveFiles", {5}, {5}, 5, 5},
                      RunCase{"EightStepsAfterFive", {5}, {8}, 5, 5},
                      RunCase{"FiveAfterThree", {3, 5}, {3, 5}, 5, 5},
                      RunCase{"EmptyAfterFive", {5, 0}, {5, 0}, 5, 5},
                      RunCase{"FourAfterEmpty", {0, 4}, {0, 4}, 4, 4}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(ClearCacheWindowTest, BarGrowsOneStepPerFileAndStopsAtTheMaximum) {
  Post(WM_CLEAN_CACHE_TOTAL, 5);
  EXPECT_EQ(5, progress_->GetMaxValue());
  EXPECT_EQ(0, progress_->GetValue());
  EXPECT_EQ(L"Clear Progress", Shown());
  for (int i = 1; i <= 8; ++i) {
    Steps(1);
    EXPECT_EQ(i < 5 ? i : 5, progress_->GetValue());
    EXPECT_EQ(L"Start clearing cache", Shown());
  }
}

TEST_F(ClearCacheWindowTest, SecondRunShowsItsShareAtOnceWithoutReset) {
  Post(WM_CLEAN_CACHE_TOTAL, 3);
  Steps(3);
  Post(WM_CLEAN_CACHE_FINISH);
  Post(WM_CLEAN_CACHE_TOTAL, 5);
  EXPECT_EQ(3, progress_->GetValue());  // three fifths at once
  EXPECT_EQ(5, progress_->GetMaxValue());
  Steps(2);
  EXPECT_EQ(5, progress_->GetValue());
  Steps(3);
  EXPECT_EQ(5, progress_->GetValue());
}

TEST_F(ClearCacheWindowTest, RunAfterAnEmptyRunKeepsTheBarFull) {
  Post(WM_CLEAN_CACHE_FINISH);
  ASSERT_EQ(100, progress_->GetValue());
  Post(WM_CLEAN_CACHE_TOTAL, 4);
  for (int i = 0; i < 4; ++i) {
    Steps(1);
    EXPECT_EQ(100, progress_->GetValue());
    EXPECT_EQ(4, progress_->GetMaxValue());
  }
}

TEST_F(ClearCacheWindowTest, EscapeDoesNotClose) {
  PostMessageW(hwnd_, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageW(hwnd_, WM_CHAR, 0x1B, 0x00010001);
  PostMessageW(hwnd_, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(IsWindow(hwnd_));
  EXPECT_TRUE(IsWindowVisible(hwnd_));
}

TEST_F(ClearCacheWindowTest, CloseButtonDestroysTheWindowAndEndsTheLoop) {
  ClickNotification(L"closebtn");
  // The window object deletes itself with its last message: only the handle is used now.
  window_ = nullptr;
  EXPECT_TRUE(Pump());  // the quit message posted at WM_DESTROY
  EXPECT_FALSE(IsWindow(hwnd_));
  hwnd_ = nullptr;
}

// The worker started by a click clears the "Cache" folder beside this executable, which
// lives in a folder of its own: the test then sees the worker's messages arrive.
// Five files in the "Cache" folder beside this executable.
fs::path MakeCache() {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  fs::path cache = fs::path(exe).parent_path() / L"Cache";
  fs::remove_all(cache);
  fs::create_directories(cache / L"sub");
  for (const wchar_t* name : {L"a.dat", L"b.dat", L"c.dat", L"sub\\d.dat", L"sub\\e.dat"})
    std::ofstream(cache / name) << "cache";
  return cache;
}

TEST_F(ClearCacheWindowTest, ClearButtonStartsAWorkerThatClearsTheCache) {
  const fs::path cache = MakeCache();

  ClickNotification(L"clearbtn");
  EXPECT_TRUE(IsWindow(hwnd_));  // a click on "Clear" does not close

  const DWORD deadline = GetTickCount() + 20000;
  while (Shown() != L"Cache cleared successfully." && GetTickCount() < deadline) {
    Pump();
    Sleep(10);
  }
  EXPECT_EQ(L"Cache cleared successfully.", Shown());
  EXPECT_EQ(5, progress_->GetMaxValue());
  EXPECT_EQ(5, progress_->GetValue());
  EXPECT_FALSE(fs::exists(cache / L"a.dat"));
  EXPECT_FALSE(fs::exists(cache / L"sub\\e.dat"));
  EXPECT_TRUE(fs::exists(cache / L"sub"));
  std::error_code ec;
  fs::remove_all(cache, ec);
}

// A quick double-click on "Clear" reaches the window as a press, a release, a
// double-click and a release: two clicks, each starting a worker that runs to its end.
TEST_F(ClearCacheWindowTest, DoubleClickOnClearStartsTwoWorkersThatBothFinish) {
  const fs::path cache = MakeCache();
  const LPARAM clear = MAKELPARAM(420, 135);
  SendMessageW(hwnd_, WM_MOUSEMOVE, 0, clear);
  SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, clear);
  SendMessageW(hwnd_, WM_LBUTTONUP, 0, clear);
  SendMessageW(hwnd_, WM_LBUTTONDBLCLK, MK_LBUTTON, clear);
  SendMessageW(hwnd_, WM_LBUTTONUP, 0, clear);

  // Each worker ends with one finish message; a third would come within moments.
  int finished = 0;
  ULONGLONG deadline = GetTickCount64() + 20000;
  bool settled = false;
  while (GetTickCount64() < deadline) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(10);
      continue;
    }
    if (msg.hwnd == hwnd_ && msg.message == WM_CLEAN_CACHE_FINISH && ++finished == 2 && !settled) {
      settled = true;
      deadline = GetTickCount64() + 500;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(2, finished);
  EXPECT_TRUE(IsWindow(hwnd_));
  EXPECT_EQ(L"Cache cleared successfully.", Shown());
  EXPECT_EQ(progress_->GetMaxValue(), progress_->GetValue());
  EXPECT_FALSE(fs::exists(cache / L"a.dat"));
  EXPECT_FALSE(fs::exists(cache / L"sub\\e.dat"));
  std::error_code ec;
  fs::remove_all(cache, ec);
}

// The window with a record of the key-downs that reach its own message handler.
class KeyRecordingWindow : public CClearCacheWindow {
 public:
  explicit KeyRecordingWindow(std::vector<WPARAM>* keys) : keys_(keys) {}
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    if (uMsg == WM_KEYDOWN) keys_->push_back(wParam);
    return CClearCacheWindow::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }

 private:
  std::vector<WPARAM>* keys_;
};

class ClearCacheWindowKeyTest : public ClearCacheWindowTest {
 protected:
  CClearCacheWindow* MakeWindow() override { return new KeyRecordingWindow(&keys_); }
  std::vector<WPARAM> keys_;
};

TEST_F(ClearCacheWindowKeyTest, EscapeStaysWithTheKitOtherKeysReachTheWindow) {
  for (WPARAM key : {static_cast<WPARAM>(VK_ESCAPE), static_cast<WPARAM>(VK_F5),
                     static_cast<WPARAM>(VK_ESCAPE), static_cast<WPARAM>('A')}) {
    PostMessageW(hwnd_, WM_KEYDOWN, key, 0x00010001);
    PostMessageW(hwnd_, WM_KEYUP, key, 0xC0010001);
  }
  EXPECT_FALSE(Pump());
  EXPECT_TRUE(IsWindow(hwnd_));
  const std::vector<WPARAM> passed = {VK_F5, 'A'};
  EXPECT_EQ(passed, keys_);
  EXPECT_EQ(L"Clear Progress", Shown());
}

// The same window in the other languages: the status texts come from the chosen file.
struct LanguageCase {
  const char* code;
  const wchar_t* title;
  const wchar_t* finish;
};

void PrintTo(const LanguageCase& lang, std::ostream* os) { *os << lang.code; }

class ClearCacheWindowLanguageTest : public ClearCacheWindowTest,
                                     public ::testing::WithParamInterface<LanguageCase> {
 protected:
  std::string Language() const override { return GetParam().code; }
};

TEST_P(ClearCacheWindowLanguageTest, ShowsTheLanguagesTexts) {
  CControlUI* title = window_->GetPaintManager().FindControl(L"textTitle");
  ASSERT_NE(nullptr, title);
  EXPECT_EQ(GetParam().title, Text(title->GetShownText()));
  Post(WM_CLEAN_CACHE_FINISH);
  EXPECT_EQ(GetParam().finish, Shown());
}

INSTANTIATE_TEST_SUITE_P(Languages, ClearCacheWindowLanguageTest,
                         ::testing::Values(
                             LanguageCase{"en", L"Clear Cache", L"Cache cleared successfully."},
                             LanguageCase{"de", L"L\u00f6schen Cache",
                                          L"Cache erfolgreich gel\u00f6scht."},
                             LanguageCase{"cn", L"\u6e05\u9664\u7f13\u5b58",
                                          L"\u6e05\u9664\u7f13\u5b58\u5b8c\u6210\u3002"}),
                         [](const testing::TestParamInfo<LanguageCase>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace
