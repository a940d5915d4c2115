/*
 * Walks a fresh process snapshot, handing each entry to a visitor until the visitor declines.
 * Compares executable names with only the ASCII letters folded to lower case.
 */
#include "common/ProcessList.h"

#include "win32/UniqueHandle.h"

namespace ProcessList {

bool ForEach(const std::function<bool(const PROCESSENTRY32W&)>& visit) {
  UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry = {};
  // Process32FirstW requires dwSize to be set before the first call.
  entry.dwSize = sizeof(entry);
  if (!::Process32FirstW(snapshot.get(), &entry)) return false;
  do {
    if (!visit(entry)) break;
  } while (::Process32NextW(snapshot.get(), &entry));
  return true;
}

namespace {

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

bool SameExeName(const wchar_t* a, const wchar_t* b) {
  // Equal folded characters mean that when a reaches its terminator, b does too. For example,
  // "Clear.EXE" matches "clear.exe".
  for (; LowerAscii(*a) == LowerAscii(*b); ++a, ++b)
    if (*a == L'\0') return true;
  return false;
}

}  // namespace ProcessList
