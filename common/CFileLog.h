#pragma once
// Time-stamped lines in one log file beside the running executable:
//   [date time] [type] [tag]: message  (CR LF)
// Characters U+0000-U+00FF are written as their byte, any other as '?'.
// Every line is flushed at once; lines from several threads never mix.

#include <windows.h>

#include <cstdio>
#include <string>

#include "common/CCriticalSection.h"
#include "common/LogLevel.h"
#include "common/LogType.h"

class CFileLog {
 public:
  // Reads today's date for the default file name.
  using LocalTimeSource = void(WINAPI*)(LPSYSTEMTIME);

  CFileLog();
  // Closes a stream left open.
  ~CFileLog();

  // A copy would share the lock and close the stream twice.
  CFileLog(const CFileLog&) = delete;
  CFileLog& operator=(const CFileLog&) = delete;

  // name: relative to the executable's folder, may hold sub-folders; NULL gives
  // log\sys<year><month><day>.log. Creates the folders and opens the file for
  // appending; a file of 10 MiB or more is begun anew. True when the file is open.
  bool Initialize(const wchar_t* name);
  void Close();
  // Writes one line when the level lets the type through.
  void Log(const wchar_t* tag, LogType type, const wchar_t* message);
  // Sets the level to None (the texts are not read); returns 1.
  int Update(const wchar_t* name, const wchar_t* value);

  void SetLogLevel(LogLevel level) { m_logLevel = level; }
  LogLevel GetLogLevel() const { return m_logLevel; }
  // The path that the last Initialize built (empty before).
  std::wstring GetPath();

  // Whether an entry of this type is written at this level.
  static bool Passes(LogLevel level, LogType type);
  // "sys%u%u%u.log" of the date: no leading zeros, so 5 March 2025 is sys202535.log.
  static std::wstring DailyFileName(const SYSTEMTIME& date);
  // Test seam: the clock cannot be set under test. NULL restores GetLocalTime.
  static void SetLocalTimeSource(LocalTimeSource source);

 private:
  friend class CLogHelper;

  bool Init();
  void LogToFile(const wchar_t* tag, LogType type, const wchar_t* message);
  void ApplySettings();

  LogLevel m_logLevel;
  CCriticalSection m_lock;
  FILE* m_pFile;
  std::wstring m_strPath;
};
