#pragma once
// Test support: runs work with only so much of the calling thread's stack left. Wine
// gives every thread at least 1 MiB of stack whatever size is asked for, so a test that
// must show that a walk's stack use does not grow with depth takes the stack down
// instead of making the tree deeper.

#include <windows.h>

#include <malloc.h>

#include <functional>

namespace testsupport {

// The stack's lowest usable address: the reservation's base plus the guard pages.
inline ULONG_PTR StackBottom() {
  MEMORY_BASIC_INFORMATION region = {};
  ::VirtualQuery(&region, &region, sizeof(region));
  return reinterpret_cast<ULONG_PTR>(region.AllocationBase) + 3 * 4096;
}

// Calls work with about `left` bytes of stack below it (never more than the thread has).
__attribute__((noinline)) inline void CallWithStackLeft(size_t left, const std::function<void()>& work) {
  volatile char here = 0;
  const ULONG_PTR top = reinterpret_cast<ULONG_PTR>(&here);
  const ULONG_PTR bottom = StackBottom();
  const size_t have = top > bottom ? top - bottom : 0;
  // alloca probes every page it takes, so the guard page moves down as it should.
  volatile char* taken = static_cast<volatile char*>(::alloca(have > left ? have - left : 1));
  taken[0] = here;
  work();
  taken[0] = 0;
}

}  // namespace testsupport
