#pragma once
// Test support: symbolic links made by the host system. Wine 8's CreateSymbolicLinkW
// reports success without making a link, so under Wine the tests run the host's ln;
// Wine shows a host link to a folder as a folder with the reparse-point attribute.

#include <windows.h>

#include <string>

namespace testsupport {

using UnixNameFunc = char*(CDECL*)(const wchar_t*);

// Wine's path translation; null when not running under Wine.
inline UnixNameFunc WineUnixName() {
  return reinterpret_cast<UnixNameFunc>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

inline std::string HostPath(const std::wstring& path) {
  UnixNameFunc unixName = WineUnixName();
  char* name = unixName ? unixName(path.c_str()) : nullptr;
  if (name == nullptr) return std::string();
  std::string result = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

// Starts a host program (Wine runs it outside Windows); it gives no handle to wait on,
// so the caller watches for the program's effect.
inline bool StartHostProgram(const wchar_t* program, const std::string& commandLine) {
  // Wine hands the command line to the host program split by Windows rules.
  std::wstring wide(commandLine.begin(), commandLine.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(program, &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  if (process.hThread) ::CloseHandle(process.hThread);
  if (process.hProcess) ::CloseHandle(process.hProcess);
  return true;
}

inline bool WaitForAttributes(const std::wstring& path, bool present) {
  for (int i = 0; i < 500; ++i) {
    if ((::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
    ::Sleep(10);
  }
  return false;
}

// A symbolic link at link leading to target: made by the host under Wine, by
// CreateSymbolicLinkW elsewhere. True once the link exists.
inline bool MakeHostLink(const std::wstring& link, const std::wstring& target, bool folder = true) {
  if (!WineUnixName())
    return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) != 0;
  const std::string linkUnix = HostPath(link), targetUnix = HostPath(target);
  if (linkUnix.empty() || targetUnix.empty()) return false;
  if (!StartHostProgram(L"Z:\\bin\\ln", "/bin/ln -s \"" + targetUnix + "\" \"" + linkUnix + "\"")) return false;
  return WaitForAttributes(link, true);
}

// A link to a folder that shows as a folder with the reparse-point attribute.
inline bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  if (!MakeHostLink(link, target, true)) return false;
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Wine 8 removes a host link neither with RemoveDirectoryW nor with DeleteFileW.
inline void RemoveHostLink(const std::wstring& link) {
  if (::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  const std::string linkUnix = HostPath(link);
  if (!linkUnix.empty() && StartHostProgram(L"Z:\\bin\\rm", "/bin/rm -f \"" + linkUnix + "\""))
    WaitForAttributes(link, false);
}

// A drive letter of the test's own whose root is the given (fresh, temporary) folder: a
// link in the prefix's dosdevices folder, made by the host and removed again. mapped()
// only once a marker file made through the folder's own path shows through the letter.
class HostDrive {
 public:
  explicit HostDrive(const std::wstring& folder) {
    const std::string drives = HostPath(L"C:\\");  // ".../dosdevices/c:/"
    const size_t cut = drives.rfind("/c:");
    const std::string target = HostPath(folder);
    if (cut == std::string::npos || target.empty()) return;
    const DWORD used = ::GetLogicalDrives();
    for (wchar_t letter = L'W'; letter >= L'R' && m_link.empty(); --letter) {
      if (used & (1u << (letter - L'A'))) continue;
      m_root = std::wstring(1, letter) + L":\\";
      m_link = drives.substr(0, cut + 1) + static_cast<char>(letter - L'A' + 'a') + ":";
    }
    if (m_link.empty()) return;
    const std::wstring marker = folder + L"\\host-drive-marker";
    HANDLE file = ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(file);
    if (StartHostProgram(L"Z:\\bin\\ln", "/bin/ln -s \"" + target + "\" \"" + m_link + "\"") &&
        WaitForAttributes(m_root + L"host-drive-marker", true)) {
      m_mapped = ::DeleteFileW((m_root + L"host-drive-marker").c_str()) &&
                 ::GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES;
    }
  }
  ~HostDrive() {
    if (m_link.empty()) return;
    StartHostProgram(L"Z:\\bin\\rm", "/bin/rm -f \"" + m_link + "\"");
    WaitForAttributes(m_root, false);
  }
  HostDrive(const HostDrive&) = delete;
  HostDrive& operator=(const HostDrive&) = delete;

  bool mapped() const { return m_mapped; }
  const std::wstring& root() const { return m_root; }  // "W:\"

 private:
  std::string m_link;
  std::wstring m_root;
  bool m_mapped = false;
};

}  // namespace testsupport
