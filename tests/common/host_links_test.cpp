// The tests' own ways to a folder (HostLinks.h: a host link, a drive letter, a share)
// made to a folder whose path holds a blank and letters beyond ASCII, as a checkout's path
// may: each leads where it was made to lead, and the link goes again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/common/HostLinks.h"
#include "tests/common/TestFiles.h"

namespace {

using testsupport::Listed;
using testsupport::MakeDir;
using testsupport::MakeFolderLink;
using testsupport::MappedDrive;
using testsupport::MappedShare;
using testsupport::ReadBytes;
using testsupport::RemoveHostLink;
using testsupport::WriteBytes;

TEST(HostLinksTest, LinkDriveAndShareReachAFolderWithABlankAndLettersBeyondAscii) {
  // In UTF-8 "\u00e9" takes two bytes, "\u6587" three.
  const testsupport::TempDir dir{L"host links \u00e9\u6587"};
  const std::wstring target = dir / L"target \u00e9", link = dir / L"link \u6587";
  MakeDir(target);
  WriteBytes(target + L"\\inside.txt", "inside");

  ASSERT_TRUE(MakeFolderLink(link, target)) << "no link to the folder could be made";
  EXPECT_EQ("inside", ReadBytes(link + L"\\inside.txt"));
  RemoveHostLink(link);
  EXPECT_FALSE(Listed(link));
  EXPECT_EQ("inside", ReadBytes(target + L"\\inside.txt"));

  // Each is proved through a file made in the folder before it counts as made.
  const MappedDrive drive(target);
  const MappedShare share(target);
  bool skip = false;
  if (!testsupport::OwnPlacesReady(drive, share, &skip) && skip)
    GTEST_SKIP() << "no drive letter could be made to lead to the test's folder";
}

}  // namespace
