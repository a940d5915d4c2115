// Shortcuts, registry entries and the client configuration record, against the Wine
// prefix's own registry, shell links and special folders.
//
// Not covered: refusals for lack of rights (no write access to HKEY_LOCAL_MACHINE or to
// the all-users desktop). Wine grants every process those rights, so it cannot produce
// them.

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "common/CNQDConfig.h"
#include "common/CShellFolder.h"
#include "win32/UniqueHandle.h"
#include "tests/common/HostLinks.h"
#include "tests/common/TestFiles.h"

// Reaches the private operations that the public ones are built from.
class CShellFolderTestAccess {
 public:
  // Each wrapper builds a fresh CShellFolder and passes its arguments straight through, so no
  // state carries from one call to the next and the test sees exactly the member's own return
  // value.
  static int CreateFileShortcut(wchar_t* target, const wchar_t* folder, wchar_t* name,
                                const wchar_t* workDir, unsigned short hotKey,
                                wchar_t* description, int showCmd, wchar_t* iconFile,
                                wchar_t* arguments) {
    CShellFolder shell;
    return shell.CreateFileShortcut(target, folder, name, workDir, hotKey, description,
                                    showCmd, iconFile, arguments);
  }
  static void NotifyShell(long event, wchar_t* path) {
    CShellFolder shell;
    shell.NotifyShell(event, path);
  }
  static int DeleteLink(wchar_t* path) {
    CShellFolder shell;
    return shell.DeleteLink(path);
  }
  static int DeleteFolder(wchar_t* path) {
    CShellFolder shell;
    return shell.DeleteFolder(path);
  }
  static int GetIEQuickLaunchPath(wchar_t* path) {
    CShellFolder shell;
    return shell.GetIEQuickLaunchPath(path);
  }
  static int RegisterURLProtocol(const std::wstring& protocol, const std::wstring& exePath,
                                 const std::wstring& description,
                                 const std::wstring& arguments) {
    CShellFolder shell;
    return shell.RegisterURLProtocol(protocol, exePath, description, arguments);
  }
};

namespace {

using testsupport::IsFile;
using testsupport::IsFolder;
using testsupport::RemoveTree;
using testsupport::WriteBytes;

// The places the tests write, read back and clean up. kCommandKey lies under kProtocol in
// HKEY_CLASSES_ROOT, so deleting the protocol tree also removes the command; the start-up value
// lives in the current user's Run key.
const wchar_t kInstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\MVXGames";
const wchar_t kInstallValue[] = L"MVXGamesNQDDir";
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kProtocol[] = L"mvxclient-local-server";
const wchar_t kCommandKey[] = L"mvxclient-local-server\\shell\\open\\command";
const wchar_t kStartUpValue[] = L"MVXClientService";

using RegKey = UniqueRegKey;

// found turns true only when the second query succeeds; a value stored with zero bytes still
// counts as found, with empty data.
struct StoredValue {
  bool found = false;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Queries twice: once with no buffer to learn the size, then into a buffer of that size. A missing
// key or value returns found false, and data is trimmed to the size the second call reports.
StoredValue ReadValue(HKEY root, const wchar_t* subKey, const wchar_t* name) {
  StoredValue value;
  RegKey key;
  if (::RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
    return value;
  }
  DWORD size = 0;
  if (::RegQueryValueExW(key.get(), name, nullptr, &value.type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return value;
  }
  value.data.resize(size);
  // With size zero no buffer is passed at all, which is how the empty "URL Protocol" marker reads
  // back as found with no bytes.
  if (::RegQueryValueExW(key.get(), name, nullptr, &value.type,
                         size ? value.data.data() : nullptr, &size) == ERROR_SUCCESS) {
    value.found = true;
    value.data.resize(size);
  }
  return value;
}

// Opens for query only and closes again through RegKey; no key is ever created by the check.
bool KeyExists(HKEY root, const wchar_t* subKey) {
  RegKey key;
  return ::RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS;
}

// The bytes of a UTF-16 text as stored in a REG_SZ value: its characters and terminator.
std::vector<BYTE> Utf16Data(const std::wstring& text) {
  // For L"MVXGames" this gives 8 characters plus the terminator, 18 bytes, the form a REG_SZ value
  // written with its terminator holds.
  const BYTE* begin = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(begin, begin + (text.size() + 1) * sizeof(wchar_t));
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  // The first call only measures; the length is passed explicitly, so the result holds no
  // terminator. Empty text returns early because a zero length makes the call fail.
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0],
                        size, nullptr, nullptr);
  return result;
}

// Every failure is ignored, so it behaves the same whether or not each entry exists; the setup and
// clean-up of every registry test go through it.
void RemoveEntries() {
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kInstallKey);
  ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kProtocol);
  RegKey run;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_WRITE, run.put()) == ERROR_SUCCESS) {
    ::RegDeleteValueW(run.get(), kStartUpValue);
  }
}

class RegistryTest : public ::testing::Test {
 protected:
  // Starting from no entries means every value a test reads was written by the call under test.
  void SetUp() override {
    RemoveEntries();
    // The prefix may lack the Run key; these tests expect one unless they remove it.
    RegKey run;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                run.put(), nullptr));
  }
  void TearDown() override { RemoveEntries(); }

  CShellFolder shell;
};

// ---- Install folder -------------------------------------------------------------------

TEST_F(RegistryTest, InstallDirRoundTripsAsUtf8Bytes) {
  // Byte counts in UTF-8: 257 letters plus one two-byte character make 259, the most the stored
  // value takes before its terminator; the 259-letter case reaches the same count with one-byte
  // characters only.
  const std::wstring cases[] = {
      L"C:\\Games\\MVX",
      L"",
      L"D:\\Spiele\\M\u00fcller \u00d6lfeld",       // two-byte characters
      L"C:\\\u6e38\u620f\\\u5ba2\u6237\u7aef",      // three-byte characters
      L"E:\\\U0001F3AE",                            // a surrogate pair, four bytes
      std::wstring(257, L'a') + L"\u00e4",          // 259 bytes: the longest accepted
      std::wstring(259, L'b'),
  };
  for (const std::wstring& folder : cases) {
    SCOPED_TRACE(testing::Message() << "folder of " << folder.size() << " characters");
    ASSERT_EQ(1, shell.SetNQDInstallDir(folder.c_str()));

    std::string utf8 = Utf8(folder);
    StoredValue stored = ReadValue(HKEY_LOCAL_MACHINE, kInstallKey, kInstallValue);
    ASSERT_TRUE(stored.found);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), stored.type);
    // Exactly the UTF-8 bytes and one zero byte; the size may be odd.
    std::vector<BYTE> expected(utf8.begin(), utf8.end());
    expected.push_back(0);
    EXPECT_EQ(expected, stored.data);

    wchar_t buffer[MAX_PATH];
    // Filling with 'X' first lets the loop below show that the read writes zeros over every
    // character after the folder, up to MAX_PATH.
    wmemset(buffer, L'X', MAX_PATH);
    ASSERT_EQ(1, shell.GetOldNQDInstallDir(buffer));
    EXPECT_EQ(folder, std::wstring(buffer));
    // Zeros up to the end of the buffer.
    for (size_t i = folder.size(); i < MAX_PATH; ++i) {
      ASSERT_EQ(L'\0', buffer[i]) << i;
    }
  }
}

TEST_F(RegistryTest, InstallDirOverTheByteLimitIsRefusedAndNothingWritten) {
  // The limit counts UTF-8 bytes, not characters: 130 two-byte characters make 260 bytes and are
  // refused although they are far fewer than 260 characters.
  const std::wstring cases[] = {
      std::wstring(258, L'a') + L"\u00e4",  // 260 bytes
      std::wstring(260, L'a'),
      std::wstring(130, L'\u00e4'),  // 130 characters, 260 bytes
  };
  for (const std::wstring& folder : cases) {
    SCOPED_TRACE(testing::Message() << "folder of " << folder.size() << " characters");
    EXPECT_EQ(0, shell.SetNQDInstallDir(folder.c_str()));
    // The key is not even created, so the refusal comes before any registry write.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kInstallKey));
  }
  // An earlier value stays as it was.
  ASSERT_EQ(1, shell.SetNQDInstallDir(L"C:\\Kept"));
  // A refused write after an accepted one leaves the earlier value readable.
  EXPECT_EQ(0, shell.SetNQDInstallDir(cases[0].c_str()));
  wchar_t buffer[MAX_PATH] = {};
  ASSERT_EQ(1, shell.GetOldNQDInstallDir(buffer));
  EXPECT_STREQ(L"C:\\Kept", buffer);
}

TEST_F(RegistryTest, InstallDirReadFailuresLeaveTheBufferUntouched) {
  wchar_t buffer[MAX_PATH];
  // untouched keeps the full MAX_PATH characters, so each comparison below sees every position,
  // not only up to a first zero.
  wmemset(buffer, L'X', MAX_PATH);
  const std::wstring untouched(buffer, MAX_PATH);

  // No key.
  EXPECT_EQ(0, shell.GetOldNQDInstallDir(buffer));
  EXPECT_EQ(untouched, std::wstring(buffer, MAX_PATH));

  // Key without the value.
  RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0,
                                             KEY_WRITE, nullptr, key.put(), nullptr));
  // An existing key with no value must fail the same way as a missing key.
  EXPECT_EQ(0, shell.GetOldNQDInstallDir(buffer));
  EXPECT_EQ(untouched, std::wstring(buffer, MAX_PATH));

  // Data the stored folder cannot be: 260 bytes without a zero byte, and more than 260
  // bytes. A non-zero byte after the data keeps the registry from adding a terminator.
  for (DWORD size : {260u, 261u, 400u}) {
    SCOPED_TRACE(size);
    std::vector<BYTE> data(size + 2, 'a');
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegSetValueExW(key.get(), kInstallValue, 0, REG_SZ, data.data(), size));
    // Checking the stored length confirms each case really holds that many bytes, so the refusal
    // below follows from the length.
    ASSERT_EQ(size, ReadValue(HKEY_LOCAL_MACHINE, kInstallKey, kInstallValue).data.size());
    EXPECT_EQ(0, shell.GetOldNQDInstallDir(buffer));
    EXPECT_EQ(untouched, std::wstring(buffer, MAX_PATH));
  }

  // 259 bytes and a zero byte are the longest folder that reads back.
  std::vector<BYTE> data(262, 'a');
  // 259 non-zero bytes then a zero in the 260 bytes written: the folder reads back as 259
  // characters.
  data[259] = 0;
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegSetValueExW(key.get(), kInstallValue, 0, REG_SZ, data.data(), 260));
  EXPECT_EQ(1, shell.GetOldNQDInstallDir(buffer));
  EXPECT_EQ(std::wstring(259, L'a'), std::wstring(buffer));
}

// ---- URL protocol and start-up value -----------------------------------------------------

struct ModifyCase {
  // folder is passed to ModifyRegistry; urlCommand and startUpCommand are the exact texts expected
  // in the protocol's open command and in the Run value.
  const wchar_t* folder;
  const wchar_t* urlCommand;
  const wchar_t* startUpCommand;
};

TEST_F(RegistryTest, ModifyRegistryWritesProtocolAndStartUpCommands) {
  // In every case the protocol command is the folder exactly as given, then \MVXService.exe,
  // quoted, then --UrlParam "%1"; only the start-up command rewrites backslashes, as the cases
  // show.
  const ModifyCase cases[] = {
      {L"C:\\Games\\MVX", L"\"C:\\Games\\MVX\\MVXService.exe\" --UrlParam \"%1\"",
       L"\"C:\\Games\\MVX\\MVXService.exe\" --AutoStart"},
      // A trailing backslash doubles in the protocol command and collapses at start-up.
      {L"C:\\Games\\MVX\\", L"\"C:\\Games\\MVX\\\\MVXService.exe\" --UrlParam \"%1\"",
       L"\"C:\\Games\\MVX\\MVXService.exe\" --AutoStart"},
      // A network share keeps its leading double backslash in both.
      {L"\\\\server\\share\\MVX", L"\"\\\\server\\share\\MVX\\MVXService.exe\" --UrlParam \"%1\"",
       L"\"\\\\server\\share\\MVX\\MVXService.exe\" --AutoStart"},
      {L"\\\\server\\share\\MVX\\",
       L"\"\\\\server\\share\\MVX\\\\MVXService.exe\" --UrlParam \"%1\"",
       L"\"\\\\server\\share\\MVX\\MVXService.exe\" --AutoStart"},
      // Runs of three and four backslashes both become two.
      {L"C:\\a\\\\\\b\\\\\\\\c", L"\"C:\\a\\\\\\b\\\\\\\\c\\MVXService.exe\" --UrlParam \"%1\"",
       L"\"C:\\a\\\\b\\\\c\\MVXService.exe\" --AutoStart"},
      {L"", L"\"\\MVXService.exe\" --UrlParam \"%1\"", L"\"\\MVXService.exe\" --AutoStart"},
      // The root of the current drive is no share: one backslash before the name.
      {L"\\", L"\"\\\\MVXService.exe\" --UrlParam \"%1\"", L"\"\\MVXService.exe\" --AutoStart"},
      // A share written with three or four leading backslashes still gets exactly two.
      {L"\\\\\\srv\\share", L"\"\\\\\\srv\\share\\MVXService.exe\" --UrlParam \"%1\"",
       L"\"\\\\srv\\share\\MVXService.exe\" --AutoStart"},
      {L"\\\\\\\\srv\\share\\\\\\MVX",
       L"\"\\\\\\\\srv\\share\\\\\\MVX\\MVXService.exe\" --UrlParam \"%1\"",
       L"\"\\\\srv\\share\\\\MVX\\MVXService.exe\" --AutoStart"},
      {L"D:\\Spiele \u00c4\\MVX", L"\"D:\\Spiele \u00c4\\MVX\\MVXService.exe\" --UrlParam \"%1\"",
       L"\"D:\\Spiele \u00c4\\MVX\\MVXService.exe\" --AutoStart"},
  };
  for (const ModifyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "folder " << Utf8(c.folder));
    // Each case starts with no entries, so a value left by the case before cannot pass for this
    // one.
    RemoveEntries();
    ASSERT_EQ(1, shell.ModifyRegistry(c.folder));

    // The protocol key's default value holds the description "MVXGames" as UTF-16 with its
    // terminator.
    StoredValue description = ReadValue(HKEY_CLASSES_ROOT, kProtocol, nullptr);
    ASSERT_TRUE(description.found);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), description.type);
    EXPECT_EQ(Utf16Data(L"MVXGames"), description.data);

    // The "URL Protocol" value must exist with zero bytes, not even a terminator.
    StoredValue marker = ReadValue(HKEY_CLASSES_ROOT, kProtocol, L"URL Protocol");
    ASSERT_TRUE(marker.found);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), marker.type);
    EXPECT_EQ(0u, marker.data.size());

    StoredValue open = ReadValue(HKEY_CLASSES_ROOT, kCommandKey, nullptr);
    ASSERT_TRUE(open.found);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), open.type);
    EXPECT_EQ(Utf16Data(c.urlCommand), open.data);

    StoredValue startUp = ReadValue(HKEY_CURRENT_USER, kRunKey, kStartUpValue);
    ASSERT_TRUE(startUp.found);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), startUp.type);
    EXPECT_EQ(Utf16Data(c.startUpCommand), startUp.data);
  }
}

TEST_F(RegistryTest, ModifyRegistryRefusesAnOverLongFolderBeforeWriting) {
  // 244 characters still fit the 260-character service path.
  std::wstring longest = L"C:\\" + std::wstring(241, L'd');
  // "C:\" plus 241 letters is 244 characters, and with \MVXService.exe (15 characters) the service
  // path is 259.
  ASSERT_EQ(1, shell.ModifyRegistry(longest.c_str()));
  StoredValue startUp = ReadValue(HKEY_CURRENT_USER, kRunKey, kStartUpValue);
  EXPECT_EQ(Utf16Data(L"\"" + longest + L"\\MVXService.exe\" --AutoStart"), startUp.data);

  RemoveEntries();
  // One more letter makes the service path 260 characters, which is refused.
  std::wstring tooLong = longest + L"e";
  EXPECT_EQ(0, shell.ModifyRegistry(tooLong.c_str()));
  // Neither the protocol key nor the Run value exists afterwards, so the length check comes before
  // both writes.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kProtocol));
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kRunKey, kStartUpValue).found);
}

TEST_F(RegistryTest, EmptyDescriptionKeepsTheProtocolsDefaultValue) {
  RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CLASSES_ROOT, kProtocol, 0, nullptr, 0,
                                             KEY_WRITE, nullptr, key.put(), nullptr));
  // sizeof includes the terminator, so the stored bytes match Utf16Data(old) exactly.
  const wchar_t old[] = L"Earlier";
  ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.get(), nullptr, 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(old), sizeof(old)));
  key.reset();

  // The arguments carry their own leading blank; the command below shows it is appended as given.
  EXPECT_EQ(1, CShellFolderTestAccess::RegisterURLProtocol(kProtocol, L"C:\\x\\y.exe", L"",
                                                           L" --flag"));
  EXPECT_EQ(Utf16Data(old), ReadValue(HKEY_CLASSES_ROOT, kProtocol, nullptr).data);
  // No blank is added between the quoted path and the arguments.
  EXPECT_EQ(Utf16Data(L"\"C:\\x\\y.exe\" --flag"),
            ReadValue(HKEY_CLASSES_ROOT, kCommandKey, nullptr).data);
}

TEST_F(RegistryTest, DeleteRegistryRemovesBothAndReportsWhatWasMissing) {
  // DeleteRegistry returns 1 only when both the protocol key and the start-up value were there to
  // remove; the second call finds neither and returns 0.
  ASSERT_EQ(1, shell.ModifyRegistry(L"C:\\Games\\MVX"));
  EXPECT_EQ(1, shell.DeleteRegistry());
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kProtocol));
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kRunKey, kStartUpValue).found);
  EXPECT_EQ(0, shell.DeleteRegistry());

  // Only the protocol there: it still goes, and the missing value is reported.
  ASSERT_EQ(1, CShellFolderTestAccess::RegisterURLProtocol(kProtocol, L"C:\\s.exe", L"d", L""));
  // Returns 0 for the missing start-up value, yet the protocol key is still removed.
  EXPECT_EQ(0, shell.DeleteRegistry());
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kProtocol));
}

// Saves the current user's Run key, removes it, and puts it back afterwards.
class MissingRunKeyTest : public RegistryTest {
 protected:
  // One value of the Run key: its name, registry type and raw bytes, enough to write it back
  // unchanged.
  struct Saved {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
  };

  void SetUp() override {
    RegistryTest::SetUp();
    RegKey run;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, run.put()));
    // Each round asks only for the name and data size, then reads the data with a second query;
    // the loop ends at the first index that does not succeed, normally when no values are left.
    for (DWORD index = 0;; ++index) {
      wchar_t name[16384];
      // The registry caps value names at 16383 characters plus the terminator, so 16384 always
      // holds a name; the length is reset each round because the call overwrites it.
      DWORD nameLength = 16384;
      DWORD type = 0;
      DWORD size = 0;
      if (::RegEnumValueW(run.get(), index, name, &nameLength, nullptr, &type, nullptr,
                          &size) != ERROR_SUCCESS) {
        break;
      }
      Saved value{std::wstring(name, nameLength), type, std::vector<BYTE>(size)};
      ASSERT_EQ(ERROR_SUCCESS,
                ::RegQueryValueExW(run.get(), value.name.c_str(), nullptr, nullptr,
                                   size ? value.data.data() : nullptr, &size));
      saved.push_back(value);
    }
    // The handle is closed before the whole key is deleted below.
    run.reset();
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, kRunKey));
  }

  // Recreates the Run key and writes every saved value back with its type; failures are not
  // checked, and the base clean-up runs last.
  void TearDown() override {
    RegKey run;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_WRITE, nullptr, run.put(),
                      nullptr);
    for (const Saved& value : saved) {
      ::RegSetValueExW(run.get(), value.name.c_str(), 0, value.type,
                       value.data.empty() ? nullptr : value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    }
    RegistryTest::TearDown();
  }

  std::vector<Saved> saved;
};

TEST_F(MissingRunKeyTest, ProtocolIsStillRegisteredAndRemoved) {
  // Without the Run key the call returns 0, yet the protocol command below is still written.
  EXPECT_EQ(0, shell.ModifyRegistry(L"C:\\Games\\MVX"));
  // The Run key is opened, never created.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kRunKey));
  EXPECT_EQ(Utf16Data(L"\"C:\\Games\\MVX\\MVXService.exe\" --UrlParam \"%1\""),
            ReadValue(HKEY_CLASSES_ROOT, kCommandKey, nullptr).data);

  // 0 again for the missing start-up value, while the protocol key still goes.
  EXPECT_EQ(0, shell.DeleteRegistry());
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kProtocol));
}

TEST_F(RegistryTest, DeleteValueAndKeyReportWhatWasThere) {
  const wchar_t testKey[] = L"Software\\ClearCacheShellTest";
  const wchar_t childKey[] = L"Software\\ClearCacheShellTest\\Child";
  ::RegDeleteTreeW(HKEY_CURRENT_USER, testKey);
  RegKey child;
  ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, childKey, 0, nullptr, 0,
                                             KEY_WRITE, nullptr, child.put(), nullptr));
  const wchar_t text[] = L"x";
  ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(child.get(), L"Entry", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(text), sizeof(text)));
  child.reset();

  // The member takes any root and key path, not only the Run key; it returns 1 only when the value
  // existed and was removed.
  EXPECT_EQ(1, shell.DeleteRegistryValueFromStartup(HKEY_CURRENT_USER, childKey, L"Entry"));
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, childKey, L"Entry").found);
  // A value already gone and a key that does not exist both give 0.
  EXPECT_EQ(0, shell.DeleteRegistryValueFromStartup(HKEY_CURRENT_USER, childKey, L"Entry"));
  EXPECT_EQ(0, shell.DeleteRegistryValueFromStartup(HKEY_CURRENT_USER,
                                                    L"Software\\ClearCacheShellTest\\None",
                                                    L"Entry"));

  // An empty sub-key would name the root itself: refused, and the tree below stays.
  RegKey root;
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegOpenKeyExW(HKEY_CURRENT_USER, testKey, 0, KEY_ALL_ACCESS, root.put()));
  // Both an empty string and a string holding one zero character are refused; the ASSERT-opened
  // key still has its Child afterwards.
  EXPECT_EQ(0, shell.DeleteRegistryKey(root.get(), L""));
  EXPECT_EQ(0, shell.DeleteRegistryKey(root.get(), std::wstring(1, L'\0')));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, childKey));
  // The handle to the test key is closed before the tree is deleted.
  root.reset();

  // Removes the whole tree, Child included; a second call finds nothing and returns 0.
  EXPECT_EQ(1, shell.DeleteRegistryKey(HKEY_CURRENT_USER, testKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, testKey));
  EXPECT_EQ(0, shell.DeleteRegistryKey(HKEY_CURRENT_USER, testKey));
}

// ---- Shortcuts -------------------------------------------------------------------------

std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // An empty text on failure; the fixture's asserts on empty folders catch it.
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return L"";
  return path;
}

// What a shell link file holds, read back through the link object.
struct LinkInfo {
  // iconIndex and showCmd start at -1, so a field never filled stays apart from any real value.
  bool loaded = false;
  std::wstring path;
  std::wstring workDir;
  std::wstring description;
  std::wstring iconFile;
  int iconIndex = -1;
  int showCmd = -1;
  std::wstring arguments;
  WORD hotKey = 0;
};

// loaded is true only when the file opened through IPersistFile. Each getter writes into one
// 1024-character buffer, cleared before every call so a getter that fails leaves its field empty
// instead of copying the one before; SLGP_RAWPATH returns the path as stored, without expanding
// environment strings.
LinkInfo ReadLink(const std::wstring& file) {
  LinkInfo info;
  IShellLinkW* link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
    return info;
  }
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
      info.loaded = true;
      wchar_t text[1024] = {};
      link->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
      info.path = text;
      text[0] = 0;
      link->GetWorkingDirectory(text, 1024);
      info.workDir = text;
      text[0] = 0;
      link->GetDescription(text, 1024);
      info.description = text;
      text[0] = 0;
      link->GetIconLocation(text, 1024, &info.iconIndex);
      info.iconFile = text;
      text[0] = 0;
      link->GetArguments(text, 1024);
      info.arguments = text;
      link->GetHotkey(&info.hotKey);
    }
    persist->Release();
  }
  link->Release();
  // Wine's link object writes the show command into the file but always reports 1 when
  // it reads one back, so it is taken from the file's header (ShowCommand at 0x3C of the
  // 76-byte ShellLinkHeader).
  const std::string bytes = testsupport::ReadBytes(file);
  // The header starts with its own size, 0x4C, and is 76 bytes long; the show command is read only
  // when that first byte matches and the file holds the whole header.
  if (info.loaded && bytes.size() >= 76 && bytes[0] == 0x4C) {
    DWORD showCmd = 0;
    // memcpy reads the four bytes without an aligned DWORD access.
    std::memcpy(&showCmd, bytes.data() + 0x3C, sizeof(showCmd));
    info.showCmd = static_cast<int>(showCmd);
  }
  return info;
}

// Points a special folder at a drive that does not exist, so that its lookup fails, and
// puts the setting back afterwards. A setting left broken by a test program stopped
// part-way is put back by RepairLeftovers.
class BrokenSpecialFolder {
 public:
  // m_broken turns true only when the key opened, the old value was found and the missing-drive
  // path was written; otherwise nothing changed and the destructor writes nothing. The old type is
  // kept so an expandable value goes back as expandable.
  BrokenSpecialFolder(HKEY root, const wchar_t* name) : m_name(name) {
    if (::RegOpenKeyExW(root, kFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, m_key.put()) !=
        ERROR_SUCCESS) {
      return;
    }
    DWORD size = 0;
    if (::RegQueryValueExW(m_key.get(), name, nullptr, &m_type, nullptr, &size) !=
        ERROR_SUCCESS) {
      return;
    }
    m_old.resize(size);
    ::RegQueryValueExW(m_key.get(), name, nullptr, &m_type, m_old.data(), &size);
    m_broken = ::RegSetValueExW(m_key.get(), name, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(kMissing),
                                sizeof(kMissing)) == ERROR_SUCCESS;
  }
  // Restores the saved bytes and type only when the constructor broke the setting, through the key
  // handle it still holds open.
  ~BrokenSpecialFolder() {
    if (m_broken) {
      ::RegSetValueExW(m_key.get(), m_name, 0, m_type, m_old.data(),
                       static_cast<DWORD>(m_old.size()));
    }
  }
  bool broken() const { return m_broken; }

  // Puts back, with its default, every special folder that the tests break and that still
  // points at the missing drive.
  static void RepairLeftovers() {
    // Only the two settings the tests break are listed, with their usual defaults written as
    // REG_EXPAND_SZ so the %...% parts expand.
    const struct {
      HKEY root;
      const wchar_t* name;
      const wchar_t* value;
    } defaults[] = {
        {HKEY_LOCAL_MACHINE, L"Common Desktop", L"%PUBLIC%\\Desktop"},
        {HKEY_CURRENT_USER, L"Programs", L"%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs"},
    };
    for (const auto& setting : defaults) {
      RegKey key;
      if (::RegOpenKeyExW(setting.root, kFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        continue;
      wchar_t value[MAX_PATH] = {};
      // One character is held back and the buffer starts zeroed, so the value stays terminated for
      // wcscmp even when the stored data has no terminator.
      DWORD size = sizeof(value) - sizeof(wchar_t);
      // A setting that cannot be read or that points anywhere but at kMissing is left alone.
      if (::RegQueryValueExW(key.get(), setting.name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
              ERROR_SUCCESS ||
          std::wcscmp(value, kMissing) != 0)
        continue;
      ::RegSetValueExW(key.get(), setting.name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(setting.value),
                       static_cast<DWORD>((std::wcslen(setting.value) + 1) * sizeof(wchar_t)));
    }
  }

 private:
  static constexpr const wchar_t* kFolders =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  // Below the letters that the tests map drives to (M: to Y:).
  static constexpr wchar_t kMissing[] = L"L:\\no such drive\\folder";

  // Stays open from the constructor to the destructor, which writes the old value back through it.
  RegKey m_key;
  const wchar_t* m_name;
  DWORD m_type = 0;
  std::vector<BYTE> m_old;
  bool m_broken = false;
};

class ShortcutTest : public ::testing::Test {
 protected:
  // Every folder member is set, or left empty, before an assertion can end SetUp; the
  // clean-up leaves the empty ones alone.
  void SetUp() override {
    // Runs before anything else so a folder setting left broken by an earlier run does not make
    // the lookups below fail.
    BrokenSpecialFolder::RepairLeftovers();
    // Both S_OK and S_FALSE count as success, and each needs the CoUninitialize in TearDown, which
    // m_com guards.
    m_com = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    desktop = SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    programs = SpecialFolder(CSIDL_PROGRAMS);
    if (!desktop.empty()) desktopLink = desktop + L"\\MVX Play Deck.lnk";
    if (!programs.empty()) {
      startMenu = programs + L"\\MVXGames";
      clientLink = startMenu + L"\\MVX Play Deck.lnk";
      uninstallLink = startMenu + L"\\Uninstall.lnk";
    }
    wchar_t temp[MAX_PATH] = {};
    if (::GetTempPathW(MAX_PATH, temp)) {
      // The process id keeps the folder apart from other test processes running at once.
      root = std::wstring(temp) + L"shell_test_" + std::to_wstring(::GetCurrentProcessId());
      installDir = root + L"\\Spiele \u00dc";
    }
    ASSERT_TRUE(m_com);
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(programs.empty());
    ASSERT_FALSE(root.empty());
    // Removes shortcuts a stopped earlier run may have left, so every check starts from none.
    RemoveShortcuts();
    ASSERT_TRUE(::CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(installDir.c_str(), nullptr));
  }

  void TearDown() override {
    RemoveShortcuts();
    if (!root.empty()) RemoveTree(root);
    if (m_com) ::CoUninitialize();
  }

  void RemoveShortcuts() {
    if (!desktopLink.empty()) ::DeleteFileW(desktopLink.c_str());
    if (!startMenu.empty()) RemoveTree(startMenu);
  }

  // Empty files are enough: the tests show only whether the two files exist, and that the client
  // is a file and not a folder, decides.
  void InstallClient() {
    WriteBytes(installDir + L"\\MVXClient.exe", "");
    WriteBytes(installDir + L"\\Uninstall.exe", "");
  }

  CShellFolder shell;
  bool m_com = false;
  std::wstring desktop, programs, desktopLink, startMenu, clientLink, uninstallLink;
  std::wstring root, installDir;
};

TEST_F(ShortcutTest, CreateWritesThreeShortcutsAndDeleteRemovesThem) {
  InstallClient();
  const std::wstring client = installDir + L"\\MVXClient.exe";
  const std::wstring uninstall = installDir + L"\\Uninstall.exe";

  // Returns 1 and writes the desktop link plus two links in the Start-menu folder.
  ASSERT_EQ(1, shell.CreateNQDQuickWay(installDir.c_str()));

  LinkInfo onDesktop = ReadLink(desktopLink);
  ASSERT_TRUE(onDesktop.loaded);
  EXPECT_EQ(client, onDesktop.path);
  // The desktop link has no working folder but takes its icon from the client; the Start-menu
  // links below have the install folder as working folder and no icon file.
  EXPECT_EQ(L"", onDesktop.workDir);
  EXPECT_EQ(L"MVX Play Deck", onDesktop.description);
  EXPECT_EQ(client, onDesktop.iconFile);
  EXPECT_EQ(0, onDesktop.iconIndex);
  EXPECT_EQ(SW_SHOWNORMAL, onDesktop.showCmd);

  LinkInfo inStartMenu = ReadLink(clientLink);
  ASSERT_TRUE(inStartMenu.loaded);
  EXPECT_EQ(client, inStartMenu.path);
  EXPECT_EQ(installDir, inStartMenu.workDir);
  EXPECT_EQ(L"MVX Play Deck", inStartMenu.description);
  EXPECT_EQ(L"", inStartMenu.iconFile);
  EXPECT_EQ(SW_SHOWNORMAL, inStartMenu.showCmd);

  // Its name comes from the target: Uninstall.exe gives Uninstall.lnk.
  LinkInfo uninstaller = ReadLink(uninstallLink);
  ASSERT_TRUE(uninstaller.loaded);
  EXPECT_EQ(uninstall, uninstaller.path);
  EXPECT_EQ(installDir, uninstaller.workDir);
  EXPECT_EQ(L"Uninstall", uninstaller.description);
  EXPECT_EQ(L"", uninstaller.iconFile);
  EXPECT_EQ(SW_SHOWNORMAL, uninstaller.showCmd);

  // Nothing else landed in the Start-menu folder.
  std::vector<std::wstring> names;
  // Counts every entry but "." and "..", so any extra file or folder in the Start-menu folder
  // shows up.
  WIN32_FIND_DATAW entry;
  UniqueFind find(::FindFirstFileW((startMenu + L"\\*").c_str(), &entry));
  ASSERT_TRUE(find.is_valid());
  do {
    std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(find.get(), &entry));
  find.reset();
  EXPECT_EQ(2u, names.size());

  // A second run rewrites them.
  EXPECT_EQ(1, shell.CreateNQDQuickWay(installDir.c_str()));
  EXPECT_TRUE(IsFile(desktopLink));

  // The Start-menu folder goes with whatever else it holds.
  WriteBytes(startMenu + L"\\other.txt", "");
  // Deleting removes the Start-menu folder with a file it did not create, while the programs
  // folder and the client stay.
  EXPECT_EQ(1, shell.DeleteNQDQuickWay());
  EXPECT_FALSE(IsFile(desktopLink));
  EXPECT_FALSE(IsFile(clientLink));
  EXPECT_FALSE(IsFile(uninstallLink));
  EXPECT_FALSE(IsFolder(startMenu));
  EXPECT_TRUE(IsFolder(programs));
  EXPECT_TRUE(IsFile(client));

  // Nothing left to delete.
  EXPECT_EQ(1, shell.DeleteNQDQuickWay());
}

// Each layout lacks one of the two programs or has a folder where the client should be; every one
// returns 0 and creates neither the desktop link nor the Start-menu folder.
TEST_F(ShortcutTest, CreateRefusesAnIncompleteInstallFolder) {
  const std::wstring client = installDir + L"\\MVXClient.exe";
  const std::wstring uninstall = installDir + L"\\Uninstall.exe";
  struct Layout {
    const char* what;
    bool clientFile, clientFolder, uninstallFile;
  };
  const Layout layouts[] = {
      {"nothing installed", false, false, false},
      {"no uninstall program", true, false, false},
      {"no client", false, false, true},
      {"client is a folder", false, true, true},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    ::DeleteFileW(client.c_str());
    ::RemoveDirectoryW(client.c_str());
    ::DeleteFileW(uninstall.c_str());
    if (layout.clientFile) WriteBytes(client, "");
    if (layout.clientFolder) {
      ASSERT_TRUE(::CreateDirectoryW(client.c_str(), nullptr));
    }
    if (layout.uninstallFile) WriteBytes(uninstall, "");

    EXPECT_EQ(0, shell.CreateNQDQuickWay(installDir.c_str()));
    EXPECT_FALSE(IsFile(desktopLink));
    EXPECT_FALSE(IsFolder(startMenu));
  }
}

// Whether the special folder's lookup, done as the shortcut operations do it, fails.
bool LookUpFails(int csidl) {
  // Counts as failing when no item list comes back, when it converts to no path, or when the path
  // is empty; the item list is freed with CoTaskMemFree either way.
  LPITEMIDLIST items = nullptr;
  if (::SHGetSpecialFolderLocation(nullptr, csidl, &items) != S_OK) return true;
  wchar_t path[MAX_PATH] = {};
  const BOOL found = ::SHGetPathFromIDListW(items, path);
  ::CoTaskMemFree(items);
  return !found || path[0] == L'\0';
}

TEST_F(ShortcutTest, FoldersThatCannotBeFoundAreLeftOut) {
  InstallClient();
  // Paths composed from an empty folder would lie at the root of the current drive: a
  // drive of the test's own, whose root is a fresh folder, holds the decoys.
  const std::wstring driveFolder = root + L"\\drive";
  ASSERT_TRUE(::CreateDirectoryW(driveFolder.c_str(), nullptr));
  testsupport::MappedDrive drive(driveFolder);
  ASSERT_FALSE(drive.Drive().empty());
  const std::wstring driveRootText = drive.Drive() + L"\\";
  const testsupport::WorkingFolder current(driveRootText);
  ASSERT_TRUE(current.Set());
  // "\" resolves to the root of the current drive, and the ASSERT below makes sure that root is
  // the mapped test drive where the decoys lie.
  wchar_t driveRoot[MAX_PATH] = {};
  ::GetFullPathNameW(L"\\", MAX_PATH, driveRoot, nullptr);
  ASSERT_EQ(driveRootText, std::wstring(driveRoot));
  const std::wstring rootLink = driveRootText + L"MVX Play Deck.lnk";
  const std::wstring rootFolder = driveRootText + L"MVXGames";
  const std::wstring decoys[] = {rootLink, rootFolder + L"\\MVX Play Deck.lnk",
                                 rootFolder + L"\\Uninstall.lnk", rootFolder + L"\\kept.txt"};
  // Plants a link and a Start-menu folder with links and a stray file at the drive root, exactly
  // where paths built from an empty folder name would point.
  auto plantDecoys = [&] {
    ASSERT_TRUE(::CreateDirectoryW(rootFolder.c_str(), nullptr));
    for (const std::wstring& decoy : decoys) WriteBytes(decoy, "decoy");
  };
  // Checks the decoys are still there, then removes them so the next block starts without them.
  auto decoysSurvive = [&] {
    for (const std::wstring& decoy : decoys) EXPECT_TRUE(IsFile(decoy)) << Utf8(decoy);
    RemoveTree(rootFolder);
    ::DeleteFileW(rootLink.c_str());
  };

  {
    // The setting is put back when the block ends, before the programs folder is broken in the
    // next one.
    BrokenSpecialFolder desktopGone(HKEY_LOCAL_MACHINE, L"Common Desktop");
    ASSERT_TRUE(desktopGone.broken());
    ASSERT_TRUE(LookUpFails(CSIDL_COMMON_DESKTOPDIRECTORY));
    // Still returns 1 with the desktop gone: that link is skipped and nothing is written at the
    // drive root.
    EXPECT_EQ(1, shell.CreateNQDQuickWay(installDir.c_str()));
    EXPECT_FALSE(IsFile(rootLink));
    // The Start menu does not depend on the desktop.
    EXPECT_TRUE(IsFile(clientLink));
    EXPECT_TRUE(IsFile(uninstallLink));
    plantDecoys();
    // Deleting with the desktop gone returns 1 and removes the real Start-menu folder while the
    // decoys at the root stay.
    EXPECT_EQ(1, shell.DeleteNQDQuickWay());
    EXPECT_FALSE(IsFolder(startMenu));
    decoysSurvive();
  }
  {
    BrokenSpecialFolder programsGone(HKEY_CURRENT_USER, L"Programs");
    ASSERT_TRUE(programsGone.broken());
    ASSERT_TRUE(LookUpFails(CSIDL_PROGRAMS));
    // With the programs folder gone only the desktop link is made, and no MVXGames folder appears
    // at the drive root.
    EXPECT_EQ(1, shell.CreateNQDQuickWay(installDir.c_str()));
    EXPECT_FALSE(IsFolder(rootFolder));
    EXPECT_FALSE(IsFile(rootFolder + L"\\Uninstall.lnk"));
    EXPECT_TRUE(IsFile(desktopLink));
    plantDecoys();
    EXPECT_EQ(1, shell.DeleteNQDQuickWay());
    EXPECT_FALSE(IsFile(desktopLink));
    decoysSurvive();
  }
}

TEST_F(ShortcutTest, ShortcutNamesPathsAndProperties) {
  wchar_t target[MAX_PATH] = {};
  wcscpy(target, (installDir + L"\\tool").c_str());
  WriteBytes(target, "");
  wchar_t description[] = L"A tool";
  wchar_t arguments[] = L"--run \"x y\"";

  // No folder: nothing is made.
  EXPECT_EQ(0, CShellFolderTestAccess::CreateFileShortcut(target, nullptr, nullptr, nullptr, 0,
                                                           nullptr, 1, nullptr, nullptr));

  // A derived name replaces the last three characters, whatever they are.
  ASSERT_EQ(1, CShellFolderTestAccess::CreateFileShortcut(
                   target, root.c_str(), nullptr, installDir.c_str(), 0x0641, description,
                   SW_SHOWMAXIMIZED, nullptr, arguments));
  // The target's file name "tool" loses its last three characters, "ool", which become "lnk": "t"
  // plus "lnk" gives tlnk in the given folder.
  LinkInfo tool = ReadLink(root + L"\\tlnk");
  ASSERT_TRUE(tool.loaded);
  EXPECT_EQ(std::wstring(target), tool.path);
  EXPECT_EQ(installDir, tool.workDir);
  EXPECT_EQ(L"A tool", tool.description);
  EXPECT_EQ(SW_SHOWMAXIMIZED, tool.showCmd);
  EXPECT_EQ(std::wstring(arguments), tool.arguments);
  // 0x0641 is virtual key 0x41 in the low byte with modifier bits 0x06, Ctrl and Alt, in the high
  // byte, read back unchanged.
  EXPECT_EQ(0x0641, tool.hotKey);

  // A folder that ends in a backslash gets no second one.
  wchar_t name[] = L"given.lnk";
  std::wstring slashed = root + L"\\";
  // Passing root with a trailing backslash still yields root\given.lnk.
  ASSERT_EQ(1, CShellFolderTestAccess::CreateFileShortcut(target, slashed.c_str(), name, nullptr,
                                                           0, nullptr, 1, nullptr, nullptr));
  EXPECT_TRUE(IsFile(root + L"\\given.lnk"));

  // Names that cannot be derived: no backslash in the target, or fewer than three
  // characters to replace.
  wchar_t bare[] = L"tool.exe";
  EXPECT_EQ(0, CShellFolderTestAccess::CreateFileShortcut(bare, root.c_str(), nullptr, nullptr,
                                                           0, nullptr, 1, nullptr, nullptr));
  wchar_t shortName[MAX_PATH] = {};
  wcscpy(shortName, (installDir + L"\\ab").c_str());
  EXPECT_EQ(0, CShellFolderTestAccess::CreateFileShortcut(shortName, root.c_str(), nullptr,
                                                           nullptr, 0, nullptr, 1, nullptr,
                                                           nullptr));
  // Neither refused call left a file under any name in the folder.
  EXPECT_FALSE(IsFile(root + L"\\lnk"));
  EXPECT_FALSE(IsFile(root + L"\\alnk"));

  // A shortcut path that does not fit MAX_PATH is not written.
  std::wstring deep = root + L"\\" + std::wstring(MAX_PATH - root.size() - 5, L'n');
  // deep is 256 characters (root, a backslash and 255 minus root's length of n), so adding
  // \long.lnk makes 265, over MAX_PATH.
  wchar_t longName[] = L"long.lnk";
  EXPECT_EQ(0, CShellFolderTestAccess::CreateFileShortcut(target, deep.c_str(), longName,
                                                           nullptr, 0, nullptr, 1, nullptr,
                                                           nullptr));

  // Without a target the link points at this program.
  wchar_t self[] = L"self.lnk";
  // A null target makes the link point at the running program, compared below with
  // GetModuleFileNameW ignoring case.
  ASSERT_EQ(1, CShellFolderTestAccess::CreateFileShortcut(nullptr, root.c_str(), self, nullptr,
                                                           0, nullptr, 1, nullptr, nullptr));
  wchar_t module[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, module, MAX_PATH);
  EXPECT_EQ(0, _wcsicmp(module, ReadLink(root + L"\\self.lnk").path.c_str()));
}

TEST_F(ShortcutTest, NotifyShellCutsThePathAtItsLastBackslash) {
  struct Case {
    const wchar_t* path;
    const wchar_t* after;
  };
  const Case cases[] = {
      {L"C:\\A\\B", L"C:\\A"},
      {L"C:\\A\\B\\", L"C:\\A\\B"},
      {L"nothing", L"nothing"},
  };
  for (const Case& c : cases) {
    wchar_t buffer[MAX_PATH] = {};
    wcscpy(buffer, c.path);
    // The buffer is cut in place: everything from the last backslash on is replaced by the
    // terminator, a trailing backslash alone is dropped, and text without one stays whole.
    CShellFolderTestAccess::NotifyShell(static_cast<long>(SHCNE_UPDATEDIR | SHCNE_INTERRUPT),
                                        buffer);
    EXPECT_STREQ(c.after, buffer);
  }
}

TEST_F(ShortcutTest, DeleteFolderAndLinkThroughTheShell) {
  std::wstring folder = root + L"\\gone";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW((folder + L"\\inner").c_str(), nullptr));
  WriteBytes(folder + L"\\inner\\file.txt", "");
  // The vector gives a writable, terminated wchar_t buffer, which the member takes.
  std::vector<wchar_t> path(folder.begin(), folder.end());
  path.push_back(L'\0');
  // The folder goes with its sub-folder and file; a null path returns 0.
  EXPECT_EQ(1, CShellFolderTestAccess::DeleteFolder(path.data()));
  EXPECT_FALSE(IsFolder(folder));
  EXPECT_EQ(0, CShellFolderTestAccess::DeleteFolder(nullptr));

  // 260 characters or more are refused before the shell sees them.
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  std::wstring tooLong = folder + L"\\" + std::wstring(MAX_PATH - folder.size() - 1, L'z');
  // Confirms the path is exactly MAX_PATH characters, the shortest length the member refuses.
  ASSERT_EQ(static_cast<size_t>(MAX_PATH), tooLong.size());
  std::vector<wchar_t> longPath(tooLong.begin(), tooLong.end());
  longPath.push_back(L'\0');
  EXPECT_EQ(0, CShellFolderTestAccess::DeleteFolder(longPath.data()));

  std::wstring file = root + L"\\link.lnk";
  WriteBytes(file, "");
  std::vector<wchar_t> filePath(file.begin(), file.end());
  filePath.push_back(L'\0');
  // Returns 1 for an existing file and removes it; a null path returns 0.
  EXPECT_EQ(1, CShellFolderTestAccess::DeleteLink(filePath.data()));
  EXPECT_FALSE(IsFile(file));
  EXPECT_EQ(0, CShellFolderTestAccess::DeleteLink(nullptr));
}

TEST_F(ShortcutTest, QuickLaunchPathFollowsTheApplicationDataFolder) {
  wchar_t path[301];
  // Filling with 'X' shows through the comparison below that the result ends with a terminator
  // right after the Quick Launch suffix.
  wmemset(path, L'X', 301);
  EXPECT_NE(0, CShellFolderTestAccess::GetIEQuickLaunchPath(path));
  EXPECT_EQ(SpecialFolder(CSIDL_APPDATA) + L"\\Microsoft\\Internet Explorer\\Quick Launch",
            std::wstring(path));
}

// ---- Client configuration record --------------------------------------------------------

TEST(CNQDConfigTest, CopiesAreEqualAndIndependent) {
  // Five texts and a port; each field is checked on the copy, then changes to the copy leave the
  // source unchanged.
  CNQDConfig source(L"C:\\Spiele \u00c4", L"2.4.1", L"de", L"play.example", L"retail", 4711);
  CNQDConfig copy(source);
  EXPECT_EQ(source.m_strInstallDir, copy.m_strInstallDir);
  EXPECT_EQ(source.m_strVersion, copy.m_strVersion);
  EXPECT_EQ(source.m_strLanguage, copy.m_strLanguage);
  EXPECT_EQ(source.m_strServerHost, copy.m_strServerHost);
  EXPECT_EQ(source.m_strChannel, copy.m_strChannel);
  EXPECT_EQ(4711u, copy.m_nServerPort);

  copy.m_strInstallDir = L"D:\\other";
  copy.m_nServerPort = 1;
  EXPECT_EQ(L"C:\\Spiele \u00c4", source.m_strInstallDir);
  EXPECT_EQ(4711u, source.m_nServerPort);

  // A default record has port 0 and an empty install folder.
  CNQDConfig assigned;
  EXPECT_EQ(0u, assigned.m_nServerPort);
  EXPECT_TRUE(assigned.m_strInstallDir.empty());
  assigned = source;
  EXPECT_EQ(source.m_strChannel, assigned.m_strChannel);
  EXPECT_EQ(source.m_nServerPort, assigned.m_nServerPort);
  // Changing the source after assignment leaves the assigned record's channel as it was.
  source.m_strChannel = L"beta";
  EXPECT_EQ(L"retail", assigned.m_strChannel);

  // Self-assignment through a reference keeps every field checked below.
  CNQDConfig& alias = assigned;
  assigned = alias;
  EXPECT_EQ(L"C:\\Spiele \u00c4", assigned.m_strInstallDir);
  EXPECT_EQ(L"2.4.1", assigned.m_strVersion);
  EXPECT_EQ(L"retail", assigned.m_strChannel);
  EXPECT_EQ(4711u, assigned.m_nServerPort);
}

}  // namespace
