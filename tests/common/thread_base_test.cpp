// The worker-thread base: who runs what on which thread, time-outs, and that the object
// and what it owns are deleted exactly once, only after the work thread has ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/CHttpThreadBase.h"
#include "win32/UniqueHandle.h"

namespace {

struct Record {
  std::atomic<int> runs{0};
  std::atomic<int> threadDeletes{0};
  std::atomic<int> ownedDeletes{0};
  std::atomic<bool> runFinished{false};
  DWORD runThread = 0;
  DWORD deleteThread = 0;
  UniqueHandle workThread;          // a duplicate of the work thread's handle
  bool workEndedBeforeDelete = false;
  std::vector<std::string> deleteOrder;  // written in turn by the supervisor only
  UniqueHandle deleted{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

class Owned : public CHttpThreadBase::COwnedObject {
 public:
  explicit Owned(Record& record) : m_record(record) {}
  ~Owned() override {
    ++m_record.ownedDeletes;
    m_record.deleteOrder.push_back("owned");
  }

 private:
  Record& m_record;
};

class TestThread : public CHttpThreadBase {
 public:
  TestThread(Record& record, DWORD workMs, DWORD timeout, bool owned = false) : m_record(record), m_workMs(workMs) {
    if (timeout != 0) m_dwTimeout = timeout;
    if (owned) m_pOwnedObject = new Owned(record);
  }
  ~TestThread() override {
    m_record.deleteThread = GetCurrentThreadId();
    m_record.workEndedBeforeDelete = WaitForSingleObject(m_record.workThread.get(), 0) == WAIT_OBJECT_0;
    m_record.deleteOrder.push_back("thread");
    ++m_record.threadDeletes;
    SetEvent(m_record.deleted.get());
  }
  DWORD Timeout() const { return m_dwTimeout; }

  void Run() override {
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, SYNCHRONIZE | THREAD_QUERY_INFORMATION,
                    FALSE, 0);
    m_record.workThread.reset(self);
    m_record.runThread = GetCurrentThreadId();
    ++m_record.runs;
    // Sleeps in slices so that a termination meets the thread mid-work.
    for (DWORD slept = 0; slept < m_workMs; slept += 10) Sleep(10);
    m_record.runFinished = true;
  }

 private:
  Record& m_record;
  DWORD m_workMs;
};

DWORD ExitCode(const UniqueHandle& thread) {
  DWORD code = 12345;
  GetExitCodeThread(thread.get(), &code);
  return code;
}

}  // namespace

TEST(CHttpThreadBase, DefaultTimeoutIsFiveSeconds) {
  Record record;
  TestThread* thread = new TestThread(record, 0, 0);
  EXPECT_EQ(5000u, thread->Timeout());
  thread->Start(false);
}

TEST(CHttpThreadBase, StartTrueRunsOnceOnAnotherThreadAndDeletesOnTheSupervisor) {
  Record record;
  (new TestThread(record, 0, 0))->Start(true);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(record.deleted.get(), 10000));
  EXPECT_EQ(1, record.runs);
  EXPECT_EQ(1, record.threadDeletes);
  EXPECT_NE(GetCurrentThreadId(), record.runThread);
  EXPECT_NE(GetCurrentThreadId(), record.deleteThread);
  EXPECT_NE(record.runThread, record.deleteThread);
  EXPECT_TRUE(record.workEndedBeforeDelete);
}

TEST(CHttpThreadBase, StartFalseSupervisesOnTheCallerAndReturnsAfterTheDelete) {
  Record record;
  (new TestThread(record, 50, 0))->Start(false);
  EXPECT_EQ(1, record.runs);
  EXPECT_EQ(1, record.threadDeletes);
  EXPECT_TRUE(record.runFinished);
  EXPECT_NE(GetCurrentThreadId(), record.runThread);
  EXPECT_EQ(GetCurrentThreadId(), record.deleteThread);
  EXPECT_EQ(0u, ExitCode(record.workThread));
}

// Work that outlasts the time-out is terminated with exit code 0, and the object is
// freed only once the terminated thread has really ended.
TEST(CHttpThreadBase, TimeoutTerminatesTheWorkThreadBeforeTheObjectIsFreed) {
  struct Case {
    DWORD timeout;  // 0: the default
    DWORD work;
  };
  // The shorter time-out still leaves a loaded machine ample time to start the work
  // thread: terminated before Run, there would be nothing to check, and a thread
  // terminated while it starts up can leave the loader's lock held for good.
  for (const Case& c : {Case{1000, 60000}, Case{0, 60000}}) {
    SCOPED_TRACE(c.timeout);
    Record record;
    const ULONGLONG start = GetTickCount64();
    (new TestThread(record, c.work, c.timeout))->Start(false);
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_EQ(1, record.runs);
    EXPECT_FALSE(record.runFinished);
    EXPECT_EQ(1, record.threadDeletes);
    EXPECT_TRUE(record.workEndedBeforeDelete);
    EXPECT_EQ(0u, ExitCode(record.workThread));
    EXPECT_GE(waited + 50, c.timeout ? c.timeout : 5000u);
  }
}

TEST(CHttpThreadBase, InfiniteTimeoutWaitsForWorkLongerThanTheDefault) {
  Record record;
  (new TestThread(record, 6000, INFINITE))->Start(false);
  EXPECT_TRUE(record.runFinished);
  EXPECT_EQ(1, record.threadDeletes);
  EXPECT_EQ(0u, ExitCode(record.workThread));
}

TEST(CHttpThreadBase, OwnedObjectIsDeletedOnceBeforeTheThreadObject) {
  for (bool detached : {false, true}) {
    SCOPED_TRACE(detached);
    Record record;
    (new TestThread(record, 0, 0, true))->Start(detached);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(record.deleted.get(), 10000));
    EXPECT_EQ(1, record.ownedDeletes);
    EXPECT_EQ(1, record.threadDeletes);
    EXPECT_EQ((std::vector<std::string>{"owned", "thread"}), record.deleteOrder);
  }
}
