#include "messaging/CNetWorkClient.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "common/ScopedLock.h"
#include "messaging/CNetWorkConnection.h"
#include "messaging/CObserverBase.h"
#include "messaging/CPacket.h"

CNetWorkClient::CNetWorkClient(CNetWorkManager* manager)
    : m_pManager(manager), m_pConnection(NULL), m_bStop(0), m_hSendThread(NULL) {}

CNetWorkClient::~CNetWorkClient() = default;

int CNetWorkClient::OnNetEvent(CNetWorkConnection* /*connection*/, const char* data, int length, int code) {
  if (code != NET_EVENT_DATA) return 1;
  try {
    ScopedLock lock(m_csLock.GetSection());
    if (data == NULL || length <= 0) return 1;
    // The sender ends every document with its only line feed, so one read may carry
    // several documents, or a part of one, which goes out as it is.
    const char* begin = data;
    const char* const end = data + length;
    while (begin < end) {
      const char* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
      const char* stop = lineFeed != NULL ? lineFeed + 1 : end;
      try {
        DeliverPacket(std::string(begin, stop));
      } catch (const std::exception&) {
        // This document is lost; the others still go out.
      }
      begin = stop;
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
  // An observer may detach observers (itself included) or close the library while it
  // runs: walk a copy and call only those still attached.
  const std::vector<CObserverBase*> observers(m_observers.begin(), m_observers.end());
  for (CObserverBase* observer : observers) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) continue;
    observer->OnPacket(&packet);
  }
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
