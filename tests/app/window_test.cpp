// The main window built from the real skin and language files embedded in this test
// executable, driven by the worker's posted messages and by notifications.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
    OpenWindow();
  }

  void OpenWindow() {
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

// What reaches the window's own handler: its progress messages, what each paint shows,
// when it was destroyed. Kept outside the window, which deletes itself with its handle.
struct WindowRecord {
  struct Paint {
    ULONGLONG at;
    int value;
    std::wstring shown;
  };
  std::vector<UINT> handled;
  std::vector<Paint> paints;
  ULONGLONG destroyedAt = 0;
  std::atomic<int>* value = nullptr;  // the bar's value after each message, when set
};

class RecordingWindow : public CClearCacheWindow {
 public:
  explicit RecordingWindow(WindowRecord* record) : record_(record) {}
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    if (uMsg >= WM_CLEAN_CACHE_TOTAL && uMsg <= WM_CLEAN_CACHE_FINISH) record_->handled.push_back(uMsg);
    if (uMsg == WM_PAINT) {
      auto* progress = static_cast<CProgressUI*>(GetPaintManager().FindControl(L"cleanprogress"));
      auto* label = static_cast<CLabelUI*>(GetPaintManager().FindControl(L"showinfolb"));
      record_->paints.push_back({GetTickCount64(), progress->GetValue(), label->GetShownText().GetData()});
    }
    if (uMsg == WM_DESTROY) record_->destroyedAt = GetTickCount64();
    const LRESULT result = CClearCacheWindow::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (record_->value != nullptr && uMsg != WM_DESTROY) {
      *record_->value = static_cast<CProgressUI*>(GetPaintManager().FindControl(L"cleanprogress"))->GetValue();
    }
    return result;
  }

 private:
  WindowRecord* record_;
};

class ClearCacheWindowRecordedTest : public ClearCacheWindowTest {
 protected:
  CClearCacheWindow* MakeWindow() override { return new RecordingWindow(&record_); }
  WindowRecord record_;
};

// A quick double-click on "Clear" reaches the window as a press, a release, a
// double-click and a release: two clicks, each starting a worker that runs to its end.
TEST_F(ClearCacheWindowRecordedTest, DoubleClickOnClearStartsTwoWorkersThatBothFinish) {
  const fs::path cache = MakeCache();
  const LPARAM clear = MAKELPARAM(420, 135);
  SendMessageW(hwnd_, WM_MOUSEMOVE, 0, clear);
  SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, clear);
  SendMessageW(hwnd_, WM_LBUTTONUP, 0, clear);
  SendMessageW(hwnd_, WM_LBUTTONDBLCLK, MK_LBUTTON, clear);
  SendMessageW(hwnd_, WM_LBUTTONUP, 0, clear);

  // Each worker ends with one finish message, which reaches the window's handler (the
  // window may take it from the queue itself, behind a batch of steps); a third would
  // come within moments.
  auto finished = [this] {
    return std::count(record_.handled.begin(), record_.handled.end(), WM_CLEAN_CACHE_FINISH);
  };
  ULONGLONG deadline = GetTickCount64() + 20000;
  bool settled = false;
  while (GetTickCount64() < deadline) {
    Pump();
    if (finished() >= 2 && !settled) {
      settled = true;
      deadline = GetTickCount64() + 500;
    }
    Sleep(10);
  }
  EXPECT_EQ(2, finished());
  EXPECT_TRUE(IsWindow(hwnd_));
  EXPECT_EQ(L"Cache cleared successfully.", Shown());
  EXPECT_EQ(progress_->GetMaxValue(), progress_->GetValue());
  EXPECT_FALSE(fs::exists(cache / L"a.dat"));
  EXPECT_FALSE(fs::exists(cache / L"sub\\e.dat"));
  std::error_code ec;
  fs::remove_all(cache, ec);
}

// Progress messages as a worker or several post them: "T5" a total of 5, "S3" three
// steps, "F" a finish.
std::vector<std::pair<UINT, WPARAM>> Messages(const std::string& sequence) {
  std::vector<std::pair<UINT, WPARAM>> out;
  std::istringstream words(sequence);
  std::string word;
  while (words >> word) {
    const int number = word.size() > 1 ? std::stoi(word.substr(1)) : 0;
    if (word[0] == 'T') out.emplace_back(WM_CLEAN_CACHE_TOTAL, static_cast<WPARAM>(number));
    if (word[0] == 'S') out.insert(out.end(), static_cast<size_t>(number), {WM_CLEAN_CACHE_STEP, 0});
    if (word[0] == 'F') out.emplace_back(WM_CLEAN_CACHE_FINISH, 0);
  }
  return out;
}

struct SequenceCase {
  const char* name;
  const char* messages;
  int value;
  int maximum;
  const wchar_t* shown;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class ClearCacheWindowSequenceTest : public ClearCacheWindowRecordedTest,
                                     public ::testing::WithParamInterface<SequenceCase> {};

// Posted at once, the steps queued behind each other reach the window as one, and the bar
// and the status line end exactly as when each message is handled on its own.
TEST_P(ClearCacheWindowSequenceTest, MessagesPostedAtOnceEndAsHandledOneByOne) {
  const SequenceCase& c = GetParam();
  const auto messages = Messages(c.messages);
  for (const auto& m : messages) {
    ASSERT_TRUE(PostMessageW(hwnd_, m.first, m.second, 0));
  }
  Pump();
  EXPECT_EQ(c.value, progress_->GetValue());
  EXPECT_EQ(c.maximum, progress_->GetMaxValue());
  EXPECT_EQ(c.shown, Shown());
  // Every total and finish reaches the window in its place; runs of steps come as fewer.
  std::vector<UINT> posted;
  for (const auto& m : messages) posted.push_back(m.first);
  std::vector<UINT> others = record_.handled, postedOthers = posted;
  auto isStep = [](UINT m) { return m == WM_CLEAN_CACHE_STEP; };
  others.erase(std::remove_if(others.begin(), others.end(), isStep), others.end());
  postedOthers.erase(std::remove_if(postedOthers.begin(), postedOthers.end(), isStep), postedOthers.end());
  EXPECT_EQ(postedOthers, others);
  const auto steps = [&](const std::vector<UINT>& v) { return std::count_if(v.begin(), v.end(), isStep); };
  if (steps(posted) > 1) {
    EXPECT_LT(steps(record_.handled), steps(posted));
  }

  // The same messages on a new window, each handled before the next is posted.
  DestroyWindow(hwnd_);
  Pump();
  record_ = WindowRecord();
  OpenWindow();
  if (HasFatalFailure()) return;
  for (const auto& m : messages) Post(m.first, m.second);
  EXPECT_EQ(c.value, progress_->GetValue());
  EXPECT_EQ(c.maximum, progress_->GetMaxValue());
  EXPECT_EQ(c.shown, Shown());
}

const wchar_t kStartText[] = L"Start clearing cache";
const wchar_t kFinishText[] = L"Cache cleared successfully.";

INSTANTIATE_TEST_SUITE_P(
    Sequences, ClearCacheWindowSequenceTest,
    ::testing::Values(
        SequenceCase{"FiveFiles", "T5 S5 F", 5, 5, kFinishText},
        SequenceCase{"FiveStepsNoFinishYet", "T5 S4", 4, 5, kStartText},
        SequenceCase{"StepsBeyondTheMaximum", "T5 S8", 5, 5, kStartText},
        SequenceCase{"StepsBeyondTheMaximumThenFinish", "T5 S8 F", 5, 5, kFinishText},
        SequenceCase{"StepsBeyondAHundredWithoutTotal", "S150", 100, 100, kStartText},
        SequenceCase{"SecondRunAfterAFirst", "T3 S3 F T5 S1", 4, 5, kStartText},
        SequenceCase{"SecondRunAfterAFirstToItsEnd", "T3 S3 F T5 S5 F", 5, 5, kFinishText},
        SequenceCase{"SecondRunSmallerThanTheFirst", "T5 S5 F T2 S2", 5, 2, kStartText},
        SequenceCase{"FinishWithoutTotal", "F", 100, 100, kFinishText},
        SequenceCase{"FinishWithoutTotalThenARunOfFour", "F T4 S4", 100, 4, kStartText},
        SequenceCase{"FinishWithoutTotalThenARunOfFourToItsEnd", "F T4 S4 F", 4, 4, kFinishText},
        SequenceCase{"FinishWithoutTotalTwice", "F F", 100, 100, kFinishText},
        SequenceCase{"TwoWorkersInterleaved", "T5 S2 T3 S4 F S3 F", 3, 3, kFinishText},
        SequenceCase{"TwoWorkersStepsAfterTheFirstFinish", "T4 S2 T6 S1 F S5", 6, 6, kStartText},
        SequenceCase{"TwoWorkersOneFindsNothing", "T6 S2 F S3", 6, 6, kStartText},
        SequenceCase{"TwoWorkersBothTotalsFirst", "T4 T6 S3 S4 F S3 F", 6, 6, kFinishText}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// A worker's steps arriving faster than one paint each, as a run over many files posts
// them: the window keeps painting the advancing bar and closes at once.
TEST_F(ClearCacheWindowRecordedTest, KeepsPaintingAndClosesAtOnceWhileStepsPourIn) {
  constexpr int kTotal = 1000000;
  constexpr int kMaxSteps = 400000;
  constexpr int kWaiting = 100;
  std::atomic<int> shownValue{0};
  record_.value = &shownValue;
  constexpr ULONGLONG kCloseAfterMs = 2000;
  std::atomic<bool> stop{false};
  std::atomic<ULONGLONG> firstStepAt{0}, closePostedAt{0};
  const HWND hwnd = hwnd_;
  // A worker faster than a window that takes its steps one at a time: it keeps a hundred
  // steps waiting in the queue all along, so the queue never runs empty. Bounded
  // in time and number.
  std::thread worker([&] {
    PostMessageW(hwnd, WM_CLEAN_CACHE_TOTAL, kTotal, 0);
    const ULONGLONG until = GetTickCount64() + 20000;
    for (int posted = 0; !stop && posted < kMaxSteps && GetTickCount64() < until;) {
      if (posted - shownValue >= kWaiting) {
        Sleep(1);
        continue;
      }
      for (int i = 0; i < 50; ++i, ++posted) {
        if (!PostMessageW(hwnd, WM_CLEAN_CACHE_STEP, 0, 0)) return;  // the window is gone
        if (firstStepAt == 0) firstStepAt = GetTickCount64();
      }
    }
  });
  // What the close button does: WM_CLOSE posted with the code 1.
  std::thread closer([&] {
    while (!stop && firstStepAt == 0) Sleep(5);
    const ULONGLONG until = GetTickCount64() + kCloseAfterMs;
    while (!stop && GetTickCount64() < until) Sleep(5);
    if (stop) return;
    closePostedAt = GetTickCount64();
    PostMessageW(hwnd, WM_CLOSE, 1, 0);
  });

  // The window's loop, bounded.
  const ULONGLONG deadline = GetTickCount64() + 30000;
  bool quit = false;
  while (!quit && GetTickCount64() < deadline) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_QUIT) {
      quit = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  const bool gone = !IsWindow(hwnd);
  // Copied before the window can go: the object deletes itself with its window.
  stop = true;
  worker.join();
  closer.join();
  ASSERT_TRUE(gone) << "the window was not closed within 30 s";
  window_ = nullptr;
  hwnd_ = nullptr;
  ASSERT_NE(0u, closePostedAt.load());
  Pump();  // what the worker posted after the window went

  // From the first step on, the bar advances on the screen with the run's text, a paint
  // at least every 100 ms or so (here 300 ms, for a loaded machine).
  std::vector<WindowRecord::Paint> during;
  for (const auto& paint : record_.paints)
    if (paint.at >= firstStepAt && paint.at <= closePostedAt) during.push_back(paint);
  ASSERT_FALSE(during.empty()) << "no paint while the steps came in";
  ULONGLONG last = firstStepAt, longest = 0;
  for (const auto& paint : during) {
    longest = std::max(longest, paint.at - last);
    last = paint.at;
    if (paint.value > 0) {
      EXPECT_EQ(L"Start clearing cache", paint.shown) << "value " << paint.value;
    }
  }
  longest = std::max(longest, closePostedAt - last);
  EXPECT_LE(longest, 300u) << during.size() << " paints in " << (closePostedAt - firstStepAt) << " ms";
  EXPECT_GT(during.back().value, during.front().value);
  for (size_t i = 1; i < during.size(); ++i) EXPECT_LE(during[i - 1].value, during[i].value);
  // The close button's WM_CLOSE removes the window within half a second.
  EXPECT_LE(record_.destroyedAt - closePostedAt, 500u);
  std::printf("%zu paints in %llu ms, longest gap %llu ms, bar at %d; closed in %llu ms\n", during.size(),
              closePostedAt - firstStepAt, longest, during.back().value, record_.destroyedAt - closePostedAt);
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
