#pragma once
// Test support: symbolic links made by the host system. Wine 8's CreateSymbolicLinkW
// reports success without making a link, so under Wine the tests run the host's ln;
// Wine shows a host link to a folder as a folder with the reparse-point attribute.
// The test prefix has no drive to the host's "/": its host programs are copies in
// C:\host-tools (made with the prefix, see scripts/wine-env.sh).

#include <windows.h>

#include <string>

#include "common/CCharacterConversion.h"
#include "tests/common/TestFiles.h"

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

// Starts a host program of the prefix's C:\host-tools (ln, rm or sh; Wine runs it outside
// Windows) with the arguments; it gives no handle to wait on, so the caller watches for
// the program's effect.
inline bool StartHostProgram(const std::string& program, const std::string& arguments) {
  const std::wstring path = L"C:\\host-tools\\" + std::wstring(program.begin(), program.end());
  // Wine hands the command line to the host program split by Windows rules.
  // The host's paths are UTF-8; Wine turns the wide text back into UTF-8 for the program.
  std::wstring wide = CCharacterConversion::GetUnicodeFromeUtf8(program + " " + arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(path.c_str(), &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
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

// Whether the folder lists the entry: also a link whose target is gone.
inline bool Listed(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  return static_cast<bool>(UniqueFind(::FindFirstFileW(path.c_str(), &data)));
}

// A symbolic link at link leading to target: made by the host under Wine, by
// CreateSymbolicLinkW elsewhere. True once the link exists.
inline bool MakeHostLink(const std::wstring& link, const std::wstring& target, bool folder = true) {
  if (!WineUnixName())
    return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) != 0;
  const std::string linkUnix = HostPath(link), targetUnix = HostPath(target);
  if (linkUnix.empty() || targetUnix.empty()) return false;
  if (!StartHostProgram("ln", "-s \"" + targetUnix + "\" \"" + linkUnix + "\"")) return false;
  return WaitForAttributes(link, true);
}

// A link to a folder that shows as a folder with the reparse-point attribute.
inline bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  if (!MakeHostLink(link, target, true)) return false;
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Wine 8 removes a host link neither with RemoveDirectoryW nor with DeleteFileW. A link
// whose target is gone is removed too.
inline void RemoveHostLink(const std::wstring& link) {
  if (!MayDeleteIn(link, "RemoveHostLink") || !Listed(link)) return;
  const std::string linkUnix = HostPath(link);
  if (linkUnix.empty() || !StartHostProgram("rm", "-f \"" + linkUnix + "\"")) return;
  for (int i = 0; i < 500 && Listed(link); ++i) ::Sleep(10);
}

// The host folder of the prefix's device links (drive letters and "unc"); empty when
// not running under Wine.
inline std::string DosDevicesFolder() {
  if (!WineUnixName()) return std::string();
  wchar_t prefix[4096] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"WINEPREFIX", prefix, 4096);
  if (length == 0 || length >= 4096) return std::string();
  char narrow[8192] = {};
  if (!::WideCharToMultiByte(CP_UTF8, 0, prefix, -1, narrow, sizeof(narrow), nullptr, nullptr)) return std::string();
  return std::string(narrow) + "/dosdevices";
}

// Runs one host shell command line (single quotes only) and waits until the given path
// shows present or absent.
inline bool HostCommand(const std::string& command, const std::wstring& watched, bool present) {
  return StartHostProgram("sh", "-c \"" + command + "\"") && WaitForAttributes(watched, present);
}

// A place that a test reaches through a name of its own (a drive letter or a share)
// leading to a temporary folder. Verify() proves it before any call that may write or
// delete: a marker file made through the folder's own path must show through the name.
class MappedPlace {
 public:
  MappedPlace(const MappedPlace&) = delete;
  MappedPlace& operator=(const MappedPlace&) = delete;

  bool Verify() const {
    if (m_name.empty()) return false;
    static LONG counter = 0;
    const std::wstring marker = L"mapping_marker_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                std::to_wstring(::InterlockedIncrement(&counter));
    WriteBytes(m_target + L"\\" + marker, "marker");
    const std::wstring through = m_name + L"\\" + marker;
    const bool seen = ReadBytes(through) == "marker";
    ::DeleteFileW((m_target + L"\\" + marker).c_str());
    return seen && !Exists(through);
  }

 protected:
  explicit MappedPlace(const std::wstring& target) : m_target(target) {}

  std::wstring m_target;
  std::wstring m_name;  // set only once the mapping is proved
};

// A drive letter of the test's own leading to target ("M:" ... "Y:").
class MappedDrive : public MappedPlace {
 public:
  explicit MappedDrive(const std::wstring& target) : MappedPlace(target) {
    const std::string devices = DosDevicesFolder();
    const std::string targetUnix = HostPath(target);
    const bool wine = WineUnixName() != nullptr;
    if (wine && (devices.empty() || targetUnix.empty())) return;
    for (wchar_t letter = L'M' + static_cast<wchar_t>(::GetCurrentProcessId() % 13), tries = 0; tries < 13;
         ++tries, letter = letter == L'Y' ? L'M' : letter + 1) {
      const std::wstring drive{letter, L':'};
      if (::GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
      const std::string link = devices + "/" + static_cast<char>(letter - L'A' + 'a') + ":";
      bool made = false;
      if (wine) {
        made = HostCommand("ln -s '" + targetUnix + "' '" + link + "'", drive + L"\\", true);
      } else {
        made = ::DefineDosDeviceW(0, drive.c_str(), target.c_str()) != 0;
      }
      m_name = drive;
      if (made && Verify()) {
        m_link = link;
        return;
      }
      m_name.clear();
    }
  }
  ~MappedDrive() {
    if (m_name.empty()) return;
    if (WineUnixName()) {
      HostCommand("rm -f '" + m_link + "'", m_name + L"\\", false);
      // Each Wine process keeps its drives' device and inode numbers for up to a second.
      // Were the target removed sooner, a folder that another test makes meanwhile could
      // get its inode and be named that drive's root there.
      ::Sleep(1100);
    } else
      ::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, m_name.c_str(), m_target.c_str());
  }

  // "X:", or empty when no letter could be mapped and proved.
  const std::wstring& Drive() const { return m_name; }

 private:
  std::string m_link;
};

// A share of the test's own, "\\<server>\share", leading to target: under Wine a link in
// the prefix's "unc" folder. Empty Share() when it cannot be made (or not under Wine).
class MappedShare : public MappedPlace {
 public:
  explicit MappedShare(const std::wstring& target) : MappedPlace(target) {
    const std::string devices = DosDevicesFolder();
    const std::string targetUnix = HostPath(target);
    if (devices.empty() || targetUnix.empty()) return;
    static LONG counter = 0;
    m_server = L"walkshare" + std::to_wstring(::GetCurrentProcessId()) + L"x" +
               std::to_wstring(::InterlockedIncrement(&counter));
    m_serverFolder = devices + "/unc/" + std::string(m_server.begin(), m_server.end());
    const std::wstring share = L"\\\\" + m_server + L"\\share";
    if (!HostCommand("mkdir -p '" + m_serverFolder + "' && ln -s '" + targetUnix + "' '" + m_serverFolder + "/share'",
                     share + L"\\", true))
      return;
    m_made = true;
    m_name = share;
    if (!Verify()) m_name.clear();
  }
  ~MappedShare() {
    if (m_made)
      HostCommand("rm -f '" + m_serverFolder + "/share' && rmdir '" + m_serverFolder + "'", L"\\\\" + m_server + L"\\share\\",
                  false);
  }

  // "\\<server>\share", or empty.
  const std::wstring& Share() const { return m_name; }
  const std::wstring& Server() const { return m_server; }

 private:
  std::wstring m_server;
  std::string m_serverFolder;
  bool m_made = false;
};

// Whether a test of roots can go on with its drive letter and share. Under Wine both must
// have been made (a failure otherwise: such a test must not quietly test less); elsewhere
// a missing drive letter skips the test (*skip), and a missing share drops its cases.
inline bool OwnPlacesReady(const MappedDrive& drive, const MappedShare& share, bool* skip) {
  *skip = false;
  if (WineUnixName()) {
    EXPECT_FALSE(drive.Drive().empty()) << "no drive letter could be made to lead to the test's folder";
    EXPECT_FALSE(share.Share().empty()) << "no share could be made to lead to the test's folder";
    return !drive.Drive().empty() && !share.Share().empty();
  }
  *skip = drive.Drive().empty();
  return !*skip;
}

}  // namespace testsupport
