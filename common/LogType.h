#pragma once
// The type of one file-log entry.

#include <cstdint>

enum class LogType : std::int32_t {
  Debug = 0,
  Information = 1,
  Warning = 2,
  Error = 3,
};
