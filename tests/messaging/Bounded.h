#pragma once
// Runs a case that could hang (locks, threads, sockets) on a thread of its own, so that
// a hang fails the test instead of stopping the run.

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "win32/UniqueHandle.h"

namespace Bounded {

// Runs `body` and waits up to `timeoutMs` for it. A case that has not ended by then may
// hold the library's locks, so nothing after it could run sound: the test program ends
// at once with a failure.
inline void Run(const char* what, std::function<void()> body, DWORD timeoutMs = 15000) {
  struct State {
    std::function<void()> body;
  };
  std::unique_ptr<State> state(new State{std::move(body)});
  UniqueHandle thread(::CreateThread(
      NULL, 0,
      [](void* p) -> DWORD {
        static_cast<State*>(p)->body();
        return 0;
      },
      state.get(), 0, NULL));
  if (!thread) {
    std::fprintf(stderr, "%s: no thread\n", what);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
  }
  if (::WaitForSingleObject(thread.get(), timeoutMs) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "FAILED: %s did not end within %lu ms (hung)\n", what, static_cast<unsigned long>(timeoutMs));
    std::fflush(stdout);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
  }
}

}  // namespace Bounded
