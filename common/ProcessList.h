#pragma once
// Walks a Tool Help snapshot of the running processes. Used by the process operations
// of CShellFolder and by anything that waits for processes by executable name.

#include <windows.h>
#include <tlhelp32.h>

#include <functional>

namespace ProcessList {

// Calls visit for every entry of a fresh snapshot, the first one included (on Windows
// it is the idle process, under Wine a real one); visit returns false to stop.
// false when no snapshot or no first entry could be read.
bool ForEach(const std::function<bool(const PROCESSENTRY32W&)>& visit);

// True when two executable names are equal with the letters A to Z taken without regard
// to case; every other character counts with its case.
bool SameExeName(const wchar_t* a, const wchar_t* b);

}  // namespace ProcessList
