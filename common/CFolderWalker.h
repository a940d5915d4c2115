#pragma once
// The one folder walk of the library: lists "<folder>\*.*" in the order the file system
// gives and hands each entry to a visitor. Recursion is the caller's, because each walk
// does its own thing with folder entries.
//
// Entry paths are never cut: they are composed in a std::wstring, and ApiPath() gives
// the long-path form ("\\?\" or "\\?\UNC\") that Win32 calls need once a path outgrows
// the classic limit, so deep files are handled like the rest.

#include <windows.h>

#include <functional>
#include <string>

class CFolderWalker {
 public:
  enum class Step { Continue, Stop };

  class Entry {
   public:
    Entry(const CFolderWalker& walker, const WIN32_FIND_DATAW& data, const std::wstring& path)
        : m_walker(walker), m_data(data), m_path(path) {}

    const wchar_t* Name() const { return m_data.cFileName; }
    const WIN32_FIND_DATAW& Data() const { return m_data; }
    // The folder as given, one backslash, the name.
    const std::wstring& Path() const { return m_path; }
    // The path to hand to Win32 calls: Path() itself while it is short enough,
    // otherwise its long-path form.
    std::wstring ApiPath() const;

    bool IsDirectory() const { return (m_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // Junctions and symbolic links: never descend into one, never follow one.
    bool IsReparsePoint() const { return (m_data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    // A real folder that a walk may descend into.
    bool IsWalkableDirectory() const { return IsDirectory() && !IsReparsePoint(); }
    bool IsDotEntry() const;

   private:
    const CFolderWalker& m_walker;
    const WIN32_FIND_DATAW& m_data;
    const std::wstring& m_path;
  };

  using Visitor = std::function<Step(const Entry&)>;

  // skipDots: leave out the entries named exactly "." and "..".
  explicit CFolderWalker(std::wstring folder, bool skipDots = true);

  CFolderWalker(const CFolderWalker&) = delete;
  CFolderWalker& operator=(const CFolderWalker&) = delete;

  // Visits every entry until the visitor stops; false when the folder cannot be listed
  // (FindFirstFileW fails), in which case the visitor is never called.
  bool Walk(const Visitor& visit) const;

  // Shorthand: CFolderWalker(folder, skipDots).Walk(visit).
  static bool Walk(const std::wstring& folder, const Visitor& visit, bool skipDots = true);

  // The long-path form of a path when it is too long for plain Win32 calls, else the
  // path unchanged.
  static std::wstring ToApiPath(const std::wstring& path);
  // Always the long-path form (an absolute "\\?\" or "\\?\UNC\" path).
  static std::wstring ToLongPath(const std::wstring& path);
  // The absolute, canonical form of a path (GetFullPathNameW, never cut); empty when
  // the system cannot make one.
  static std::wstring FullPath(const std::wstring& path);

  // Paths of this length or more take the long-path form (CreateDirectoryW's limit is
  // the lowest of the calls the walks make).
  static const size_t kPlainPathLimit = MAX_PATH - 12;

 private:
  std::wstring EntryApiPath(const wchar_t* name, const std::wstring& path) const;

  std::wstring m_folder;
  bool m_skipDots;
  // The folder's long-path form, made once per walk when the first long entry needs it.
  mutable std::wstring m_longFolder;
};
