#pragma once
// One client of the network manager: owns a connection, turns the documents of its
// received stream into packets for its observers and may run the send-work thread.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <list>
#include <memory>
#include <string>

#include "common/CCriticalSection.h"
#include "messaging/CINetWorkClient.h"
#include "messaging/JsonDocuments.h"

class CNetWorkConnection;
class CNetWorkManager;
class CObserverBase;
struct ObserverCallGate;

class CNetWorkClient : public CINetWorkClient {
 public:
  explicit CNetWorkClient(CNetWorkManager* manager);
  ~CNetWorkClient() override;

  // Delivers the received stream as packets, one per document (code 1); always 1.
  int OnNetEvent(CNetWorkConnection* connection, const char* data, int length, int code) override;

  // Sends the 36-character test text every 100 ms until m_bStop is set; returns 0.
  static unsigned __stdcall SendWorkThreadProc(void* client);

 private:
  CNetWorkClient(const CNetWorkClient&) = delete;
  CNetWorkClient& operator=(const CNetWorkClient&) = delete;

  void Deliver(JsonDocuments::Piece& piece);
  // Removes the first entry of `observer`. When a call to it is running on another
  // thread and the caller is in no observer call itself, gives the gate and the
  // number of that call to wait for (WaitForCall, outside every lock); else NULL.
  std::shared_ptr<ObserverCallGate> Detach(CObserverBase* observer, unsigned long long* call);
  // The same for a client that has been stopped, through its gate alone.
  static bool CallToWaitFor(ObserverCallGate& gate, CObserverBase* observer, unsigned long long* call);
  // True while an observer of the gate's client is being called.
  static bool Calling(ObserverCallGate& gate);
  static void WaitForCall(ObserverCallGate& gate, unsigned long long call);
  // True when the calling thread is inside an observer call of `manager`'s clients.
  static bool InObserverOf(const CNetWorkManager* manager);

  friend class CNetWorkManager;

  CNetWorkManager* m_pManager;
  std::atomic<CNetWorkConnection*> m_pConnection;
  CCriticalSection m_csLock;
  std::list<CObserverBase*> m_observers;
  std::atomic<int> m_bStop;
  HANDLE m_hSendThread;
  // Held across every send of this client, so that its sends never interleave and go
  // out in the order they took it, and across the creation of its connection.
  CCriticalSection m_csSend;
  // Held across the creation of its connection and by AttachModule.
  CCriticalSection m_csSetup;
  // Manager operations using this client outside the map lock; under the map lock.
  int m_nUsers;
  // The received stream, on the receive thread only, and the socket it comes from.
  JsonDocuments::Stream m_stream;
  unsigned m_nStreamSocket;
  // Shared, so that a detaching thread may wait on it while the client is deleted.
  std::shared_ptr<ObserverCallGate> m_gate;
};
