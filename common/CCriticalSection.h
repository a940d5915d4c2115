#pragma once
// A re-entrant lock between the threads of this process: the holding thread may
// lock again and must unlock once per lock.

#include <windows.h>

class CCriticalSection {
 public:
  CCriticalSection();
  ~CCriticalSection();

  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  void lock();
  void unlock();

  // The section itself, for ScopedLock: ScopedLock guard(m_lock);
  CRITICAL_SECTION* GetSection() { return &m_section; }
  operator CRITICAL_SECTION*() { return &m_section; }

 private:
  CRITICAL_SECTION m_section;
};
