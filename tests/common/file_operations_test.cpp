/*
 * Runs the FileOps helpers against a real scratch folder under the temp path. Each FileOpsTest
 * test gets a fresh folder from SetUp, builds files, folders and folder links with the testsupport
 * helpers, calls FileOps, and checks both the result code and what is left on disk. TearDown
 * removes links before the tree, so no deletion walks through a link into its target. Some tests
 * map a drive letter or share onto a test folder and set the working folder, so empty or root
 * texts resolve somewhere harmless. PendingRenames saves and restores the registry value that the
 * reboot-scheduling test rewrites.
 */
#include <windows.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/FileOps.h"
#include "tests/common/HostLinks.h"
#include "tests/common/TestFiles.h"

namespace {

using testsupport::Exists;
using testsupport::MakeFolderLink;
using testsupport::RemoveHostLink;
using testsupport::IsFile;
using testsupport::IsFolder;
using testsupport::Listing;
using testsupport::LongForm;
using testsupport::MakeDir;
using testsupport::MakeSizedFile;
using testsupport::ReadBytes;
using testsupport::RemoveTree;
using testsupport::WriteBytes;

// ---- Fixture helpers ----------------------------------------------------------------

// Removes every link of a test tree first, while their targets still exist.
void RemoveLinks(const std::wstring& folder) {
  // The helpers test below expects a call on an empty text or any spelling of a root to yield one
  // nonfatal failure mentioning "refused", so this guard must run before anything is listed.
  if (!testsupport::MayDeleteIn(folder, "RemoveLinks")) return;
  for (const std::wstring& name : Listing(folder)) {
    const std::wstring path = folder + L"\\" + name;
    // The long form keeps the attribute lookup working for entries past MAX_PATH, such as the five
    // 220-character levels of the long-path test.
    DWORD a = ::GetFileAttributesW(LongForm(path).c_str());
    // Files and entries whose attributes cannot be read are skipped, because only folders can be
    // folder links here.
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // A plain folder is searched for nested links. A reparse-point folder is first removed as a
    // folder, and RemoveHostLink is the fallback when the host refuses that.
    if (!(a & FILE_ATTRIBUTE_REPARSE_POINT))
      RemoveLinks(path);
    else if (!::RemoveDirectoryW(path.c_str()))
      RemoveHostLink(path);
  }
}

// Every test works only below m_root, which SetUp creates and TearDown removes with everything in
// it.
class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The process id and tick count make the name unique across runs and tests. For example, pid
    // 4242 at tick 9000 gives "<temp>fileops_4242_9000". GetTempPathW already ends with a
    // backslash, so none is added.
    m_root = std::wstring(temp) + L"fileops_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
             std::to_wstring(::GetTickCount());
    if (!m_root.empty() && m_root.back() == L'\\') m_root.pop_back();
    // This is fatal on purpose: every path from At depends on this folder existing and being new.
    ASSERT_TRUE(::CreateDirectoryW(m_root.c_str(), nullptr));
  }
  void TearDown() override {
    // Links go first while their targets still exist, so RemoveTree meets no link that could lead
    // it back into the tree (the loop link) or into root\outside.
    RemoveLinks(m_root);
    RemoveTree(m_root);
  }

  // The relative part may hold further backslashes, for example At(L"a\\b\\c.txt").
  std::wstring At(const std::wstring& relative) const { return m_root + L"\\" + relative; }

  // root\<name>: the small tree.
  std::wstring MakeSmallTree(const std::wstring& name) {
    const std::wstring top = At(name);
    // Judging by the expectations below, the tree holds a (10 'a'), sub\b (20 'b') and
    // sub\deeper\c (30 'c'), 60 bytes in all.
    testsupport::MakeSmallTree(top);
    return top;
  }

  // root\outside holding keep.txt and an empty folder, and <folder>\link pointing at it.
  std::wstring MakeLinkToOutside(const std::wstring& folder) {
    const std::wstring outside = At(L"outside");
    MakeDir(outside);
    MakeDir(outside + L"\\empty");
    WriteBytes(outside + L"\\keep.txt", std::string(1000, 'k'));
    // It returns an empty text when no link could be made; callers assert on that before relying
    // on the link.
    return MakeFolderLink(folder + L"\\link", outside) ? outside : std::wstring();
  }

  void ExpectOutsideUntouched(const std::wstring& outside) {
    // Any walk that followed the link would have changed or removed these 1000 bytes or the empty
    // folder.
    EXPECT_EQ(ReadBytes(outside + L"\\keep.txt"), std::string(1000, 'k'));
    EXPECT_TRUE(IsFolder(outside + L"\\empty"));
  }

  std::wstring m_root;
};

// ---- Existence, sizes and times -----------------------------------------------------

TEST_F(FileOpsTest, ExistenceTellsFilesFromFolders) {
  WriteBytes(At(L"f.txt"), "x");
  MakeDir(At(L"d"));
  struct Case {
    std::wstring path;
    int file, dir;
  } cases[] = {{At(L"f.txt"), 1, 0}, {At(L"d"), 0, 1}, {At(L"missing"), 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileOps::FileExist(c.path.c_str()), c.file) << c.path.c_str();
    EXPECT_EQ(FileOps::DirExist(c.path.c_str()), c.dir) << c.path.c_str();
  }
}

TEST_F(FileOpsTest, SizesAndTimesFromTheFileStatus) {
  WriteBytes(At(L"ten"), std::string(10, 'x'));
  MakeDir(At(L"d"));
  EXPECT_EQ(FileOps::GetFileSize(At(L"ten").c_str()), 10u);
  // A folder reports size 0 like a missing path, so size alone cannot tell a folder from a missing
  // file.
  EXPECT_EQ(FileOps::GetFileSize(At(L"d").c_str()), 0u);
  EXPECT_EQ(FileOps::GetFileSize(At(L"missing").c_str()), 0u);
  EXPECT_EQ(FileOps::GetFileLastWriteTime(At(L"missing").c_str()), 0);
  EXPECT_EQ(FileOps::GetFileCreationTime(At(L"missing").c_str()), 0);
  EXPECT_EQ(FileOps::GetFileLastAccessTime(At(L"missing").c_str()), 0);

  // 2021-01-01 00:00:00 UTC written, 2022-01-01 accessed.
  const long long written = 1609459200, accessed = 1640995200;
  auto toFileTime = [](long long seconds) {
    ULARGE_INTEGER t;
    // This converts seconds since 1970 into FILETIME's 100-ns ticks since 1601, where
    // 116444736000000000 is the standard gap between the two epochs. Zero seconds gives exactly
    // that gap.
    t.QuadPart = static_cast<ULONGLONG>(seconds) * 10000000ULL + 116444736000000000ULL;
    FILETIME ft = {t.LowPart, t.HighPart};
    return ft;
  };
  // FILE_WRITE_ATTRIBUTES is enough for SetFileTime, and share mode 0 keeps others out while the
  // times are set.
  HANDLE file = ::CreateFileW(At(L"ten").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME w = toFileTime(written), a = toFileTime(accessed);
  // Passing nullptr for creation leaves it as it is, which is why only "greater than 0" is checked
  // for it below.
  ASSERT_TRUE(::SetFileTime(file, nullptr, &a, &w));
  ::CloseHandle(file);
  // The values round-trip to whole seconds since 1970, so FileOps must undo the same epoch shift
  // and tick scale.
  EXPECT_EQ(FileOps::GetFileLastWriteTime(At(L"ten").c_str()), written);
  EXPECT_EQ(FileOps::GetFileLastAccessTime(At(L"ten").c_str()), accessed);
  EXPECT_GT(FileOps::GetFileCreationTime(At(L"ten").c_str()), 0);
}

TEST_F(FileOpsTest, FilesOfTwoGibibytesOrMoreAreUnreadable) {
  MakeSizedFile(At(L"just_below"), 0x7FFFFFFFLL);
  MakeSizedFile(At(L"two_gib"), 0x80000000LL);
  MakeSizedFile(At(L"five_gib"), 5LL << 30);
  // 0x7FFFFFFF (2,147,483,647 bytes) is still reported. One byte more, 0x80000000, and 5 GiB both
  // make every status query below give 0.
  EXPECT_EQ(FileOps::GetFileSize(At(L"just_below").c_str()), 0x7FFFFFFFu);
  for (const wchar_t* name : {L"two_gib", L"five_gib"}) {
    EXPECT_EQ(FileOps::GetFileSize(At(name).c_str()), 0u) << name;
    EXPECT_EQ(FileOps::GetFileLastWriteTime(At(name).c_str()), 0) << name;
    EXPECT_EQ(FileOps::GetFileCreationTime(At(name).c_str()), 0) << name;
    EXPECT_EQ(FileOps::GetFileLastAccessTime(At(name).c_str()), 0) << name;
  }
}

TEST_F(FileOpsTest, DirectorySizeSumsTheTree) {
  const std::wstring tree = MakeSmallTree(L"tree");
  // The result is 10 + 20 + 30 from the small tree.
  EXPECT_EQ(FileOps::GetDirectorySize(tree.c_str()), 60u);
  MakeDir(At(L"empty"));
  EXPECT_EQ(FileOps::GetDirectorySize(At(L"empty").c_str()), 0u);
  // A missing folder gives 1, not 0, which keeps it apart from an empty folder.
  EXPECT_EQ(FileOps::GetDirectorySize(At(L"missing").c_str()), 1u);
  EXPECT_EQ(FileOps::GetDirectorySize(L""), 1u);  // not the drive's root

  // A file of 2 GiB adds nothing.
  MakeSizedFile(tree + L"\\sub\\huge", 0x80000000LL);
  // The 2 GiB file counts as 0, matching GetFileSize, so the sum stays at 60.
  EXPECT_EQ(FileOps::GetDirectorySize(tree.c_str()), 60u);
}

TEST_F(FileOpsTest, DirectorySizeWrapsModulo4GiB) {
  const std::wstring tree = At(L"big");
  MakeDir(tree);
  MakeDir(tree + L"\\sub");
  for (const wchar_t* name : {L"\\one", L"\\two", L"\\sub\\three"}) MakeSizedFile(tree + name, 0x7FFFFFFFLL);
  WriteBytes(tree + L"\\small", std::string(5, 's'));
  // The sum is 3 × 2,147,483,647 + 5 = 6,442,450,946 bytes. Masking with 0xFFFFFFFF leaves
  // 6,442,450,946 − 4,294,967,296 = 2,147,483,650, the expected unsigned 32-bit sum.
  const unsigned long long total = 3ULL * 0x7FFFFFFFULL + 5ULL;
  EXPECT_EQ(FileOps::GetDirectorySize(tree.c_str()), static_cast<unsigned int>(total & 0xFFFFFFFFULL));
}

TEST_F(FileOpsTest, FileTypeNameCopiesAsWcsncpy) {
  WriteBytes(At(L"doc.txt"), "text");
  wchar_t full[80];
  ASSERT_EQ(FileOps::GetFileTypeName(At(L"doc.txt").c_str(), full, 80), 1);
  ASSERT_GT(std::wcslen(full), 3u);
  wchar_t cut[6];
  // The '#' filler shows whether anything was written past the three characters allowed.
  std::fill(cut, cut + 6, L'#');
  ASSERT_EQ(FileOps::GetFileTypeName(At(L"doc.txt").c_str(), cut, 3), 1);
  EXPECT_EQ(std::wstring(cut, 3), std::wstring(full, 3));
  EXPECT_EQ(cut[3], L'#');  // no terminator, nothing beyond the count
  // A missing file gives 0, and `full` keeps its earlier content unchecked.
  EXPECT_EQ(FileOps::GetFileTypeName(At(L"missing.txt").c_str(), full, 80), 0);
}

// ---- Creating folders ---------------------------------------------------------------

TEST_F(FileOpsTest, MakeSureDirExistCases) {
  // Because afile is a file, the case that runs through it must fail without creating afile\x.
  WriteBytes(At(L"afile"), "x");
  // The working folder is set to the test folder so that the relative cases ("bare_name",
  // "h\\i\\j.txt") land under m_root.
  const testsupport::WorkingFolder working(m_root);
  ASSERT_TRUE(working.Set());
  std::wstring longPath = m_root;
  // Six 200-character segments, named with 'p' through 'u', push the folder path past 1,200
  // characters, well over MAX_PATH.
  for (int i = 0; i < 6; ++i) longPath += L"\\" + std::wstring(200, static_cast<wchar_t>(L'p' + i));
  struct Case {
    std::wstring path;
    int result;
    std::vector<std::wstring> folders;     // must exist afterwards
    std::vector<std::wstring> notCreated;  // must not exist
  } cases[] = {
      {At(L"a\\b\\c.txt"), 1, {At(L"a"), At(L"a\\b")}, {At(L"a\\b\\c.txt")}},
      {At(L"d\\e\\"), 1, {At(L"d"), At(L"d\\e")}, {}},
      {m_root + L"/f/g/c.txt", 1, {At(L"f"), At(L"f\\g")}, {At(L"f\\g\\c.txt")}},
      {L"bare_name", 1, {}, {At(L"bare_name")}},
      {L"h\\i\\j.txt", 1, {At(L"h"), At(L"h\\i")}, {At(L"h\\i\\j.txt")}},  // relative, first folder missing
      {L"", 0, {}, {}},
      {At(L"afile\\x\\y.txt"), 0, {}, {At(L"afile\\x")}},
      {longPath + L"\\leaf.txt", 1, {longPath}, {longPath + L"\\leaf.txt"}},
  };
  for (const Case& c : cases) {
    // The cases run in order against the same folder, so an earlier case's folders are still there
    // for later ones. The last segment is treated as a file name and never created, unless the
    // text ends with a separator.
    EXPECT_EQ(FileOps::MakeSureDirExist(c.path.c_str()), c.result) << c.path.c_str();
    for (const std::wstring& f : c.folders) EXPECT_TRUE(IsFolder(f)) << f.c_str();
    for (const std::wstring& f : c.notCreated) EXPECT_FALSE(Exists(f)) << f.c_str();
  }
  // A null pointer fails like the empty text.
  EXPECT_EQ(FileOps::MakeSureDirExist(nullptr), 0);
  // Existing folders: still 1.
  EXPECT_EQ(FileOps::MakeSureDirExist(At(L"a\\b\\c.txt").c_str()), 1);
}

TEST_F(FileOpsTest, MakeDirUnderBothNames) {
  EXPECT_TRUE(FileOps::MakeDir(At(L"one").c_str()));
  // A second call on the same folder fails, unlike MakeSureDirExist, which still reports 1 for
  // folders that exist.
  EXPECT_FALSE(FileOps::MakeDir(At(L"one").c_str()));
  EXPECT_TRUE(FileOps::CreateDirectoryW(At(L"two").c_str()));
  // The parent folder is not created, so a missing parent makes the call fail.
  EXPECT_FALSE(FileOps::CreateDirectoryW(At(L"missing\\three").c_str()));
  EXPECT_TRUE(IsFolder(At(L"one")));
  EXPECT_TRUE(IsFolder(At(L"two")));
}

// ---- Deleting -----------------------------------------------------------------------

TEST_F(FileOpsTest, RemoveFileAndDeleteFiles) {
  WriteBytes(At(L"x"), "x");
  EXPECT_NE(FileOps::RemoveFile(At(L"x").c_str()), 0);
  // The file is already gone, so the second removal reports 0.
  EXPECT_EQ(FileOps::RemoveFile(At(L"x").c_str()), 0);
  WriteBytes(At(L"y"), "y");
  EXPECT_NE(FileOps::DeleteFileW(At(L"y").c_str()), 0);
  EXPECT_FALSE(Exists(At(L"y")));

  const std::wstring tree = MakeSmallTree(L"tree");
  WriteBytes(tree + L"\\second", "2");
  // Only files directly in the folder are deleted. Subfolders and their files stay, as checked
  // below.
  FileOps::DeleteFiles(tree.c_str());
  EXPECT_FALSE(Exists(tree + L"\\a"));
  EXPECT_FALSE(Exists(tree + L"\\second"));
  EXPECT_TRUE(IsFile(tree + L"\\sub\\b"));
  EXPECT_TRUE(IsFile(tree + L"\\sub\\deeper\\c"));
}

TEST_F(FileOpsTest, DeleteDirectoryIfEmptyKeepsThePathToAFile) {
  const std::wstring top = At(L"top");
  MakeDir(top);
  MakeDir(top + L"\\e1");
  MakeDir(top + L"\\e2");
  MakeDir(top + L"\\e2\\e3");
  MakeDir(top + L"\\keep");
  MakeDir(top + L"\\keep\\deep");
  MakeDir(top + L"\\keep\\deep\\gone");
  WriteBytes(top + L"\\keep\\deep\\file.txt", "f");
  // Empty folders are removed from the bottom up (e2\e3 before e2), and every folder on the path
  // to file.txt stays.
  EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(top.c_str()));
  EXPECT_FALSE(Exists(top + L"\\e1"));
  EXPECT_FALSE(Exists(top + L"\\e2"));
  EXPECT_FALSE(Exists(top + L"\\keep\\deep\\gone"));
  EXPECT_TRUE(IsFile(top + L"\\keep\\deep\\file.txt"));
  // A missing folder still counts as success.
  EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(At(L"missing").c_str()));

  MakeDir(At(L"all_empty"));
  MakeDir(At(L"all_empty\\x"));
  // When nothing under it holds a file, the top folder itself is removed as well.
  EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(At(L"all_empty").c_str()));
  EXPECT_FALSE(Exists(At(L"all_empty")));
}

TEST_F(FileOpsTest, DeleteDirectoryRecursiveAndNot) {
  const std::wstring tree = MakeSmallTree(L"tree");
  // Without recursion only an empty folder can go, so a tree with files gives 0 and stays whole.
  EXPECT_EQ(FileOps::DeleteDirectory(tree.c_str(), false), 0);  // not empty
  EXPECT_TRUE(IsFolder(tree));
  EXPECT_EQ(FileOps::DeleteDirectory(tree.c_str(), true), 1);
  EXPECT_FALSE(Exists(tree));
  MakeDir(At(L"empty"));
  EXPECT_NE(FileOps::DeleteDirectory(At(L"empty").c_str(), false), 0);
  EXPECT_FALSE(Exists(At(L"empty")));
  // A missing folder counts as already deleted.
  EXPECT_EQ(FileOps::DeleteDirectory(At(L"missing").c_str(), true), 1);
}

TEST_F(FileOpsTest, DeleteDirectoryStopsInTheFolderOfAFileInUse) {
  const std::wstring tree = At(L"tree");
  MakeDir(tree);
  MakeDir(tree + L"\\other");
  WriteBytes(tree + L"\\other\\o.txt", "o");
  MakeDir(tree + L"\\busy");
  for (const wchar_t* name : {L"f1", L"f2", L"f3", L"f4", L"held", L"f5", L"f6"})
    WriteBytes(tree + L"\\busy\\" + name, "x");
  // Share mode 0 with the handle kept open makes every other deletion of "held" fail until
  // CloseHandle.
  HANDLE held = ::CreateFileW((tree + L"\\busy\\held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // If the host allowed the deletion, the checks below would prove nothing, so the test stops
  // here.
  ASSERT_FALSE(::DeleteFileW((tree + L"\\busy\\held").c_str())) << "the host does not refuse the deletion";
  // Listing is taken as the order in which the walk meets busy's entries, so "before" and "after"
  // held can be compared.
  const std::vector<std::wstring> order = Listing(tree + L"\\busy");

  // The recursive delete still reports 1 when one file cannot be removed.
  EXPECT_EQ(FileOps::DeleteDirectory(tree.c_str(), true), 1);
  ::CloseHandle(held);

  bool afterHeld = false;
  // Entries listed before held must be gone, and entries after it must remain. So the walk leaves
  // busy at the first failure, keeps busy and tree, and still goes on to the sibling "other",
  // which is removed.
  for (const std::wstring& name : order) {
    if (name == L"held") {
      afterHeld = true;
      EXPECT_TRUE(IsFile(tree + L"\\busy\\held"));
      continue;
    }
    EXPECT_EQ(Exists(tree + L"\\busy\\" + name), afterHeld) << name.c_str();
  }
  EXPECT_TRUE(IsFolder(tree + L"\\busy"));
  EXPECT_TRUE(IsFolder(tree));
  EXPECT_FALSE(Exists(tree + L"\\other"));
}

// The tests' own deleting helpers refuse what the deleting walks refuse, as a test
// failure: an empty text and every spelling of a drive's or a share's root. The roots are
// a drive and a share of the test's own leading to a folder with a marker, and the current
// folder lies on that drive, so that "" and "\" name it too.
TEST_F(FileOpsTest, TestHelpersRefuseEmptyTextsAndRoots) {
  const std::wstring place = At(L"place");
  MakeDir(place);
  MakeDir(place + L"\\sub");
  WriteBytes(place + L"\\marker.txt", "marker");
  // The drive and the share both lead to place, so a helper that ignored its refusal would delete
  // the marker or sub.
  const testsupport::MappedDrive drive(place);
  const testsupport::MappedShare share(place);
  ASSERT_FALSE(drive.Drive().empty()) << "no drive letter could be made to lead to the test's folder";
  // A share is required only when testsupport::WineUnixName() is true. Otherwise the share
  // spellings are tried only if a share was made.
  if (testsupport::WineUnixName()) {
    ASSERT_FALSE(share.Share().empty()) << "no share could be made to lead to the test's folder";
  }
  // The working folder lies on the mapped drive, so "", "\\" and "/" resolve to that drive's root,
  // which is place.
  const testsupport::WorkingFolder working(drive.Drive() + L"\\sub");
  ASSERT_TRUE(working.Set());

  const std::wstring d = drive.Drive();
  // d + "\\sub\\.." names the drive root after normalisation, and the "\\\\?\\" form names it
  // without normalisation.
  std::vector<std::wstring> texts = {L"",           L"\\",        L"/",       d,
                                     d + L"\\",     d + L"/",     d + L"\\sub\\..", L"\\\\?\\" + d + L"\\"};
  if (!share.Share().empty()) {
    const std::wstring s = share.Share();
    // Dropping one backslash from a share text such as "\\\\host\\name" yields
    // "\\\\?\\UNC\\host\\name".
    for (const std::wstring& text : {s, s + L"\\", s + L"\\sub\\..", L"\\\\?\\UNC" + s.substr(1)}) texts.push_back(text);
  }
  const struct {
    const char* name;
    std::function<void(const std::wstring&)> call;
  } helpers[] = {
      {"RemoveTree", [](const std::wstring& text) { RemoveTree(text); }},
      {"RemoveLinks", [](const std::wstring& text) { RemoveLinks(text); }},
      {"RemoveHostLink", [](const std::wstring& text) { RemoveHostLink(text); }},
  };
  for (const auto& helper : helpers) {
    for (const std::wstring& text : texts) {
      // The wide text is narrowed one character at a time, which is enough for the plain
      // characters used here.
      SCOPED_TRACE(std::string(helper.name) + " \"" + std::string(text.begin(), text.end()) + "\"");
      // The mappings are checked on every round, so a refusal is never credited to a mapping that
      // has stopped leading to place.
      ASSERT_TRUE(drive.Verify());
      ASSERT_TRUE(share.Share().empty() || share.Verify());
      // This passes only if the call reports exactly one nonfatal failure containing "refused".
      EXPECT_NONFATAL_FAILURE(helper.call(text), "refused");
      // The marker and sub must survive every helper and every spelling.
      EXPECT_EQ("marker", ReadBytes(place + L"\\marker.txt"));
      EXPECT_TRUE(IsFolder(place + L"\\sub"));
    }
  }
}

TEST_F(FileOpsTest, LinksToOutsideAreNeverFollowed) {
  const std::wstring tree = MakeSmallTree(L"tree");
  const std::wstring outside = MakeLinkToOutside(tree);
  ASSERT_FALSE(outside.empty()) << "the link helper could not make a folder link";
  // The loop link points back at the top, so a walk that followed links would recurse forever.
  ASSERT_TRUE(MakeFolderLink(tree + L"\\sub\\loop", tree));  // a cycle back to the top

  // Neither link adds anything: the outside file's 1000 bytes are not counted and the loop is not
  // entered.
  EXPECT_EQ(FileOps::GetDirectorySize(tree.c_str()), 60u);

  MakeDir(At(L"copy"));
  // The real content is copied, but nothing is copied through either link.
  EXPECT_EQ(FileOps::CopyDirectory(tree.c_str(), At(L"copy").c_str(), 1), 1);
  EXPECT_TRUE(IsFile(At(L"copy\\sub\\deeper\\c")));
  EXPECT_FALSE(Exists(At(L"copy\\link\\keep.txt")));
  EXPECT_FALSE(Exists(At(L"copy\\sub\\loop\\a")));

  // The tree holds files, so nothing is removed here, and the link's target must not be treated as
  // part of the tree.
  EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(tree.c_str()));
  ExpectOutsideUntouched(outside);

  MakeDir(At(L"moved"));
  // The files move while the folder links stay where they are.
  FileOps::MoveDirectory(tree.c_str(), At(L"moved").c_str());
  EXPECT_TRUE(IsFile(At(L"moved\\sub\\deeper\\c")));
  EXPECT_FALSE(Exists(At(L"moved\\link\\keep.txt")));
  ExpectOutsideUntouched(outside);

  // Whether the host lets a link be removed as a folder (Windows does, Wine 8 does not).
  ASSERT_TRUE(MakeFolderLink(At(L"probe"), outside));
  // A successful probe also removes the probe link. A failed one leaves it for TearDown.
  const bool linksRemovable = ::RemoveDirectoryW(At(L"probe").c_str()) != 0;
  ExpectOutsideUntouched(outside);

  // The files and plain folders go. Whether the tree folder itself remains depends only on whether
  // its two links can be removed as folders.
  EXPECT_EQ(FileOps::DeleteDirectory(tree.c_str(), true), 1);
  ExpectOutsideUntouched(outside);
  EXPECT_FALSE(Exists(tree + L"\\a"));
  EXPECT_FALSE(Exists(tree + L"\\sub\\deeper"));
  EXPECT_EQ(Exists(tree), !linksRemovable);


  // A link given as the tree itself goes as a link.
  ASSERT_FALSE(MakeLinkToOutside(m_root).empty());
  // Deleting the link path itself must remove only the link, never root\outside.
  EXPECT_EQ(FileOps::DeleteDirectory(At(L"link").c_str(), true), 1);
  EXPECT_EQ(Exists(At(L"link")), !linksRemovable);
  ExpectOutsideUntouched(outside);
}

// ---- Moving and copying -------------------------------------------------------------

TEST_F(FileOpsTest, SingleFileMoveAndCopyRules) {
  using Fn = int (*)(const wchar_t*, const wchar_t*, int);
  struct Case {
    const char* what;
    Fn fn;
    // The third argument differs by function: MvFile takes 1 to overwrite, while CpFile and
    // CopyFileW take 1 to fail when the destination exists.
    int third;
    bool destinationExists;
    int expected;          // 1 success, 0 failure
    std::string destAfter;  // content of the destination afterwards
    bool sourceStays;
  } cases[] = {
      {"MvFile keep existing", &FileOps::MvFile, 0, true, 0, "old", true},
      {"MoveFileW keep existing", &FileOps::MoveFileW, 0, true, 0, "old", true},
      {"MvFile overwrite", &FileOps::MvFile, 1, true, 1, "new", false},
      {"MvFile to new name", &FileOps::MvFile, 0, false, 1, "new", false},
      {"CpFile fail if exists", &FileOps::CpFile, 1, true, 0, "old", true},
      {"CopyFileW fail if exists", &FileOps::CopyFileW, 1, true, 0, "old", true},
      {"CpFile replace", &FileOps::CpFile, 0, true, 1, "new", true},
      {"CpFile to new name", &FileOps::CpFile, 1, false, 1, "new", true},
  };
  // Each case gets its own srcN and dstN so no case sees another's leftovers.
  int n = 0;
  for (const Case& c : cases) {
    const std::wstring source = At(L"src" + std::to_wstring(n)), destination = At(L"dst" + std::to_wstring(n));
    ++n;
    WriteBytes(source, "new");
    if (c.destinationExists) WriteBytes(destination, "old");
    // Only success against failure is compared, because the functions may return any nonzero value
    // on success.
    EXPECT_EQ(c.fn(source.c_str(), destination.c_str(), c.third) != 0, c.expected != 0) << c.what;
    EXPECT_EQ(ReadBytes(destination), c.destAfter) << c.what;
    EXPECT_EQ(IsFile(source), c.sourceStays) << c.what;
  }

  // Onto an existing folder the move is tried (and fails) even without overwrite.
  WriteBytes(At(L"lone"), "l");
  MakeDir(At(L"folder"));
  EXPECT_EQ(FileOps::MvFile(At(L"lone").c_str(), At(L"folder").c_str(), 0), 0);
  // The failed move leaves the source in place.
  EXPECT_TRUE(IsFile(At(L"lone")));
}

TEST_F(FileOpsTest, MoveDirectoryMovesFilesAndKeepsSourceFolders) {
  const std::wstring tree = MakeSmallTree(L"tree");
  const std::wstring target = At(L"target");
  MakeDir(target);
  MakeDir(target + L"\\sub");
  WriteBytes(target + L"\\a", "old");
  FileOps::MoveDirectory(tree.c_str(), target.c_str());
  // Existing destination files are replaced without being asked.
  EXPECT_EQ(ReadBytes(target + L"\\a"), std::string(10, 'a'));  // replaced
  EXPECT_EQ(ReadBytes(target + L"\\sub\\b"), std::string(20, 'b'));
  EXPECT_EQ(ReadBytes(target + L"\\sub\\deeper\\c"), std::string(30, 'c'));
  // Only files move; the source's folders remain, now empty.
  EXPECT_TRUE(IsFolder(tree + L"\\sub\\deeper"));
  EXPECT_FALSE(Exists(tree + L"\\a"));
  EXPECT_FALSE(Exists(tree + L"\\sub\\deeper\\c"));
}

TEST_F(FileOpsTest, CopyDirectoryOverwriteRules) {
  const std::wstring source = At(L"source");
  MakeDir(source);
  WriteBytes(source + L"\\f", "new");
  const std::wstring target = At(L"target");
  MakeDir(target);
  WriteBytes(target + L"\\f", "old");
  // With overwrite 0, the existing f keeps its old content.
  EXPECT_EQ(FileOps::CopyDirectory(source.c_str(), target.c_str(), 0), 1);  // stops, still 1
  EXPECT_EQ(ReadBytes(target + L"\\f"), "old");
  EXPECT_EQ(FileOps::CopyDirectory(source.c_str(), target.c_str(), 1), 1);
  EXPECT_EQ(ReadBytes(target + L"\\f"), "new");

  const std::wstring tree = MakeSmallTree(L"tree");
  MakeDir(At(L"fresh"));
  EXPECT_EQ(FileOps::CopyDirectory(tree.c_str(), At(L"fresh").c_str(), 0), 1);
  EXPECT_EQ(ReadBytes(At(L"fresh\\sub\\deeper\\c")), std::string(30, 'c'));
  // A copy leaves the source as it was.
  EXPECT_EQ(ReadBytes(tree + L"\\sub\\deeper\\c"), std::string(30, 'c'));

  // The destination itself is not created.
  EXPECT_EQ(FileOps::CopyDirectory(tree.c_str(), At(L"nowhere").c_str(), 1), 1);
  EXPECT_FALSE(Exists(At(L"nowhere")));
  // A source that cannot be listed gives 0.
  EXPECT_EQ(FileOps::CopyDirectory(At(L"missing").c_str(), At(L"fresh").c_str(), 1), 0);
}

// No destination: a copy or move writes nothing (an empty text would name the current
// drive's root, here a drive of the test's own) and the source stays; the copy of a
// source that can be listed gives 1.
TEST_F(FileOpsTest, NoDestinationWritesNothing) {
  const std::wstring tree = MakeSmallTree(L"tree");
  const std::wstring driveFolder = At(L"drive");
  MakeDir(driveFolder);
  const testsupport::MappedDrive drive(driveFolder);
  ASSERT_FALSE(drive.Drive().empty()) << "no drive letter could be made to lead to the test's folder";
  // The working folder at the mapped drive's root means an empty destination would write into
  // driveFolder, which must stay empty.
  const testsupport::WorkingFolder working(drive.Drive() + L"\\");
  ASSERT_TRUE(working.Set());
  ASSERT_TRUE(drive.Verify());
  EXPECT_EQ(FileOps::CopyDirectory(tree.c_str(), L"", 1), 1);
  EXPECT_TRUE(Listing(driveFolder).empty());
  ASSERT_TRUE(drive.Verify());
  FileOps::MoveDirectory(tree.c_str(), L"");
  EXPECT_TRUE(Listing(driveFolder).empty());
  // The move to no destination leaves the source's files where they were.
  EXPECT_EQ(ReadBytes(tree + L"\\sub\\deeper\\c"), std::string(30, 'c'));
}

TEST_F(FileOpsTest, WalksKeepOutOfADestinationInsideTheSource) {
  const std::wstring tree = MakeSmallTree(L"tree");
  MakeDir(tree + L"\\inner");
  // The walk must skip the destination folder, or it would copy inner into inner repeatedly.
  EXPECT_EQ(FileOps::CopyDirectory(tree.c_str(), (tree + L"\\inner").c_str(), 0), 1);
  EXPECT_TRUE(IsFile(tree + L"\\inner\\sub\\deeper\\c"));
  EXPECT_FALSE(Exists(tree + L"\\inner\\inner"));

  // Deeper than a direct child: the walk must not copy what it creates.
  MakeDir(tree + L"\\x");
  MakeDir(tree + L"\\x\\y");
  // The folder x\y is created by the walk's own writes, which the walk must not copy again.
  EXPECT_EQ(FileOps::CopyDirectory(tree.c_str(), (tree + L"\\x\\y").c_str(), 0), 1);
  EXPECT_TRUE(IsFile(tree + L"\\x\\y\\a"));
  EXPECT_FALSE(Exists(tree + L"\\x\\y\\x\\y"));

  const std::wstring moving = MakeSmallTree(L"moving");
  MakeDir(moving + L"\\inner");
  // The files move into inner while inner itself is not moved into itself.
  FileOps::MoveDirectory(moving.c_str(), (moving + L"\\inner").c_str());
  EXPECT_TRUE(IsFile(moving + L"\\inner\\a"));
  EXPECT_TRUE(IsFile(moving + L"\\inner\\sub\\deeper\\c"));
  EXPECT_FALSE(Exists(moving + L"\\inner\\inner"));
  EXPECT_FALSE(Exists(moving + L"\\a"));
}

TEST_F(FileOpsTest, WalksHandlePathsBeyondTheClassicLimits) {
  // Five levels of 220-character names: entry paths far beyond 1,024 characters.
  const std::wstring top = At(L"long");
  MakeDir(top);
  std::wstring deep = top;
  for (int i = 0; i < 5; ++i) {
    // Each level adds 221 characters, for more than 1,100 characters below the root.
    deep += L"\\" + std::wstring(220, static_cast<wchar_t>(L'a' + i));
    MakeDir(deep);
  }
  ASSERT_TRUE(IsFolder(deep));
  WriteBytes(deep + L"\\file.txt", std::string(123, 'z'));
  EXPECT_EQ(FileOps::GetDirectorySize(top.c_str()), 123u);

  MakeDir(At(L"copy"));
  EXPECT_EQ(FileOps::CopyDirectory(top.c_str(), At(L"copy").c_str(), 0), 1);
  // The copy's path is the deep path with the top prefix replaced by the copy folder.
  const std::wstring copied = At(L"copy") + deep.substr(top.size()) + L"\\file.txt";
  EXPECT_EQ(ReadBytes(copied), std::string(123, 'z'));

  // Removal has to reach the bottom of the long path and work back up to remove top.
  EXPECT_EQ(FileOps::DeleteDirectory(top.c_str(), true), 1);
  EXPECT_FALSE(Exists(top));
}

// ---- Scheduling for the next restart ------------------------------------------------

class PendingRenames {
 public:
  // The value and whether it existed are saved at construction. The destructor writes the value
  // back or deletes it, and does nothing if the key cannot be opened for writing.
  PendingRenames() { m_saved = Read(&m_had); }
  ~PendingRenames() {
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (m_had)
      ::RegSetValueExW(key, kValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(m_saved.data()),
                       static_cast<DWORD>(m_saved.size() * sizeof(wchar_t)));
    else
      ::RegDeleteValueW(key, kValue);
    ::RegCloseKey(key);
  }
  // The first query asks only for the size, and the second fills a buffer with one spare
  // character. The text is then cut to the bytes returned; for example, 10 bytes gives 6
  // characters, then 5. *present tells an absent value apart from an empty one, and type is filled
  // only when given.
  static std::wstring Read(bool* present, DWORD* type = nullptr) {
    *present = false;
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return L"";
    DWORD size = 0;
    std::wstring data;
    if (::RegQueryValueExW(key, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      data.resize(size / sizeof(wchar_t) + 1);
      ::RegQueryValueExW(key, kValue, nullptr, type, reinterpret_cast<BYTE*>(&data[0]), &size);
      data.resize(size / sizeof(wchar_t));
      *present = true;
    }
    ::RegCloseKey(key);
    return data;
  }
  // Scheduling then starts from no pending operation at all.
  static void Remove() {
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    ::RegDeleteValueW(key, kValue);
    ::RegCloseKey(key);
  }

 private:
  static constexpr const wchar_t* kKey = L"System\\CurrentControlSet\\Control\\Session Manager";
  static constexpr const wchar_t* kValue = L"PendingFileRenameOperations";
  std::wstring m_saved;
  bool m_had = false;
};

// The value's entries in order; its closing extra terminator ends the list.
std::vector<std::wstring> Entries(const std::wstring& multiString) {
  std::vector<std::wstring> entries;
  size_t start = 0;
  for (size_t end; (end = multiString.find(L'\0', start)) != std::wstring::npos; start = end + 1) {
    if (end == start && end + 1 == multiString.size()) break;
    entries.push_back(multiString.substr(start, end - start));
  }
  return entries;
}

// Windows keeps the scheduled operations in one REG_MULTI_SZ value as pairs of native
// paths ("\??\C:\..."): the source, then the destination, "!" before it when an
// existing one may be replaced, or an empty text for a deletion.
TEST_F(FileOpsTest, RebootSchedulingWritesThePendingOperationsInOrder) {
  // restore must be made before Remove so that it saves the value as it was before the test.
  PendingRenames restore;
  PendingRenames::Remove();
  WriteBytes(At(L"doomed.txt"), "d");
  WriteBytes(At(L"from.txt"), "f");
  WriteBytes(At(L"to.txt"), "t");
  WriteBytes(At(L"alone.txt"), "a");
  EXPECT_NE(FileOps::MoveFileAfterReboot(At(L"from.txt").c_str(), At(L"to.txt").c_str()), 0);
  EXPECT_NE(FileOps::MoveFileAfterReboot(At(L"alone.txt").c_str(), nullptr), 0);
  EXPECT_NE(FileOps::DeleteFileAfterReboot(At(L"doomed.txt").c_str()), 0);
  // Scheduling changes nothing now; all four files still exist.
  for (const wchar_t* name : {L"doomed.txt", L"from.txt", L"to.txt", L"alone.txt"})
    EXPECT_TRUE(IsFile(At(name))) << name;

  bool present = false;
  DWORD type = REG_NONE;
  const std::wstring pending = PendingRenames::Read(&present, &type);
  ASSERT_TRUE(present);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  const std::wstring native = L"\\??\\" + m_root + L"\\";
  const std::vector<std::wstring> expected = {
      native + L"to.txt",    L"",  // the destination's deletion comes first,
      native + L"from.txt",  L"!" + native + L"to.txt",  // then the move over it
      native + L"alone.txt", L"",  // no destination: the source's deletion alone
      native + L"doomed.txt", L"",
  };
  EXPECT_EQ(Entries(pending), expected);
  std::wstring exact;
  for (const std::wstring& entry : expected) exact += entry + L'\0';
  // The exact text also pins down the final extra NUL that closes the list.
  EXPECT_EQ(pending, exact + L'\0');
}

// ---- Path texts ---------------------------------------------------------------------

TEST(FileOpsPathText, Cases) {
  struct Ext {
    const wchar_t* path;
    const wchar_t* ext;  // nullptr: no '.'
  } exts[] = {{L"C:\\dir\\file.txt", L".txt"},
              {L"C:\\dir.old\\file", L".old\\file"},
              {L"archive.tar.gz", L".gz"},
              {L"noext", nullptr}};
  for (const Ext& e : exts) {
    // The extension starts at the last '.' anywhere in the text, even in a folder name, and there
    // is none when no '.' is present.
    const wchar_t* got = FileOps::GetFileExtName(e.path);
    if (e.ext == nullptr)
      EXPECT_EQ(got, nullptr) << e.path;
    else
      EXPECT_STREQ(got, e.ext) << e.path;
  }
  EXPECT_EQ(FileOps::GetFileExtName(nullptr), nullptr);

  const wchar_t* bare = L"file.txt";
  // For a name without a backslash, the same pointer comes back, not a copy.
  EXPECT_EQ(FileOps::GetFileBaseName(bare), bare);
  EXPECT_STREQ(FileOps::GetFileBaseName(L"C:\\a\\b.txt"), L"b.txt");
  // A trailing backslash leaves an empty base name.
  EXPECT_STREQ(FileOps::GetFileBaseName(L"C:\\a\\"), L"");

  struct Parent {
    const wchar_t* path;
    int result;
    const wchar_t* parent;
  } parents[] = {{L"C:\\file", 1, L"C:"}, {L"C:\\a\\b\\c.txt", 1, L"C:\\a\\b"}, {L"nofolder", 0, L"untouched"}};
  for (const Parent& p : parents) {
    wchar_t out[64] = L"untouched";
    EXPECT_EQ(FileOps::GetFileParentDir(p.path, out), p.result) << p.path;
    EXPECT_STREQ(out, p.parent) << p.path;
  }

  struct Filter {
    const wchar_t* in;
    const wchar_t* out;
  } filters[] = {{L"a_b.c:d", L"a-b-c-d"}, {L"x\\y/z*?\"<>|", L"x-y-z------"}, {L"clean name", L"clean name"}};
  for (const Filter& f : filters) {
    std::wstring text = f.in;
    // The text is changed in place and keeps its length. '_', '.', ':', '\\', '/', '*', '?', '"',
    // '<', '>' and '|' each become '-', and spaces stay.
    FileOps::FilterIllegalChars(&text[0]);
    EXPECT_EQ(text, f.out);
  }
}

}  // namespace
