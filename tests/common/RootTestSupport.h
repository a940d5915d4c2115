#pragma once
// Test support for tests that name roots: only ever through a drive letter and a share of
// the test's own (HostLinks.h); a test that names a drive's root by "" or "\" makes a
// drive of its own the current one first (WorkingFolder, TestFiles.h).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/common/HostLinks.h"

namespace testsupport {

// Whether a test of roots can go on with its drive letter and share. Under Wine both must
// have been made (a failure otherwise: such a test must not quietly test less); elsewhere
// a missing drive letter skips the test (*skip), and a missing share drops its cases.
inline bool OwnPlacesReady(const MappedDrive& drive, const MappedShare& share, bool* skip) {
  *skip = false;
  if (WineUnixName()) {
    EXPECT_FALSE(drive.Drive().empty()) << "no drive letter could be made to lead to the test's folder";
    EXPECT_FALSE(share.Share().empty()) << "no share could be made to lead to the test's folder";
    return !drive.Drive().empty() && !share.Share().empty();
  }
  *skip = drive.Drive().empty();
  return !*skip;
}

}  // namespace testsupport
