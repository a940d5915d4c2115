#pragma once
// Test support: runs work that could hang or overflow on a thread of its own, with a
// time bound and, when asked, only so much stack left.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "tests/common/StackLeft.h"
#include "win32/UniqueHandle.h"

namespace testsupport {

struct BoundedWork {
  const std::function<void()>* work;
  size_t stackLeft;
};

inline DWORD WINAPI RunBoundedWork(void* parameter) {
  const BoundedWork* bounded = static_cast<const BoundedWork*>(parameter);
  if (bounded->stackLeft)
    CallWithStackLeft(bounded->stackLeft, *bounded->work);
  else
    (*bounded->work)();
  return 0;
}

// Waits at most timeoutMs. On a time-out the test fails and its process ends: the work
// cannot be stopped safely.
inline void RunBounded(const std::function<void()>& work, DWORD timeoutMs, size_t stackLeft = 0) {
  BoundedWork bounded{&work, stackLeft};
  UniqueHandle thread(::CreateThread(nullptr, 0, &RunBoundedWork, &bounded, 0, nullptr));
  ASSERT_TRUE(thread) << ::GetLastError();
  if (::WaitForSingleObject(thread.get(), timeoutMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the work did not end within " << timeoutMs << " ms";
    std::fflush(stdout);
    ::TerminateProcess(::GetCurrentProcess(), 3);
  }
}

}  // namespace testsupport
