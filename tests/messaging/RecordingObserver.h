#pragma once
// An observer that records the text of every packet it is given and can run an action
// inside the call (detaching, closing the library ...).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/CObserverBase.h"
#include "messaging/CPacket.h"

class RecordingObserver : public CObserverBase {
 public:
  std::function<void(CPacket*)> action;

  int OnPacket(CPacket* packet) override {
    std::string text;
    packet->ReadFromJson(text);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_texts.push_back(text);
    }
    m_changed.notify_all();
    if (action) action(packet);
    return 1;
  }

  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
  }

  size_t Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts.size();
  }

  bool WaitForCount(size_t count, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_texts.size() >= count; });
  }

  // Waits for a packet whose text is exactly `text`.
  bool WaitForText(const std::string& text, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (const std::string& t : m_texts) {
        if (t == text) return true;
      }
      return false;
    });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_texts;
};
