#pragma once
// Owning holders for Win32 handles. Each knows which value means "no handle"
// (NULL for most kernel objects, INVALID_HANDLE_VALUE for files and find handles)
// and how to close it. Movable, not copyable.

#include <windows.h>

#include <utility>

template <typename Traits>
class UniqueHandleT {
 public:
  using pointer = typename Traits::pointer;

  UniqueHandleT() noexcept = default;
  explicit UniqueHandleT(pointer value) noexcept : m_value(value) {}
  ~UniqueHandleT() { reset(); }

  UniqueHandleT(const UniqueHandleT&) = delete;
  UniqueHandleT& operator=(const UniqueHandleT&) = delete;
  UniqueHandleT(UniqueHandleT&& other) noexcept : m_value(other.release()) {}
  UniqueHandleT& operator=(UniqueHandleT&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  pointer get() const noexcept { return m_value; }
  bool is_valid() const noexcept { return m_value != Traits::invalid(); }
  explicit operator bool() const noexcept { return is_valid(); }

  // Gives up ownership without closing.
  pointer release() noexcept { return std::exchange(m_value, Traits::invalid()); }

  void reset(pointer value = Traits::invalid()) noexcept {
    pointer old = std::exchange(m_value, value);
    if (old != Traits::invalid()) Traits::close(old);
  }

  // For out-parameters: closes the current handle and hands out the slot.
  pointer* put() noexcept {
    reset();
    return &m_value;
  }

 private:
  pointer m_value = Traits::invalid();
};

struct HandleNullTraits {
  using pointer = HANDLE;
  static pointer invalid() noexcept { return nullptr; }
  static void close(pointer h) noexcept { ::CloseHandle(h); }
};

struct HandleInvalidTraits {
  using pointer = HANDLE;
  static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(pointer h) noexcept { ::CloseHandle(h); }
};

struct FindHandleTraits {
  using pointer = HANDLE;
  static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(pointer h) noexcept { ::FindClose(h); }
};

struct RegKeyTraits {
  using pointer = HKEY;
  static pointer invalid() noexcept { return nullptr; }
  static void close(pointer key) noexcept { ::RegCloseKey(key); }
};

// Threads, processes, events, mutexes, snapshots ... (NULL means none).
using UniqueHandle = UniqueHandleT<HandleNullTraits>;
// CreateFileW results and Toolhelp snapshots (INVALID_HANDLE_VALUE means none).
using UniqueFile = UniqueHandleT<HandleInvalidTraits>;
// FindFirstFileW results.
using UniqueFind = UniqueHandleT<FindHandleTraits>;
// Registry keys from RegOpenKeyExW / RegCreateKeyExW.
using UniqueRegKey = UniqueHandleT<RegKeyTraits>;
