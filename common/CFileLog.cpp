#include "common/CFileLog.h"

#include <cwchar>

#include "common/CLogHelper.h"
#include "common/FileOps.h"
#include "common/ScopedLock.h"

namespace {

const unsigned int kSizeLimit = 10u * 1024u * 1024u;  // begun anew at opening from here on

CFileLog::LocalTimeSource g_localTimeSource = &::GetLocalTime;

// The byte that the log's 8-bit text holds for a character.
inline char ToLogByte(wchar_t c) { return c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?'; }

// A line is composed in place on the stack while it fits, else on the heap.
class LineBuffer {
 public:
  void Append(const char* text) {
    for (; *text; ++text) Push(*text);
  }
  void AppendWide(const wchar_t* text) {
    if (text == nullptr) text = L"(null)";
    for (; *text; ++text) Push(ToLogByte(*text));
  }
  void Push(char c) {
    if (m_length < sizeof(m_local)) {
      m_local[m_length++] = c;
      return;
    }
    if (m_heap.empty()) m_heap.assign(m_local, m_length);
    m_heap.push_back(c);
    ++m_length;
  }
  const char* Data() const { return m_heap.empty() ? m_local : m_heap.data(); }
  size_t Size() const { return m_length; }

 private:
  char m_local[1024];
  size_t m_length = 0;
  std::string m_heap;
};

// The local date and time as _wstrdate and _wstrtime write them, "MM/DD/YY hh:mm:ss",
// from one reading of the clock. The local time is worked out again only when the
// second changes: converting it costs more than the rest of a line.
const char* LocalStamp() {
  thread_local ULONGLONG t_second = 0;
  thread_local char t_stamp[18] = {};
  FILETIME utc;
  ::GetSystemTimeAsFileTime(&utc);
  const ULONGLONG second =
      ((static_cast<ULONGLONG>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime) / 10000000ULL;
  if (second != t_second || t_stamp[0] == '\0') {
    FILETIME local;
    SYSTEMTIME now;
    ::FileTimeToLocalFileTime(&utc, &local);
    ::FileTimeToSystemTime(&local, &now);
    const unsigned fields[6] = {now.wMonth, now.wDay, now.wYear % 100u, now.wHour, now.wMinute, now.wSecond};
    const char separators[6] = {'/', '/', ' ', ':', ':', '\0'};
    char* out = t_stamp;
    for (int i = 0; i < 6; ++i) {
      *out++ = static_cast<char>('0' + fields[i] / 10 % 10);
      *out++ = static_cast<char>('0' + fields[i] % 10);
      *out++ = separators[i];
    }
    t_second = second;
  }
  return t_stamp;
}

}  // namespace

CFileLog::CFileLog() : m_logLevel(LogLevel::Verbose), m_pFile(nullptr) {}

CFileLog::~CFileLog() {
  if (m_pFile != nullptr) std::fclose(m_pFile);
}

void CFileLog::SetLocalTimeSource(LocalTimeSource source) {
  g_localTimeSource = source != nullptr ? source : &::GetLocalTime;
}

std::wstring CFileLog::DailyFileName(const SYSTEMTIME& date) {
  wchar_t name[1024] = {};
  ::wsprintfW(name, L"sys%u%u%u.log", static_cast<unsigned>(date.wYear), static_cast<unsigned>(date.wMonth),
              static_cast<unsigned>(date.wDay));
  return name;
}

bool CFileLog::Initialize(const wchar_t* name) {
  ScopedLock guard(m_lock);
  wchar_t folder[1026] = {};
  FileOps::GetMainProgramPath(folder);
  wchar_t* slash = std::wcsrchr(folder, L'\\');
  if (slash == nullptr) {
    // The executable's folder is unknown: never fall back to the working directory.
    m_strPath.clear();
    if (m_pFile != nullptr) std::fclose(m_pFile);
    m_pFile = nullptr;
    return false;
  }
  slash[1] = L'\0';
  m_strPath = folder;
  if (name != nullptr) {
    m_strPath += name;
  } else {
    SYSTEMTIME today = {};
    g_localTimeSource(&today);
    m_strPath += L"log\\";
    m_strPath += DailyFileName(today);
  }
  FileOps::MakeSureDirExist(m_strPath.c_str());
  return Init();
}

bool CFileLog::Init() {
  {
    ScopedLock guard(m_lock);
    if (m_pFile != nullptr) std::fclose(m_pFile);
    m_pFile = nullptr;
  }
  // A file of 2 GiB or more reads as size 0 and is kept.
  if (FileOps::GetFileSize(m_strPath.c_str()) >= kSizeLimit) ::DeleteFileW(m_strPath.c_str());
  m_pFile = ::_wfopen(m_strPath.c_str(), L"a+");
  return m_pFile != nullptr;
}

void CFileLog::Close() {
  ScopedLock guard(m_lock);
  if (m_pFile != nullptr) std::fclose(m_pFile);
  m_pFile = nullptr;
}

bool CFileLog::Passes(LogLevel level, LogType type) {
  switch (level) {
    case LogLevel::None:
      return false;
    case LogLevel::Brief:
      return static_cast<std::int32_t>(type) > 0;
    case LogLevel::Warning:
      return static_cast<std::int32_t>(type) > 1;
    default:
      return true;
  }
}

void CFileLog::Log(const wchar_t* tag, LogType type, const wchar_t* message) {
  if (Passes(m_logLevel, type)) LogToFile(tag, type, message);
}

void CFileLog::LogToFile(const wchar_t* tag, LogType type, const wchar_t* message) {
  ScopedLock guard(m_lock);
  if (m_pFile == nullptr) return;
  // Composed here rather than by the wide printf family, which stops at the first
  // character that it cannot convert and would lose the rest of the line.
  LineBuffer line;
  line.Push('[');
  line.Append(LocalStamp());
  line.Append("] [");
  line.AppendWide(CLogHelper::LogTypeToString(type));
  line.Append("] [");
  line.AppendWide(tag);
  line.Append("]: ");
  line.AppendWide(message);
  line.Push('\n');  // the text-mode stream writes CR LF
  std::fwrite(line.Data(), 1, line.Size(), m_pFile);
  std::fflush(m_pFile);
}

void CFileLog::ApplySettings() { m_logLevel = CLogHelper::StringToLogLevel(L""); }

int CFileLog::Update(const wchar_t* /*name*/, const wchar_t* /*value*/) {
  ScopedLock guard(m_lock);
  m_logLevel = CLogHelper::StringToLogLevel(L"");
  return 1;
}

std::wstring CFileLog::GetPath() {
  ScopedLock guard(m_lock);
  return m_strPath;
}
