#include "messaging/CNetWorkClient.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "common/ScopedLock.h"
#include "messaging/CNetWorkConnection.h"
#include "messaging/CObserverBase.h"
#include "messaging/CPacket.h"
#include "messaging/JsonDocuments.h"

// Numbers the observer calls of one client, so that a thread that detached the observer
// being called can wait until that call has returned.
struct ObserverCallGate {
  ObserverCallGate() : started(0), returned(0) {
    ::InitializeSRWLock(&lock);
    ::InitializeConditionVariable(&changed);
  }

  SRWLOCK lock;
  CONDITION_VARIABLE changed;
  unsigned long long started;   // under the client lock
  unsigned long long returned;  // under `lock`
};

namespace {

// Observer calls running on this thread, of any client. Such a thread never waits for
// another observer's call: two observers that detach each other from two clients'
// threads would wait for each other for ever.
thread_local int t_observerCalls = 0;

}  // namespace

CNetWorkClient::CNetWorkClient(CNetWorkManager* manager)
    : m_pManager(manager),
      m_pConnection(NULL),
      m_bStop(0),
      m_hSendThread(NULL),
      m_pCalling(NULL),
      m_gate(std::make_shared<ObserverCallGate>()) {}

CNetWorkClient::~CNetWorkClient() = default;

int CNetWorkClient::OnNetEvent(CNetWorkConnection* /*connection*/, const char* data, int length, int code) {
  if (code != NET_EVENT_DATA) return 1;
  try {
    if (data == NULL || length <= 0) return 1;
    size_t begin = 0;
    for (size_t end : JsonDocuments::Split(data, static_cast<size_t>(length))) {
      try {
        DeliverPacket(std::string(data + begin, data + end));
      } catch (const std::exception&) {
        // This document is lost; the others still go out.
      }
      begin = end;
    }
  } catch (const std::exception&) {
  }
  return 1;
}

void CNetWorkClient::DeliverPacket(const std::string& text) {
  CPacket packet;
  try {
    packet.WriteToJson(text);
  } catch (const std::exception&) {
    // Too deep for the reader: a text that did not parse, delivered like any other.
  }
  // Observers run with no lock held, so that they may call any operation of the
  // manager; an observer detached meanwhile (by an earlier one, by Close, by another
  // thread) is not called any more.
  std::vector<CObserverBase*> observers;
  {
    ScopedLock lock(m_csLock.GetSection());
    observers.assign(m_observers.begin(), m_observers.end());
  }
  for (CObserverBase* observer : observers) {
    unsigned long long call = 0;
    {
      ScopedLock lock(m_csLock.GetSection());
      if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) continue;
      m_pCalling = observer;
      call = ++m_gate->started;
    }
    // Ends the call also when the observer throws.
    struct CallScope {
      CNetWorkClient& client;
      unsigned long long call;
      CallScope(CNetWorkClient& c, unsigned long long n) : client(c), call(n) { ++t_observerCalls; }
      ~CallScope() {
        --t_observerCalls;
        ScopedLock lock(client.m_csLock.GetSection());
        client.m_pCalling = NULL;
        ::AcquireSRWLockExclusive(&client.m_gate->lock);
        client.m_gate->returned = call;
        ::ReleaseSRWLockExclusive(&client.m_gate->lock);
        ::WakeAllConditionVariable(&client.m_gate->changed);
      }
    } scope(*this, call);
    observer->OnPacket(&packet);
  }
}

std::shared_ptr<ObserverCallGate> CNetWorkClient::Detach(CObserverBase* observer, unsigned long long* call) {
  ScopedLock lock(m_csLock.GetSection());
  std::list<CObserverBase*>::iterator o = std::find(m_observers.begin(), m_observers.end(), observer);
  if (o != m_observers.end()) m_observers.erase(o);
  if (m_pCalling != observer || observer == NULL || t_observerCalls > 0) return NULL;
  *call = m_gate->started;
  return m_gate;
}

void CNetWorkClient::WaitForCall(ObserverCallGate& gate, unsigned long long call) {
  ::AcquireSRWLockExclusive(&gate.lock);
  while (gate.returned < call) ::SleepConditionVariableSRW(&gate.changed, &gate.lock, INFINITE, 0);
  ::ReleaseSRWLockExclusive(&gate.lock);
}

unsigned __stdcall CNetWorkClient::SendWorkThreadProc(void* client) {
  static const char kText[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  CNetWorkClient* self = static_cast<CNetWorkClient*>(client);
  while (!self->m_bStop) {
    if (self->m_pConnection != NULL) {
      self->m_pConnection->Send(kText, static_cast<int>(sizeof(kText) - 1));
      ScopedLock lock(self->m_csLock.GetSection());
    }
    ::Sleep(100);
  }
  return 0;
}
