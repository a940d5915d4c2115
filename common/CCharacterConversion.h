#pragma once
// Text conversion between UTF-16, UTF-8 and the active ANSI code page.
// Malformed input and unrepresentable characters never fail a conversion: the system
// puts its substitute character in their place.

#include <string>

class CCharacterConversion {
 public:
  CCharacterConversion() {}
  ~CCharacterConversion() {}
  CCharacterConversion(const CCharacterConversion&) {}
  CCharacterConversion& operator=(const CCharacterConversion&) { return *this; }

  // Terminated-text forms: only the text up to the source's first zero character is
  // converted. False (output untouched) only when the system reports nothing to convert.
  static bool UnicodeToAnsi(std::wstring source, std::string& output);
  static bool AnsiToUnicode(std::string source, std::wstring& output);
  static bool UnicodeToUtf8(std::wstring source, std::string& output);
  static bool Utf8ToUnicode(std::string source, std::wstring& output);

  // Array forms: the converted text is copied with strncpy/wcsncpy semantics into n
  // elements, so a result of n elements or more is cut without a terminator.
  static bool UnicodeToUtf8(const wchar_t* source, char* destination, unsigned int n);
  static bool Utf8ToUnicode(const char* source, wchar_t* destination, unsigned int n);

  // Returning forms: the whole source (embedded zeros included) is converted and the
  // result is cut at its first zero; anything that cannot be converted gives "".
  static std::string GetUtf8FromeAnsi(const std::string& source);
  static std::string GetUtf8FromeUnicode(const std::wstring& source);
  static std::string GetAnsiFromeUtf8(const std::string& source);
  static std::string GetAnsiFromeUnicode(const std::wstring& source);
  static std::wstring GetUnicodeFromeAnsi(const std::string& source);
  static std::wstring GetUnicodeFromeUtf8(const std::string& source);
};
