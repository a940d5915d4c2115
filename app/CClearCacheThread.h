#pragma once
// The utility's one job, away from the window's thread: stop the client's processes,
// count the cache files that are free, delete every cache file and report progress to
// the window by posted messages. Create with new, hand to Start(true), forget.

#include <windows.h>

#include <string>

#include "common/CHttpThreadBase.h"

// Posted to the window. wParam: the number of files counted (always above 0).
#define WM_CLEAN_CACHE_TOTAL (WM_USER + 104)
// One file entry handled, whether its deletion succeeded or not.
#define WM_CLEAN_CACHE_STEP (WM_USER + 105)
// Last message of every run.
#define WM_CLEAN_CACHE_FINISH (WM_USER + 106)

class CClearCacheThread : public CHttpThreadBase {
 public:
  explicit CClearCacheThread(HWND hNotifyWnd);
  ~CClearCacheThread() override;

  void Run() override;

  // Finds "Cache" beside the executable, counts, deletes and reports; always true.
  bool ClearCache();
  // Files at any depth below folder that can be opened for reading without sharing;
  // 0 when the folder cannot be listed, and for no text or a drive's or share's root.
  int CountCacheFiles(const std::wstring& folder);
  // Tries to delete every file at any depth below folder, one step message each; nothing
  // for no text or a drive's or share's root.
  void DeleteCacheFiles(const std::wstring& folder);

  // Every post goes through this function. Windows refuses posts to a full queue
  // (10,000 messages), which Wine never does: tests replace it to make posts fail.
  using PostMessageFunc = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  static PostMessageFunc s_postMessage;

 private:
  // Waits (at most 5 s) until the terminated client processes have ended: a process
  // holds its files until then.
  void WaitForClientsToEnd();
  void PostProgress(UINT message, WPARAM wParam);

  HWND m_hNotifyWnd;
};
