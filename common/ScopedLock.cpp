/*
 * Enters the section on construction and leaves it on destruction; a null section does neither.
 */
#include "common/ScopedLock.h"

ScopedLock::ScopedLock(CRITICAL_SECTION* section) : m_pSection(section) {
  if (m_pSection != nullptr) ::EnterCriticalSection(m_pSection);
}

ScopedLock::~ScopedLock() {
  if (m_pSection != nullptr) ::LeaveCriticalSection(m_pSection);
  m_pSection = nullptr;
}
