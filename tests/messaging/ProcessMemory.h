#pragma once
// The private memory of this process, and its highest value over a stretch of time
// (Wine reports no peak of its own: its peak figure is the current one).

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace ProcessMemory {

// Bytes committed to this process alone (under Wine: its resident anonymous memory).
inline SIZE_T Private() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return counters.PagefileUsage;
}

// Samples Private() every millisecond from construction until Stop.
class PeakSampler {
 public:
  PeakSampler() : m_peak(Private()), m_thread([this] {
    while (!m_stop) {
      Note();
      ::Sleep(1);
    }
  }) {}
  ~PeakSampler() { Stop(); }
  PeakSampler(const PeakSampler&) = delete;
  PeakSampler& operator=(const PeakSampler&) = delete;

  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  SIZE_T Peak() const { return m_peak; }

 private:
  void Note() {
    const SIZE_T now = Private();
    SIZE_T seen = m_peak;
    while (now > seen && !m_peak.compare_exchange_weak(seen, now)) {
    }
  }

  std::atomic<bool> m_stop{false};
  std::atomic<SIZE_T> m_peak;
  std::thread m_thread;
};

}  // namespace ProcessMemory
