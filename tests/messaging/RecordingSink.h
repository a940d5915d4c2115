#pragma once
// An event sink that records every event of a connection and lets the test wait for
// the ones it expects, with a bound. It can hold the receive thread inside a data call
// (to act on the connection meanwhile) and pass every event on to another sink.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/CINetWorkClient.h"

class RecordingSink : public CINetWorkClient {
 public:
  struct Event {
    int code;
    bool hasData;
    int length;
    std::string data;  // code 1: the bytes; codes 4 and 7: the text
  };

  std::atomic<int> result{1};
  // Set before the connection exists: events go on to it after they are recorded, and
  // its result counts.
  CINetWorkClient* forwardTo = nullptr;

  int OnNetEvent(CNetWorkConnection* connection, const char* data, int length, int code) override {
    m_connection = connection;
    Event event{code, data != nullptr, length, std::string()};
    if (data != nullptr) event.data = code == NET_EVENT_DATA ? std::string(data, static_cast<size_t>(length)) : data;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_events.push_back(event);
      m_changed.notify_all();
      if (code == NET_EVENT_DATA && m_hold) {
        m_hold = false;
        m_held = true;
        m_changed.notify_all();
        // Bounded, so that a test that fails before Release does not hang.
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_released; });
        m_held = false;
      }
    }
    if (forwardTo != nullptr) return forwardTo->OnNetEvent(connection, data, length, code);
    return result;
  }

  // The next data call keeps the receive thread until Release (at most 10 s).
  void HoldNextData() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
    m_released = false;
  }
  // Waits until the receive thread is held.
  bool WaitHeld(int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_held; });
  }
  bool Held() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }

  // The connection of the last event.
  CNetWorkConnection* Connection() const { return m_connection; }

  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }

  size_t Count(int code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const Event& e : m_events) n += e.code == code ? 1 : 0;
    return n;
  }

  std::string DataBytes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string all;
    for (const Event& e : m_events) {
      if (e.code == NET_EVENT_DATA) all += e.data;
    }
    return all;
  }

  // Waits until `code` has been reported at least `count` times.
  bool WaitForCount(int code, size_t count, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      size_t n = 0;
      for (const Event& e : m_events) n += e.code == code ? 1 : 0;
      return n >= count;
    });
  }

  bool WaitForDataBytes(size_t count, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      size_t n = 0;
      for (const Event& e : m_events) n += e.code == NET_EVENT_DATA ? e.data.size() : 0;
      return n >= count;
    });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_events;
  std::atomic<CNetWorkConnection*> m_connection{nullptr};
  bool m_hold = false;
  bool m_held = false;
  bool m_released = false;
};
