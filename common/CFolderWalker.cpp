#include "common/CFolderWalker.h"

#include <cwchar>
#include <utility>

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

}  // namespace

std::wstring CFolderWalker::Entry::ApiPath() const { return m_walker.EntryApiPath(Name(), m_path); }

bool CFolderWalker::Entry::IsDotEntry() const {
  const wchar_t* name = Name();
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

CFolderWalker::CFolderWalker(std::wstring folder, bool skipDots)
    : m_folder(std::move(folder)), m_skipDots(skipDots) {}

bool CFolderWalker::Walk(const std::wstring& folder, const Visitor& visit, bool skipDots) {
  return CFolderWalker(folder, skipDots).Walk(visit);
}

bool CFolderWalker::Walk(const Visitor& visit) const {
  m_longFolder.clear();
  const std::wstring pattern = ToApiPath(m_folder + L"\\*.*");
  WIN32_FIND_DATAW data;
  UniqueFind find(::FindFirstFileW(pattern.c_str(), &data));
  if (!find) return false;

  std::wstring path;
  path.reserve(m_folder.size() + 1 + MAX_PATH);
  do {
    Entry entry(*this, data, path);
    if (m_skipDots && entry.IsDotEntry()) continue;
    path.assign(m_folder).append(1, L'\\').append(data.cFileName);
    if (visit(entry) == Step::Stop) break;
  } while (::FindNextFileW(find.get(), &data));
  return true;
}

std::wstring CFolderWalker::EntryApiPath(const wchar_t* name, const std::wstring& path) const {
  if (path.size() < kPlainPathLimit || StartsWith(path, L"\\\\?\\")) return path;
  if (m_longFolder.empty()) m_longFolder = ToLongPath(m_folder);
  return m_longFolder + L"\\" + name;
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
