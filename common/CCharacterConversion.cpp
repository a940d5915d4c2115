#include "common/CCharacterConversion.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <memory>

namespace {

// Terminated source (length -1): the count includes the terminator, 0 on refusal.
int WideSizeTerminated(UINT codePage, const char* source) {
  return MultiByteToWideChar(codePage, 0, source, -1, nullptr, 0);
}

int NarrowSizeTerminated(UINT codePage, const wchar_t* source) {
  return WideCharToMultiByte(codePage, 0, source, -1, nullptr, 0, nullptr, nullptr);
}

bool NarrowToWideTerminated(UINT codePage, const std::string& source, std::wstring& output) {
  const int count = WideSizeTerminated(codePage, source.c_str());
  if (count == 0) return false;
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[count]());
  MultiByteToWideChar(codePage, 0, source.c_str(), -1, buffer.get(), count);
  // The last element is the converted terminator; never read past it.
  buffer[count - 1] = L'\0';
  output.assign(buffer.get());
  return true;
}

bool WideToNarrowTerminated(UINT codePage, const std::wstring& source, std::string& output) {
  const int count = NarrowSizeTerminated(codePage, source.c_str());
  if (count == 0) return false;
  std::unique_ptr<char[]> buffer(new char[count]());
  WideCharToMultiByte(codePage, 0, source.c_str(), -1, buffer.get(), count, nullptr, nullptr);
  buffer[count - 1] = '\0';
  output.assign(buffer.get());
  return true;
}

// Explicit-length conversions into a temporary of count + 1 elements; a refused or
// empty conversion leaves only the zero element.
std::wstring NarrowToWideSized(UINT codePage, const std::string& source) {
  const int length = static_cast<int>(source.size());
  const int count = MultiByteToWideChar(codePage, 0, source.data(), length, nullptr, 0);
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[static_cast<size_t>(count) + 1]());
  if (count > 0) MultiByteToWideChar(codePage, 0, source.data(), length, buffer.get(), count);
  buffer[count] = L'\0';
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
std::string WideTerminatedToNarrow(UINT codePage, const wchar_t* source) {
  const int count = NarrowSizeTerminated(codePage, source);
  if (count <= 0) return std::string();
  std::unique_ptr<char[]> buffer(new char[count]());
  WideCharToMultiByte(codePage, 0, source, -1, buffer.get(), count, nullptr, nullptr);
  buffer[count - 1] = '\0';
  return std::string(buffer.get());
}

}  // namespace

bool CCharacterConversion::UnicodeToAnsi(std::wstring source, std::string& output) {
  return WideToNarrowTerminated(CP_ACP, source, output);
}

bool CCharacterConversion::AnsiToUnicode(std::string source, std::wstring& output) {
  return NarrowToWideTerminated(CP_ACP, source, output);
}

bool CCharacterConversion::UnicodeToUtf8(std::wstring source, std::string& output) {
  return WideToNarrowTerminated(CP_UTF8, source, output);
}

bool CCharacterConversion::Utf8ToUnicode(std::string source, std::wstring& output) {
  return NarrowToWideTerminated(CP_UTF8, source, output);
}

bool CCharacterConversion::UnicodeToUtf8(const wchar_t* source, char* destination,
                                         unsigned int n) {
  const int count = NarrowSizeTerminated(CP_UTF8, source);
  if (count == 0) return false;
  std::unique_ptr<char[]> buffer(new char[count]());
  WideCharToMultiByte(CP_UTF8, 0, source, -1, buffer.get(), count, nullptr, nullptr);
  buffer[count - 1] = '\0';
  if (n > 0) std::strncpy(destination, buffer.get(), n);
  return true;
}

bool CCharacterConversion::Utf8ToUnicode(const char* source, wchar_t* destination,
                                         unsigned int n) {
  const int count = WideSizeTerminated(CP_UTF8, source);
  if (count == 0) return false;
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[count]());
  MultiByteToWideChar(CP_UTF8, 0, source, -1, buffer.get(), count);
  buffer[count - 1] = L'\0';
  if (n > 0) std::wcsncpy(destination, buffer.get(), n);
  return true;
}

std::string CCharacterConversion::GetUtf8FromeAnsi(const std::string& source) {
  const std::wstring wide = NarrowToWideSized(CP_ACP, source);
  return WideTerminatedToNarrow(CP_UTF8, wide.c_str());
}

std::string CCharacterConversion::GetUtf8FromeUnicode(const std::wstring& source) {
  return WideToNarrowSized(CP_UTF8, source);
}

std::string CCharacterConversion::GetAnsiFromeUtf8(const std::string& source) {
  const std::wstring wide = NarrowToWideSized(CP_UTF8, source);
  return WideTerminatedToNarrow(CP_ACP, wide.c_str());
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
