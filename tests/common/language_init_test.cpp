// The language choice at start-up, run in a fresh process each time: language_probe
// is copied into a folder of its own together with the configuration file of the case,
// so cases never share a ClientConfig.ini. CTest runs this program once per display
// language (LC_ALL in the Wine process's environment sets it).

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win32/UniqueHandle.h"
#include "tests/common/TestFiles.h"

namespace {

using testsupport::ExeDir;
using testsupport::RemoveTree;
using testsupport::WriteBytes;

struct Language {
  const char* code;
  const char* name;
  const char* clearCache;
  const char* close;
};

const Language kLanguages[] = {
    {"en", "English", "Clear Cache", "Close"},
    {"fr", u8"fran\u00e7ais", "Vider le Cache", "Fermer"},
    {"de", "Deutsch", u8"L\u00f6schen Cache", u8"Schlie\u00dfen"},
    {"pl", "polski", u8"Wyczy\u015b\u0107 cache", u8"zamkn\u0105\u0107"},
    {"pt", u8"portugu\u00eas", "Limpar cache", "Fechar"},
    {"cn", u8"\u7b80\u4f53\u4e2d\u6587", u8"\u6e05\u9664\u7f13\u5b58", u8"\u5173\u95ed"},
    {"es", u8"espa\u00f1ol", u8"Limpiar Cach\u00e9", "Cerrar"},
};

const Language& LanguageOf(const std::string& code) {
  for (const Language& language : kLanguages) {
    if (code == language.code) return language;
  }
  ADD_FAILURE() << "no such language " << code;
  return kLanguages[0];
}

struct DisplayLanguage {
  const wchar_t* lcAll;
  LANGID langId;
  const char* chosen;  // what Init picks without a configured language
};

// zh_TW gives "tc", which is no selectable code; ja_JP gives "ja": both end as "en".
const DisplayLanguage kDisplayLanguages[] = {
    {L"en_US.UTF-8", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "en"},
    {L"de_DE.UTF-8", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "de"},
    {L"fr_FR.UTF-8", MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), "fr"},
    {L"zh_CN.UTF-8", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), "cn"},
    {L"zh_TW.UTF-8", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), "en"},
    {L"ja_JP.UTF-8", MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), "en"},
};

const DisplayLanguage* CurrentDisplayLanguage() {
  wchar_t value[64] = L"";
  if (GetEnvironmentVariableW(L"LC_ALL", value, 64) == 0) return nullptr;
  for (const DisplayLanguage& display : kDisplayLanguages) {
    if (std::wstring(value) == display.lcAll) return &display;
  }
  return nullptr;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return lines;
  std::string content;
  char chunk[512];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) content.append(chunk, got);
  std::fclose(file);
  size_t start = 0;
  for (size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(content.substr(start, end - start));
  }
  return lines;
}

struct ProbeResult {
  std::string code;
  std::string name;
  std::string kitLanguage;
  std::string clearCache;
  std::string close;
};

class LanguageInit : public ::testing::Test {
 protected:
  // The folder member is set, or left empty, before an assertion can end SetUp; the
  // clean-up leaves an empty one alone.
  void SetUp() override {
    display_ = CurrentDisplayLanguage();
    wchar_t temp[MAX_PATH + 1] = L"";
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    static int counter = 0;
    if (length > 0)
      base_ = std::wstring(temp) + L"lang_init_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
              std::to_wstring(++counter);
    ASSERT_GT(length, 0u);
    RemoveTree(base_);
    ASSERT_TRUE(CreateDirectoryW(base_.c_str(), nullptr));
  }

  void TearDown() override {
    if (!base_.empty()) RemoveTree(base_);
  }

  // The display-language rule's pick; skips the case when LC_ALL names no known language.
  bool DisplayChoice(std::string& code) {
    if (!display_) return false;
    code = display_->chosen;
    return true;
  }

  // Copies the probe into folder (created when missing) and runs it there.
  ProbeResult RunProbe(const std::wstring& folder, const wchar_t* extra = L"") {
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring exe = folder + L"\\language_probe.exe";
    EXPECT_TRUE(CopyFileW((ExeDir() + L"\\language_probe.exe").c_str(), exe.c_str(),
                          FALSE));
    const std::wstring result = base_ + L"\\probe_result.txt";
    std::wstring command = L"\"" + exe + L"\" \"" + result + L"\" " + extra;

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &info);
    EXPECT_TRUE(started) << "CreateProcessW failed: " << GetLastError();
    ProbeResult probe;
    if (!started) return probe;
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    EXPECT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);

    const std::vector<std::string> lines = ReadLines(result);
    EXPECT_EQ(lines.size(), 5u);
    if (lines.size() == 5) probe = {lines[0], lines[1], lines[2], lines[3], lines[4]};
    return probe;
  }

  // The chosen code, its display name, the kit's language and the loaded texts agree.
  static void ExpectLanguage(const ProbeResult& probe, const std::string& code) {
    const Language& language = LanguageOf(code);
    EXPECT_EQ(probe.code, code);
    EXPECT_EQ(probe.name, language.name);
    EXPECT_EQ(probe.kitLanguage, code);
    EXPECT_EQ(probe.clearCache, language.clearCache);
    EXPECT_EQ(probe.close, language.close);
  }

  const DisplayLanguage* display_ = nullptr;
  std::wstring base_;
};

TEST_F(LanguageInit, DisplayLanguageComesFromTheEnvironment) {
  if (!display_) GTEST_SKIP() << "LC_ALL names none of the display languages of this test";
  EXPECT_EQ(GetUserDefaultUILanguage(), display_->langId);
}

struct ConfigCase {
  const char* label;
  const char* ini;       // nullptr: no configuration file
  const char* expected;  // nullptr: the display language decides
};

const ConfigCase kConfigCases[] = {
    {"no file", nullptr, nullptr},
    {"empty value", "[CLIENT_CONFIG]\r\nLanguage=\r\n", nullptr},
    {"key missing", "[CLIENT_CONFIG]\r\nTheme=dark\r\n", nullptr},
    {"section missing", "[OTHER]\r\nLanguage=fr\r\n", nullptr},
    {"empty file", "", nullptr},
    {"code pl", "[CLIENT_CONFIG]\r\nLanguage=pl\r\n", "pl"},
    {"code fr", "[CLIENT_CONFIG]\r\nLanguage=fr\r\n", "fr"},
    {"code cn", "[CLIENT_CONFIG]\r\nLanguage=cn\r\n", "cn"},
    {"code es, other keys around", "[CLIENT_CONFIG]\r\nA=1\r\nLanguage=es\r\nB=2\r\n", "es"},
    {"tc is no selectable code", "[CLIENT_CONFIG]\r\nLanguage=tc\r\n", "en"},
    {"codes are lower case", "[CLIENT_CONFIG]\r\nLanguage=EN\r\n", "en"},
    {"a display name is no code", "[CLIENT_CONFIG]\r\nLanguage=Deutsch\r\n", "en"},
    {"unknown code", "[CLIENT_CONFIG]\r\nLanguage=ja\r\n", "en"},
};

TEST_F(LanguageInit, ConfigurationThenDisplayLanguage) {
  for (const ConfigCase& c : kConfigCases) {
    SCOPED_TRACE(c.label);
    std::string expected;
    if (c.expected) {
      expected = c.expected;
    } else if (!DisplayChoice(expected)) {
      continue;
    }
    const std::wstring folder = base_ + L"\\" + std::to_wstring(&c - kConfigCases);
    CreateDirectoryW(folder.c_str(), nullptr);
    if (c.ini) WriteBytes(folder + L"\\ClientConfig.ini", c.ini);
    ExpectLanguage(RunProbe(folder), expected);
  }
  if (!display_) GTEST_SKIP() << "display-language cases need LC_ALL of this test's list";
}

// Without the archive the choice stands all the same, and every text shows its id.
TEST_F(LanguageInit, LanguageFileThatDoesNotLoadLeavesTheIds) {
  WriteBytes(base_ + L"\\ClientConfig.ini", "[CLIENT_CONFIG]\r\nLanguage=de\r\n");
  const ProbeResult probe = RunProbe(base_, L"--no-archive");
  EXPECT_EQ(probe.code, "de");
  EXPECT_EQ(probe.name, "Deutsch");
  EXPECT_EQ(probe.kitLanguage, "de");
  EXPECT_EQ(probe.clearCache, "id_clear_cache");
  EXPECT_EQ(probe.close, "id_close");
}

// An executable path longer than 260 characters: the configuration is never looked for
// beside the path cut to 260 characters, which here names the probe's real folder with
// a configuration of its own. No process starts from such a path under Wine, so the
// probe reports the long path as its own.
TEST_F(LanguageInit, LongExecutablePathNeverReadsBesideACutPath) {
  std::string expected;
  if (!DisplayChoice(expected)) GTEST_SKIP() << "needs LC_ALL of this test's list";
  WriteBytes(base_ + L"\\ClientConfig.ini", "[CLIENT_CONFIG]\r\nLanguage=pl\r\n");
  ExpectLanguage(RunProbe(base_), "pl");  // the file is read where it belongs

  const std::wstring longPath =
      base_ + L"\\" + std::wstring(240, L'x') + L"\\language_probe.exe";
  ASSERT_GT(longPath.size(), 260u);
  ASSERT_LT(base_.size(), 259u);  // the cut falls inside the long folder name
  const ProbeResult probe = RunProbe(base_, (L"\"--module-path=" + longPath + L"\"").c_str());
  EXPECT_NE(probe.code, "pl");
  ExpectLanguage(probe, expected);
}

}  // namespace
