#include "messaging/CNetWorkManager.h"

#include <process.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ScopedLock.h"
#include "messaging/CNetWorkClient.h"
#include "messaging/CObserverBase.h"
#include "messaging/CPacket.h"
#include "messaging/CTcpConnection.h"

namespace {

// Runs `F` when the scope is left, also by an exception.
template <typename F>
class OnExit {
 public:
  explicit OnExit(F f) : m_f(f) {}
  ~OnExit() { m_f(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  F m_f;
};

// A manager operation that uses a client outside the map lock, counted (under the map
// lock, by the caller) in `users`; Close waits for the count to drop before it deletes
// the client.
class ClientUse {
 public:
  ClientUse(CRITICAL_SECTION* lock, CONDITION_VARIABLE* changed, int* users)
      : m_lock(lock), m_changed(changed), m_users(users) {}
  ~ClientUse() {
    ScopedLock lock(m_lock);
    --*m_users;
    ::WakeAllConditionVariable(m_changed);
  }
  ClientUse(const ClientUse&) = delete;
  ClientUse& operator=(const ClientUse&) = delete;

 private:
  CRITICAL_SECTION* m_lock;
  CONDITION_VARIABLE* m_changed;
  int* m_users;
};

// Drops the handles of receive threads that have ended, so that Closes from observers
// leave none behind; under the map lock.
void DropEnded(std::vector<std::shared_ptr<UniqueHandle>>& threads) {
  threads.erase(std::remove_if(threads.begin(), threads.end(),
                               [](const std::shared_ptr<UniqueHandle>& thread) {
                                 return ::WaitForSingleObject(thread->get(), 0) == WAIT_OBJECT_0;
                               }),
                threads.end());
}

}  // namespace

CNetWorkManager::CNetWorkManager() : m_pSendWorkClient(NULL), m_nSessions(0), m_nCloses(0) {
  ::InitializeConditionVariable(&m_changed);
}

CNetWorkManager::~CNetWorkManager() = default;

int CNetWorkManager::Initialize() {
  WSADATA data;
  std::memset(&data, 0, sizeof(data));
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  ScopedLock lock(m_csClients.GetSection());
  ++m_nSessions;
  return 1;
}

void CNetWorkManager::Close() {
  int sessions = 0;
  {
    ScopedLock lock(m_csClients.GetSection());
    sessions = m_nSessions;
    m_nSessions = 0;
    ++m_nCloses;
  }
  {
    OnExit<std::function<void()>> done([this] {
      ScopedLock lock(m_csClients.GetSection());
      --m_nCloses;
      ::WakeAllConditionVariable(&m_changed);
    });
    StopServers();
    // The application's own Winsock session, if any, stays.
    for (; sessions > 0; --sessions) ::WSACleanup();
  }
  // An observer of this manager runs on one of its receive threads, which cannot be
  // waited for there.
  if (CNetWorkClient::InObserverOf(this)) return;
  std::vector<std::shared_ptr<UniqueHandle>> threads;
  {
    ScopedLock lock(m_csClients.GetSection());
    while (m_nCloses > 0) ::SleepConditionVariableCS(&m_changed, m_csClients.GetSection(), INFINITE);
    threads = m_endingThreads;
  }
  for (const std::shared_ptr<UniqueHandle>& thread : threads) ::WaitForSingleObject(thread->get(), INFINITE);
  ScopedLock lock(m_csClients.GetSection());
  for (const std::shared_ptr<UniqueHandle>& thread : threads) {
    m_endingThreads.erase(std::remove(m_endingThreads.begin(), m_endingThreads.end(), thread),
                          m_endingThreads.end());
  }
}

int CNetWorkManager::StartNetWork(int id, const char* host, unsigned short port) {
  if (host == NULL || host[0] == '\0' || port == 0) return 0;
  CNetWorkClient* client = NULL;
  {
    ScopedLock lock(m_csClients.GetSection());
    if (m_clients.find(id) != m_clients.end()) return 0;
    std::unique_ptr<CNetWorkClient> created(new CNetWorkClient(this));
    m_clients[id] = created.get();
    client = created.release();
    ++client->m_nUsers;
  }
  ClientUse use(m_csClients.GetSection(), &m_changed, &client->m_nUsers);
  // Only this client's own operations wait for its connect: its sends, which then go
  // out on the new connection, and the attaching of its observers, so that none is
  // called on the new receive thread before the connect has ended (one that called
  // Close there would wait for this call, which would wait for that thread).
  ScopedLock setup(client->m_csSetup.GetSection());
  ScopedLock send(client->m_csSend.GetSection());
  client->m_pConnection = CreateConnection(host, port, client);
  return 0;
}

CNetWorkConnection* CNetWorkManager::CreateConnection(const char* host, unsigned short port,
                                                      CINetWorkClient* sink) {
  if (host == NULL || host[0] == '\0') return NULL;
  std::unique_ptr<CTcpConnection> connection;
  {
    // Not held across the connect wait: that is one client's matter.
    ScopedLock lock(m_csCreate.GetSection());
    connection.reset(new CTcpConnection(sink));
    HANDLE* const events[] = {&connection->m_hWriteEvent, &connection->m_hConnectEvent};
    for (HANDLE* event : events) {
      if (CNetWorkConnection::IsPresent(*event)) ::CloseHandle(*event);
      *event = ::CreateEventW(NULL, FALSE, FALSE, NULL);
      if (!CNetWorkConnection::IsPresent(*event)) {
        connection->Disconnect();
        return NULL;
      }
    }
  }
  if (connection->ConnectTo(host, port) == 0) {
    // Also ends the receive thread that the failed attempt may have started.
    connection->Disconnect();
    return NULL;
  }
  return connection.release();
}

int CNetWorkManager::StartSendWorkThread() {
  ScopedLock lock(m_csClients.GetSection());
  CNetWorkClient* client = m_pSendWorkClient;
  if (client != NULL && !CNetWorkConnection::IsPresent(client->m_hSendThread)) {
    client->m_hSendThread =
        reinterpret_cast<HANDLE>(::_beginthreadex(NULL, 0, &CNetWorkClient::SendWorkThreadProc, client, 0, NULL));
  }
  return 1;
}

int CNetWorkManager::SendPacket(CPacket* packet, int id) {
  CNetWorkClient* client = NULL;
  {
    ScopedLock lock(m_csClients.GetSection());
    std::map<int, CNetWorkClient*>::iterator it = m_clients.find(id);
    if (packet == NULL || it == m_clients.end() || it->second == NULL) return 0;
    client = it->second;
    ++client->m_nUsers;
  }
  ClientUse use(m_csClients.GetSection(), &m_changed, &client->m_nUsers);
  std::string text;
  packet->ReadFromJson(text);
  if (text.size() > static_cast<size_t>(INT_MAX)) return 0;
  std::vector<char> copy(text.size() + 1, 0);
  std::memcpy(copy.data(), text.data(), text.size());
  // This client's own lock orders its sends; other clients go on meanwhile.
  ScopedLock send(client->m_csSend.GetSection());
  CNetWorkConnection* connection = client->m_pConnection;
  if (connection == NULL || client->m_bStop) return 0;
  return connection->Send(copy.data(), static_cast<int>(text.size())) == 1 ? 1 : 0;
}

void CNetWorkManager::AttachModule(CObserverBase* observer, int id) {
  CNetWorkClient* client = NULL;
  {
    ScopedLock lock(m_csClients.GetSection());
    std::map<int, CNetWorkClient*>::iterator it = m_clients.find(id);
    if (it == m_clients.end() || it->second == NULL) return;
    client = it->second;
    ++client->m_nUsers;
  }
  ClientUse use(m_csClients.GetSection(), &m_changed, &client->m_nUsers);
  ScopedLock setup(client->m_csSetup.GetSection());
  ScopedLock clientLock(client->m_csLock.GetSection());
  // Close may have taken the client away meanwhile.
  if (!client->m_bStop) client->m_observers.push_back(observer);
}

void CNetWorkManager::DetachModule(CObserverBase* observer, int id) {
  std::vector<std::pair<std::shared_ptr<ObserverCallGate>, unsigned long long>> waits;
  {
    ScopedLock lock(m_csClients.GetSection());
    std::map<int, CNetWorkClient*>::iterator it = m_clients.find(id);
    if (it != m_clients.end() && it->second != NULL) {
      unsigned long long call = 0;
      std::shared_ptr<ObserverCallGate> gate = it->second->Detach(observer, &call);
      if (gate) waits.emplace_back(gate, call);
    }
    // A stopped client calls nobody new; the call that was running may still be.
    for (std::multimap<int, std::shared_ptr<ObserverCallGate>>::iterator g = m_stoppedGates.begin();
         g != m_stoppedGates.end();) {
      unsigned long long call = 0;
      if (!CNetWorkClient::Calling(*g->second)) {
        g = m_stoppedGates.erase(g);
        continue;
      }
      if (g->first == id && CNetWorkClient::CallToWaitFor(*g->second, observer, &call)) waits.emplace_back(g->second, call);
      ++g;
    }
  }
  // A call to the observer that is running on a receive thread has to return before the
  // caller may delete the observer. It is waited for outside every lock, since the
  // observer may itself be calling the manager.
  for (const auto& wait : waits) CNetWorkClient::WaitForCall(*wait.first, wait.second);
}

void CNetWorkManager::StopServers() {
  // The clients leave the map under its lock and are stopped outside it: stopping waits
  // for their threads, and an observer running on one of them may be calling the
  // manager meanwhile (it then finds no client).
  std::map<int, CNetWorkClient*> clients;
  {
    ScopedLock lock(m_csClients.GetSection());
    clients.swap(m_clients);
    m_pSendWorkClient = NULL;
    for (std::map<int, CNetWorkClient*>::iterator it = clients.begin(); it != clients.end(); ++it) {
      CNetWorkClient* client = it->second;
      if (client == NULL) continue;
      ScopedLock clientLock(client->m_csLock.GetSection());
      client->m_observers.clear();
      client->m_bStop = 1;
      if (CNetWorkClient::Calling(*client->m_gate)) m_stoppedGates.emplace(it->first, client->m_gate);
      // A send that still makes progress would otherwise run to its end.
      if (CNetWorkConnection* connection = client->m_pConnection) connection->EndSends();
    }
    // Sends and connects under way on these clients end first: at once, or for a client
    // still making its first connection, within that connect's bounded wait.
    for (std::map<int, CNetWorkClient*>::iterator it = clients.begin(); it != clients.end(); ++it) {
      while (it->second != NULL && it->second->m_nUsers > 0) {
        ::SleepConditionVariableCS(&m_changed, m_csClients.GetSection(), INFINITE);
      }
    }
  }
  for (std::map<int, CNetWorkClient*>::iterator it = clients.begin(); it != clients.end(); ++it) {
    CNetWorkClient* client = it->second;
    if (client == NULL) continue;
    if (CNetWorkConnection::IsPresent(client->m_hSendThread)) {
      // The thread holds no lock while it pauses and its sends are bounded, so it is
      // waited for, never terminated.
      while (::WaitForSingleObject(client->m_hSendThread, 3000) == WAIT_TIMEOUT) {
      }
      ::CloseHandle(client->m_hSendThread);
      client->m_hSendThread = NULL;
    }
    bool deleteLater = false;
    if (CNetWorkConnection* connection = client->m_pConnection) {
      client->m_pConnection = NULL;
      connection->Disconnect();
      // Closing from inside one of this connection's own callbacks: its receive thread
      // is still in the middle of the call and deletes both when it leaves. A Close
      // from elsewhere waits for that thread.
      HANDLE thread = NULL;
      if (connection->IsReceiveThread() &&
          ::DuplicateHandle(::GetCurrentProcess(), connection->m_hRecvThread, ::GetCurrentProcess(), &thread,
                            SYNCHRONIZE, FALSE, 0)) {
        std::shared_ptr<UniqueHandle> ending = std::make_shared<UniqueHandle>(thread);
        ScopedLock lock(m_csClients.GetSection());
        DropEnded(m_endingThreads);
        m_endingThreads.push_back(ending);
      }
      deleteLater = connection->DeleteWhenReceiveEnds(client);
      if (!deleteLater) delete connection;
    }
    if (!deleteLater) delete client;
  }
}
