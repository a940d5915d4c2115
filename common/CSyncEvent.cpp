/*
 * Wraps one event handle. Create first opens an existing event of the same name and creates one
 * only when that fails, so objects and processes using one name share it. Open, Create and Close
 * each drop the previous handle first; SetEvent and ResetEvent do nothing without a handle.
 */
#include "common/CSyncEvent.h"

CSyncEvent::CSyncEvent() : m_hEvent(nullptr) {}

CSyncEvent::CSyncEvent(const wchar_t* name, int manualReset) : m_hEvent(nullptr) {
  Create(name, manualReset);
}

CSyncEvent::~CSyncEvent() { Close(); }

bool CSyncEvent::IsValid() const {
  // Both null and INVALID_HANDLE_VALUE count as holding no event.
  return m_hEvent != nullptr && m_hEvent != INVALID_HANDLE_VALUE;
}

void CSyncEvent::Close() {
  if (IsValid()) ::CloseHandle(m_hEvent);
  m_hEvent = nullptr;
}

int CSyncEvent::Open(const wchar_t* name) {
  Close();
  if (name != nullptr) m_hEvent = ::OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name);
  return IsValid() ? 1 : 0;
}

int CSyncEvent::Create(const wchar_t* name, int manualReset) {
  Close();
  if (name != nullptr) Open(name);
  // An unnamed event always comes from here, and it starts unsignalled.
  if (!IsValid()) m_hEvent = ::CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, name);
  return IsValid() ? 1 : 0;
}

void CSyncEvent::SetEvent() {
  if (IsValid()) ::SetEvent(m_hEvent);
}

void CSyncEvent::ResetEvent() {
  if (IsValid()) ::ResetEvent(m_hEvent);
}

unsigned long CSyncEvent::WaitForEvent(unsigned long timeoutMs) {
  return ::WaitForSingleObject(m_hEvent, timeoutMs);
}

void* CSyncEvent::GetEvent() const { return m_hEvent; }

CSyncEvent::operator void*() const { return m_hEvent; }
