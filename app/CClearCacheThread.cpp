#include "app/CClearCacheThread.h"

#include <cwchar>
#include <vector>

#include "common/CFolderWalker.h"
#include "common/CShellFolder.h"
#include "common/FileOps.h"
#include "common/ProcessList.h"
#include "win32/UniqueHandle.h"
#include "httpkit/httpclientexceptionW.h"

namespace {

const wchar_t* const kClientNames[] = {L"MVXClient.exe", L"ZOZIVeviri.exe", L"DAVEZivedoz.exe"};
const DWORD kClientExitWaitMs = 5000;
const DWORD kRepostDelayMs = 5;

}  // namespace

CClearCacheThread::PostMessageFunc CClearCacheThread::s_postMessage = &::PostMessageW;

CClearCacheThread::CClearCacheThread(HWND hNotifyWnd) : m_hNotifyWnd(hNotifyWnd) { m_dwTimeout = INFINITE; }

CClearCacheThread::~CClearCacheThread() = default;

void CClearCacheThread::Run() {
  try {
    try {
      CShellFolder shell;
      for (const wchar_t* client : kClientNames) {
        wchar_t name[MAX_PATH];
        std::wcscpy(name, client);
        shell.KillProcessFromName(name);
      }
      WaitForClientsToEnd();
      ClearCache();
    } catch (httpclientexceptionW&) {
    }
  } catch (...) {
    // Nothing else may end the run without telling the window: it would wait forever.
    PostProgress(WM_CLEAN_CACHE_FINISH, 0);
  }
}

bool CClearCacheThread::ClearCache() {
  wchar_t path[1026] = {};
  FileOps::GetMainProgramPath(path);
  // An unknown path (empty text) has no folder: there is no cache to clear.
  if (wchar_t* slash = std::wcsrchr(path, L'\\')) {
    slash[1] = L'\0';
    const std::wstring cache = std::wstring(path) + L"Cache";
    const int count = CountCacheFiles(cache);
    if (count > 0) {
      PostProgress(WM_CLEAN_CACHE_TOTAL, static_cast<WPARAM>(count));
      DeleteCacheFiles(cache);
    }
  }
  PostProgress(WM_CLEAN_CACHE_FINISH, 0);
  return true;
}

int CClearCacheThread::CountCacheFiles(const std::wstring& folder) {
  // No text, or a drive's or a share's root: never a cache (the deleting walks' guard).
  if (CFolderWalker::IsProtectedFolder(folder)) return 0;
  int count = 0;
  CFolderWalker::Walk(folder, [&](const CFolderWalker::Entry& entry) {
    // The walker never enters a junction or folder link, which may lead out of the cache.
    if (entry.IsDirectory()) return CFolderWalker::Step::Descend;
    // A file link is judged as the link, never through its target.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (entry.IsReparsePoint() ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    UniqueFile file(::CreateFileW(entry.ApiPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, flags, nullptr));
    if (file) ++count;
    return CFolderWalker::Step::Continue;
  });
  return count;
}

void CClearCacheThread::DeleteCacheFiles(const std::wstring& folder) {
  if (CFolderWalker::IsProtectedFolder(folder)) return;
  // A cache folder that is itself a link is the cache the user set up elsewhere: it is
  // cleared through; links below it are never entered.
  CFolderWalker::Walk(folder, [&](const CFolderWalker::Entry& entry) {
    if (entry.IsDirectory()) return CFolderWalker::Step::Descend;
    // DeleteFileW removes a link itself, not its target.
    ::DeleteFileW(entry.ApiPath().c_str());
    PostProgress(WM_CLEAN_CACHE_STEP, 0);
    return CFolderWalker::Step::Continue;
  });
}

void CClearCacheThread::WaitForClientsToEnd() {
  const ULONGLONG deadline = ::GetTickCount64() + kClientExitWaitMs;

  std::vector<UniqueHandle> running;
  ProcessList::ForEach([&](const PROCESSENTRY32W& entry) {
    for (const wchar_t* client : kClientNames) {
      if (ProcessList::SameExeName(client, entry.szExeFile)) {
        UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process) running.push_back(std::move(process));
        break;
      }
    }
    return true;
  });

  for (const UniqueHandle& process : running) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    ::WaitForSingleObject(process.get(), left);
  }
}

void CClearCacheThread::PostProgress(UINT message, WPARAM wParam) {
  // A full queue refuses the post; the window drains it, so try again while the
  // window exists. Any other failure (the window is gone) is ignored.
  while (!s_postMessage(m_hNotifyWnd, message, wParam, 0)) {
    if (::GetLastError() != ERROR_NOT_ENOUGH_QUOTA || !::IsWindow(m_hNotifyWnd)) return;
    ::Sleep(kRepostDelayMs);
  }
}
