#pragma once
// Test support: fixture files and folders made and checked through the wide Win32 calls,
// with the long form for paths beyond the classic limits, and temporary folders.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/UniqueHandle.h"

namespace testsupport {

// The folder of this executable, without the closing backslash.
inline std::wstring ExeDir() {
  std::vector<wchar_t> path(32768);
  GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::wstring text(path.data());
  return text.substr(0, text.rfind(L'\\'));
}

// The "\\?\" form where a path reaches the folder limit of the classic calls.
inline std::wstring LongForm(const std::wstring& path) {
  return path.size() >= MAX_PATH - 12 && path.compare(0, 4, L"\\\\?\\") != 0 ? L"\\\\?\\" + path : path;
}

// The "\\?\" form of a path made absolute (its last name must be no device's): it
// reaches every name below it as spelled, also those that plain paths read otherwise ("x."
// as "x", "con" as the console device).
inline std::wstring VerbatimForm(const std::wstring& path) {
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
  std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  if (full.empty()) return path;
  full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr));
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Folder names that plain Win32 calls take for a device on some system ("K:\x\con" is
// made "\\.\con"), each a legal folder name, made through the long-path form. The first
// is a plain name.
inline std::vector<std::wstring> DeviceLikeNames() {
  return {L"plain",    L"con",      L"aux",      L"prn",     L"nul",          L"nul.txt", L"COM1",
          L"lpt1.log", L"con .txt", L"Lpt9",     L"CONIN$",  L"CONOUT$",      L"COM\u00B9"};
}

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(LongForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(LongForm(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(LongForm(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline void MakeDir(const std::wstring& path) {
  ASSERT_TRUE(CreateDirectoryW(LongForm(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
      << "mkdir failed " << GetLastError();
}

// Creates or replaces the file with exactly these bytes.
inline void WriteBytes(const std::wstring& path, const std::string& bytes,
                       DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  UniqueFile file(CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr));
  ASSERT_TRUE(file) << "create failed " << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
      << "write failed " << GetLastError();
}

// A small file of no particular content.
inline void MakeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  WriteBytes(path, "cache", attributes);
}

// The whole content, read while others may still hold the file open; "<missing>" when
// it cannot be opened.
inline std::string ReadBytes(const std::wstring& path) {
  UniqueFile file(CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "<missing>";
  std::string bytes;
  std::vector<char> chunk(65536);
  DWORD read = 0;
  while (ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr) && read > 0)
    bytes.append(chunk.data(), read);
  return bytes;
}

// A file of the given size without writing its bytes (sparse on the host).
inline void MakeSizedFile(const std::wstring& path, long long size) {
  UniqueFile file(CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(file);
  LARGE_INTEGER end;
  end.QuadPart = size;
  ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file.get()));
}

namespace detail {

inline bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// How many names deep path goes from start on: "." stays, ".." goes back one.
inline size_t CountNames(const std::wstring& path, size_t start) {
  size_t depth = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring name = path.substr(start, end - start);
    if (name == L"..")
      depth -= depth > 0 ? 1 : 0;
    else if (!name.empty() && name != L".")
      ++depth;
    start = end + 1;
  }
  return depth;
}

inline void RemoveTreeBelow(const std::wstring& folder) {
  const std::wstring base = LongForm(folder);
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((base + L"\\*").c_str(), &data));
  if (find) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = LongForm(folder + L"\\" + name);
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTreeBelow(folder + L"\\" + name);
      else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find.get(), &data));
  }
  find.reset();
  RemoveDirectoryW(base.c_str());
}

}  // namespace detail

// Whether a folder text is one that the deleting helpers refuse, as the product's deleting
// walks do: empty, or naming a drive's or a share's root in any spelling ("\", "X:",
// "X:\a\..", "\\server\share", "\\?\X:\"), or without an absolute form. A helper
// given one reports a test failure instead of acting.
inline bool IsRefusedFolder(const std::wstring& folder) {
  using detail::CountNames;
  using detail::IsSeparator;
  if (folder.empty()) return true;
  // The system does not canonicalise "\\?\" and "\\.\" paths: their names are read here.
  if (folder.size() >= 4 && IsSeparator(folder[0]) && IsSeparator(folder[1]) && (folder[2] == L'?' || folder[2] == L'.') &&
      IsSeparator(folder[3])) {
    const bool unc = folder.size() >= 8 && _wcsnicmp(folder.c_str() + 4, L"UNC", 3) == 0 && IsSeparator(folder[7]);
    return unc ? CountNames(folder, 8) <= 2 : CountNames(folder, 4) <= 1;
  }
  // The folder whose entries a listing of folder\* gives, made absolute.
  const std::wstring listed = folder + L"\\.";
  std::wstring full(GetFullPathNameW(listed.c_str(), 0, nullptr, nullptr), L'\0');
  if (full.empty()) return true;
  full.resize(GetFullPathNameW(listed.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr));
  if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) return CountNames(full, 2) <= 2;
  if (full.size() >= 2 && full[1] == L':') return CountNames(full, 2) == 0;
  return true;
}

// Reports a refused folder text as a test failure; true when the helper may go on.
inline bool MayDeleteIn(const std::wstring& folder, const char* helper) {
  if (!IsRefusedFolder(folder)) return true;
  ADD_FAILURE() << helper << " refused the folder \"" << folder << "\": empty or a root";
  return false;
}

// Removes a tree, clearing read-only bits; never follows folder links.
inline void RemoveTree(const std::wstring& folder) {
  if (MayDeleteIn(folder, "RemoveTree")) detail::RemoveTreeBelow(folder);
}

// top: a (10 bytes), sub\b (20), sub\deeper\c (30).
inline void MakeSmallTree(const std::wstring& top) {
  MakeDir(top);
  MakeDir(top + L"\\sub");
  MakeDir(top + L"\\sub\\deeper");
  WriteBytes(top + L"\\a", std::string(10, 'a'));
  WriteBytes(top + L"\\sub\\b", std::string(20, 'b'));
  WriteBytes(top + L"\\sub\\deeper\\c", std::string(30, 'c'));
}

// Names in the order in which the file system lists the folder, without "." and "..".
inline std::vector<std::wstring> Listing(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((LongForm(folder) + L"\\*.*").c_str(), &data));
  if (!find) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.get(), &data));
  return names;
}

// The folder `levels` one-letter folders ("d") below top.
inline std::wstring ChainFolder(const std::wstring& top, int levels) {
  std::wstring path = top;
  path.reserve(top.size() + 2 * static_cast<size_t>(levels));
  for (int level = 0; level < levels; ++level) path += L"\\d";
  return path;
}

// Makes the chain of one-letter folders below top, as deep as asked or as the system
// lets it go; the number of levels made.
inline int MakeChain(const std::wstring& top, int levels) {
  std::wstring path = top;
  int made = 0;
  for (; made < levels; ++made) {
    path += L"\\d";
    if (!CreateDirectoryW(LongForm(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return made;
}

// Makes a folder the current one for the scope and puts the earlier one back.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::wstring& folder) {
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, m_previous);
    m_set = length > 0 && length <= MAX_PATH && SetCurrentDirectoryW(folder.c_str());
  }
  ~WorkingFolder() {
    if (m_set) SetCurrentDirectoryW(m_previous);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  bool Set() const { return m_set; }
  // Whether the working folder is now the given one (compared ignoring case).
  static bool Is(const std::wstring& folder) {
    wchar_t current[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, current);
    std::wstring text(current, length <= MAX_PATH ? length : 0);
    if (!text.empty() && text.back() == L'\\' && text.size() > 3) text.pop_back();
    return _wcsicmp(text.c_str(), folder.c_str()) == 0;
  }

 private:
  wchar_t m_previous[MAX_PATH + 1] = {};
  bool m_set = false;
};

// A fresh folder under %TEMP%, removed with everything in it at the end of the scope.
class TempDir {
 public:
  explicit TempDir(const wchar_t* tag) {
    static LONG counter = 0;
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, temp)) {
      ADD_FAILURE() << "no temporary folder";
      return;
    }
    m_path = std::wstring(temp) + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
             std::to_wstring(InterlockedIncrement(&counter));
    RemoveTree(m_path);
    CreateDirectoryW(m_path.c_str(), nullptr);
  }
  // Through the long-path form, so that names plain paths do not reach go too.
  ~TempDir() {
    if (!m_path.empty()) RemoveTree(VerbatimForm(m_path));
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& Path() const { return m_path; }
  std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

 private:
  std::wstring m_path;
};

}  // namespace testsupport
