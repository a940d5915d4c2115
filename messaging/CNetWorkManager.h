#pragma once
// Entry point of the messaging library: one client per id, each with a TCP connection
// to its server; received packets go to the observers attached to that id.
// Lock order, never reversed: a client's set-up lock, its send lock, m_csCreate, a
// connection's callback lock, its connection lock; a client's set-up lock, its lock,
// its observer-call gate; m_csClients, a client's lock. The map lock is never held
// across a network wait, nor together with a client's set-up or send lock. Observers and sinks are called with none of them held, so
// an observer may call any operation here.

#include <winsock2.h>
#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "common/CCriticalSection.h"
#include "win32/UniqueHandle.h"

class CINetWorkClient;
class CNetWorkClient;
class CNetWorkConnection;
class CObserverBase;
class CPacket;
struct ObserverCallGate;

class CNetWorkManager {
 public:
  CNetWorkManager();
  // Stops nothing: Close comes first.
  virtual ~CNetWorkManager();

  CNetWorkManager(const CNetWorkManager&) = delete;
  CNetWorkManager& operator=(const CNetWorkManager&) = delete;

  // WSAStartup 2.2: 1, or 0 on failure.
  int Initialize();
  // Ends every thread, deletes every client and connection, then one WSACleanup for
  // each Initialize since the last Close (none for a closed manager). Called outside
  // this manager's observers, it returns only once every thread of the manager has
  // ended, also those of a Close under way on another thread.
  void Close();
  // Creates the client for `id` and connects it (once per id); always 0.
  int StartNetWork(int id, const char* host, unsigned short port);
  int StartSendWorkThread();
  // 1 when the packet's text went out over client `id`'s connection, else 0: all of it,
  // or, when it went out in part, nothing more on that connection, which the next send
  // replaces. Waits only for this client (its earlier sends, its first connect).
  int SendPacket(CPacket* packet, int id);
  virtual CNetWorkConnection* CreateConnection(const char* host, unsigned short port, CINetWorkClient* sink);
  // Waits only for this client's first connect, when it is still under way.
  void AttachModule(CObserverBase* observer, int id);
  // Once it returns, the observer is not called any more and no call to it is running
  // (also while or after a Close stops the client), except one on another client's
  // thread when DetachModule itself runs in an observer.
  void DetachModule(CObserverBase* observer, int id);

 protected:
  CCriticalSection m_csClients;
  std::map<int, CNetWorkClient*> m_clients;
  CCriticalSection m_csCreate;
  CNetWorkClient* m_pSendWorkClient;

 private:
  void StopServers();

  // Woken under m_csClients when a client's users or the Closes under way drop.
  CONDITION_VARIABLE m_changed;
  // Under m_csClients: Initialize calls not yet balanced by a WSACleanup, and the Close
  // calls under way.
  int m_nSessions;
  int m_nCloses;
  // Under m_csClients: the gates of stopped clients whose observer call was running, so
  // that DetachModule can still wait for it.
  std::multimap<int, std::shared_ptr<ObserverCallGate>> m_stoppedGates;
  // Under m_csClients: receive threads that end on their own after a Close from one of
  // their observers, and delete their client and connection.
  std::vector<std::shared_ptr<UniqueHandle>> m_endingThreads;
};
