#pragma once
// The one folder walk of the library: lists "<folder>\*.*" in the order the file system
// gives and hands each entry to a visitor. The visitor decides, entry by entry, whether
// a sub-folder is walked (at once, before the folder's next entry); a closer learns when
// each folder's walk has ended, after its entries and after its listing is closed.
//
// The folders still being listed are kept on the heap, not on the call stack, so the
// stack a walk uses does not grow with the depth of the tree. The depth is bounded by
// the longest path the system takes (kMaxPathLength): a folder whose pattern would be
// longer counts as a folder that cannot be listed, as the system would report it.
//
// Entry paths are never cut: they are composed in a std::wstring. ApiPath() gives every
// entry in the long-path form ("\\?\" or "\\?\UNC\"): the folder as the system reads the
// text it was given, then the names exactly as listed. A plain path would not do: it
// stops at the classic length limit, and the system strips the dots and blanks that end
// a name ("x." would reach "x"), so an entry could be missed or another one acted on.

#include <windows.h>

#include <functional>
#include <string>

class CFolderWalker {
 public:
  // Continue: the folder's next entry. Stop: no further entry of this folder (its
  // closing still follows). Descend: walk this folder entry now, then go on; only a
  // real folder is descended into, never a reparse point nor "." or "..".
  enum class Step { Continue, Stop, Descend };

  class Entry {
   public:
    Entry(const CFolderWalker& walker, const WIN32_FIND_DATAW& data, const std::wstring& path,
          const std::wstring& apiPath)
        : m_walker(walker), m_data(data), m_path(path), m_apiPath(apiPath) {}

    const wchar_t* Name() const { return m_data.cFileName; }
    const WIN32_FIND_DATAW& Data() const { return m_data; }
    // The walk's folder as given (trailing separators dropped), a backslash (none after
    // a root's), then the names below it joined by backslashes.
    const std::wstring& Path() const { return m_path; }
    // The part of Path() below the walk's folder: "sub\name".
    std::wstring RelativePath() const { return m_walker.RelativePart(m_path); }
    // The path to hand to Win32 calls: the long-path form of the entry.
    const std::wstring& ApiPath() const { return m_apiPath; }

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
    const std::wstring& m_apiPath;
  };

  // A folder whose walk has ended: listed or not.
  class Folder {
   public:
    Folder(const CFolderWalker& walker, const std::wstring& path, const std::wstring& apiPath, bool listed)
        : m_walker(walker), m_path(path), m_apiPath(apiPath), m_listed(listed) {}

    const std::wstring& Path() const { return m_path; }
    const std::wstring& ApiPath() const { return m_apiPath; }
    // False when FindFirstFileW failed for it: none of its entries was visited.
    bool Listed() const { return m_listed; }
    // The walk's own folder, the last to close.
    bool IsTop() const { return m_path.size() == m_walker.m_folder.size(); }

   private:
    const CFolderWalker& m_walker;
    const std::wstring& m_path;
    const std::wstring& m_apiPath;
    bool m_listed;
  };

  using Visitor = std::function<Step(const Entry&)>;
  // Returns what the parent folder's walk does next: Continue, or Stop for no further
  // entry of the parent. Ignored for the top folder.
  using Closer = std::function<Step(const Folder&)>;

  // skipDots: leave out the entries named exactly "." and "..". The folder's trailing
  // separators are dropped; a drive without a folder ("X:") is walked as its root, which
  // its pattern lists.
  explicit CFolderWalker(std::wstring folder, bool skipDots = true);

  CFolderWalker(const CFolderWalker&) = delete;
  CFolderWalker& operator=(const CFolderWalker&) = delete;

  // Walks the folder until done or stopped; false when the folder itself cannot be
  // listed (FindFirstFileW fails), in which case the visitor is never called. The
  // closer, when given, is called for every folder that the walk tried to list, the
  // folder itself included.
  bool Walk(const Visitor& visit, const Closer& close = Closer()) const;

  // Shorthand: CFolderWalker(folder, skipDots).Walk(visit, close).
  static bool Walk(const std::wstring& folder, const Visitor& visit, bool skipDots = true,
                   const Closer& close = Closer());

  // The folder text without trailing '\' or '/', except the one that makes it a root
  // ("C:\", "\").
  static std::wstring TrimSeparators(const std::wstring& folder);
  // The folder, one backslash (none after a root's), the name.
  static std::wstring Join(const std::wstring& folder, const std::wstring& name);

  // Whether a deleting walk must leave this folder alone: the empty text, and every text
  // whose walk would list a drive's, a volume's or a share's root. Judged from the folder
  // itself where it can be opened (its final path, links followed as a walk follows
  // them) and from the text in any case (with "." and ".." resolved, and the prefixes
  // "\\?\", "\\.\", "\??\" and "\\?\GLOBALROOT\??\" that pass a path to the system as it is).
  static bool IsProtectedFolder(const std::wstring& folder);

  // The long-path form of the folder that a walk of this text lists (for "X:", X's root);
  // entries below it are reached by joining their names to it.
  static std::wstring ListedFolder(const std::wstring& folder);

  // The long-path form of a path when it is too long for plain Win32 calls, else the
  // path unchanged.
  static std::wstring ToApiPath(const std::wstring& path);
  // Always the long-path form (an absolute "\\?\" or "\\?\UNC\" path) of the place the
  // system reads the text as: "." and "..", '/' and the dots and blanks that end a name
  // are read as plain Win32 calls read them. A last name that those calls would take for
  // a device ("con", "nul.txt", "com1") names a folder, as the pattern "<path>\*.*" reads it.
  static std::wstring ToLongPath(const std::wstring& path);
  // The absolute, canonical form of a path (GetFullPathNameW, never cut); empty when
  // the system cannot make one.
  static std::wstring FullPath(const std::wstring& path);

  // Paths of this length or more take the long-path form (CreateDirectoryW's limit is
  // the lowest of the calls the walks make).
  static const size_t kPlainPathLimit = MAX_PATH - 12;
  // The longest path the system takes, in its long-path form.
  static const size_t kMaxPathLength = 32767;

 private:
  std::wstring RelativePart(const std::wstring& path) const;

  std::wstring m_folder;
  bool m_skipDots;
};
