// Writes what the program-location functions give for this executable, one per line
// (UTF-16): path, name, folder. Used from copies placed where the tests need them.
//   location_probe.exe <output file>
#include <windows.h>

#include <string>

#include "common/FileOps.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  wchar_t path[1100], name[1100], dir[1100];
  FileOps::GetMainProgramPath(path);
  FileOps::GetMainProgramName(name);
  FileOps::GetCurrentDir(dir);
  const std::wstring text = std::wstring(path) + L"\n" + name + L"\n" + dir + L"\n";
  HANDLE out = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(out);
  return 0;
}
