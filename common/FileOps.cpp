#include "common/FileOps.h"

#include <shellapi.h>

#include <cwchar>
#include <string>

#include "common/CFolderWalker.h"

namespace FileOps {

// ---- Program location ---------------------------------------------------------------

namespace {
const DWORD kProgramPathLimit = 1024;
}  // namespace

void GetMainProgramPath(wchar_t* path) {
  wchar_t local[kProgramPathLimit + 2] = {};
  DWORD length = ::GetModuleFileNameW(nullptr, local, kProgramPathLimit);
  // 0 is a failure; a result at the limit means the path was cut.
  if (length == 0 || length >= kProgramPathLimit) local[0] = L'\0';
  std::wcscpy(path, local);
}

void GetMainProgramName(wchar_t* name) {
  wchar_t local[kProgramPathLimit + 2] = {};
  GetMainProgramPath(local);
  const wchar_t* slash = std::wcsrchr(local, L'\\');
  std::wcscpy(name, slash ? slash + 1 : L"");
}

void GetCurrentDir(wchar_t* dir) {
  wchar_t local[kProgramPathLimit + 2] = {};
  GetMainProgramPath(local);
  wchar_t* slash = std::wcsrchr(local, L'\\');
  if (slash)
    slash[1] = L'\0';
  else
    local[0] = L'\0';
  std::wcscpy(dir, local);
}

// ---- Files and folders --------------------------------------------------------------

namespace {

using Step = CFolderWalker::Step;
using Entry = CFolderWalker::Entry;

// The file status as the size and time functions read it.
struct FileStatus {
  unsigned int size;
  long long creationTime;
  long long lastWriteTime;
  long long lastAccessTime;
};

long long ToUnixSeconds(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  const long long kEpochTicks = 116444736000000000LL;  // 1970-01-01 in 100 ns steps
  return (static_cast<long long>(ticks.QuadPart) - kEpochTicks) / 10000000LL;
}

// Fails for a missing path and for a file of 2 GiB or more, whose size does not fit
// the signed 32-bit size of the status (the runtime's own status call would report
// such a file as success with a cut size).
bool ReadFileStatus(const wchar_t* path, FileStatus* status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path == nullptr || !::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!folder && (data.nFileSizeHigh != 0 || data.nFileSizeLow >= 0x80000000u)) return false;
  status->size = folder ? 0 : data.nFileSizeLow;
  status->creationTime = ToUnixSeconds(data.ftCreationTime);
  status->lastWriteTime = ToUnixSeconds(data.ftLastWriteTime);
  status->lastAccessTime = ToUnixSeconds(data.ftLastAccessTime);
  return true;
}

bool IsFolder(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(CFolderWalker::ToApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}


// The absolute form of a path, for comparing two paths given in different forms.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full = CFolderWalker::FullPath(path);
  return full.empty() ? path : full;
}

bool SamePathText(const std::wstring& a, const std::wstring& b) { return ::_wcsicmp(a.c_str(), b.c_str()) == 0; }

unsigned int DirectorySize(const std::wstring& folder) {
  unsigned int sum = 0;
  const bool listed = CFolderWalker::Walk(folder, [&sum](const Entry& entry) {
    if (entry.IsDirectory()) {
      if (entry.IsWalkableDirectory()) sum += DirectorySize(entry.Path());
    } else {
      FileStatus status;
      if (ReadFileStatus(entry.ApiPath().c_str(), &status)) sum += status.size;
    }
    return Step::Continue;
  });
  return listed ? sum : 1u;
}

void RemoveEmptyFolders(const std::wstring& folder) {
  const bool listed = CFolderWalker::Walk(folder, [](const Entry& entry) {
    if (entry.IsWalkableDirectory()) RemoveEmptyFolders(entry.Path());
    return Step::Continue;
  });
  if (listed) ::RemoveDirectoryW(CFolderWalker::ToApiPath(folder).c_str());
}

void DeleteDirectoryTree(const std::wstring& folder) {
  const bool listed = CFolderWalker::Walk(folder, [](const Entry& entry) {
    if (entry.IsDirectory()) {
      // A link goes, its target stays as it is.
      if (entry.IsReparsePoint())
        ::RemoveDirectoryW(entry.ApiPath().c_str());
      else
        DeleteDirectoryTree(entry.Path());
      return Step::Continue;
    }
    return ::DeleteFileW(entry.ApiPath().c_str()) ? Step::Continue : Step::Stop;
  });
  if (listed) ::RemoveDirectoryW(CFolderWalker::ToApiPath(folder).c_str());
}

// Both tree walks below keep out of the destination: at each level they skip the source
// entry that is the level's destination folder, and also the entry that is the
// top-level destination, so that a destination deeper inside the source does not make
// the walk copy what it has just created, without end.
struct TreeTarget {
  std::wstring fullDestination;
};

bool IsDestination(const Entry& entry, const std::wstring& destination, const std::wstring& fullSource,
                   const TreeTarget& target) {
  return SamePathText(entry.Path(), destination) ||
         SamePathText(fullSource + L"\\" + entry.Name(), target.fullDestination);
}

void MoveTree(const std::wstring& source, const std::wstring& destination, const std::wstring& fullSource,
              const TreeTarget& target) {
  CFolderWalker::Walk(source, [&](const Entry& entry) {
    const std::wstring destinationEntry = destination + L"\\" + entry.Name();
    if (entry.IsDirectory()) {
      // Links are not followed; they stay in the source.
      if (entry.IsReparsePoint() || IsDestination(entry, destination, fullSource, target)) return Step::Continue;
      if (!IsFolder(destinationEntry))
        ::CreateDirectoryW(CFolderWalker::ToApiPath(destinationEntry).c_str(), nullptr);
      MoveTree(entry.Path(), destinationEntry, fullSource + L"\\" + entry.Name(), target);
    } else {
      ::MoveFileExW(entry.ApiPath().c_str(), CFolderWalker::ToApiPath(destinationEntry).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    }
    return Step::Continue;
  });
}

int CopyTree(const std::wstring& source, const std::wstring& destination, int overwrite,
             const std::wstring& fullSource, const TreeTarget& target) {
  const bool listed = CFolderWalker::Walk(source, [&](const Entry& entry) {
    const std::wstring destinationEntry = destination + L"\\" + entry.Name();
    const std::wstring destinationApi = CFolderWalker::ToApiPath(destinationEntry);
    if (entry.IsDirectory()) {
      // Links are not followed (a cycle would never end); they are not copied.
      if (entry.IsReparsePoint() || IsDestination(entry, destination, fullSource, target)) return Step::Continue;
      if (!IsFolder(destinationEntry) && !::CreateDirectoryW(destinationApi.c_str(), nullptr)) return Step::Stop;
      return CopyTree(entry.Path(), destinationEntry, overwrite, fullSource + L"\\" + entry.Name(), target)
                 ? Step::Continue
                 : Step::Stop;
    }
    return ::CopyFileW(entry.ApiPath().c_str(), destinationApi.c_str(), overwrite ? FALSE : TRUE) ? Step::Continue
                                                                                                 : Step::Stop;
  });
  return listed ? 1 : 0;
}

// An empty folder text would make the walk list "\*.*", the root of the current drive,
// and empty that: it counts as a folder that cannot be listed.
bool IsNoFolder(const wchar_t* folder) { return folder == nullptr || folder[0] == L'\0'; }

const DWORD kRebootFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT;

}  // namespace

int FileExist(const wchar_t* path) {
  DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
}

int DirExist(const wchar_t* path) {
  DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

unsigned int GetFileSize(const wchar_t* path) {
  FileStatus status;
  return ReadFileStatus(path, &status) ? status.size : 0;
}

long long GetFileCreationTime(const wchar_t* path) {
  FileStatus status;
  return ReadFileStatus(path, &status) ? status.creationTime : 0;
}

long long GetFileLastWriteTime(const wchar_t* path) {
  FileStatus status;
  return ReadFileStatus(path, &status) ? status.lastWriteTime : 0;
}

long long GetFileLastAccessTime(const wchar_t* path) {
  FileStatus status;
  return ReadFileStatus(path, &status) ? status.lastAccessTime : 0;
}

unsigned int GetDirectorySize(const wchar_t* folder) { return IsNoFolder(folder) ? 1u : DirectorySize(folder); }

int GetFileTypeName(const wchar_t* path, wchar_t* typeName, int count) {
  SHFILEINFOW info = {};
  if (::SHGetFileInfoW(path, 0, &info, sizeof(info), SHGFI_TYPENAME) == 0) return 0;
  if (count > 0) std::wcsncpy(typeName, info.szTypeName, static_cast<size_t>(count));
  return 1;
}

bool MakeDir(const wchar_t* path) { return ::CreateDirectoryW(path, nullptr) == 1; }

int MakeSureDirExist(const wchar_t* path) {
  if (path == nullptr || path[0] == L'\0') return 0;
  // No length limit: a long path is created through its long-path form.
  std::wstring work(path);
  for (wchar_t& c : work)
    if (c == L'/') c = L'\\';

  // Walk back to the longest prefix that exists as a folder.
  size_t end = work.rfind(L'\\');
  if (end == std::wstring::npos) return 1;  // a bare name: nothing to create
  size_t existing = std::wstring::npos;
  while (end != std::wstring::npos) {
    if (end > 0 && IsFolder(work.substr(0, end))) {
      existing = end;
      break;
    }
    end = end == 0 ? std::wstring::npos : work.rfind(L'\\', end - 1);
  }

  // Then create forward from there; with no existing prefix at all (a relative path
  // whose first folder is missing, or a missing drive) from the first folder on.
  size_t next = existing == std::wstring::npos ? work.find(L'\\') : work.find(L'\\', existing + 1);
  for (; next != std::wstring::npos; next = work.find(L'\\', next + 1)) {
    if (next == 0) continue;  // the root of a rooted path
    if (::CreateDirectoryW(CFolderWalker::ToApiPath(work.substr(0, next)).c_str(), nullptr) != 1) return 0;
  }
  return 1;
}

int RemoveFile(const wchar_t* path) { return ::DeleteFileW(path); }

void DeleteFiles(const wchar_t* folder) {
  if (IsNoFolder(folder)) return;
  CFolderWalker::Walk(
      folder,
      [](const Entry& entry) {
        if (!entry.IsDirectory()) ::DeleteFileW(entry.ApiPath().c_str());
        return Step::Continue;
      },
      false);
}

int DeleteDirectory(const wchar_t* folder, bool recursive) {
  if (!recursive) return ::RemoveDirectoryW(folder);
  if (IsNoFolder(folder)) return 1;
  // A link given as the tree itself goes as a link; its target is not emptied.
  DWORD attributes = ::GetFileAttributesW(CFolderWalker::ToApiPath(folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    ::RemoveDirectoryW(CFolderWalker::ToApiPath(folder).c_str());
  else
    DeleteDirectoryTree(folder);
  return 1;
}

bool DeleteDirectoryIfEmpty(const wchar_t* folder) {
  if (!IsNoFolder(folder)) RemoveEmptyFolders(folder);
  return true;
}

int DeleteFileAfterReboot(const wchar_t* path) { return ::MoveFileExW(path, nullptr, kRebootFlags); }

int MvFile(const wchar_t* source, const wchar_t* destination, int overwrite) {
  if (!overwrite && FileExist(destination)) return 0;
  return ::MoveFileExW(source, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

int CpFile(const wchar_t* source, const wchar_t* destination, int failIfExists) {
  return ::CopyFileW(source, destination, failIfExists);
}

void MoveDirectory(const wchar_t* source, const wchar_t* destination) {
  if (IsNoFolder(source) || IsNoFolder(destination)) return;
  const TreeTarget target{FullPath(destination)};
  MoveTree(source, destination, FullPath(source), target);
}

int CopyDirectory(const wchar_t* source, const wchar_t* destination, int overwrite) {
  if (IsNoFolder(source) || IsNoFolder(destination)) return 0;
  const TreeTarget target{FullPath(destination)};
  return CopyTree(source, destination, overwrite, FullPath(source), target);
}

int MoveFileAfterReboot(const wchar_t* source, const wchar_t* destination) {
  if (destination != nullptr) ::MoveFileExW(destination, nullptr, kRebootFlags);
  return ::MoveFileExW(source, destination, kRebootFlags);
}

const wchar_t* GetFileExtName(const wchar_t* path) { return path ? std::wcsrchr(path, L'.') : nullptr; }

const wchar_t* GetFileBaseName(const wchar_t* path) {
  if (path == nullptr) return nullptr;
  const wchar_t* slash = std::wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

int GetFileParentDir(const wchar_t* path, wchar_t* parentDir) {
  const wchar_t* slash = path ? std::wcsrchr(path, L'\\') : nullptr;
  if (slash == nullptr) return 0;
  const size_t length = static_cast<size_t>(slash - path);
  std::wmemcpy(parentDir, path, length);
  parentDir[length] = L'\0';
  return 1;
}

void FilterIllegalChars(wchar_t* text) {
  if (text == nullptr) return;
  for (; *text; ++text)
    if (std::wcschr(L"\\/:*?\"<>|_.", *text)) *text = L'-';
}

bool CreateDirectoryW(const wchar_t* path) { return MakeDir(path); }

int DeleteFileW(const wchar_t* path) { return RemoveFile(path); }

int MoveFileW(const wchar_t* source, const wchar_t* destination, int overwrite) {
  return MvFile(source, destination, overwrite);
}

int CopyFileW(const wchar_t* source, const wchar_t* destination, int failIfExists) {
  return CpFile(source, destination, failIfExists);
}

}  // namespace FileOps
