/*
 * Wraps std::wstring with the kit's string calls. Null text arguments are treated as empty, and
 * out-of-range indexes give a default result instead of throwing. Case folding and
 * case-insensitive comparison touch only ASCII letters. Operators build new strings from copies,
 * while the compound forms append in place.
 */
#include "uikit/CDuiString.h"

#include <cwchar>

namespace {

// Only A to Z are folded; every other character compares by its code.
wchar_t FoldAscii(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + 32) : ch; }

}  // namespace

CDuiString::CDuiString(const wchar_t* text, int length) { Assign(text, length); }

CDuiString::CDuiString(wchar_t ch) : m_str(1, ch) {}

CDuiString::CDuiString(const std::wstring& text) : m_str(text) {}

CDuiString& CDuiString::operator=(const wchar_t* text) {
  Assign(text);
  return *this;
}

CDuiString& CDuiString::operator=(wchar_t ch) {
  m_str.assign(1, ch);
  return *this;
}

wchar_t CDuiString::GetAt(int index) const {
  // An index outside the string reads as L'\0' rather than failing.
  return (index >= 0 && index < GetLength()) ? m_str[static_cast<size_t>(index)] : L'\0';
}

void CDuiString::SetAt(int index, wchar_t ch) {
  if (index >= 0 && index < GetLength()) m_str[static_cast<size_t>(index)] = ch;
}

void CDuiString::Append(const wchar_t* text) {
  if (text != nullptr) m_str.append(text);
}

void CDuiString::Assign(const wchar_t* text, int length) {
  if (text == nullptr) {
    m_str.clear();
    return;
  }
  size_t n = std::wcslen(text);
  // A negative length takes the whole text and a length past the end is clamped: ("abc", 2) gives
  // "ab", ("abc", 10) gives "abc".
  if (length >= 0 && static_cast<size_t>(length) < n) n = static_cast<size_t>(length);
  m_str.assign(text, n);
}

CDuiString CDuiString::operator+(const wchar_t* text) const {
  CDuiString result(*this);
  result.Append(text);
  return result;
}

CDuiString CDuiString::operator+(const CDuiString& other) const {
  CDuiString result(*this);
  result.m_str += other.m_str;
  return result;
}

CDuiString CDuiString::operator+(wchar_t ch) const {
  CDuiString result(*this);
  result.m_str += ch;
  return result;
}

CDuiString& CDuiString::operator+=(const wchar_t* text) {
  Append(text);
  return *this;
}

CDuiString& CDuiString::operator+=(const CDuiString& other) {
  m_str += other.m_str;
  return *this;
}

CDuiString& CDuiString::operator+=(wchar_t ch) {
  m_str += ch;
  return *this;
}

bool CDuiString::operator==(const wchar_t* text) const { return Compare(text) == 0; }

int CDuiString::Compare(const wchar_t* text) const {
  return m_str.compare(text != nullptr ? text : L"");
}

int CDuiString::CompareNoCase(const wchar_t* text) const {
  if (text == nullptr) text = L"";
  const wchar_t* p = m_str.c_str();
  // The terminators are compared too, so a shorter string orders first: "ab" against "abc" meets
  // '\0' against 'c' and returns -1.
  for (;; ++p, ++text) {
    const wchar_t a = FoldAscii(*p);
    const wchar_t b = FoldAscii(*text);
    if (a != b) return a < b ? -1 : 1;
    if (a == L'\0') return 0;
  }
}

void CDuiString::MakeUpper() {
  for (auto& ch : m_str)
    if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - 32);
}

void CDuiString::MakeLower() {
  for (auto& ch : m_str) ch = FoldAscii(ch);
}

CDuiString CDuiString::Left(int length) const { return Mid(0, length); }

CDuiString CDuiString::Mid(int start, int length) const {
  if (start < 0) start = 0;
  // A negative start counts from 0 and a start at or past the end gives an empty string; substr
  // clamps an overlong length.
  if (start >= GetLength()) return CDuiString();
  const size_t count = length < 0 ? std::wstring::npos : static_cast<size_t>(length);
  return CDuiString(m_str.substr(static_cast<size_t>(start), count));
}

CDuiString CDuiString::Right(int length) const {
  if (length <= 0) return CDuiString();
  // For "abc", Right(10) returns a copy and Right(2) becomes Mid(1), "bc".
  if (length >= GetLength()) return *this;
  return Mid(GetLength() - length);
}

int CDuiString::Find(wchar_t ch, int start) const {
  // A start equal to the length is allowed and finds nothing for a character.
  if (start < 0 || start > GetLength()) return -1;
  const size_t pos = m_str.find(ch, static_cast<size_t>(start));
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CDuiString::Find(const wchar_t* text, int start) const {
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  const size_t pos = m_str.find(text, static_cast<size_t>(start));
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CDuiString::ReverseFind(wchar_t ch) const {
  const size_t pos = m_str.rfind(ch);
  return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CDuiString::Replace(const wchar_t* from, const wchar_t* to) {
  // An empty pattern returns 0 at once; it would otherwise match at every position without end.
  if (from == nullptr || *from == L'\0') return 0;
  const std::wstring f(from), t(to != nullptr ? to : L"");
  int count = 0;
  // Searching resumes after the inserted text, so a replacement containing the pattern is not
  // rescanned: replacing "a" with "aa" in "aa" gives "aaaa" and a count of 2.
  for (size_t pos = m_str.find(f); pos != std::wstring::npos; pos = m_str.find(f, pos + t.size())) {
    m_str.replace(pos, f.size(), t);
    ++count;
  }
  return count;
}
