/*
 * Formats printf-style calls into a fixed wide buffer and hands the text to the one CFileLog when
 * that log's level lets the message type pass. Each public logging method packs its own arguments
 * and forwards them to LogFormatted with its type. The name helpers map levels and types to and
 * from their texts, ignoring case, with None or Information as the fallback.
 */
#include "common/CLogHelper.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

CLogHelper::CLogHelper() = default;

CLogHelper::~CLogHelper() { m_fileLog.Close(); }

bool CLogHelper::Initialize(const wchar_t* name) { return m_fileLog.Initialize(name); }

void CLogHelper::LogFormatted(LogType type, const wchar_t* tag, const wchar_t* format, va_list args) {
  const size_t kCount = 4095;
  // Zero-filling the whole array keeps text[4095] a terminator even when the result fills all 4095
  // characters, since _vsnwprintf then writes none itself.
  wchar_t text[kCount + 1] = {};
  // The runtime's own form, where %s takes a wide text; a longer result is cut and the
  // last element stays the terminator.
  ::_vsnwprintf(text, kCount, format, args);
  // The level is checked only after formatting, so a filtered message still costs its formatting.
  if (CFileLog::Passes(m_fileLog.m_logLevel, type)) m_fileLog.LogToFile(tag, type, text);
}

void CLogHelper::Debug(const wchar_t* tag, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // LogFormatted consumes the argument list; va_end must come only after it returns.
  LogFormatted(LogType::Debug, tag, format, args);
  va_end(args);
}

void CLogHelper::Information(const wchar_t* tag, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(LogType::Information, tag, format, args);
  va_end(args);
}

void CLogHelper::Warning(const wchar_t* tag, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(LogType::Warning, tag, format, args);
  va_end(args);
}

void CLogHelper::Error(const wchar_t* tag, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(LogType::Error, tag, format, args);
  va_end(args);
}

const wchar_t* CLogHelper::LogLeveToString(LogLevel level) {
  switch (level) {
    case LogLevel::Verbose:
      return L"Verbose";
    case LogLevel::Brief:
      return L"Brief";
    case LogLevel::Warning:
      return L"Warning";
    case LogLevel::Critical:
      return L"Critical";
    // Any level outside the four named ones, None included, gives "None".
    default:
      return L"None";
  }
}

LogLevel CLogHelper::StringToLogLevel(const wchar_t* text) {
  if (text == nullptr) return LogLevel::None;
  // The comparison ignores case, so "verbose" gives Verbose.
  if (::_wcsicmp(text, L"Verbose") == 0) return LogLevel::Verbose;
  if (::_wcsicmp(text, L"Brief") == 0) return LogLevel::Brief;
  if (::_wcsicmp(text, L"Warning") == 0) return LogLevel::Warning;
  if (::_wcsicmp(text, L"Critical") == 0) return LogLevel::Critical;
  return LogLevel::None;
}

const wchar_t* CLogHelper::LogTypeToString(LogType type) {
  switch (type) {
    case LogType::Debug:
      return L"Debug";
    case LogType::Warning:
      return L"Warning";
    case LogType::Error:
      return L"Error";
    // Information and any unnamed type both give "Information", the same fallback StringToLogType
    // uses.
    default:
      return L"Information";
  }
}

LogType CLogHelper::StringToLogType(const wchar_t* text) {
  if (text == nullptr) return LogType::Information;
  if (::_wcsicmp(text, L"Debug") == 0) return LogType::Debug;
  if (::_wcsicmp(text, L"Warning") == 0) return LogType::Warning;
  if (::_wcsicmp(text, L"Error") == 0) return LogType::Error;
  return LogType::Information;
}
