#pragma once
// Entry point of the messaging library: one client per id, each with a TCP connection
// to its server; received packets go to the observers attached to that id.
// Lock order, never reversed: m_csClients, m_csCreate, a connection's callback lock,
// its connection lock, a client's lock, that client's observer-call gate. Observers and
// sinks are called with none of them held, so an observer may call any operation here.

#include <winsock2.h>
#include <windows.h>

#include <map>

#include "common/CCriticalSection.h"

class CINetWorkClient;
class CNetWorkClient;
class CNetWorkConnection;
class CObserverBase;
class CPacket;

class CNetWorkManager {
 public:
  CNetWorkManager();
  // Stops nothing: Close comes first.
  virtual ~CNetWorkManager();

  CNetWorkManager(const CNetWorkManager&) = delete;
  CNetWorkManager& operator=(const CNetWorkManager&) = delete;

  // WSAStartup 2.2: 1, or 0 on failure.
  int Initialize();
  // Ends every thread, deletes every client and connection, then WSACleanup.
  void Close();
  // Creates the client for `id` and connects it (once per id); always 0.
  int StartNetWork(int id, const char* host, unsigned short port);
  int StartSendWorkThread();
  // 1 when the packet's text went out over client `id`'s connection, else 0.
  int SendPacket(CPacket* packet, int id);
  virtual CNetWorkConnection* CreateConnection(const char* host, unsigned short port, CINetWorkClient* sink);
  void AttachModule(CObserverBase* observer, int id);
  // Once it returns, the observer is not called any more and no call to it is running,
  // except one on another client's thread when DetachModule itself runs in an observer.
  void DetachModule(CObserverBase* observer, int id);

 protected:
  CCriticalSection m_csClients;
  std::map<int, CNetWorkClient*> m_clients;
  CCriticalSection m_csCreate;
  CNetWorkClient* m_pSendWorkClient;

 private:
  void StopServers();
};
