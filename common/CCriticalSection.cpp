/*
 * Ties a Win32 critical section to the object's lifetime; lock enters it, unlock leaves it.
 */
#include "common/CCriticalSection.h"

CCriticalSection::CCriticalSection() { ::InitializeCriticalSection(&m_section); }

CCriticalSection::~CCriticalSection() { ::DeleteCriticalSection(&m_section); }

void CCriticalSection::lock() { ::EnterCriticalSection(&m_section); }

void CCriticalSection::unlock() { ::LeaveCriticalSection(&m_section); }
