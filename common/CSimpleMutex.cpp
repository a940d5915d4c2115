#include "common/CSimpleMutex.h"

CSimpleMutex::CSimpleMutex(const wchar_t* name) : m_hMutex(nullptr) {
  if (name != nullptr) m_hMutex = ::OpenMutexW(MUTEX_ALL_ACCESS, TRUE, name);
  // Created without an initial owner: the wait below is then the only
  // ownership, which the single release in the destructor undoes.
  if (m_hMutex == nullptr) m_hMutex = ::CreateMutexW(nullptr, FALSE, name);
  // WAIT_ABANDONED also hands ownership to this thread.
  if (m_hMutex != nullptr) ::WaitForSingleObject(m_hMutex, INFINITE);
}

CSimpleMutex::~CSimpleMutex() {
  if (m_hMutex != nullptr) {
    ::ReleaseMutex(m_hMutex);
    ::CloseHandle(m_hMutex);
    m_hMutex = nullptr;
  }
}
