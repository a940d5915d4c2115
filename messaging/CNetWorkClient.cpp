#include "messaging/CNetWorkClient.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "common/ScopedLock.h"
#include "messaging/CNetWorkConnection.h"
#include "messaging/CObserverBase.h"
#include "messaging/CPacket.h"

// Numbers the observer calls of one client, so that a thread that detached the observer
// being called can wait until that call has returned.
struct ObserverCallGate {
  ObserverCallGate() : calling(NULL), started(0), returned(0) {
    ::InitializeSRWLock(&lock);
    ::InitializeConditionVariable(&changed);
  }

  SRWLOCK lock;
  CONDITION_VARIABLE changed;
  CObserverBase* calling;       // under `lock`, set under the client lock
  unsigned long long started;   // under `lock`, counted under the client lock
  unsigned long long returned;  // under `lock`
};

namespace {

// The observer calls running on this thread, innermost first. Such a thread never waits
// for another observer's call: two observers that detach each other from two clients'
// threads would wait for each other for ever.
struct CallScope;
thread_local CallScope* t_innermost = NULL;

// One observer call: counted in the gate while it runs, also when the observer throws.
struct CallScope {
  const CNetWorkManager* manager;
  ObserverCallGate& gate;
  unsigned long long call;
  CallScope* outer;

  CallScope(const CNetWorkManager* m, ObserverCallGate& g, unsigned long long n)
      : manager(m), gate(g), call(n), outer(t_innermost) {
    t_innermost = this;
  }
  ~CallScope() {
    t_innermost = outer;
    ::AcquireSRWLockExclusive(&gate.lock);
    gate.calling = NULL;
    gate.returned = call;
    ::ReleaseSRWLockExclusive(&gate.lock);
    ::WakeAllConditionVariable(&gate.changed);
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
};

}  // namespace

CNetWorkClient::CNetWorkClient(CNetWorkManager* manager)
    : m_pManager(manager),
      m_pConnection(NULL),
      m_bStop(0),
      m_hSendThread(NULL),
      m_nUsers(0),
      m_nStreamSocket(0),
      m_gate(std::make_shared<ObserverCallGate>()) {}

CNetWorkClient::~CNetWorkClient() = default;

int CNetWorkClient::OnNetEvent(CNetWorkConnection* connection, const char* data, int length, int code) {
  try {
    if (code == NET_EVENT_CLOSED) {
      // Nothing more comes on this socket; what it left unfinished is dropped.
      m_stream.Finish();
      return 1;
    }
    if (code != NET_EVENT_DATA || data == NULL || length <= 0) return 1;
    // Bytes of a new socket begin a new stream; what the old one left is dropped.
    const unsigned socket = connection != NULL ? connection->ReadSocketNumber() : m_nStreamSocket;
    if (socket != m_nStreamSocket) {
      m_stream.Finish();
      m_nStreamSocket = socket;
    }
    std::vector<JsonDocuments::Piece> pieces;
    try {
      m_stream.Feed(data, static_cast<size_t>(length), pieces);
    } catch (const std::exception&) {
      // No memory for the tail: it is lost, and the stream starts afresh.
      m_stream.Finish();
      JsonDocuments::Piece lost;
      lost.whole = false;
      pieces.push_back(lost);
    }
    for (JsonDocuments::Piece& piece : pieces) {
      try {
        Deliver(piece);
      } catch (const std::exception&) {
        // This document is lost; the others still go out.
      }
    }
  } catch (const std::exception&) {
  }
  return 1;
}

void CNetWorkClient::Deliver(JsonDocuments::Piece& piece) {
  CPacket packet;
  if (piece.whole) {
    try {
      packet.WriteToJson(std::move(piece.text));
    } catch (const std::exception&) {
      // Too deep for the reader: a text that did not parse, delivered like any other.
    }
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
      ::AcquireSRWLockExclusive(&m_gate->lock);
      m_gate->calling = observer;
      call = ++m_gate->started;
      ::ReleaseSRWLockExclusive(&m_gate->lock);
    }
    CallScope scope(m_pManager, *m_gate, call);
    observer->OnPacket(&packet);
  }
}

std::shared_ptr<ObserverCallGate> CNetWorkClient::Detach(CObserverBase* observer, unsigned long long* call) {
  ScopedLock lock(m_csLock.GetSection());
  std::list<CObserverBase*>::iterator o = std::find(m_observers.begin(), m_observers.end(), observer);
  if (o != m_observers.end()) m_observers.erase(o);
  if (!CallToWaitFor(*m_gate, observer, call)) return NULL;
  return m_gate;
}

bool CNetWorkClient::CallToWaitFor(ObserverCallGate& gate, CObserverBase* observer, unsigned long long* call) {
  if (observer == NULL || t_innermost != NULL) return false;
  ::AcquireSRWLockExclusive(&gate.lock);
  const bool running = gate.calling == observer;
  if (running) *call = gate.started;
  ::ReleaseSRWLockExclusive(&gate.lock);
  return running;
}

bool CNetWorkClient::Calling(ObserverCallGate& gate) {
  ::AcquireSRWLockExclusive(&gate.lock);
  const bool calling = gate.calling != NULL;
  ::ReleaseSRWLockExclusive(&gate.lock);
  return calling;
}

void CNetWorkClient::WaitForCall(ObserverCallGate& gate, unsigned long long call) {
  ::AcquireSRWLockExclusive(&gate.lock);
  while (gate.returned < call) ::SleepConditionVariableSRW(&gate.changed, &gate.lock, INFINITE, 0);
  ::ReleaseSRWLockExclusive(&gate.lock);
}

bool CNetWorkClient::InObserverOf(const CNetWorkManager* manager) {
  for (const CallScope* scope = t_innermost; scope != NULL; scope = scope->outer) {
    if (scope->manager == manager) return true;
  }
  return false;
}

unsigned __stdcall CNetWorkClient::SendWorkThreadProc(void* client) {
  static const char kText[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  CNetWorkClient* self = static_cast<CNetWorkClient*>(client);
  while (!self->m_bStop) {
    if (CNetWorkConnection* connection = self->m_pConnection) {
      {
        // Never inside a packet that SendPacket is writing on the same connection.
        ScopedLock send(self->m_csSend.GetSection());
        if (!self->m_bStop) connection->Send(kText, static_cast<int>(sizeof(kText) - 1));
      }
      ScopedLock lock(self->m_csLock.GetSection());
    }
    ::Sleep(100);
  }
  return 0;
}
