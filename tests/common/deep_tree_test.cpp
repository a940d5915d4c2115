// Every walking file operation on a tree far deeper than a walk that recursed once per
// level could take. Under Wine a call on a path costs time that grows with its depth, so
// a walk of the deepest tree the host allows (about 2,000 one-letter levels) takes
// minutes: the walks run instead with only a little stack left, which a walk whose stack
// use grew with the depth of the tree would overflow many times over.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/FileOps.h"
#include "tests/common/BoundedRun.h"
#include "tests/common/TestFiles.h"

namespace {

using testsupport::ChainFolder;
using testsupport::Exists;
using testsupport::IsFile;
using testsupport::IsFolder;
using testsupport::MakeDir;
using testsupport::ReadBytes;
using testsupport::RunBounded;
using testsupport::WriteBytes;

// A walk that took a kilobyte of stack a level would overflow this within 256 levels.
const size_t kStackLeft = 256 * 1024;
const int kDepth = 600;
const DWORD kWalkTimeoutMs = 240000;

class DeepTreeTest : public ::testing::Test {
 protected:
  std::wstring At(const std::wstring& name) const { return m_dir / name; }

  // A chain of kDepth one-letter folders below At(name) with a 3-byte file "f" at the top,
  // at every 250th level and in the deepest folder; the files.
  std::vector<std::wstring> MakeDeepTree(const std::wstring& name) {
    const std::wstring top = At(name);
    MakeDir(top);
    EXPECT_EQ(kDepth, testsupport::MakeChain(top, kDepth));
    std::vector<std::wstring> files;
    for (int level = 0; level < kDepth; level += 250) files.push_back(ChainFolder(top, level) + L"\\f");
    files.push_back(ChainFolder(top, kDepth) + L"\\f");
    for (const std::wstring& file : files) WriteBytes(file, "abc");
    return files;
  }

  testsupport::TempDir m_dir{L"deep"};
};

TEST_F(DeepTreeTest, DeepTreeIsSizedCopiedAndMoved) {
  const std::vector<std::wstring> files = MakeDeepTree(L"s");
  // Destinations named as short as the source keep the copies within the same limits.
  MakeDir(At(L"t"));
  MakeDir(At(L"u"));
  unsigned int size = 0;
  int copied = -1;
  RunBounded(
      [&] {
        size = FileOps::GetDirectorySize(At(L"s").c_str());
        copied = FileOps::CopyDirectory(At(L"s").c_str(), At(L"t").c_str(), 0);
        FileOps::MoveDirectory(At(L"t").c_str(), At(L"u").c_str());
      },
      kWalkTimeoutMs, kStackLeft);
  EXPECT_EQ(3u * files.size(), size);
  EXPECT_EQ(1, copied);
  for (const std::wstring& file : files) {
    const std::wstring below = file.substr(At(L"s").size());
    EXPECT_EQ("abc", ReadBytes(file));
    EXPECT_EQ("abc", ReadBytes(At(L"u") + below)) << below.size();
    EXPECT_FALSE(Exists(At(L"t") + below)) << below.size();
  }
  // The moving walk keeps the source's folders.
  EXPECT_TRUE(IsFolder(ChainFolder(At(L"t"), kDepth)));
}

TEST_F(DeepTreeTest, DeepTreeIsDeleted) {
  std::vector<std::wstring> files = MakeDeepTree(L"s");
  const std::wstring deepest = ChainFolder(At(L"s"), kDepth);
  for (size_t i = 0; i + 1 < files.size(); ++i) ::DeleteFileW(testsupport::LongForm(files[i]).c_str());

  // The one file at the bottom keeps every folder above it; then all go.
  RunBounded([&] { FileOps::DeleteDirectoryIfEmpty(At(L"s").c_str()); }, kWalkTimeoutMs, kStackLeft);
  EXPECT_TRUE(IsFile(deepest + L"\\f"));
  RunBounded([&] { FileOps::DeleteFiles(deepest.c_str()); }, kWalkTimeoutMs, kStackLeft);
  EXPECT_FALSE(Exists(deepest + L"\\f"));
  RunBounded([&] { FileOps::DeleteDirectoryIfEmpty(At(L"s").c_str()); }, kWalkTimeoutMs, kStackLeft);
  EXPECT_FALSE(Exists(At(L"s")));

  files = MakeDeepTree(L"s");
  int result = 0;
  RunBounded([&] { result = FileOps::DeleteDirectory(At(L"s").c_str(), true); }, kWalkTimeoutMs, kStackLeft);
  EXPECT_EQ(1, result);
  EXPECT_FALSE(Exists(At(L"s")));
}

}  // namespace
