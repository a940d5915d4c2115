// Files per second: the cache-clearing worker (terminations, count, deletion, one posted
// message per file, received by a real window) against a bare loop that walks an
// identical tree with FindFirstFileW and deletes each file with DeleteFileW. The tree
// lies beside this executable ("Cache" for the worker, "BareCache" for the loop).
// Rounds alternate; medians and their ratio are printed, and the best times too (other
// load on the machine only ever adds time). A third line times the worker's
// two walks alone (count, then delete) with posting switched off, to show what the
// messages cost. The floor is the least that the job can cost here: a plain thread
// that counts (opening each file unshared) and deletes with bare loops and posts one
// message per file to the window, which drains them; the worker's ratio to it is what
// our own code adds.
//   clear_cache_bench [files] [folders] [file size in bytes] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CClearCacheThread.h"
#include "bench/bench_support.h"

namespace {

using bench::ExeFolder;
using bench::Median;
using bench::Seconds;

void MakeTree(const std::wstring& root, int files, int folders, int size) {
  ::CreateDirectoryW(root.c_str(), nullptr);
  const std::string content(static_cast<size_t>(size), 'c');
  for (int f = 0; f < folders; ++f) ::CreateDirectoryW((root + L"\\d" + std::to_wstring(f)).c_str(), nullptr);
  for (int i = 0; i < files; ++i) {
    const std::wstring path = root + L"\\d" + std::to_wstring(i % folders) + L"\\f" + std::to_wstring(i) + L".bin";
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot create a file of the tree (%lu)\n", ::GetLastError());
      std::exit(1);
    }
    DWORD written = 0;
    if (size > 0) ::WriteFile(file, content.data(), static_cast<DWORD>(size), &written, nullptr);
    ::CloseHandle(file);
  }
}

void RemoveFolders(const std::wstring& root, int folders) {
  for (int f = 0; f < folders; ++f) ::RemoveDirectoryW((root + L"\\d" + std::to_wstring(f)).c_str());
  ::RemoveDirectoryW(root.c_str());
}

// The bare walk of the baseline lines: FindFirstFileW recursion, an action per file.
template <typename FileAction>
void BareWalk(const std::wstring& folder, FileAction& onFile) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((folder + L"\\*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      BareWalk(path, onFile);
    else
      onFile(path);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

// The bare loop: what deleting a tree costs at the least.
int BareDelete(const std::wstring& folder) {
  int deleted = 0;
  auto remove = [&deleted](const std::wstring& path) { deleted += ::DeleteFileW(path.c_str()) ? 1 : 0; };
  BareWalk(folder, remove);
  return deleted;
}

// The count of the floor: files that open for reading without sharing.
int BareCount(const std::wstring& folder) {
  int count = 0;
  auto open = [&count](const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(file);
    ++count;
  };
  BareWalk(folder, open);
  return count;
}

// The deletion of the floor: one posted step per file.
void BareDeleteAndPost(const std::wstring& folder, HWND hwnd) {
  auto remove = [hwnd](const std::wstring& path) {
    ::DeleteFileW(path.c_str());
    ::PostMessageW(hwnd, WM_CLEAN_CACHE_STEP, 0, 0);
  };
  BareWalk(folder, remove);
}

struct FloorJob {
  std::wstring folder;
  HWND hwnd;
};

DWORD WINAPI FloorThread(void* parameter) {
  const FloorJob* job = static_cast<const FloorJob*>(parameter);
  const int count = BareCount(job->folder);
  if (count > 0) {
    ::PostMessageW(job->hwnd, WM_CLEAN_CACHE_TOTAL, static_cast<WPARAM>(count), 0);
    BareDeleteAndPost(job->folder, job->hwnd);
  }
  ::PostMessageW(job->hwnd, WM_CLEAN_CACHE_FINISH, 0, 0);
  return 0;
}

struct WorkerRun {
  unsigned total = 0;
  int steps = 0;
  bool finished = false;
};
WorkerRun* g_run = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLEAN_CACHE_TOTAL:
      g_run->total = static_cast<unsigned>(wParam);
      return 0;
    case WM_CLEAN_CACHE_STEP:
      ++g_run->steps;
      return 0;
    case WM_CLEAN_CACHE_FINISH:
      g_run->finished = true;
      return 0;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// From the start of the worker (as the window starts it) until its finish message has
// been handled by the window.
double WorkerRound(HWND hwnd, WorkerRun& run) {
  g_run = &run;
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  (new CClearCacheThread(hwnd))->Start(true);
  MSG msg;
  while (!run.finished && ::GetMessageW(&msg, nullptr, 0, 0)) ::DispatchMessageW(&msg);
  ::QueryPerformanceCounter(&end);
  return Seconds(start, end);
}

// The floor: the same count, deletion and messages on a plain thread, drained by the
// window as the worker's are.
double FloorRound(HWND hwnd, const std::wstring& cache, WorkerRun& run) {
  g_run = &run;
  FloorJob job{cache, hwnd};
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  HANDLE thread = ::CreateThread(nullptr, 0, &FloorThread, &job, 0, nullptr);
  if (thread == nullptr) std::exit(1);
  MSG msg;
  while (!run.finished && ::GetMessageW(&msg, nullptr, 0, 0)) ::DispatchMessageW(&msg);
  ::QueryPerformanceCounter(&end);
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  return Seconds(start, end);
}

BOOL WINAPI PostNothing(HWND, UINT, WPARAM, LPARAM) { return TRUE; }

// The worker's count and delete walks on this thread, without terminations or messages.
double WalksRound(const std::wstring& cache) {
  CClearCacheThread walker(nullptr);
  CClearCacheThread::s_postMessage = &PostNothing;
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  if (walker.CountCacheFiles(cache) > 0) walker.DeleteCacheFiles(cache);
  ::QueryPerformanceCounter(&end);
  CClearCacheThread::s_postMessage = &::PostMessageW;
  return Seconds(start, end);
}


}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int files = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20000;
  const int folders = argc > 2 ? std::max(1, _wtoi(argv[2])) : 100;
  const int size = argc > 3 ? std::max(0, _wtoi(argv[3])) : 0;
  const int rounds = argc > 4 ? std::max(1, _wtoi(argv[4])) : 3;

  WNDCLASSW wc = {};
  wc.lpfnWndProc = &WindowProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ClearCacheBenchWindow";
  ::RegisterClassW(&wc);
  HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 1;

  const std::wstring cache = ExeFolder() + L"Cache";
  const std::wstring bare = ExeFolder() + L"BareCache";
  std::printf("clear_cache_bench: %d files of %d bytes over %d folders, %d rounds\n", files, size, folders, rounds);

  std::vector<double> workerTimes, bareTimes, walksTimes, floorTimes;
  bool allFinished = true;
  for (int round = 0; round < rounds; ++round) {
    MakeTree(bare, files, folders, size);
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    const int bareDeleted = BareDelete(bare);
    ::QueryPerformanceCounter(&end);
    bareTimes.push_back(Seconds(start, end));
    RemoveFolders(bare, folders);

    MakeTree(cache, files, folders, size);
    walksTimes.push_back(WalksRound(cache));
    RemoveFolders(cache, folders);

    MakeTree(cache, files, folders, size);
    WorkerRun floor;
    floorTimes.push_back(FloorRound(hwnd, cache, floor));
    RemoveFolders(cache, folders);
    allFinished = allFinished && floor.finished && floor.steps == files;

    MakeTree(cache, files, folders, size);
    WorkerRun run;
    workerTimes.push_back(WorkerRound(hwnd, run));
    RemoveFolders(cache, folders);
    allFinished = allFinished && run.finished;

    std::printf(
        "  round %d: bare %.3f s (%d deleted); walks alone %.3f s; floor %.3f s (steps %d); worker %.3f s (total %u, "
        "steps %d, finish %s)\n",
        round + 1, bareTimes.back(), bareDeleted, walksTimes.back(), floorTimes.back(), floor.steps, workerTimes.back(),
        run.total, run.steps, run.finished ? "received" : "MISSING");
  }

  const double bareRate = files / Median(bareTimes);
  const double workerRate = files / Median(workerTimes);
  std::printf("bare loop:   %.0f files/s\n", bareRate);
  std::printf("walks alone: %.0f files/s (ratio %.2f: count and delete, no messages)\n", files / Median(walksTimes),
              Median(walksTimes) / Median(bareTimes));
  std::printf("floor:       %.0f files/s (ratio %.2f: bare count and delete, one post per file, no worker)\n",
              files / Median(floorTimes), Median(floorTimes) / Median(bareTimes));
  std::printf("ClearCache:  %.0f files/s\n", workerRate);
  std::printf("ratio (ClearCache time / bare loop time): %.2f (target at most 2.00)\n", bareRate / workerRate);
  std::printf("ratio (ClearCache time / floor time): %.2f (target at most 1.05)\n",
              Median(workerTimes) / Median(floorTimes));
  const double bestBare = *std::min_element(bareTimes.begin(), bareTimes.end());
  const double bestWalks = *std::min_element(walksTimes.begin(), walksTimes.end());
  const double bestWorker = *std::min_element(workerTimes.begin(), workerTimes.end());
  const double bestFloor = *std::min_element(floorTimes.begin(), floorTimes.end());
  std::printf(
      "best rounds: bare %.0f, walks alone %.0f, floor %.0f, ClearCache %.0f files/s; ratio %.2f (walks alone %.2f); "
      "to the floor %.2f\n",
      files / bestBare, files / bestWalks, files / bestFloor, files / bestWorker, bestWorker / bestBare,
      bestWalks / bestBare, bestWorker / bestFloor);
  std::printf("finish message: %s\n", allFinished ? "received in every round" : "MISSING");
  return allFinished ? 0 : 1;
}
