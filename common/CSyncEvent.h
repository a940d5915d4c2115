#pragma once
// Owns an event object, unnamed or named (shared with every object and process
// that opens the same name). The handle member has no guard: Open, Create,
// Close and destruction must not race with other users of the same object.

#include <windows.h>

class CSyncEvent {
 public:
  CSyncEvent();
  CSyncEvent(const wchar_t* name, int manualReset);
  ~CSyncEvent();

  CSyncEvent(const CSyncEvent&) = delete;
  CSyncEvent& operator=(const CSyncEvent&) = delete;

  void Close();
  // 1 when an event is held afterwards, else 0; the event held before is closed.
  int Open(const wchar_t* name);
  // Opens the named event or creates one; manualReset counts only on creation.
  int Create(const wchar_t* name, int manualReset);
  void SetEvent();
  void ResetEvent();
  // WaitForSingleObject's result unchanged (WAIT_FAILED without an event).
  unsigned long WaitForEvent(unsigned long timeoutMs);
  void* GetEvent() const;
  operator void*() const;

 private:
  bool IsValid() const;

  HANDLE m_hEvent;
};
