#include "common/CFolderWalker.h"

#include <cwchar>
#include <utility>
#include <vector>

#include "win32/UniqueHandle.h"

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

std::wstring Prefixed(const std::wstring& absolute) {
  if (absolute.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
  return L"\\\\?\\" + absolute;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool SameName(const std::wstring& name, const wchar_t* other) { return ::_wcsicmp(name.c_str(), other) == 0; }

// "\\?\", "\\.\" and the NT prefix "\??\": the system takes what follows as it is, with
// no canonicalising, so only the names tell what such a text leads to.
bool HasDevicePrefix(const std::wstring& text) {
  return text.size() >= 4 && IsSeparator(text[0]) && IsSeparator(text[3]) &&
         ((IsSeparator(text[1]) && (text[2] == L'?' || text[2] == L'.')) || (text[1] == L'?' && text[2] == L'?'));
}

// The names of a path from start on, with "." dropped and ".." taking one back.
std::vector<std::wstring> Names(const std::wstring& path, size_t start) {
  std::vector<std::wstring> names;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::wstring name = path.substr(start, end - start);
    if (name == L"..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != L".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  return names;
}

// The names after a device prefix: "C:" (or any other device, "Volume{...}") alone is a
// root, as are "UNC\server\share" and, through the object namespace's root, the same
// behind "GLOBALROOT\??", "GLOBALROOT\GLOBAL??" or "GLOBALROOT\DosDevices" (and "Global"),
// and "GLOBALROOT\Device\<volume>" or "GLOBALROOT\Device\Mup\<server>\<share>".
bool DeviceNamesARoot(const std::vector<std::wstring>& names) {
  size_t at = 0;
  for (;;) {
    if (at < names.size() && SameName(names[at], L"Global")) {
      ++at;
    } else if (at < names.size() && SameName(names[at], L"GLOBALROOT")) {
      ++at;
      if (at < names.size() &&
          (SameName(names[at], L"??") || SameName(names[at], L"GLOBAL??") || SameName(names[at], L"DosDevices"))) {
        ++at;
        continue;
      }
      if (at >= names.size() || !SameName(names[at], L"Device")) return true;  // nothing a walk should delete in
      const size_t below = names.size() - at - 1;
      const bool redirector =
          below > 0 && (SameName(names[at + 1], L"Mup") || SameName(names[at + 1], L"LanmanRedirector"));
      return below <= (redirector ? 3u : 1u);
    } else {
      break;
    }
  }
  const size_t left = names.size() - at;
  if (left > 0 && SameName(names[at], L"UNC")) return left <= 3;
  return left <= 1;
}

// The absolute form of the folder that the pattern "<folder>\*.*" lists. Joined to ".",
// the folder's last name is read as a folder's name, never as a device's: alone,
// "K:\x\con" or "K:\x\nul.txt" would be made "\\.\con" or "\\.\nul".
std::wstring PatternFolder(const std::wstring& folder) {
  return CFolderWalker::FullPath(CFolderWalker::Join(CFolderWalker::TrimSeparators(folder), L"."));
}

// What the text says: whether a walk of it lists a drive's root (also for "X:", whose
// pattern "X:\*.*" names the root) or a share's root ("\\server\share").
// A text starting with '/' names the current drive's root on Windows and the host's
// root under Wine; GetFullPathNameW gives either as a drive's root, which is refused.
bool TextNamesARoot(const std::wstring& folder) {
  if (HasDevicePrefix(folder)) return DeviceNamesARoot(Names(folder, 4));
  // What the walk lists, made absolute: "X:\...", or "\\server\share\...".
  const std::wstring full = PatternFolder(folder);
  if (HasDevicePrefix(full)) return DeviceNamesARoot(Names(full, 4));
  if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) return Names(full, 2).size() <= 2;
  if (full.size() >= 2 && full[1] == L':') return Names(full, 2).empty();
  return true;  // no absolute form: nothing a walk should delete in
}

// A final path, as GetFinalPathNameByHandleW gives it; empty when it cannot.
std::wstring FinalPath(HANDLE file, DWORD flags) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(file, &path[0], static_cast<DWORD>(path.size()), flags);
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// What the folder itself says, when it can be opened: whether it is the root of its
// volume (with or without a drive letter) or of a share, whatever the text it was reached
// by. The folder's path ends with a separator, so a link is followed as a walk follows it.
bool OpenedFolderIsARoot(const std::wstring& listedFolder) {
  UniqueFile folder(::CreateFileW(listedFolder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) return false;
  if (FinalPath(folder.get(), VOLUME_NAME_NONE) == L"\\") return true;
  const std::wstring final = FinalPath(folder.get(), VOLUME_NAME_DOS);
  return HasDevicePrefix(final) && DeviceNamesARoot(Names(final, 4));
}

// A folder still being listed: its listing and the length of its path.
struct Frame {
  UniqueFind find;
  size_t length;
  size_t apiLength;
  enum class Next { Handle, Find, Close } next;  // Handle: the find data holds its entry
};

}  // namespace

bool CFolderWalker::Entry::IsDotEntry() const {
  const wchar_t* name = Name();
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

CFolderWalker::CFolderWalker(std::wstring folder, bool skipDots)
    : m_folder(TrimSeparators(folder)), m_skipDots(skipDots) {
  // "X:" alone names the current folder of drive X, but its pattern "X:\*.*" lists the
  // root: the walk's folder is the one listed.
  if (!m_folder.empty() && m_folder.back() == L':') m_folder += L'\\';
}

bool CFolderWalker::Walk(const std::wstring& folder, const Visitor& visit, bool skipDots, const Closer& close) {
  return CFolderWalker(folder, skipDots).Walk(visit, close);
}

bool CFolderWalker::Walk(const Visitor& visit, const Closer& close) const {
  // One path for the whole walk, and its long-path form for the system: a folder's frame
  // keeps the length of each.
  std::wstring path = m_folder;
  std::wstring api = ToLongPath(m_folder);
  WIN32_FIND_DATAW data;
  std::vector<Frame> frames;

  // Lists the folder that path names; false when it cannot be listed.
  auto open = [&]() {
    std::wstring pattern = api;
    if (pattern.empty() || !IsSeparator(pattern.back())) pattern += L'\\';
    pattern += L"*.*";
    if (pattern.size() > kMaxPathLength) return false;
    UniqueFind find(::FindFirstFileW(pattern.c_str(), &data));
    if (!find) return false;
    frames.push_back(Frame{std::move(find), path.size(), api.size(), Frame::Next::Handle});
    return true;
  };
  auto closed = [&](bool listed) {
    return close ? close(Folder(*this, path, api, listed)) : Step::Continue;
  };

  if (!open()) {
    closed(false);
    return false;
  }
  const Entry entry(*this, data, path, api);
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == Frame::Next::Find)
      frame.next = ::FindNextFileW(frame.find.get(), &data) ? Frame::Next::Handle : Frame::Next::Close;
    if (frame.next == Frame::Next::Close) {
      // FindClose, then the closing action.
      path.resize(frame.length);
      api.resize(frame.apiLength);
      frames.pop_back();
      if (closed(true) == Step::Stop && !frames.empty()) frames.back().next = Frame::Next::Close;
      continue;
    }
    frame.next = Frame::Next::Find;
    if (m_skipDots && entry.IsDotEntry()) continue;
    path.resize(frame.length);
    if (path.empty() || !IsSeparator(path.back())) path += L'\\';
    path += data.cFileName;
    api.resize(frame.apiLength);
    if (api.empty() || !IsSeparator(api.back())) api += L'\\';
    api += data.cFileName;
    const Step step = visit(entry);
    if (step == Step::Stop) {
      frame.next = Frame::Next::Close;
    } else if (step == Step::Descend && entry.IsWalkableDirectory() && !entry.IsDotEntry() && !open()) {
      // frame is still the top of the stack: open() added nothing.
      if (closed(false) == Step::Stop) frame.next = Frame::Next::Close;
    }
  }
  return true;
}

bool CFolderWalker::IsProtectedFolder(const std::wstring& folder) {
  if (folder.empty()) return true;  // "\*.*": the current drive's root
  if (TextNamesARoot(folder)) return true;
  // The folder the walk lists, as the walk reaches it.
  std::wstring listed = ListedFolder(folder);
  if (listed.empty() || !IsSeparator(listed.back())) listed += L'\\';
  return OpenedFolderIsARoot(listed);
}

std::wstring CFolderWalker::ListedFolder(const std::wstring& folder) {
  return ToLongPath(CFolderWalker(folder).m_folder);
}

std::wstring CFolderWalker::RelativePart(const std::wstring& path) const {
  size_t start = m_folder.size();
  if (start < path.size() && IsSeparator(path[start])) ++start;
  return start < path.size() ? path.substr(start) : std::wstring();
}

std::wstring CFolderWalker::TrimSeparators(const std::wstring& folder) {
  size_t end = folder.size();
  while (end > 0 && IsSeparator(folder[end - 1])) --end;
  // A root keeps its separator: "\" alone, and the one after a drive ("C:\", "\\?\C:\").
  if (end < folder.size() && (end == 0 || folder[end - 1] == L':')) ++end;
  return folder.substr(0, end);
}

std::wstring CFolderWalker::Join(const std::wstring& folder, const std::wstring& name) {
  if (name.empty()) return folder;
  if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
  return folder + L'\\' + name;
}

std::wstring CFolderWalker::ToApiPath(const std::wstring& path) {
  if (path.size() < kPlainPathLimit) return path;
  return ToLongPath(path);
}

std::wstring CFolderWalker::FullPath(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length == 0) return std::wstring();
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length + 1);
  }
}

std::wstring CFolderWalker::ToLongPath(const std::wstring& path) {
  // Already in the form that the system takes as it is.
  if (StartsWith(path, L"\\\\?\\")) return path;
  // The NT prefix is passed through the same way.
  if (StartsWith(path, L"\\??\\")) return L"\\\\?\\" + path.substr(4);

  // The long-path form takes no relative parts, no '/' and no "." or "..": let the
  // system make the path absolute and canonical first (a pure text operation), as a
  // plain call would read it.
  std::wstring full = FullPath(path);
  // A last name that the system takes for a device ("con", "aux", "nul.txt", "com1")
  // makes the whole text that device ("\\.\con"): such a name is read as a folder's, as
  // its pattern reads it.
  if (StartsWith(full, L"\\\\.\\") && !HasDevicePrefix(path)) full = PatternFolder(path);
  if (full.empty()) return path;
  if (StartsWith(full, L"\\\\?\\")) return full;
  if (StartsWith(full, L"\\\\.\\")) return L"\\\\?\\" + full.substr(4);
  return Prefixed(full);
}
