/*
 * Tests CFileLog and CLogHelper: where the log file lands (a dated default in the executable's log
 * folder, or a name taken relative to the executable), the line format kLine describes, the level
 * filter, the 10 MiB restart at opening, how text is converted and cut, and that lines from
 * several threads stay whole and ordered even while the file is reopened. Each FileLogTest writes
 * below a folder of its own beside the executable, which TearDown removes. The checks read the log
 * back as bytes, split it at CRLF with Lines and match each line against kLine.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <numeric>
#include <regex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/CFileLog.h"
#include "common/CLogHelper.h"
#include "tests/common/TestFiles.h"

// Checked at compile time: neither class may be copied, and both enumerations must be 4 bytes
// wide.
static_assert(!std::is_copy_constructible<CFileLog>::value && !std::is_copy_assignable<CFileLog>::value,
              "a copy would share the lock and the stream");
static_assert(!std::is_copy_constructible<CLogHelper>::value && !std::is_copy_assignable<CLogHelper>::value,
              "a copy would share the lock and the stream");
static_assert(sizeof(LogLevel) == 4 && sizeof(LogType) == 4, "32-bit enumerations");

namespace {

using testsupport::ExeDir;
using testsupport::MakeSizedFile;
using testsupport::ReadBytes;
using testsupport::RemoveTree;

// -1 when the attributes cannot be read; otherwise the two 32-bit halves joined, so 0x80000000
// reads back as high 0 and low 0x80000000.
long long SizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// "MM/DD/YY hh:mm:ss" from _wstrdate and _wstrtime.
std::string RuntimeStamp() {
  // The runtime writes only digits, '/', ':' and a space here, so copying each wide character into
  // a char keeps the text as is.
  wchar_t date[32] = {}, time[32] = {};
  ::_wstrdate(date);
  ::_wstrtime(time);
  std::wstring text = std::wstring(date) + L" " + time;
  return std::string(text.begin(), text.end());
}

// Splits at CRLF only; a closing CRLF adds no empty line, and a lone "\n" stays inside its line.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  if (start < bytes.size()) lines.push_back(bytes.substr(start));  // an unterminated rest
  return lines;
}

// "[MM/DD/YY hh:mm:ss] [type] [tag]: " and the message.
const std::regex kLine(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\] \[(Debug|Information|Warning|Error)\] \[([^\]]*)\]: (.*))");

// Each test writes below a folder of its own beside the executable.
class FileLogTest : public ::testing::Test {
 protected:
  // The folder name joins the test's name and the process id, so each test and each simultaneous
  // run gets its own; m_relative is what Initialize gets, m_folder its absolute form beside the
  // executable.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("filelog_") + info->name();
    m_relative = std::wstring(name.begin(), name.end()) + L"_" + std::to_wstring(::GetCurrentProcessId());
    m_folder = ExeDir() + L"\\" + m_relative;
  }
  void TearDown() override { RemoveTree(m_folder); }

  // A name for Initialize and the full path it stands for.
  std::wstring Name(const wchar_t* file) const { return m_relative + L"\\" + file; }
  std::wstring Full(const wchar_t* file) const { return m_folder + L"\\" + file; }

  std::wstring m_relative;
  std::wstring m_folder;
};

// Before Initialize both classes drop entries without failing, and the path stays empty.
TEST_F(FileLogTest, NothingHappensBeforeInitialize) {
  CLogHelper helper;
  helper.Information(L"T", L"dropped");
  CFileLog log;
  log.Log(L"T", LogType::Error, L"dropped");
  log.Close();
  EXPECT_TRUE(log.GetPath().empty());
}

// The date FixedDate hands to CFileLog in place of the local time; each case sets it before
// Initialize.
SYSTEMTIME g_fixedDate = {};
void WINAPI FixedDate(LPSYSTEMTIME out) { *out = g_fixedDate; }

// Month and day are written without leading zeros, so 2025-1-12 and 2025-11-2 both map to
// sys2025112.log; each case deletes its file first so the read finds only its own entry.
TEST_F(FileLogTest, DefaultNameIsDatedInTheLogFolder) {
  struct Case {
    WORD year, month, day;
    const wchar_t* name;
  } cases[] = {{2025, 3, 5, L"sys202535.log"}, {2025, 1, 12, L"sys2025112.log"}, {2025, 11, 2, L"sys2025112.log"}};
  const std::wstring logFolder = ExeDir() + L"\\log";
  CFileLog::SetLocalTimeSource(&FixedDate);
  for (const Case& c : cases) {
    ::DeleteFileW((logFolder + L"\\" + c.name).c_str());
    ::RemoveDirectoryW(logFolder.c_str());  // only when nothing else is in it
    g_fixedDate = SYSTEMTIME{};
    g_fixedDate.wYear = c.year;
    g_fixedDate.wMonth = c.month;
    g_fixedDate.wDay = c.day;
    {
      CLogHelper helper;
      // nullptr asks for the default name, made from the date the time source gives.
      EXPECT_TRUE(helper.Initialize(nullptr)) << c.name;
      helper.Error(L"T", L"dated");
    }
    const std::wstring path = logFolder + L"\\" + c.name;
    EXPECT_NE(ReadBytes(path).find("dated"), std::string::npos) << c.name;
    ::DeleteFileW(path.c_str());
  }
  CFileLog::SetLocalTimeSource(nullptr);
  ::RemoveDirectoryW(logFolder.c_str());
  // The braces fill SYSTEMTIME in field order: year 2031, month 12, day of week 0, day 31, hence
  // sys20311231.log.
  EXPECT_EQ(CFileLog::DailyFileName(SYSTEMTIME{2031, 12, 0, 31, 0, 0, 0, 0}), L"sys20311231.log");
}

// The working folder is moved to the temporary folder around Initialize, so matching Full shows
// that the name was resolved against the executable's folder.
TEST_F(FileLogTest, NameIsTakenRelativeToTheExecutable) {
  wchar_t elsewhere[MAX_PATH + 1] = {}, previous[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryW(MAX_PATH, previous);
  ::GetTempPathW(MAX_PATH, elsewhere);
  ::SetCurrentDirectoryW(elsewhere);  // must not matter
  CFileLog log;
  EXPECT_TRUE(log.Initialize(Name(L"x\\y.log").c_str()));
  ::SetCurrentDirectoryW(previous);
  EXPECT_EQ(log.GetPath(), Full(L"x\\y.log"));
  // before and after bracket the entry's stamp, in the same format.
  const std::string before = RuntimeStamp();
  log.Log(L"Net", LogType::Warning, L"connection lost");
  const std::string after = RuntimeStamp();
  log.Close();
  const std::vector<std::string> lines = Lines(ReadBytes(Full(L"x\\y.log")));
  ASSERT_EQ(lines.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
  // The stamp is the local date and time as the runtime writes them.
  const std::string stamp = lines[0].substr(1, 17);
  // "MM/DD/YY" strings compare in time order only within one day, so the bounds are checked only
  // when no midnight passed between the two stamps.
  if (before.substr(0, 8) == after.substr(0, 8)) {
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
  }
  EXPECT_EQ(m[1], "Warning");
  EXPECT_EQ(m[2], "Net");
  EXPECT_EQ(m[3], "connection lost");
  // The entry is closed by its own line break at once.
  EXPECT_EQ(ReadBytes(Full(L"x\\y.log")).back(), '\n');

  // After Close entries are dropped and the path stays.
  log.Log(L"Net", LogType::Error, L"dropped");
  EXPECT_EQ(Lines(ReadBytes(Full(L"x\\y.log"))).size(), 1u);
  EXPECT_EQ(log.GetPath(), Full(L"x\\y.log"));
}

TEST_F(FileLogTest, EmptyNameFails) {
  CLogHelper helper;
  EXPECT_FALSE(helper.Initialize(L""));
  helper.Error(L"T", L"dropped");  // still usable
}

// 10485760 is 10 MiB: a file of that size is begun anew at opening, so one short entry leaves it
// under 200 bytes; one byte less keeps the file, so it grows past its old size.
TEST_F(FileLogTest, TenMebibytesBeginAnewAtOpening) {
  ::CreateDirectoryW(m_folder.c_str(), nullptr);
  struct Case {
    const wchar_t* file;
    long long size;
    bool deleted;
  } cases[] = {{L"at_limit.log", 10485760LL, true},
               {L"below_limit.log", 10485759LL, false},
               {L"huge.log", 0x80000000LL, false}};  // size unreadable: kept
  for (const Case& c : cases) {
    MakeSizedFile(Full(c.file), c.size);
    CFileLog log;
    ASSERT_TRUE(log.Initialize(Name(c.file).c_str())) << c.file;
    log.Log(L"T", LogType::Information, L"line");
    log.Close();
    const long long after = SizeOf(Full(c.file));
    if (c.deleted)
      EXPECT_LT(after, 200) << c.file;
    else
      EXPECT_GT(after, c.size) << c.file;
  }
}

// Each flag in written stands for one entry of types, in order: with Brief, "001111" writes 1, 2,
// 3 and 9 and drops -1 and 0; Critical and the unknown level 7 write all six, like Verbose.
TEST_F(FileLogTest, LevelFilter) {
  struct Case {
    LogLevel level;
    const char* written;  // one flag per type -1, 0, 1, 2, 3, 9
  } cases[] = {
      {LogLevel::None, "000000"},      {LogLevel::Verbose, "111111"}, {LogLevel::Brief, "001111"},
      {LogLevel::Warning, "000111"},   {LogLevel::Critical, "111111"},
      {static_cast<LogLevel>(7), "111111"},
  };
  const int types[] = {-1, 0, 1, 2, 3, 9};
  int n = 0;
  for (const Case& c : cases) {
    const std::wstring file = L"level" + std::to_wstring(n++) + L".log";
    CFileLog log;
    ASSERT_TRUE(log.Initialize(Name(file.c_str()).c_str()));
    log.SetLogLevel(c.level);
    std::string expected;
    for (int i = 0; i < 6; ++i) {
      log.Log(L"T", static_cast<LogType>(types[i]), std::to_wstring(types[i]).c_str());
      // expected lists the written types in order with a comma after each, e.g. "1,2,3,9," for
      // Brief.
      if (c.written[i] == '1') expected += std::to_string(types[i]) + ",";
    }
    log.Close();
    std::string got;
    for (const std::string& line : Lines(ReadBytes(Full(file.c_str())))) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
      // The message is the type's number, so got lists the entries that passed, in the order
      // written.
      got += m[3].str() + ",";
      // Values outside 0 to 3 carry the name Information.
      const std::string type = m[3].str();
      if (type == "-1" || type == "9") {
        EXPECT_EQ(m[1], "Information");
      }
    }
    EXPECT_EQ(got, expected) << "level " << static_cast<int>(c.level);
  }

  // The helper's entry points follow the same filter.
  const LogLevel levels[] = {LogLevel::None, LogLevel::Verbose, LogLevel::Brief, LogLevel::Warning,
                             LogLevel::Critical};
  // The type names the helper's four entry points produce at each level, in call order.
  const char* expectedNames[] = {"", "Debug,Information,Warning,Error,", "Information,Warning,Error,",
                                 "Warning,Error,", "Debug,Information,Warning,Error,"};
  for (int i = 0; i < 5; ++i) {
    const std::wstring file = L"helper" + std::to_wstring(i) + L".log";
    std::string got;
    {
      CLogHelper helper;
      ASSERT_TRUE(helper.Initialize(Name(file.c_str()).c_str()));
      helper.SetLogLevel(levels[i]);
      helper.Debug(L"T", L"%d", 0);
      helper.Information(L"T", L"%d", 1);
      helper.Warning(L"T", L"%d", 2);
      helper.Error(L"T", L"%d", 3);
    }
    for (const std::string& line : Lines(ReadBytes(Full(file.c_str())))) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
      got += m[1].str() + ",";
    }
    EXPECT_EQ(got, expectedNames[i]) << i;
  }
}

TEST_F(FileLogTest, UpdateSilencesTheLog) {
  CFileLog log;
  ASSERT_TRUE(log.Initialize(Name(L"update.log").c_str()));
  log.Log(L"T", LogType::Error, L"before");
  // Update returns 1 whatever its text and drops the level to None, so "after" is filtered out and
  // the file keeps one line.
  EXPECT_EQ(log.Update(L"anything", nullptr), 1);
  EXPECT_EQ(log.GetLogLevel(), LogLevel::None);
  log.Log(L"T", LogType::Error, L"after");
  log.Close();
  EXPECT_EQ(Lines(ReadBytes(Full(L"update.log"))).size(), 1u);
}

TEST_F(FileLogTest, TextIsFormattedCutAndWrittenByteForByte) {
  {
    CLogHelper helper;
    ASSERT_TRUE(helper.Initialize(Name(L"text.log").c_str()));
    helper.Information(L"Fmt", L"%s=%d", L"wide", 5);
    helper.Debug(L"Long", L"%s", std::wstring(5000, L'x').c_str());
    // Above U+00FF becomes '?', U+0080 to U+00FF stay single bytes, the rest of the
    // line survives.
    helper.Warning(L"T\u2603g", L"a\u0100b\u00e9c\u4e2d\u00ffend");
    helper.Error(L"Multi", L"one\ntwo");
  }
  const std::vector<std::string> lines = Lines(ReadBytes(Full(L"text.log")));
  // Four entries make five lines, since the break inside "one\ntwo" is written as a CRLF; "two"
  // then stands without a header.
  ASSERT_EQ(lines.size(), 5u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kLine));
  EXPECT_EQ(m[3], "wide=5");
  ASSERT_TRUE(std::regex_match(lines[1], m, kLine));
  // The 5000-character message comes back cut to 4095 characters, and the line still ends
  // normally.
  EXPECT_EQ(m[3], std::string(4095, 'x'));
  ASSERT_TRUE(std::regex_match(lines[2], m, kLine));
  EXPECT_EQ(m[2], "T?g");
  // U+0100 and U+4E2D become '?', while é and ÿ stay the single bytes 0xE9 and 0xFF.
  EXPECT_EQ(m[3], "a?b\xE9" "c?\xFF" "end");
  ASSERT_TRUE(std::regex_match(lines[3], m, kLine));
  EXPECT_EQ(m[3], "one");
  EXPECT_EQ(lines[4], "two");
}

TEST_F(FileLogTest, LinesFromSeveralThreadsNeverMix) {
  CLogHelper helper;
  ASSERT_TRUE(helper.Initialize(Name(L"threads.log").c_str()));
  // 6 threads of 300 lines give 1800 lines; each message is the thread's digit, ':' and 200 copies
  // of its letter, 202 characters in all.
  const int kThreads = 6, kLinesEach = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&helper, t] {
      const std::wstring body(200, static_cast<wchar_t>(L'A' + t));
      for (int i = 0; i < kLinesEach; ++i) helper.Information(L"T", L"%d:%s", t, body.c_str());
    });
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> lines = Lines(ReadBytes(Full(L"threads.log")));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
    const std::string message = m[3];
    ASSERT_EQ(message.size(), 202u) << line;
    // One digit is enough, as there are fewer than ten threads.
    const int t = message[0] - '0';
    EXPECT_EQ(message, std::to_string(t) + ":" + std::string(200, static_cast<char>('A' + t)));
  }
}

// Several threads write long lines (composed on the heap) while another opens the file
// again and again. Each opening closes the stream under the writers, and the opening
// that finds 10 MiB begins the file anew; a second name for the file (a hard link)
// keeps what was written before that. Every line must be in one of the two, whole,
// once, and in its thread's order.
TEST_F(FileLogTest, LongLinesFromSeveralThreadsSurviveReopeningAcrossTheSizeLimit) {
  // 10485760 - 65536 = 10420224 bytes to start with; at about 1.5 KB a line, a few dozen lines
  // reach the limit.
  const size_t kStart = 10485760u - 64u * 1024u;  // the limit is crossed early on
  const int kThreads = 6, kLinesEach = 150;
  const size_t kBody = 1500;
  RemoveTree(m_folder);  // left by a crashed run of a process with the same id
  ::CreateDirectoryW(m_folder.c_str(), nullptr);
  const std::wstring file = Full(L"busy.log"), before = Full(L"before_limit.log");
  MakeSizedFile(file, static_cast<long long>(kStart));
  // The second name shares the sparse zeros and everything appended to them, and keeps that
  // content when busy.log is begun anew.
  ASSERT_TRUE(::CreateHardLinkW(before.c_str(), file.c_str(), nullptr)) << ::GetLastError();

  CLogHelper helper;
  ASSERT_TRUE(helper.Initialize(Name(L"busy.log").c_str()));
  // A stream used while it is closed may crash a writer; under a display Wine's crash
  // dialog would then hold the process until the run's time-out. Fail at once instead.
  const LPTOP_LEVEL_EXCEPTION_FILTER previous = ::SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG {
    std::fputs("a writer crashed\n", stderr);
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
  });
  // A lock that is never released would hang the joins: give up in time instead.
  const ULONGLONG deadline = ::GetTickCount64() + 60000;
  // writing counts writer threads still running and ends the reopening loop; ended counts every
  // finished thread, the reopener included; openings counts completed Initialize calls.
  std::atomic<int> writing{kThreads}, ended{0}, openings{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const std::wstring body(kBody, static_cast<wchar_t>(L'A' + t));
      for (int i = 0; i < kLinesEach; ++i) {
        // Now and then an opening must begin after what this thread wrote so far: the
        // openings overlap the writing throughout, and one of them meets the limit.
        if (i > 0 && i % 25 == 0) {
          // Waiting for two more openings makes sure at least one began after this thread's lines
          // so far, instead of relying on timing.
          const int seen = openings;
          while (openings < seen + 2 && ::GetTickCount64() < deadline) std::this_thread::yield();
        }
        helper.Information(L"T", L"%d:%d:%s", t, i, body.c_str());
      }
      --writing;
      ++ended;
    });
  // Reopens until the last writer has ended.
  threads.emplace_back([&] {
    while (writing > 0) {
      helper.Initialize(Name(L"busy.log").c_str());
      ++openings;
    }
    ++ended;
  });
  while (ended < kThreads + 1 && ::GetTickCount64() < deadline) ::Sleep(10);
  // Past the deadline a join might never return, so the process ends instead, with output flushed
  // first.
  if (ended < kThreads + 1) {
    ADD_FAILURE() << "the threads did not end within 60 s";
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
  }
  for (std::thread& thread : threads) thread.join();
  ::SetUnhandledExceptionFilter(previous);
  EXPECT_GE(openings.load(), 2);

  const std::string old = ReadBytes(before);
  ASSERT_GE(old.size(), 10485760u) << "the limit was never crossed";
  // The zeros end exactly at kStart: the first entry was appended there, not written over the
  // zeros or after a gap.
  EXPECT_EQ(old.find_first_not_of('\0'), kStart);
  const std::string anew = ReadBytes(file);
  ASSERT_LT(anew.size(), 10485760u) << "the file was not begun anew";
  std::vector<int> next(kThreads, 0);
  int inOld = 0;
  const std::regex kMessage(R"((\d+):(\d+):)");
  for (const std::string* part : {&old, &anew}) {
    // The old file is read first, from kStart on, then the new one, so each thread's numbers must
    // run on without a gap across the two.
    const std::vector<std::string> lines = Lines(part == &old ? old.substr(kStart) : anew);
    for (const std::string& line : lines) {
      // Matched in two steps: a regular expression over a long line is slow.
      const size_t colon = line.find("]: ");
      ASSERT_NE(colon, std::string::npos) << line.substr(0, 80);
      std::smatch head;
      // Only the header is matched against kLine; the long message is checked by its own short
      // pattern below.
      const std::string header = line.substr(0, colon + 3) + "x";
      ASSERT_TRUE(std::regex_match(header, head, kLine)) << line.substr(0, 80);
      const std::string message = line.substr(colon + 3);
      std::smatch m;
      // match_continuous anchors "t:i:" at the start of the message.
      ASSERT_TRUE(std::regex_search(message, m, kMessage, std::regex_constants::match_continuous))
          << message.substr(0, 80);
      const int t = std::stoi(m[1]), i = std::stoi(m[2]);
      ASSERT_TRUE(t >= 0 && t < kThreads) << message.substr(0, 80);
      EXPECT_EQ(i, next[t]) << "thread " << t << ": a line lost or out of order";
      next[t] = i + 1;
      // Everything after "t:i:" must be the thread's 1500 letters, neither cut nor mixed with
      // another thread's.
      EXPECT_EQ(message.substr(m.length(0)), std::string(kBody, static_cast<char>('A' + t)))
          << "thread " << t << " line " << i << " cut or mixed";
    }
    // Lines found in the old file; the checks below need some, but not all, of the 900 to be
    // there.
    if (part == &old) inOld = std::accumulate(next.begin(), next.end(), 0);
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLinesEach) << "thread " << t;
  // The file was begun anew while the threads were writing.
  EXPECT_GT(inOld, 0);
  EXPECT_LT(inOld, kThreads * kLinesEach);
}

// Unknown values map to None for levels and Information for types; text matches ignoring case but
// otherwise exactly, so "Verbose " with a space gives None.
TEST(LogNames, Tables) {
  struct LevelName {
    int value;
    const wchar_t* name;
  } levelNames[] = {{0, L"None"}, {1, L"Verbose"}, {2, L"Brief"}, {3, L"Warning"}, {4, L"Critical"}, {7, L"None"}};
  for (const LevelName& c : levelNames)
    EXPECT_STREQ(CLogHelper::LogLeveToString(static_cast<LogLevel>(c.value)), c.name) << c.value;

  struct LevelText {
    const wchar_t* text;
    LogLevel level;
  } levelTexts[] = {{L"VERBOSE", LogLevel::Verbose}, {L"brief", LogLevel::Brief},   {L"Warning", LogLevel::Warning},
                    {L"critical", LogLevel::Critical}, {L"None", LogLevel::None},  {L"", LogLevel::None},
                    {L"Verbose ", LogLevel::None}};
  for (const LevelText& c : levelTexts) EXPECT_EQ(CLogHelper::StringToLogLevel(c.text), c.level) << c.text;

  struct TypeName {
    int value;
    const wchar_t* name;
  } typeNames[] = {{0, L"Debug"}, {1, L"Information"}, {2, L"Warning"}, {3, L"Error"}, {9, L"Information"}};
  for (const TypeName& c : typeNames)
    EXPECT_STREQ(CLogHelper::LogTypeToString(static_cast<LogType>(c.value)), c.name) << c.value;

  struct TypeText {
    const wchar_t* text;
    LogType type;
  } typeTexts[] = {{L"debug", LogType::Debug},      {L"information", LogType::Information},
                   {L"WARNING", LogType::Warning},  {L"Error", LogType::Error},
                   {L"", LogType::Information},     {L"other", LogType::Information}};
  for (const TypeText& c : typeTexts) EXPECT_EQ(CLogHelper::StringToLogType(c.text), c.type) << c.text;
}

}  // namespace
