#include "messaging/CNetWorkManager.h"

#include <process.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ScopedLock.h"
#include "messaging/CNetWorkClient.h"
#include "messaging/CObserverBase.h"
#include "messaging/CPacket.h"
#include "messaging/CTcpConnection.h"

CNetWorkManager::CNetWorkManager() : m_pSendWorkClient(NULL) {}

CNetWorkManager::~CNetWorkManager() = default;

int CNetWorkManager::Initialize() {
  WSADATA data;
  std::memset(&data, 0, sizeof(data));
  return ::WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 1 : 0;
}

void CNetWorkManager::Close() {
  StopServers();
  ::WSACleanup();
}

int CNetWorkManager::StartNetWork(int id, const char* host, unsigned short port) {
  if (host == NULL || host[0] == '\0' || port == 0) return 0;
  ScopedLock lock(m_csClients.GetSection());
  if (m_clients.find(id) != m_clients.end()) return 0;
  CNetWorkClient* client = new CNetWorkClient(this);
  m_clients[id] = client;
  client->m_pConnection = CreateConnection(host, port, client);
  return 0;
}

CNetWorkConnection* CNetWorkManager::CreateConnection(const char* host, unsigned short port,
                                                      CINetWorkClient* sink) {
  if (host == NULL || host[0] == '\0') return NULL;
  ScopedLock lock(m_csCreate.GetSection());
  std::unique_ptr<CTcpConnection> connection(new CTcpConnection(sink));
  HANDLE* const events[] = {&connection->m_hWriteEvent, &connection->m_hConnectEvent};
  for (HANDLE* event : events) {
    if (CNetWorkConnection::IsPresent(*event)) ::CloseHandle(*event);
    *event = ::CreateEventW(NULL, FALSE, FALSE, NULL);
    if (!CNetWorkConnection::IsPresent(*event)) {
      connection->Disconnect();
      return NULL;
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
  ScopedLock lock(m_csClients.GetSection());
  std::map<int, CNetWorkClient*>::iterator it = m_clients.find(id);
  if (packet == NULL || it == m_clients.end() || it->second == NULL) return 0;
  CNetWorkClient* client = it->second;
  std::string text;
  packet->ReadFromJson(text);
  if (text.size() > static_cast<size_t>(INT_MAX)) return 0;
  std::vector<char> copy(text.size() + 1, 0);
  std::memcpy(copy.data(), text.data(), text.size());
  if (client->m_pConnection == NULL) return 0;
  return client->m_pConnection->Send(copy.data(), static_cast<int>(text.size())) == 1 ? 1 : 0;
}

void CNetWorkManager::AttachModule(CObserverBase* observer, int id) {
  ScopedLock lock(m_csClients.GetSection());
  std::map<int, CNetWorkClient*>::iterator it = m_clients.find(id);
  if (it == m_clients.end() || it->second == NULL) return;
  ScopedLock clientLock(it->second->m_csLock.GetSection());
  it->second->m_observers.push_back(observer);
}

void CNetWorkManager::DetachModule(CObserverBase* observer, int id) {
  std::shared_ptr<ObserverCallGate> gate;
  unsigned long long call = 0;
  {
    ScopedLock lock(m_csClients.GetSection());
    std::map<int, CNetWorkClient*>::iterator it = m_clients.find(id);
    if (it == m_clients.end() || it->second == NULL) return;
    gate = it->second->Detach(observer, &call);
  }
  // A call to the observer that is running on the client's receive thread has to
  // return before the caller may delete the observer. It is waited for outside every
  // lock, since the observer may itself be calling the manager.
  if (gate) CNetWorkClient::WaitForCall(*gate, call);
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
    if (client->m_pConnection != NULL) {
      CNetWorkConnection* connection = client->m_pConnection;
      client->m_pConnection = NULL;
      connection->Disconnect();
      // Closing from inside one of this connection's own callbacks: its receive thread
      // is still in the middle of the call and deletes both when it leaves.
      deleteLater = connection->DeleteWhenReceiveEnds(client);
      if (!deleteLater) delete connection;
    }
    if (!deleteLater) delete client;
  }
}
