#pragma once
// The kit's UTF-16 string: a thin value type over std::wstring that converts to a
// zero-terminated text wherever the kit's calls take one.

#include <string>

class CDuiString {
 public:
  CDuiString() = default;
  CDuiString(const wchar_t* text, int length = -1);  // NOLINT: implicit like the kit's
  CDuiString(wchar_t ch);                              // NOLINT
  CDuiString(const std::wstring& text);                // NOLINT
  CDuiString(const CDuiString&) = default;
  CDuiString(CDuiString&&) noexcept = default;
  CDuiString& operator=(const CDuiString&) = default;
  CDuiString& operator=(CDuiString&&) noexcept = default;
  CDuiString& operator=(const wchar_t* text);
  CDuiString& operator=(wchar_t ch);

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  const wchar_t* GetData() const { return m_str.c_str(); }
  operator const wchar_t*() const { return m_str.c_str(); }  // NOLINT
  const std::wstring& str() const { return m_str; }

  wchar_t GetAt(int index) const;
  void SetAt(int index, wchar_t ch);
  void Append(const wchar_t* text);
  void Assign(const wchar_t* text, int length = -1);

  CDuiString operator+(const wchar_t* text) const;
  CDuiString operator+(const CDuiString& other) const;
  CDuiString operator+(wchar_t ch) const;
  CDuiString& operator+=(const wchar_t* text);
  CDuiString& operator+=(const CDuiString& other);
  CDuiString& operator+=(wchar_t ch);

  bool operator==(const wchar_t* text) const;
  bool operator==(const CDuiString& other) const { return m_str == other.m_str; }
  bool operator!=(const wchar_t* text) const { return !(*this == text); }
  bool operator!=(const CDuiString& other) const { return !(*this == other); }
  bool operator<(const CDuiString& other) const { return m_str < other.m_str; }

  // Ordinal comparison; the NoCase form folds ASCII letters only.
  int Compare(const wchar_t* text) const;
  int CompareNoCase(const wchar_t* text) const;

  void MakeUpper();
  void MakeLower();

  CDuiString Left(int length) const;
  CDuiString Mid(int start, int length = -1) const;
  CDuiString Right(int length) const;

  // Index of the first / last occurrence, -1 when absent.
  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* text, int start = 0) const;
  int ReverseFind(wchar_t ch) const;
  int Replace(const wchar_t* from, const wchar_t* to);

 private:
  std::wstring m_str;
};

inline CDuiString operator+(const wchar_t* left, const CDuiString& right) {
  return CDuiString(left) + right;
}
