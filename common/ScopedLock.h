#pragma once
// Holds a critical section entered for the lifetime of one scope, so that every
// way out of the scope, an exception included, leaves it exactly once.
// A null pointer enters and leaves nothing. Never owns the section.

#include <windows.h>

class ScopedLock {
 public:
  explicit ScopedLock(CRITICAL_SECTION* section);
  ~ScopedLock();

  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CRITICAL_SECTION* m_pSection;
};
