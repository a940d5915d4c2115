#include "common/FileOps.h"

#include <shellapi.h>

#include <cwchar>
#include <string>

#include "common/CFolderWalker.h"
#include "win32/UniqueHandle.h"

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
using Folder = CFolderWalker::Folder;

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

bool IsFolder(const std::wstring& apiPath) {
  DWORD attributes = ::GetFileAttributesW(apiPath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A junction or folder link: never walked, never emptied.
bool IsFolderLink(const std::wstring& apiPath) {
  DWORD attributes = ::GetFileAttributesW(apiPath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a link itself, through a handle that is the link. A system that opens the
// target instead (Wine, for a host link) would remove the target when it is an empty
// folder: then nothing is removed.
void RemoveLink(const std::wstring& apiPath) {
  UniqueFile link(::CreateFileW(apiPath.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!link || !::GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof(tag)) ||
      !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return;
  FILE_DISPOSITION_INFO disposition = {TRUE};
  ::SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition, sizeof(disposition));
}

unsigned int DirectorySize(const std::wstring& folder) {
  unsigned int sum = 0;
  CFolderWalker::Walk(
      folder,
      [&sum](const Entry& entry) {
        if (entry.IsDirectory()) return Step::Descend;
        FileStatus status;
        if (ReadFileStatus(entry.ApiPath().c_str(), &status)) sum += status.size;
        return Step::Continue;
      },
      true,
      [&sum](const Folder& folder) {
        // A folder that cannot be listed counts 1, the walk's own folder too.
        if (!folder.Listed()) sum += 1u;
        return Step::Continue;
      });
  return sum;
}

void RemoveEmptyFolders(const std::wstring& folder) {
  CFolderWalker::Walk(
      folder, [](const Entry& entry) { return entry.IsDirectory() ? Step::Descend : Step::Continue; }, true,
      [](const Folder& walked) {
        if (walked.Listed()) ::RemoveDirectoryW(walked.ApiPath().c_str());
        return Step::Continue;
      });
}

void DeleteDirectoryTree(const std::wstring& folder) {
  CFolderWalker::Walk(
      folder,
      [](const Entry& entry) {
        if (entry.IsDirectory()) {
          if (entry.IsWalkableDirectory()) return Step::Descend;
          // A link goes, its target stays as it is.
          RemoveLink(entry.ApiPath());
          return Step::Continue;
        }
        return ::DeleteFileW(entry.ApiPath().c_str()) ? Step::Continue : Step::Stop;
      },
      true,
      [](const Folder& walked) {
        if (walked.Listed()) ::RemoveDirectoryW(walked.ApiPath().c_str());
        return Step::Continue;
      });
}

// What the file system knows a folder by, whatever path leads to it: its volume and its
// index on the volume.
struct FolderIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool known = false;

  bool operator==(const FolderIdentity& other) const {
    return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
  }
};

FolderIdentity IdentityOf(const std::wstring& apiPath) {
  FolderIdentity identity;
  UniqueFile folder(::CreateFileW(apiPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!folder || !::GetFileInformationByHandle(folder.get(), &info)) return identity;
  // Some network file systems give every file the index 0: that tells nothing.
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0))
    return identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.indexHigh = info.nFileIndexHigh;
  identity.indexLow = info.nFileIndexLow;
  identity.known = true;
  return identity;
}

// Both tree walks keep out of the destination: the source folder that is the destination
// (by identity, so every spelling of it and every way to it counts) is skipped, so that a
// destination inside the source does not make the walk copy what it has just created,
// without end. Every folder the walks write to lies below the destination.
class DestinationGuard {
 public:
  explicit DestinationGuard(const std::wstring& destinationApi)
      : m_identity(IdentityOf(destinationApi)), m_text(destinationApi) {}

  bool IsDestination(const Entry& entry) const {
    if (m_identity.known) {
      const FolderIdentity identity = IdentityOf(entry.ApiPath());
      if (identity.known) return identity == m_identity;
    }
    // Both texts are absolute long-path forms, with the entry's names as listed.
    return ::_wcsicmp(entry.ApiPath().c_str(), m_text.c_str()) == 0;
  }

 private:
  FolderIdentity m_identity;
  std::wstring m_text;
};

// The destination of each entry: the destination folder's long-path form, then the
// entry's names as listed.
std::wstring DestinationOf(const std::wstring& destinationApi, const Entry& entry) {
  return CFolderWalker::Join(destinationApi, entry.RelativePath());
}

void MoveTree(const std::wstring& source, const std::wstring& destination) {
  const std::wstring destinationApi = CFolderWalker::ListedFolder(destination);
  const DestinationGuard guard(destinationApi);
  CFolderWalker::Walk(source, [&](const Entry& entry) {
    const std::wstring destinationEntry = DestinationOf(destinationApi, entry);
    if (entry.IsDirectory()) {
      // Links are not followed; they stay in the source.
      if (entry.IsReparsePoint() || guard.IsDestination(entry)) return Step::Continue;
      if (!IsFolder(destinationEntry)) ::CreateDirectoryW(destinationEntry.c_str(), nullptr);
      return Step::Descend;
    }
    ::MoveFileExW(entry.ApiPath().c_str(), destinationEntry.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    return Step::Continue;
  });
}

int CopyTree(const std::wstring& source, const std::wstring& destination, int overwrite) {
  const std::wstring destinationApi = CFolderWalker::ListedFolder(destination);
  const DestinationGuard guard(destinationApi);
  const bool listed = CFolderWalker::Walk(
      source,
      [&](const Entry& entry) {
        const std::wstring destinationEntry = DestinationOf(destinationApi, entry);
        if (entry.IsDirectory()) {
          // Links are not followed (a cycle would never end); they are not copied.
          if (entry.IsReparsePoint() || guard.IsDestination(entry)) return Step::Continue;
          if (!IsFolder(destinationEntry) && !::CreateDirectoryW(destinationEntry.c_str(), nullptr)) return Step::Stop;
          return Step::Descend;
        }
        return ::CopyFileW(entry.ApiPath().c_str(), destinationEntry.c_str(), overwrite ? FALSE : TRUE) ? Step::Continue
                                                                                                       : Step::Stop;
      },
      true,
      // A sub-folder that cannot be listed stops its parent; a stop inside it does not.
      [](const Folder& walked) { return walked.Listed() ? Step::Continue : Step::Stop; });
  return listed ? 1 : 0;
}

// An empty folder text would make the walk list "\*.*", the root of the current drive,
// and empty that: it counts as a folder that cannot be listed.
bool IsNoFolder(const wchar_t* folder) { return folder == nullptr || folder[0] == L'\0'; }

// The deleting walks and the moving walk's source leave these alone, as folders that
// cannot be listed: an empty text, and every spelling of a drive's or a share's root.
bool IsProtectedFolder(const wchar_t* folder) {
  return IsNoFolder(folder) || CFolderWalker::IsProtectedFolder(folder);
}

// A folder given as a link to a deleting or moving walk: the link is what the caller
// named, so what it leads to is never walked. Judged where the walk lists, without the
// trailing separators that would make the system look through the link.
bool IsTopFolderLink(const wchar_t* folder) { return IsFolderLink(CFolderWalker::ListedFolder(folder)); }

// What DeleteFiles, DeleteDirectoryIfEmpty and a move's source never walk.
bool IsLeftAlone(const wchar_t* folder) { return IsProtectedFolder(folder) || IsTopFolderLink(folder); }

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
    if (end > 0 && IsFolder(CFolderWalker::ToApiPath(work.substr(0, end)))) {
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
  if (IsLeftAlone(folder)) return;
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
  if (IsProtectedFolder(folder)) return 1;
  // A link given as the tree itself goes as a link; its target is not emptied.
  if (IsTopFolderLink(folder))
    RemoveLink(CFolderWalker::ListedFolder(folder));
  else
    DeleteDirectoryTree(CFolderWalker::TrimSeparators(folder));
  return 1;
}

bool DeleteDirectoryIfEmpty(const wchar_t* folder) {
  if (!IsLeftAlone(folder)) RemoveEmptyFolders(folder);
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
  if (IsLeftAlone(source) || IsNoFolder(destination)) return;
  MoveTree(source, CFolderWalker::TrimSeparators(destination));
}

int CopyDirectory(const wchar_t* source, const wchar_t* destination, int overwrite) {
  if (IsNoFolder(source)) return 0;
  // No destination: nothing is written anywhere (an empty text would name the current
  // drive's root), but the result still says whether the source can be listed.
  if (IsNoFolder(destination))
    return CFolderWalker::Walk(source, [](const Entry&) { return Step::Stop; }) ? 1 : 0;
  return CopyTree(source, CFolderWalker::TrimSeparators(destination), overwrite);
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
