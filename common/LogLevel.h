#pragma once
// Which entry types the file log writes.

#include <cstdint>

enum class LogLevel : std::int32_t {
  None = 0,      // nothing
  Verbose = 1,   // every type
  Brief = 2,     // Information, Warning, Error
  Warning = 3,   // Warning, Error
  Critical = 4,  // every type, as Verbose
};
