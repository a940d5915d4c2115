#pragma once
// One client of the network manager: owns a connection, turns every received read
// into packets for its observers and may run the send-work thread.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <list>
#include <memory>
#include <string>

#include "common/CCriticalSection.h"
#include "messaging/CINetWorkClient.h"

class CNetWorkConnection;
class CNetWorkManager;
class CObserverBase;
struct ObserverCallGate;

class CNetWorkClient : public CINetWorkClient {
 public:
  explicit CNetWorkClient(CNetWorkManager* manager);
  ~CNetWorkClient() override;

  // Delivers code-1 reads as packets, one per top-level document; always 1.
  int OnNetEvent(CNetWorkConnection* connection, const char* data, int length, int code) override;

  // Sends the 36-character test text every 100 ms until m_bStop is set; returns 0.
  static unsigned __stdcall SendWorkThreadProc(void* client);

 private:
  CNetWorkClient(const CNetWorkClient&) = delete;
  CNetWorkClient& operator=(const CNetWorkClient&) = delete;

  void DeliverPacket(const std::string& text);
  // Removes the first entry of `observer`. When a call to it is running on another
  // thread and the caller is in no observer call itself, gives the gate and the
  // number of that call to wait for (WaitForCall, outside every lock); else NULL.
  std::shared_ptr<ObserverCallGate> Detach(CObserverBase* observer, unsigned long long* call);
  static void WaitForCall(ObserverCallGate& gate, unsigned long long call);

  friend class CNetWorkManager;

  CNetWorkManager* m_pManager;
  CNetWorkConnection* m_pConnection;
  CCriticalSection m_csLock;
  std::list<CObserverBase*> m_observers;
  std::atomic<int> m_bStop;
  HANDLE m_hSendThread;
  // The observer being called on the receive thread, under m_csLock.
  CObserverBase* m_pCalling;
  // Shared, so that a detaching thread may wait on it while the client is deleted.
  std::shared_ptr<ObserverCallGate> m_gate;
};
