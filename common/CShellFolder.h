#pragma once
// Shell helpers of the library: processes, shortcuts and special folders, registry
// entries. The class holds no state; any instance serves, also one on the stack.

#include <windows.h>

#include <string>

class CShellFolder {
 public:
  // ---- Processes ----------------------------------------------------------------------
  // name: a bare executable file name such as "MVXClient.exe".

  // 1 when a process whose executable name equals name exactly (case-sensitive) runs.
  int FindRunProcess(wchar_t* name);
  // Terminates (exit code 0, without waiting) every process whose executable name equals
  // name with A to Z taken without regard to case. 1 when the snapshot could be read.
  int KillProcessFromName(wchar_t* name);

  // ---- Shortcuts and special folders ----------------------------------------------------
  // COM must be initialised on the calling thread.

  // Writes "MVX Play Deck.lnk" to the all-users desktop and "MVX Play Deck.lnk" and
  // "Uninstall.lnk" to the Start-menu folder "MVXGames". 0 when installDir lacks
  // MVXClient.exe or Uninstall.exe; otherwise 1, whether or not the shortcuts were written.
  int CreateNQDQuickWay(const wchar_t* installDir);
  // Removes those shortcuts and the Start-menu folder with all it holds. Always 1.
  int DeleteNQDQuickWay();

  // ---- Registry entries -----------------------------------------------------------------

  // The install folder kept under HKEY_LOCAL_MACHINE as UTF-8 bytes. installDir holds 260
  // characters; it is written only on success.
  int GetOldNQDInstallDir(wchar_t* installDir);
  // 0 (nothing written) when the folder's UTF-8 form exceeds 259 bytes.
  int SetNQDInstallDir(const wchar_t* installDir);
  // Registers the URL protocol "mvxclient-local-server" and the start-up value
  // "MVXClientService" for MVXService.exe of installDir (at most 244 characters).
  // 1 only when both were registered.
  int ModifyRegistry(const wchar_t* installDir);
  // Removes the start-up value and the URL protocol; 1 only when both were there.
  int DeleteRegistry();
  int DeleteRegistryValueFromStartup(HKEY root, const std::wstring& subKey,
                                     const std::wstring& valueName);
  // Deletes subKey below root with everything in it; an empty subKey is refused.
  int DeleteRegistryKey(HKEY root, const std::wstring& subKey);

 private:
  friend class CShellFolderTestAccess;

  // Special folders; path holds MAX_PATH characters (301 for the Quick Launch path).
  int GetDesktopPath(wchar_t* path);
  int GetIEQuickLaunchPath(wchar_t* path);
  int GetProgramsPath(wchar_t* path);
  // Saves a shell link in folder. name NULL: the target's file name with its last three
  // characters replaced by "lnk"; target NULL: this program. 1 when the link was saved.
  int CreateFileShortcut(wchar_t* target, const wchar_t* folder, wchar_t* name,
                         const wchar_t* workDir, unsigned short hotKey, wchar_t* description,
                         int showCmd, wchar_t* iconFile, wchar_t* arguments);
  // Notifies the shell of event on path, cuts path at its last backslash and notifies
  // an update of what is left.
  void NotifyShell(long event, wchar_t* path);
  int DeleteLink(wchar_t* path);
  int DeleteFolder(wchar_t* path);

  int RegisterURLProtocol(const std::wstring& protocol, const std::wstring& exePath,
                          const std::wstring& description, const std::wstring& arguments);
  int RegisterStartUp(const std::wstring& valueName, const std::wstring& command);
};
