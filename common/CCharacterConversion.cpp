/*
 * Converts text between UTF-16 and the 8-bit encodings (the active ANSI code page and UTF-8) with
 * MultiByteToWideChar and WideCharToMultiByte, each run twice: once to ask for the size, then to
 * fill a buffer of that size. The terminated helpers pass length -1, so the system stops at the
 * first zero and counts the terminator. The sized helpers pass the string's length, so embedded
 * zeros are converted too, and the result is then cut at its first zero. The 8-bit-to-8-bit forms
 * use a sized step into UTF-16, then a terminated step out of it.
 */
#include "common/CCharacterConversion.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

namespace {

// Converts a zero-terminated source (length -1) into a temporary of the size the system
// asks for, its converted terminator included. Empty when the size query gives 0.
std::vector<wchar_t> ToWideTerminated(UINT codePage, const char* source) {
  // With length -1 the count includes the terminator: "ab" gives 3 and "" gives 1. An empty source
  // therefore still yields a one-element buffer and counts as a success.
  const int count = MultiByteToWideChar(codePage, 0, source, -1, nullptr, 0);
  if (count <= 0) return std::vector<wchar_t>();
  std::vector<wchar_t> buffer(static_cast<size_t>(count), L'\0');
  MultiByteToWideChar(codePage, 0, source, -1, buffer.data(), count);
  buffer.back() = L'\0';  // never read past the temporary
  return buffer;
}

std::vector<char> ToNarrowTerminated(UINT codePage, const wchar_t* source) {
  const int count = WideCharToMultiByte(codePage, 0, source, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::vector<char>();
  std::vector<char> buffer(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(codePage, 0, source, -1, buffer.data(), count, nullptr, nullptr);
  buffer.back() = '\0';
  return buffer;
}

// A refused conversion leaves the output as it was.
template <typename Char>
bool AssignConverted(const std::vector<Char>& converted, std::basic_string<Char>& output) {
  // An empty vector means the size query returned 0, the only case reported as false.
  if (converted.empty()) return false;
  output.assign(converted.data());
  return true;
}

// Explicit-length conversions into a temporary of count + 1 elements; a refused or
// empty conversion leaves only the zero element.
std::wstring NarrowToWideSized(UINT codePage, const std::string& source) {
  const int length = static_cast<int>(source.size());
  const int count = MultiByteToWideChar(codePage, 0, source.data(), length, nullptr, 0);
  // The zero-initialised extra element ends the text. A failed or empty conversion gives count 0,
  // a single zero element, and so "".
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[static_cast<size_t>(count) + 1]());
  if (count > 0) MultiByteToWideChar(codePage, 0, source.data(), length, buffer.get(), count);
  buffer[count] = L'\0';
  // Building from the pointer stops at the first zero: a source "a\0b" comes back as "a".
  return std::wstring(buffer.get());
}

std::string WideToNarrowSized(UINT codePage, const std::wstring& source) {
  const int length = static_cast<int>(source.size());
  const int count =
      WideCharToMultiByte(codePage, 0, source.data(), length, nullptr, 0, nullptr, nullptr);
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(count) + 1]());
  if (count > 0) {
    WideCharToMultiByte(codePage, 0, source.data(), length, buffer.get(), count, nullptr,
                        nullptr);
  }
  buffer[count] = '\0';
  return std::string(buffer.get());
}

// Second stage of the two-stage forms: a zero-terminated UTF-16 text to 8 bits.
std::string WideTerminatedToNarrow(UINT codePage, const std::wstring& source) {
  const std::vector<char> converted = ToNarrowTerminated(codePage, source.c_str());
  return converted.empty() ? std::string() : std::string(converted.data());
}

}  // namespace

// The source is taken by value, and c_str() ends it at its first zero character.
bool CCharacterConversion::UnicodeToAnsi(std::wstring source, std::string& output) {
  return AssignConverted(ToNarrowTerminated(CP_ACP, source.c_str()), output);
}

bool CCharacterConversion::AnsiToUnicode(std::string source, std::wstring& output) {
  return AssignConverted(ToWideTerminated(CP_ACP, source.c_str()), output);
}

bool CCharacterConversion::UnicodeToUtf8(std::wstring source, std::string& output) {
  return AssignConverted(ToNarrowTerminated(CP_UTF8, source.c_str()), output);
}

bool CCharacterConversion::Utf8ToUnicode(std::string source, std::wstring& output) {
  return AssignConverted(ToWideTerminated(CP_UTF8, source.c_str()), output);
}

bool CCharacterConversion::UnicodeToUtf8(const wchar_t* source, char* destination,
                                         unsigned int n) {
  const std::vector<char> converted = ToNarrowTerminated(CP_UTF8, source);
  if (converted.empty()) return false;
  // strncpy pads with zeros when the text is shorter than n. Otherwise it copies exactly n bytes:
  // "héllo" is 6 UTF-8 bytes, so n = 5 gives "h", the two bytes of "é", "l", "l" and no
  // terminator.
  if (n > 0) std::strncpy(destination, converted.data(), n);
  return true;
}

bool CCharacterConversion::Utf8ToUnicode(const char* source, wchar_t* destination,
                                         unsigned int n) {
  const std::vector<wchar_t> converted = ToWideTerminated(CP_UTF8, source);
  if (converted.empty()) return false;
  if (n > 0) std::wcsncpy(destination, converted.data(), n);
  return true;
}

std::string CCharacterConversion::GetUtf8FromeAnsi(const std::string& source) {
  // An embedded zero that survives the sized first step is dropped by the terminated second step.
  const std::wstring wide = NarrowToWideSized(CP_ACP, source);
  return WideTerminatedToNarrow(CP_UTF8, wide);
}

std::string CCharacterConversion::GetUtf8FromeUnicode(const std::wstring& source) {
  return WideToNarrowSized(CP_UTF8, source);
}

std::string CCharacterConversion::GetAnsiFromeUtf8(const std::string& source) {
  const std::wstring wide = NarrowToWideSized(CP_UTF8, source);
  return WideTerminatedToNarrow(CP_ACP, wide);
}

std::string CCharacterConversion::GetAnsiFromeUnicode(const std::wstring& source) {
  return WideToNarrowSized(CP_ACP, source);
}

std::wstring CCharacterConversion::GetUnicodeFromeAnsi(const std::string& source) {
  return NarrowToWideSized(CP_ACP, source);
}

std::wstring CCharacterConversion::GetUnicodeFromeUtf8(const std::string& source) {
  return NarrowToWideSized(CP_UTF8, source);
}
