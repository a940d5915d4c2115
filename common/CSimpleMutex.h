#pragma once
// Owns a mutex, unnamed or named (and then shared with other processes), from
// construction to destruction. Construction waits until the calling thread owns
// it; destruction must run on that same thread.

#include <windows.h>

class CSimpleMutex {
 public:
  explicit CSimpleMutex(const wchar_t* name = nullptr);
  virtual ~CSimpleMutex();

  CSimpleMutex(const CSimpleMutex&) = delete;
  CSimpleMutex& operator=(const CSimpleMutex&) = delete;

 private:
  HANDLE m_hMutex;
};
