#pragma once
// printf-style entry points over one CFileLog, and the names of levels and types.

#include "common/CFileLog.h"
#include "common/LogLevel.h"
#include "common/LogType.h"

class CLogHelper {
 public:
  CLogHelper();
  // Closes the stream.
  ~CLogHelper();

  CLogHelper(const CLogHelper&) = delete;
  CLogHelper& operator=(const CLogHelper&) = delete;

  bool Initialize(const wchar_t* name);
  void SetLogLevel(LogLevel level) { m_fileLog.SetLogLevel(level); }

  // Wide printf conversions (%s takes a wide text); the text is cut at 4095 characters.
  void Debug(const wchar_t* tag, const wchar_t* format, ...);
  void Information(const wchar_t* tag, const wchar_t* format, ...);
  void Warning(const wchar_t* tag, const wchar_t* format, ...);
  void Error(const wchar_t* tag, const wchar_t* format, ...);

  // The texts are static.
  static const wchar_t* LogLeveToString(LogLevel level);
  static LogLevel StringToLogLevel(const wchar_t* text);
  static const wchar_t* LogTypeToString(LogType type);
  static LogType StringToLogType(const wchar_t* text);

 private:
  void LogFormatted(LogType type, const wchar_t* tag, const wchar_t* format, va_list args);

  CFileLog m_fileLog;
};
