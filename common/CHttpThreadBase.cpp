#include "common/CHttpThreadBase.h"

#include <process.h>

namespace {

// The runtime's thread start (it sets the C runtime up for the new thread) wants an
// unsigned int routine; the thread routines here keep the Win32 form.
template <unsigned long(__stdcall* Routine)(void*)>
unsigned __stdcall RuntimeThreadEntry(void* argument) {
  return static_cast<unsigned>(Routine(argument));
}

template <unsigned long(__stdcall* Routine)(void*)>
HANDLE BeginThread(void* argument) {
  return reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &RuntimeThreadEntry<Routine>, argument, 0, nullptr));
}

}  // namespace

CHttpThreadBase::CHttpThreadBase() : m_pOwnedObject(nullptr), m_hThread(nullptr), m_dwTimeout(5000) {}

CHttpThreadBase::~CHttpThreadBase() = default;

void CHttpThreadBase::Start(bool ownSupervisorThread) {
  if (!ownSupervisorThread) {
    StartThread(this);
    return;
  }
  HANDLE supervisor = BeginThread<&CHttpThreadBase::StartThread>(this);
  // The supervisor runs detached.
  if (supervisor) ::CloseHandle(supervisor);
}

unsigned long __stdcall CHttpThreadBase::StartThread(void* object) {
  CHttpThreadBase* self = static_cast<CHttpThreadBase*>(object);
  self->m_hThread = BeginThread<&CHttpThreadBase::HttpSendProc>(self);
  if (!self->m_hThread) return 0;

  if (::WaitForSingleObject(self->m_hThread, self->m_dwTimeout) == WAIT_TIMEOUT) {
    ::TerminateThread(self->m_hThread, 0);
    // Termination completes asynchronously: the object must outlive the thread that
    // still uses it.
    ::WaitForSingleObject(self->m_hThread, INFINITE);
  }
  self->Close();
  return 0;
}

unsigned long __stdcall CHttpThreadBase::HttpSendProc(void* object) {
  static_cast<CHttpThreadBase*>(object)->Run();
  return 0;
}

void CHttpThreadBase::Close() {
  if (m_hThread) {
    if (m_pOwnedObject) {
      delete m_pOwnedObject;
      m_pOwnedObject = nullptr;
    }
    m_httpClient.Cancel();
    DWORD exitCode = 0;
    if (!::GetExitCodeThread(m_hThread, &exitCode)) return;
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  delete this;
}
