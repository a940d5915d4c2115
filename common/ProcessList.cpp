#include "common/ProcessList.h"

#include "common/UniqueHandle.h"

namespace ProcessList {

bool ForEach(const std::function<bool(const PROCESSENTRY32W&)>& visit) {
  UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  if (!::Process32FirstW(snapshot.get(), &entry)) return false;
  do {
    if (!visit(entry)) break;
  } while (::Process32NextW(snapshot.get(), &entry));
  return true;
}

void LowerAscii(wchar_t* text) {
  for (; *text; ++text)
    if (*text >= L'A' && *text <= L'Z') *text = static_cast<wchar_t>(*text - L'A' + L'a');
}

}  // namespace ProcessList
