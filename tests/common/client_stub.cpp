// A stand-in process for the tests: copied under the client's executable names and
// terminated by name, or holding files open without sharing until it is terminated.
//   client_stub.exe [--hold <file>]... [--ready <event name>]
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  const wchar_t* ready = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::wcscmp(argv[i], L"--hold") == 0) {
      // Share mode 0: nobody else may read, write or delete it while we run.
      HANDLE file = CreateFileW(argv[i + 1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return 3;
    } else if (std::wcscmp(argv[i], L"--ready") == 0) {
      ready = argv[i + 1];
    }
  }
  if (ready) {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready);
    if (!event) return 4;
    SetEvent(event);
  }
  // Never outlive a test that forgot us.
  Sleep(120000);
  return 7;
}
