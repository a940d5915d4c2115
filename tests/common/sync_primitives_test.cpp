/*
 * Exercises the wrappers over Win32 critical sections, events and named mutexes, checking who
 * holds a lock from a second thread rather than trusting return values. Critical-section checks
 * probe with TryEnterCriticalSection on a fresh thread, because the owning thread would simply
 * re-enter. Event tests go through CSyncEvent's Create, Open, Set, Reset and WaitForEvent, and
 * named objects get names built from a base, the process id and the tick count. The blocking mutex
 * test orders its threads with two unnamed events, so each stage follows a signal and not only a
 * sleep.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/CCriticalSection.h"
#include "common/CSimpleMutex.h"
#include "common/CSyncEvent.h"
#include "common/ScopedLock.h"

namespace {

// Tests in one run differ by base, and separate test processes by process id, so named kernel
// objects are not shared by accident.
std::wstring UniqueName(const wchar_t* base) {
  return std::wstring(L"ClearCacheTest_") + base + L"_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
         std::to_wstring(::GetTickCount());
}

// True when another thread can take the section right now.
bool OtherThreadCanEnter(CRITICAL_SECTION* section) {
  bool entered = false;
  // The probe must run on another thread: on the owner, TryEnterCriticalSection succeeds through
  // recursion and would report the section free.
  std::thread other([&] {
    if (::TryEnterCriticalSection(section)) {
      entered = true;
      ::LeaveCriticalSection(section);
    }
  });
  // Joining before reading `entered` orders the thread's plain write before the read.
  other.join();
  return entered;
}

TEST(CriticalSection, OwnerReentersAndOthersWaitForTheLastUnlock) {
  CCriticalSection section;
  section.lock();
  // After two entries the section needs two unlocks before another thread can take it.
  section.lock();  // must not block
  EXPECT_FALSE(OtherThreadCanEnter(section.GetSection()));
  section.unlock();
  // One of two unlocks leaves the recursion count at 1, so the section is still held.
  EXPECT_FALSE(OtherThreadCanEnter(section.GetSection()));
  section.unlock();
  EXPECT_TRUE(OtherThreadCanEnter(section.GetSection()));
}

TEST(CriticalSection, ExcludesAnotherThreadUntilReleased) {
  CCriticalSection section;
  std::atomic<int> stage{0};
  section.lock();
  std::thread other([&] {
    section.lock();
    stage = 2;
    section.unlock();
  });
  ::Sleep(100);
  // The 100 ms sleep gives the other thread time to reach lock; a stage still at 0 shows it is
  // blocked there.
  EXPECT_EQ(stage.load(), 0);
  stage = 1;
  section.unlock();
  other.join();
  EXPECT_EQ(stage.load(), 2);
}

TEST(ScopedLock, LeavesOnReturnAndOnException) {
  CCriticalSection section;
  {
    ScopedLock guard(section);
    EXPECT_FALSE(OtherThreadCanEnter(section.GetSection()));
  }
  EXPECT_TRUE(OtherThreadCanEnter(section.GetSection()));

  // Both holders must leave during unwinding; if either destructor were skipped, the probe
  // afterwards would find the section still held.
  EXPECT_THROW(
      {
        ScopedLock outer(section);
        ScopedLock inner(section);  // re-entry through two holders
        throw std::runtime_error("out");
      },
      std::runtime_error);
  EXPECT_TRUE(OtherThreadCanEnter(section.GetSection()));
}

TEST(ScopedLock, NullEntersNothing) {
  ScopedLock guard(nullptr);  // construction and destruction must not touch anything
  SUCCEED();
}

TEST(SyncEvent, DefaultHoldsNothing) {
  CSyncEvent event;
  EXPECT_EQ(event.GetEvent(), nullptr);
  EXPECT_EQ(static_cast<void*>(event), nullptr);
  event.SetEvent();
  event.ResetEvent();
  // With no handle the wait gives WAIT_FAILED, not a timeout, and a second Close on an empty
  // object is accepted.
  EXPECT_EQ(event.WaitForEvent(0), WAIT_FAILED);
  event.Close();
  event.Close();
}

TEST(SyncEvent, OpenMissingOrNullNameDropsTheHeldEvent) {
  CSyncEvent event(nullptr, 0);
  ASSERT_NE(event.GetEvent(), nullptr);
  // The failed Open leaves no event at all, not the one created just before.
  EXPECT_EQ(event.Open(UniqueName(L"missing").c_str()), 0);
  EXPECT_EQ(event.GetEvent(), nullptr);

  ASSERT_EQ(event.Create(nullptr, 0), 1);
  EXPECT_EQ(event.Open(nullptr), 0);
  EXPECT_EQ(event.GetEvent(), nullptr);
}

TEST(SyncEvent, UnnamedCreateGivesNewUnsignalledEvents) {
  CSyncEvent event;
  ASSERT_EQ(event.Create(nullptr, 1), 1);
  event.SetEvent();
  EXPECT_EQ(event.WaitForEvent(0), WAIT_OBJECT_0);
  // Create on an object that already holds an event gives a fresh, unsignalled one.
  ASSERT_EQ(event.Create(nullptr, 1), 1);
  EXPECT_EQ(event.WaitForEvent(0), static_cast<unsigned long>(WAIT_TIMEOUT));
}

TEST(SyncEvent, NamedEventIsSharedAndKeepsItsResetType) {
  const std::wstring name = UniqueName(L"event");
  CSyncEvent manual(name.c_str(), 1);
  ASSERT_NE(manual.GetEvent(), nullptr);
  manual.SetEvent();

  // Opened, not created: still manual-reset and still signalled.
  CSyncEvent second;
  ASSERT_EQ(second.Create(name.c_str(), 0), 1);
  EXPECT_EQ(second.WaitForEvent(0), WAIT_OBJECT_0);
  // An auto-reset event would have been cleared by the first wait, so this second wait would time
  // out.
  EXPECT_EQ(second.WaitForEvent(0), WAIT_OBJECT_0);

  second.ResetEvent();
  // A reset through one object is seen through the other, so both name one kernel event.
  EXPECT_EQ(manual.WaitForEvent(0), static_cast<unsigned long>(WAIT_TIMEOUT));

  CSyncEvent opened;
  ASSERT_EQ(opened.Open(name.c_str()), 1);
  unsigned long result = 0;
  // The waiter blocks up to 5000 ms; signalling through a separate object after 50 ms must wake
  // it.
  std::thread waiter([&] { result = opened.WaitForEvent(5000); });
  ::Sleep(50);
  manual.SetEvent();
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
}

TEST(SimpleMutex, NamedMutexBlocksAnotherThreadUntilReleased) {
  const std::wstring name = UniqueName(L"mutex");
  std::atomic<int> stage{0};
  CSyncEvent held(nullptr, 1);
  CSyncEvent release(nullptr, 1);
  std::thread owner([&] {
    CSimpleMutex mutex(name.c_str());
    held.SetEvent();
    release.WaitForEvent(INFINITE);
    stage = 1;
  });
  ASSERT_EQ(held.WaitForEvent(5000), WAIT_OBJECT_0);

  std::thread second([&] {
    CSimpleMutex mutex(name.c_str());
    // -1 records that the second thread got the mutex before the owner let go; 2 only if it
    // waited.
    stage = stage == 1 ? 2 : -1;
  });
  ::Sleep(150);
  EXPECT_EQ(stage.load(), 0);
  release.SetEvent();
  owner.join();
  second.join();
  EXPECT_EQ(stage.load(), 2);
}

// WaitForSingleObject(mutex, 0) on another thread, which then lets go again.
DWORD ProbeFromOtherThread(HANDLE mutex) {
  DWORD result = WAIT_FAILED;
  std::thread prober([&] {
    result = ::WaitForSingleObject(mutex, 0);
    // Releasing only after a successful or abandoned wait leaves the mutex's ownership as the
    // probe found it.
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ::ReleaseMutex(mutex);
  });
  prober.join();
  return result;
}

TEST(SimpleMutex, CreatedMutexIsOwnedOnceAndFreedByDestruction) {
  const std::wstring name = UniqueName(L"mutex_once");
  HANDLE keep = nullptr;
  DWORD whileHeld = 0;
  {
    CSimpleMutex mutex(name.c_str());
    keep = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    ASSERT_NE(keep, nullptr);
    whileHeld = ProbeFromOtherThread(keep);
  }
  EXPECT_EQ(whileHeld, static_cast<DWORD>(WAIT_TIMEOUT));
  // Owned twice and released once would still be owned here.
  EXPECT_EQ(ProbeFromOtherThread(keep), static_cast<DWORD>(WAIT_OBJECT_0));
  ::CloseHandle(keep);
}

TEST(SimpleMutex, DestructionClosesTheHandle) {
  const std::wstring name = UniqueName(L"mutex_closed");
  { CSimpleMutex mutex(name.c_str()); }
  HANDLE after = ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  EXPECT_EQ(after, nullptr);  // the last handle went with the object, and the name with it
  if (after) ::CloseHandle(after);
}

TEST(SimpleMutex, AbandonedMutexCountsAsOwned) {
  const std::wstring name = UniqueName(L"mutex_abandoned");
  HANDLE raw = nullptr;
  std::thread quitter([&] {
    // The thread exits while owning the mutex, leaving it abandoned; raw keeps the object and its
    // name alive.
    raw = ::CreateMutexW(nullptr, TRUE, name.c_str());  // ends without releasing
  });
  quitter.join();
  ASSERT_NE(raw, nullptr);
  std::atomic<bool> constructed{false};
  std::thread taker([&] {
    // Construction must still finish when the wait reports the mutex abandoned.
    CSimpleMutex mutex(name.c_str());
    constructed = true;
  });
  taker.join();
  EXPECT_TRUE(constructed.load());
  ::CloseHandle(raw);
}

TEST(SimpleMutex, UnnamedMutexesAreIndependent) {
  // Unnamed mutexes are separate objects, so the second construction must not wait on the first.
  CSimpleMutex first;
  std::atomic<bool> done{false};
  std::thread other([&] {
    CSimpleMutex second;
    done = true;
  });
  other.join();
  EXPECT_TRUE(done.load());
}

}  // namespace
