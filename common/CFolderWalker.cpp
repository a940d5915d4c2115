#include "common/CFolderWalker.h"

#include <cwchar>
#include <utility>
#include <vector>

#include "win32/UniqueHandle.h"

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// An absolute path with nothing for the system to canonicalise: it can take the
// long-path prefix as it is. (Canonicalising would also drop trailing dots and spaces
// of names that the file system listed with them.)
bool IsPlainAbsolute(const std::wstring& path) {
  bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\' &&
               ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
  bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
  if (!drive && !unc) return false;
  if (path.find(L'/') != std::wstring::npos) return false;
  size_t start = drive ? 3 : 2;
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    size_t length = end - start;
    if (length == 0 && end != path.size()) return false;  // "\\" inside the path
    if ((length == 1 && path[start] == L'.') || (length == 2 && path[start] == L'.' && path[start + 1] == L'.'))
      return false;
    start = end + 1;
  }
  return true;
}

std::wstring Prefixed(const std::wstring& absolute) {
  if (absolute.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
  return L"\\\\?\\" + absolute;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A folder still being listed: its listing and the length of its path.
struct Frame {
  UniqueFind find;
  size_t length;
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
  m_longFolder.clear();
  // One path for the whole walk: a folder's frame keeps the length of its own path.
  std::wstring path = m_folder;
  WIN32_FIND_DATAW data;
  std::vector<Frame> frames;

  // Lists the folder that path names; false when it cannot be listed.
  auto open = [&]() {
    std::wstring pattern = ApiForm(path);
    if (pattern.empty() || !IsSeparator(pattern.back())) pattern += L'\\';
    pattern += L"*.*";
    if (pattern.size() > kMaxPathLength) return false;
    UniqueFind find(::FindFirstFileW(pattern.c_str(), &data));
    if (!find) return false;
    frames.push_back(Frame{std::move(find), path.size(), Frame::Next::Handle});
    return true;
  };
  auto closed = [&](bool listed) {
    return close ? close(Folder(*this, path, listed)) : Step::Continue;
  };

  if (!open()) {
    closed(false);
    return false;
  }
  const Entry entry(*this, data, path);
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == Frame::Next::Find)
      frame.next = ::FindNextFileW(frame.find.get(), &data) ? Frame::Next::Handle : Frame::Next::Close;
    if (frame.next == Frame::Next::Close) {
      // FindClose, then the closing action.
      path.resize(frame.length);
      frames.pop_back();
      if (closed(true) == Step::Stop && !frames.empty()) frames.back().next = Frame::Next::Close;
      continue;
    }
    frame.next = Frame::Next::Find;
    if (m_skipDots && entry.IsDotEntry()) continue;
    path.resize(frame.length);
    if (path.empty() || !IsSeparator(path.back())) path += L'\\';
    path += data.cFileName;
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

std::wstring CFolderWalker::ApiForm(const std::wstring& path) const {
  if (path.size() < kPlainPathLimit || StartsWith(path, L"\\\\?\\")) return path;
  if (m_longFolder.empty()) m_longFolder = ToLongPath(m_folder);
  return Join(m_longFolder, RelativePart(path));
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
  // Already in a form that Win32 takes as it is: "\\?\..." or a device path "\\.\...".
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return path;

  if (IsPlainAbsolute(path)) return Prefixed(path);

  // The long-path form takes no relative parts, no '/' and no "." or "..": let the
  // system make the path absolute and canonical first (a pure text operation).
  const std::wstring full = FullPath(path);
  if (full.empty()) return path;
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
  return Prefixed(full);
}
