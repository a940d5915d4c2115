#include "common/CShellFolder.h"

#include <shlobj.h>
#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <regex>
#include <string>

#include "common/CCharacterConversion.h"
#include "common/FileOps.h"
#include "common/ProcessList.h"
#include "win32/UniqueHandle.h"

// ---- Processes ------------------------------------------------------------------------

int CShellFolder::FindRunProcess(wchar_t* name) {
  bool found = false;
  ProcessList::ForEach([&](const PROCESSENTRY32W& entry) {
    found = std::wcscmp(entry.szExeFile, name) == 0;
    return !found;
  });
  return found ? 1 : 0;
}

int CShellFolder::KillProcessFromName(wchar_t* name) {
  // Snapshot names have at most 259 characters, so a longer name matches nothing.
  const bool fits = std::wcslen(name) < 260;

  bool listed = ProcessList::ForEach([&](const PROCESSENTRY32W& entry) {
    if (!fits) return false;
    if (ProcessList::SameExeName(name, entry.szExeFile)) {
      UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
      if (process) ::TerminateProcess(process.get(), 0);
    }
    return true;
  });
  return listed ? 1 : 0;
}

// ---- Shortcuts and special folders ----------------------------------------------------

namespace {

template <typename Interface>
struct ComReleaseTraits {
  using pointer = Interface*;
  static pointer invalid() noexcept { return nullptr; }
  static void close(pointer p) noexcept { p->Release(); }
};
template <typename Interface>
using UniqueCom = UniqueHandleT<ComReleaseTraits<Interface>>;

struct ItemListTraits {
  using pointer = LPITEMIDLIST;
  static pointer invalid() noexcept { return nullptr; }
  static void close(pointer p) noexcept { ::CoTaskMemFree(p); }
};
using UniqueItemList = UniqueHandleT<ItemListTraits>;

const wchar_t kClientExe[] = L"MVXClient.exe";
const wchar_t kUninstallExe[] = L"Uninstall.exe";
const wchar_t kClientLink[] = L"MVX Play Deck.lnk";
const wchar_t kUninstallLink[] = L"Uninstall.lnk";
const wchar_t kStartMenuFolder[] = L"MVXGames\\";
const wchar_t kQuickLaunchTail[] = L"\\Microsoft\\Internet Explorer\\Quick Launch";

const UINT kNotifyFlags = SHCNF_PATHW | SHCNF_FLUSH;

int LookUpSpecialFolder(int csidl, wchar_t* path) {
  UniqueItemList items;
  if (::SHGetSpecialFolderLocation(nullptr, csidl, items.put()) != S_OK) return 0;
  return ::SHGetPathFromIDListW(items.get(), path);
}

// Appends the texts to the MAX_PATH buffer; false, leaving the buffer's text as it was,
// when the result would not fit.
bool AppendPath(wchar_t* buffer, std::initializer_list<const wchar_t*> parts) {
  size_t length = wcsnlen(buffer, MAX_PATH);
  size_t total = length;
  for (const wchar_t* part : parts) total += wcslen(part);
  if (total >= MAX_PATH) return false;
  for (const wchar_t* part : parts) {
    wcscpy(buffer + length, part);
    length += wcslen(part);
  }
  return true;
}

}  // namespace

int CShellFolder::GetDesktopPath(wchar_t* path) {
  return LookUpSpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY, path);
}

int CShellFolder::GetIEQuickLaunchPath(wchar_t* path) {
  UniqueItemList items;
  if (::SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, items.put()) != S_OK) return 0;
  int result = ::SHGetPathFromIDListW(items.get(), path);
  // The folder's path has at most 259 characters; the buffer holds 301.
  size_t length = wcsnlen(path, MAX_PATH);
  if (length < MAX_PATH) wcscpy(path + length, kQuickLaunchTail);
  return result;
}

int CShellFolder::GetProgramsPath(wchar_t* path) {
  return LookUpSpecialFolder(CSIDL_PROGRAMS, path);
}

int CShellFolder::CreateFileShortcut(wchar_t* target, const wchar_t* folder, wchar_t* name,
                                     const wchar_t* workDir, unsigned short hotKey,
                                     wchar_t* description, int showCmd, wchar_t* iconFile,
                                     wchar_t* arguments) {
  if (folder == nullptr) return 0;

  UniqueCom<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.put())))) {
    return 0;
  }
  UniqueCom<IPersistFile> persist;  // released before the link
  if (link.get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.put())) !=
      S_OK) {
    return 0;
  }

  wchar_t ownPath[1025] = {};
  const wchar_t* source = target;
  if (source == nullptr) {
    FileOps::GetMainProgramPath(ownPath);
    source = ownPath;
  }

  link.get()->SetPath(source);
  if (workDir != nullptr) link.get()->SetWorkingDirectory(workDir);
  if (hotKey != 0) link.get()->SetHotkey(hotKey);
  if (description != nullptr) link.get()->SetDescription(description);
  link.get()->SetShowCmd(showCmd);
  if (iconFile != nullptr) link.get()->SetIconLocation(iconFile, 0);
  if (arguments != nullptr) link.get()->SetArguments(arguments);

  wchar_t derived[MAX_PATH] = {};
  const wchar_t* fileName = name;
  if (fileName == nullptr) {
    const wchar_t* slash = wcsrchr(source, L'\\');
    if (slash == nullptr) return 0;
    size_t length = wcslen(slash + 1);
    // "lnk" replaces the last three characters; a shorter name has no room for it.
    if (length < 3 || length >= MAX_PATH) return 0;
    wcscpy(derived, slash + 1);
    wcscpy(derived + length - 3, L"lnk");
    fileName = derived;
  }

  wchar_t linkPath[MAX_PATH] = {};
  size_t folderLength = wcslen(folder);
  bool needsSlash = folderLength == 0 || folder[folderLength - 1] != L'\\';
  if (folderLength + (needsSlash ? 1 : 0) + wcslen(fileName) >= MAX_PATH) return 0;
  wcscpy(linkPath, folder);
  if (needsSlash) wcscat(linkPath, L"\\");
  wcscat(linkPath, fileName);

  // Any non-zero flag makes the link take the path as its current file.
  HRESULT saved = persist.get()->Save(linkPath, 2);
  return SUCCEEDED(saved) ? 1 : 0;
}

void CShellFolder::NotifyShell(long event, wchar_t* path) {
  ::SHChangeNotify(event, kNotifyFlags, path, nullptr);
  // The second notification names the folder that holds the item.
  for (size_t i = wcslen(path); i > 0; --i) {
    if (path[i - 1] == L'\\') {
      path[i - 1] = L'\0';
      break;
    }
  }
  ::SHChangeNotify(static_cast<LONG>(SHCNE_UPDATEDIR | SHCNE_INTERRUPT), kNotifyFlags, path,
                   nullptr);
}

int CShellFolder::CreateNQDQuickWay(const wchar_t* installDir) {
  if (installDir == nullptr) return 0;
  wchar_t clientPath[MAX_PATH] = {};
  wchar_t uninstallPath[MAX_PATH] = {};
  // An install folder too long for its paths cannot hold the client either.
  if (!AppendPath(clientPath, {installDir, L"\\", kClientExe}) ||
      !AppendPath(uninstallPath, {installDir, L"\\", kUninstallExe})) {
    return 0;
  }
  if (!FileOps::FileExist(clientPath)) return 0;
  if (!FileOps::FileExist(uninstallPath)) return 0;

  wchar_t linkName[] = L"MVX Play Deck.lnk";
  wchar_t clientDescription[] = L"MVX Play Deck";
  wchar_t uninstallDescription[] = L"Uninstall";

  // A special folder that cannot be found leaves its steps out: a path composed from an
  // empty folder would land at the root of the current drive.
  wchar_t folder[MAX_PATH] = {};
  if (GetDesktopPath(folder) && folder[0] != L'\0') {
    CreateFileShortcut(clientPath, folder, linkName, nullptr, 0, clientDescription,
                       SW_SHOWNORMAL, clientPath, nullptr);
  }

  ZeroMemory(folder, sizeof(folder));
  wchar_t startMenu[MAX_PATH] = {};
  if (GetProgramsPath(folder) && folder[0] != L'\0' &&
      AppendPath(startMenu, {folder, L"\\", kStartMenuFolder})) {
    FileOps::MakeSureDirExist(startMenu);
    CreateFileShortcut(clientPath, startMenu, linkName, installDir, 0, clientDescription,
                       SW_SHOWNORMAL, nullptr, nullptr);
    CreateFileShortcut(uninstallPath, startMenu, nullptr, installDir, 0, uninstallDescription,
                       SW_SHOWNORMAL, nullptr, nullptr);
    NotifyShell(static_cast<long>(SHCNE_MKDIR | SHCNE_INTERRUPT), startMenu);
  }
  return 1;
}

int CShellFolder::DeleteLink(wchar_t* path) {
  if (path == nullptr) return 0;
  std::wstring from(path);
  from.push_back(L'\0');  // a list of one name ends with two zeros
  SHFILEOPSTRUCTW operation = {};
  operation.hwnd = nullptr;
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.pTo = nullptr;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  return ::SHFileOperationW(&operation) == 0 ? 1 : 0;
}

int CShellFolder::DeleteFolder(wchar_t* path) {
  if (path == nullptr) return 0;
  size_t length = wcsnlen(path, MAX_PATH);
  if (length >= MAX_PATH) return 0;
  wchar_t from[MAX_PATH + 1] = {};  // the path, then two zeros
  wmemcpy(from, path, length);
  SHFILEOPSTRUCTW operation = {};
  operation.hwnd = nullptr;
  operation.wFunc = FO_DELETE;
  operation.pFrom = from;
  operation.pTo = nullptr;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  return ::SHFileOperationW(&operation) == 0 ? 1 : 0;
}

int CShellFolder::DeleteNQDQuickWay() {
  wchar_t folder[MAX_PATH] = {};
  wchar_t path[MAX_PATH] = {};
  if (GetDesktopPath(folder) && folder[0] != L'\0' &&
      AppendPath(path, {folder, L"\\", kClientLink}) && FileOps::FileExist(path)) {
    ::DeleteFileW(path);
  }

  ZeroMemory(folder, sizeof(folder));
  wchar_t startMenu[MAX_PATH] = {};
  if (GetProgramsPath(folder) && folder[0] != L'\0' &&
      AppendPath(startMenu, {folder, L"\\", kStartMenuFolder})) {
    std::wstring clientLink = std::wstring(startMenu) + kClientLink;
    std::wstring uninstallLink = std::wstring(startMenu) + kUninstallLink;
    ::DeleteFileW(clientLink.c_str());
    ::DeleteFileW(uninstallLink.c_str());
    DeleteFolder(startMenu);
    NotifyShell(static_cast<long>(SHCNE_DELETE | SHCNE_INTERRUPT), folder);
  }
  return 1;
}


// ---- Registry entries -----------------------------------------------------------------

namespace {


const wchar_t kInstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\MVXGames";
const wchar_t kInstallValue[] = L"MVXGamesNQDDir";
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kProtocol[] = L"mvxclient-local-server";
const wchar_t kStartUpValue[] = L"MVXClientService";
const wchar_t kServiceExe[] = L"MVXService.exe";

// The install folder's UTF-8 bytes and their zero byte fit in this many bytes.
const size_t kInstallDirBytes = 260;
// Longest install folder whose service path (folder, backslash, "MVXService.exe")
// still fits in MAX_PATH characters.
const size_t kMaxServiceFolder = MAX_PATH - 1 - 14 - 1;

LSTATUS CreateKey(HKEY parent, const wchar_t* name, UniqueRegKey& key) {
  return ::RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           key.put(), nullptr);
}

LSTATUS SetText(HKEY key, const wchar_t* name, const wchar_t* text) {
  DWORD size = static_cast<DWORD>((::lstrlenW(text) + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

}  // namespace

int CShellFolder::GetOldNQDInstallDir(wchar_t* installDir) {
  char data[kInstallDirBytes] = {};
  UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_QUERY_VALUE, key.put()) !=
      ERROR_SUCCESS) {
    return 0;
  }
  DWORD size = sizeof(data);
  if (::RegQueryValueExW(key.get(), kInstallValue, nullptr, nullptr,
                         reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) {
    return 0;
  }
  // 260 bytes without a zero byte are no text of ours.
  if (memchr(data, 0, sizeof(data)) == nullptr) return 0;
  return CCharacterConversion::Utf8ToUnicode(data, installDir, MAX_PATH) ? 1 : 0;
}

int CShellFolder::SetNQDInstallDir(const wchar_t* installDir) {
  if (installDir == nullptr) return 0;
  // Two spare bytes after the data: see below.
  char data[kInstallDirBytes + 2] = {};
  if (!CCharacterConversion::UnicodeToUtf8(installDir, data, kInstallDirBytes)) return 0;
  // A folder whose UTF-8 form leaves no room for the zero byte is refused, not cut.
  const void* end = memchr(data, 0, kInstallDirBytes);
  if (end == nullptr) return 0;
  DWORD size = static_cast<DWORD>(static_cast<const char*>(end) - data + 1);
  // The registry adds a UTF-16 terminator to string data that seem to lack one, reading
  // the UTF-16 character just past the data (up to two bytes beyond them). These data are
  // UTF-8 bytes, so a non-zero byte after them keeps the stored size exact.
  data[size] = 1;

  UniqueRegKey key;
  if (CreateKey(HKEY_LOCAL_MACHINE, kInstallKey, key) != ERROR_SUCCESS) return 0;
  return ::RegSetValueExW(key.get(), kInstallValue, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data), size) == ERROR_SUCCESS
             ? 1
             : 0;
}

int CShellFolder::ModifyRegistry(const wchar_t* installDir) {
  if (installDir == nullptr) return 0;
  // A longer folder would not fit the service path: refused before anything is written.
  if (wcslen(installDir) > kMaxServiceFolder) return 0;
  wchar_t servicePath[MAX_PATH] = {};
  wcscpy(servicePath, installDir);
  wcscat(servicePath, L"\\");
  wcscat(servicePath, kServiceExe);

  // The link's text goes in quoted, so it stays one argument whatever it holds.
  int protocolResult =
      RegisterURLProtocol(kProtocol, servicePath, L"MVXGames", L" --UrlParam \"%1\"");

  // Only a folder that itself starts with two or more backslashes (a network share)
  // keeps exactly two in front; every other run is collapsed, so the drive root (a
  // single backslash) gives a single backslash before the service's name.
  const bool share = installDir[0] == L'\\' && installDir[1] == L'\\';
  const wchar_t* rest = servicePath;
  if (share) rest += wcsspn(servicePath, L"\\");
  std::wstring command = std::wstring(L"\"") + rest + L"\" --AutoStart";
  std::wregex doubled(L"\\\\\\\\");
  std::wstring collapsed = std::regex_replace(command, doubled, L"\\");
  if (share) collapsed.insert(1, L"\\\\");

  int startUpResult = RegisterStartUp(kStartUpValue, collapsed);
  return (protocolResult == 1 && startUpResult == 1) ? 1 : 0;
}

int CShellFolder::RegisterURLProtocol(const std::wstring& protocol, const std::wstring& exePath,
                                      const std::wstring& description,
                                      const std::wstring& arguments) {
  UniqueRegKey protocolKey;
  if (CreateKey(HKEY_CLASSES_ROOT, protocol.c_str(), protocolKey) != ERROR_SUCCESS) return 0;
  if (!description.empty() &&
      SetText(protocolKey.get(), nullptr, description.c_str()) != ERROR_SUCCESS) {
    return 0;
  }
  if (::RegSetValueExW(protocolKey.get(), L"URL Protocol", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(L""), 0) != ERROR_SUCCESS) {
    return 0;
  }
  UniqueRegKey shellKey;
  UniqueRegKey openKey;
  UniqueRegKey commandKey;
  if (CreateKey(protocolKey.get(), L"shell", shellKey) != ERROR_SUCCESS ||
      CreateKey(shellKey.get(), L"open", openKey) != ERROR_SUCCESS ||
      CreateKey(openKey.get(), L"command", commandKey) != ERROR_SUCCESS) {
    return 0;
  }
  std::wstring command = L"\"" + exePath + L"\"" + arguments;
  return SetText(commandKey.get(), nullptr, command.c_str()) == ERROR_SUCCESS ? 1 : 0;
}

int CShellFolder::RegisterStartUp(const std::wstring& valueName, const std::wstring& command) {
  UniqueRegKey key;
  // The key is opened, never created.
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_WRITE, key.put()) != ERROR_SUCCESS) {
    return 0;
  }
  return SetText(key.get(), valueName.c_str(), command.c_str()) == ERROR_SUCCESS ? 1 : 0;
}

int CShellFolder::DeleteRegistry() {
  bool valueDeleted = false;
  {
    UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_WRITE, key.put()) == ERROR_SUCCESS) {
      valueDeleted = ::RegDeleteValueW(key.get(), kStartUpValue) == ERROR_SUCCESS;
    }
  }
  bool protocolDeleted = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kProtocol) == ERROR_SUCCESS;
  return (valueDeleted && protocolDeleted) ? 1 : 0;
}

int CShellFolder::DeleteRegistryValueFromStartup(HKEY root, const std::wstring& subKey,
                                                 const std::wstring& valueName) {
  UniqueRegKey key;
  if (::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_WRITE, key.put()) != ERROR_SUCCESS) return 0;
  return ::RegDeleteValueW(key.get(), valueName.c_str()) == ERROR_SUCCESS ? 1 : 0;
}

int CShellFolder::DeleteRegistryKey(HKEY root, const std::wstring& subKey) {
  // Without a sub-key the whole tree below the root would go.
  if (subKey.empty() || subKey[0] == L'\0') return 0;
  return ::RegDeleteTreeW(root, subKey.c_str()) == ERROR_SUCCESS ? 1 : 0;
}
