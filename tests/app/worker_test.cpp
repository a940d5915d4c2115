// The cache-clearing worker, end to end: a copy of a small program that starts the
// worker as the window does sits in a temporary folder with its own "Cache"; its window
// receives the messages and it reports them back. Helper processes hold files open and
// stand in for the client's processes. The guard it shares with the deleting walks is
// also called directly, on a drive and a share of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/CClearCacheThread.h"
#include "tests/common/HostLinks.h"
#include "tests/common/test_processes.h"

using testsupport::ChildProcess;
using testsupport::Exists;
using testsupport::MakeFolderLink;
using testsupport::MakeHostLink;
using testsupport::MakeDir;
using testsupport::MakeFile;
using testsupport::ReadBytes;
using testsupport::RemoveHostLink;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

struct Result {
  std::vector<unsigned> totals;
  int steps = 0;
  int finishes = 0;
  int deleted = -1;
  bool done = false;
  std::string sequence;  // the messages in arrival order, "T5 S S S S S F"
};

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CopyHelper(L"worker_probe.exe", m_probe);
    MakeDir(m_cache);
  }

  // The links go first: the removal of the temporary folder cannot remove host links
  // under Wine, and would leave them behind dangling.
  void TearDown() override {
    RemoveHostLink(m_folderLink);
    RemoveHostLink(m_fileLink);
  }

  Result RunWorker(const std::wstring& arguments = L"") {
    Result result;
    ChildProcess probe;
    const bool started = probe.Start(m_probe, arguments);
    const DWORD error = GetLastError();
    EXPECT_TRUE(started) << "the probe did not start, error " << error;
    if (!started) return result;
    EXPECT_EQ(0u, probe.WaitExit(150000));
    UniqueFile file(CreateFileW((m_dir / L"result.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(file);
    if (!file) return result;
    std::string text(1 << 20, '\0');
    DWORD read = 0;
    ReadFile(file.get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
    text.resize(read);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string key, word;
      words >> key;
      if (key == "deleted") words >> result.deleted;
      if (key == "done") words >> result.done;
      if (key != "messages") continue;
      while (words >> word) {
        if (word[0] == 'T') result.totals.push_back(std::stoul(word.substr(1)));
        if (word == "S") ++result.steps;
        if (word == "F") ++result.finishes;
        result.sequence += (result.sequence.empty() ? "" : " ") + word;
      }
    }
    return result;
  }

  // Starts a helper that holds the files open without sharing, under the given name.
  ChildProcess Hold(const std::wstring& exeName, const std::vector<std::wstring>& files) {
    const std::wstring exe = m_dir / exeName;
    if (!Exists(exe)) testsupport::CopyHelper(L"client_stub.exe", exe);
    std::wstring arguments;
    for (const std::wstring& file : files) arguments += L"--hold \"" + file + L"\" ";
    const std::wstring ready = testsupport::EventName(L"holder");
    ChildProcess child;
    EXPECT_TRUE(child.Start(exe, arguments + L"--ready " + ready, ready.c_str()));
    return child;
  }

  TempDir m_dir{L"h1work"};
  const std::wstring m_probe = m_dir / L"ClearProbe.exe";
  const std::wstring m_cache = m_dir / L"Cache";
  const std::wstring m_folderLink = m_cache + L"\\folderlink";
  const std::wstring m_fileLink = m_cache + L"\\filelink.txt";
};

}  // namespace

TEST_F(WorkerTest, NoCacheFolderGivesTheFinishOnly) {
  RemoveDirectoryW(m_cache.c_str());
  MakeFile(m_dir / L"beside.txt");
  Result result = RunWorker();
  EXPECT_EQ("F", result.sequence);
  EXPECT_EQ(1, result.deleted);
  EXPECT_TRUE(Exists(m_dir / L"beside.txt"));
}

// A file named "Cache" is no cache: it is neither counted nor deleted.
TEST_F(WorkerTest, CacheThatIsAFileGivesTheFinishOnlyAndStays) {
  RemoveDirectoryW(m_cache.c_str());
  testsupport::WriteBytes(m_cache, "not a folder");
  Result result = RunWorker();
  EXPECT_EQ("F", result.sequence);
  EXPECT_EQ(1, result.deleted);
  EXPECT_EQ("not a folder", testsupport::ReadBytes(m_cache));
}

TEST_F(WorkerTest, CountsDeletesAndStepsThroughEveryFileKeepingTheFolders) {
  for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin"}) MakeFile(m_cache + L"\\" + name);
  MakeDir(m_cache + L"\\sub");
  for (const wchar_t* name : {L"d.bin", L"e.bin"}) MakeFile(m_cache + L"\\sub\\" + name);
  Result result = RunWorker();
  EXPECT_EQ("T5 S S S S S F", result.sequence);
  EXPECT_EQ(1, result.deleted);
  for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin", L"sub\\d.bin", L"sub\\e.bin"})
    EXPECT_FALSE(Exists(m_cache + L"\\" + name)) << name;
  EXPECT_TRUE(Exists(m_cache + L"\\sub"));
  EXPECT_TRUE(Exists(m_cache));
}

// A file another process holds without sharing is not counted, is still tried, and
// still yields its step; it stays.
TEST_F(WorkerTest, FileHeldByAnotherProcessIsNotCountedButStillSteps) {
  for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin", L"held.bin"}) MakeFile(m_cache + L"\\" + name);
  ChildProcess holder = Hold(L"h1holder.exe", {m_cache + L"\\held.bin"});
  Result result = RunWorker();
  EXPECT_EQ(std::vector<unsigned>{3}, result.totals);
  EXPECT_EQ(4, result.steps);
  EXPECT_EQ(1, result.finishes);
  EXPECT_TRUE(Exists(m_cache + L"\\held.bin"));
  for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin"}) EXPECT_FALSE(Exists(m_cache + L"\\" + name)) << name;
}

TEST_F(WorkerTest, EveryFileHeldGivesTheFinishOnlyAndDeletesNothing) {
  MakeFile(m_cache + L"\\a.bin");
  MakeFile(m_cache + L"\\b.bin");
  ChildProcess holder = Hold(L"h1holder.exe", {m_cache + L"\\a.bin", m_cache + L"\\b.bin"});
  Result result = RunWorker();
  EXPECT_EQ("F", result.sequence);
  EXPECT_TRUE(Exists(m_cache + L"\\a.bin"));
  EXPECT_TRUE(Exists(m_cache + L"\\b.bin"));
}

// Read-only files are counted but stay; hidden and system files go like any other.
TEST_F(WorkerTest, AttributesDecideNothingButReadOnlyStays) {
  struct Case {
    const wchar_t* name;
    DWORD attributes;
    bool stays;
  };
  const Case cases[] = {
      {L"readonly.bin", FILE_ATTRIBUTE_READONLY, true},
      {L"hidden.bin", FILE_ATTRIBUTE_HIDDEN, false},
      {L"system.bin", FILE_ATTRIBUTE_SYSTEM, false},
      {L"both.bin", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
  };
  for (const Case& c : cases) MakeFile(m_cache + L"\\" + c.name, c.attributes);
  Result result = RunWorker();
  EXPECT_EQ("T4 S S S S F", result.sequence);
  for (const Case& c : cases) EXPECT_EQ(c.stays, Exists(m_cache + L"\\" + c.name)) << c.name;
}

TEST_F(WorkerTest, OnlyEmptySubFoldersGiveTheFinishOnlyAndStay) {
  MakeDir(m_cache + L"\\a");
  MakeDir(m_cache + L"\\b");
  MakeDir(m_cache + L"\\b\\c");
  Result result = RunWorker();
  EXPECT_EQ("F", result.sequence);
  for (const wchar_t* name : {L"a", L"b", L"b\\c"}) EXPECT_TRUE(Exists(m_cache + L"\\" + name)) << name;
}

TEST_F(WorkerTest, TwoRunsAtOnceBothFinish) {
  for (int i = 0; i < 40; ++i) MakeFile(m_cache + L"\\f" + std::to_wstring(i) + L".bin");
  Result result = RunWorker(L"--runs 2");
  EXPECT_TRUE(result.done);
  EXPECT_EQ(2, result.finishes);
  EXPECT_EQ(2, result.deleted);
  EXPECT_GE(result.steps, 40);
  for (unsigned total : result.totals) EXPECT_GT(total, 0u);
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(Exists(m_cache + L"\\f" + std::to_wstring(i) + L".bin"));
}

// The client's processes are terminated first and the worker waits for them to let go
// of their files, so files they held are counted and deleted too.
TEST_F(WorkerTest, ClientProcessesAreTerminatedAndTheirFilesCleared) {
  MakeDir(m_cache + L"\\sub");
  MakeFile(m_cache + L"\\mvx.bin");
  MakeFile(m_cache + L"\\sub\\zozi.bin");
  MakeFile(m_cache + L"\\free.bin");
  ChildProcess mvx = Hold(L"MVXClient.exe", {m_cache + L"\\mvx.bin"});
  ChildProcess zozi = Hold(L"ZOZIVeviri.exe", {m_cache + L"\\sub\\zozi.bin"});
  ChildProcess dave = Hold(L"DAVEZivedoz.exe", {});
  Result result = RunWorker();
  EXPECT_EQ(0u, mvx.WaitExit(0));
  EXPECT_EQ(0u, zozi.WaitExit(0));
  EXPECT_EQ(0u, dave.WaitExit(0));
  EXPECT_EQ("T3 S S S F", result.sequence);
  for (const wchar_t* name : {L"mvx.bin", L"sub\\zozi.bin", L"free.bin"})
    EXPECT_FALSE(Exists(m_cache + L"\\" + name)) << name;
}


// Nothing outside the cache is touched through a folder link: it is not entered, and
// it stays (folders are never removed).
TEST_F(WorkerTest, FolderLinkLeadingOutOfTheCacheIsNotEntered) {
  const std::wstring outside = m_dir / L"outside";
  MakeDir(outside);
  MakeDir(outside + L"\\deeper");
  MakeFile(outside + L"\\keep.txt");
  MakeFile(outside + L"\\deeper\\keep.txt");
  MakeFile(m_cache + L"\\own.bin");
  ASSERT_TRUE(MakeFolderLink(m_folderLink, outside));
  const DWORD attributes = GetFileAttributesW(m_folderLink.c_str());
  ASSERT_EQ(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT,
            attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));

  Result result = RunWorker();
  EXPECT_EQ("T1 S F", result.sequence);
  EXPECT_FALSE(Exists(m_cache + L"\\own.bin"));
  EXPECT_TRUE(Exists(m_folderLink));
  for (const wchar_t* name : {L"keep.txt", L"deeper\\keep.txt"}) EXPECT_TRUE(Exists(outside + L"\\" + name)) << name;
}

// A file link is deleted as the link; its target outside stays.
TEST_F(WorkerTest, FileLinkIsDeletedAsTheLink) {
  const std::wstring target = m_dir / L"target.txt";
  MakeFile(target);
  ASSERT_TRUE(MakeHostLink(m_fileLink, target, false));
  // Wine shows a host link to a file as the file itself, and deletes through it.
  if (!(GetFileAttributesW(m_fileLink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "this system does not show file links as reparse points";
  Result result = RunWorker();
  EXPECT_EQ("T1 S F", result.sequence);
  EXPECT_FALSE(Exists(m_fileLink));
  EXPECT_TRUE(Exists(target));
}

// Paths beyond the 1024-character buffers are neither cut nor passed over.
TEST_F(WorkerTest, DeepFilesAreCountedAndDeletedLikeTheRest) {
  std::wstring folder = m_cache;
  while (folder.size() < 1100) {
    folder += L"\\" + std::wstring(120, L'd');
    MakeDir(folder);
  }
  MakeFile(folder + L"\\deep.bin");
  MakeFile(m_cache + L"\\top.bin");
  Result result = RunWorker();
  EXPECT_EQ("T2 S S F", result.sequence);
  EXPECT_FALSE(Exists(folder + L"\\deep.bin"));
  EXPECT_FALSE(Exists(m_cache + L"\\top.bin"));
  EXPECT_TRUE(Exists(folder));
}

// A tree far deeper than a walk that recursed once per level could take: the walks run
// with only 256 KiB of stack left (Wine gives every thread at least 1 MiB, and a tree as
// deep as the host allows takes minutes to walk there), which such a walk would overflow
// many times over, and end with every message and every file gone.
TEST_F(WorkerTest, DeepTreeIsCountedAndDeletedWithLittleStack) {
  const int depth = 600;
  ASSERT_EQ(depth, testsupport::MakeChain(m_cache, depth));
  std::vector<std::wstring> files;
  for (int level = 0; level <= depth; level += 150) files.push_back(testsupport::ChainFolder(m_cache, level) + L"\\f");
  for (const std::wstring& file : files) MakeFile(file);
  Result result = RunWorker(L"--stack-left 262144");
  std::string expected = "T" + std::to_string(files.size());
  for (size_t i = 0; i < files.size(); ++i) expected += " S";
  EXPECT_EQ(expected + " F", result.sequence);
  EXPECT_TRUE(result.done);
  for (const std::wstring& file : files) EXPECT_FALSE(Exists(file)) << file.size();
  EXPECT_TRUE(testsupport::IsFolder(testsupport::ChainFolder(m_cache, depth)));
}

// On Windows a post to a full queue (10,000 messages) fails: the worker posts again
// while the window exists, so every message arrives exactly once.
TEST_F(WorkerTest, RefusedPostsArePostedAgain) {
  for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin"}) MakeFile(m_cache + L"\\" + name);
  Result result = RunWorker(L"--repost");
  EXPECT_EQ("T3 S S S F", result.sequence);
  EXPECT_TRUE(result.done);
}

TEST_F(WorkerTest, WindowGoneTheRunStillEnds) {
  MakeFile(m_cache + L"\\a.bin");
  Result result = RunWorker(L"--gone");
  EXPECT_TRUE(result.done);
  EXPECT_EQ(1, result.deleted);
  EXPECT_FALSE(Exists(m_cache + L"\\a.bin"));
}

// An exception the worker does not expect ends the run, not the process, and the
// window still learns that the run is over.
TEST_F(WorkerTest, UnexpectedExceptionStillFinishes) {
  MakeFile(m_cache + L"\\a.bin");
  MakeFile(m_cache + L"\\b.bin");
  Result result = RunWorker(L"--throw-on-step");
  EXPECT_EQ("T2 F", result.sequence);
  EXPECT_TRUE(result.done);
  EXPECT_EQ(1, result.deleted);
}

// When the executable's path reaches the limit it would be cut, and the cut path's
// folder could hold another "Cache": nothing is cleared.
TEST_F(WorkerTest, ProgramPathAtTheLimitClearsNothing) {
  MakeFile(m_cache + L"\\a.bin");
  const std::wstring longPath = m_dir.Path() + L"\\" + std::wstring(1100, L'x') + L".exe";
  Result result = RunWorker(L"--module-path \"" + longPath + L"\"");
  EXPECT_EQ("F", result.sequence);
  EXPECT_TRUE(Exists(m_cache + L"\\a.bin"));
}

// Names that plain paths do not reach (they strip the dots and blanks that end a name)
// are counted and deleted as listed; their folders stay.
TEST_F(WorkerTest, NamesEndingInADotOrABlankAreCountedAndDeleted) {
  const std::wstring cache = L"\\\\?\\" + m_cache;
  MakeDir(cache + L"\\dir.");
  MakeDir(cache + L"\\sp ");
  const std::vector<std::wstring> files = {L"x.", L"x", L"y.", L"z ", L"e...", L"dir.\\inner.txt", L"sp \\in.txt"};
  for (const std::wstring& file : files) MakeFile(cache + L"\\" + file);
  Result result = RunWorker();
  EXPECT_EQ("T7 S S S S S S S F", result.sequence);
  for (const std::wstring& file : files) EXPECT_FALSE(Exists(cache + L"\\" + file)) << file.c_str();
  EXPECT_TRUE(testsupport::IsFolder(cache + L"\\dir."));
  EXPECT_TRUE(testsupport::IsFolder(cache + L"\\sp "));
  // The fixture's own removal takes plain paths.
  for (const std::wstring& file : files) DeleteFileW((cache + L"\\" + file).c_str());
  for (const wchar_t* folder : {L"\\dir.", L"\\sp "}) RemoveDirectoryW((cache + folder).c_str());
}

// A "Cache" that is itself a folder link is the cache the user set up elsewhere: it is
// cleared through (links below it are still never entered).
TEST_F(WorkerTest, CacheThatIsAFolderLinkIsClearedThrough) {
  const std::wstring elsewhere = m_dir / L"elsewhere";
  MakeDir(elsewhere);
  MakeDir(elsewhere + L"\\sub");
  for (const wchar_t* name : {L"a.bin", L"b.bin", L"sub\\c.bin"}) MakeFile(elsewhere + L"\\" + name);
  ASSERT_TRUE(RemoveDirectoryW(m_cache.c_str())) << GetLastError();
  ASSERT_TRUE(MakeFolderLink(m_cache, elsewhere));
  Result result = RunWorker();
  EXPECT_EQ("T3 S S S F", result.sequence);
  for (const wchar_t* name : {L"a.bin", L"b.bin", L"sub\\c.bin"}) EXPECT_FALSE(Exists(elsewhere + L"\\" + name)) << name;
  EXPECT_TRUE(testsupport::IsFolder(elsewhere + L"\\sub"));
  testsupport::RemoveHostLink(m_cache);
}

namespace {

// Whether the root of the test's drive letter is a volume's root when opened. Wine makes
// every drive letter a volume, but names a folder by the first letter that leads to it,
// so the folder must lie on no letter before the test's own (the temporary folder lies on
// C:, this program's folder not); on Windows a letter mapped to a folder leads to that
// folder on its real volume.
bool LetterIsAVolume(const std::wstring& drive) {
  // Wine learns of a new drive letter within about a second.
  for (int tries = 0; tries < 30; ++tries, Sleep(100)) {
    UniqueFile root(CreateFileW((drive + L"\\").c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    wchar_t path[MAX_PATH] = {};
    if (root && GetFinalPathNameByHandleW(root.get(), path, MAX_PATH, VOLUME_NAME_NONE) == 1 &&
        std::wstring(path) == L"\\")
      return true;
  }
  return false;
}

// A fresh folder of the test's own beside the test program, holding marker files, for a
// drive letter and a share of the test's own to lead to; removed at the end of the scope.
class MarkedPlace {
 public:
  explicit MarkedPlace(const wchar_t* tag) {
    static LONG counter = 0;
    m_target = testsupport::ExeDir() + L"\\" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::to_wstring(InterlockedIncrement(&counter));
    testsupport::RemoveTree(m_target);
    Mark();
  }
  ~MarkedPlace() { testsupport::RemoveTree(m_target); }
  MarkedPlace(const MarkedPlace&) = delete;
  MarkedPlace& operator=(const MarkedPlace&) = delete;

  const std::wstring& Path() const { return m_target; }

  void Mark() const {
    for (const wchar_t* folder : {L"", L"\\work", L"\\sub", L"\\sub\\deeper"}) MakeDir(m_target + folder);
    for (const wchar_t* file : kFiles) WriteBytes(m_target + L"\\" + file, "marker");
  }
  bool Intact() const {
    for (const wchar_t* file : kFiles)
      if (ReadBytes(m_target + L"\\" + file) != "marker") return false;
    return true;
  }

  static constexpr const wchar_t* kFiles[] = {L"keep.bin", L"work\\inner.bin", L"sub\\deeper\\file.bin"};

 private:
  std::wstring m_target;
};

// Messages of one kind waiting in this thread's queue, taken out.
int TakeMessages(UINT message) {
  int count = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, message, message, PM_REMOVE)) ++count;
  return count;
}

}  // namespace

// Given no text or a drive's or a share's root in any spelling, the worker's walks count
// nothing, delete nothing and post no step, as the deleting walks refuse them; a folder
// below the root is cleared as ever. Every text leads to a folder of the test's own: "" and
// "\" through the current drive, which is the test's mapped drive, and every call is made
// only once the mapping is proved again.
TEST(WorkerGuardTest, NoTextAndRootsCountNothingAndDeleteNothing) {
  const MarkedPlace place(L"h1guard");
  const std::wstring target = place.Path();
  const testsupport::MappedDrive drive(target);
  const testsupport::MappedShare share(target);
  bool skip = false;
  if (!testsupport::OwnPlacesReady(drive, share, &skip)) {
    if (skip) GTEST_SKIP() << "no drive letter could be made to lead to the test's folder";
    return;
  }
  const std::wstring letter = drive.Drive();
  const testsupport::WorkingFolder working(letter + L"\\work");
  ASSERT_TRUE(working.Set() && testsupport::WorkingFolder::Is(letter + L"\\work"));

  struct Case {
    std::wstring text;
    const testsupport::MappedPlace* place;
  };
  std::vector<Case> cases = {{L"", &drive},          {letter, &drive}, {letter + L"\\", &drive},
                             {L"\\", &drive},        {letter + L"\\work\\..", &drive},
                             {L"\\??\\" + letter + L"\\", &drive}};
  if (!share.Share().empty()) {
    cases.push_back({share.Share(), &share});
    cases.push_back({share.Share() + L"\\work\\..\\", &share});
    cases.push_back({L"\\??\\UNC" + share.Share().substr(1), &share});
  }
  // A link that leads to the drive's root: told by the folder itself, where a drive
  // letter is a volume of its own.
  const std::wstring rootLink = target + L"\\rootlink";
  const bool linked = LetterIsAVolume(letter);
  if (linked) {
    ASSERT_TRUE(MakeFolderLink(rootLink, target)) << "no host symbolic links";
    cases.push_back({letter + L"\\rootlink", &drive});
  }

  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  {
    CClearCacheThread worker(window);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
      place.Mark();
      ASSERT_TRUE(c.place->Verify());
      ASSERT_TRUE(testsupport::WorkingFolder::Is(letter + L"\\work"));
      EXPECT_EQ(0, worker.CountCacheFiles(c.text));
      ASSERT_TRUE(c.place->Verify());
      ASSERT_TRUE(testsupport::WorkingFolder::Is(letter + L"\\work"));
      worker.DeleteCacheFiles(c.text);
      EXPECT_TRUE(place.Intact());
      EXPECT_EQ(0, TakeMessages(WM_CLEAN_CACHE_STEP));
    }

    // Below the root, as ever.
    place.Mark();
    ASSERT_TRUE(drive.Verify());
    EXPECT_EQ(1, worker.CountCacheFiles(letter + L"\\work"));
    ASSERT_TRUE(drive.Verify());
    worker.DeleteCacheFiles(letter + L"\\work\\");
    EXPECT_FALSE(Exists(target + L"\\work\\inner.bin"));
    EXPECT_EQ(1, TakeMessages(WM_CLEAN_CACHE_STEP));
    EXPECT_EQ("marker", ReadBytes(target + L"\\keep.bin"));
  }
  DestroyWindow(window);
  if (linked) testsupport::RemoveHostLink(rootLink);
}

// A cache folder whose name plain paths take for a device ("con", "nul.txt", "COM1": alone,
// "K:\x\con" is made "\\.\con") is the folder of that name: its files are counted, deleted
// and stepped, its folders stay. A plain name beside them is the control.
TEST(WorkerFolderTest, FoldersNamedLikeDevicesAreCountedAndCleared) {
  const TempDir dir(L"h1dev");
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  {
    CClearCacheThread worker(window);
    for (const std::wstring& name : testsupport::DeviceLikeNames()) {
      SCOPED_TRACE(std::string(name.begin(), name.end()));
      const std::wstring cache = dir / name;
      const std::wstring longForm = L"\\\\?\\" + cache;
      MakeDir(longForm);
      MakeDir(longForm + L"\\sub");
      for (const wchar_t* file : {L"\\a.bin", L"\\b.bin", L"\\sub\\c.bin"}) MakeFile(longForm + file);
      EXPECT_EQ(3, worker.CountCacheFiles(cache));
      worker.DeleteCacheFiles(cache);
      EXPECT_EQ(3, TakeMessages(WM_CLEAN_CACHE_STEP));
      for (const wchar_t* file : {L"\\a.bin", L"\\b.bin", L"\\sub\\c.bin"}) EXPECT_FALSE(Exists(longForm + file)) << file;
      EXPECT_TRUE(testsupport::IsFolder(longForm + L"\\sub"));
    }
  }
  DestroyWindow(window);
}

// The whole run, when "Cache" is a link that leads to a drive's root: nothing is counted
// or deleted, and the window still gets its finish.
TEST_F(WorkerTest, CacheLeadingToADriveRootGivesTheFinishOnly) {
  const MarkedPlace place(L"h1root");
  const std::wstring target = place.Path();
  const testsupport::MappedDrive drive(target);
  if (testsupport::WineUnixName()) {
    ASSERT_FALSE(drive.Drive().empty()) << "no drive letter could be made to lead to the test's folder";
  }
  if (drive.Drive().empty() || !LetterIsAVolume(drive.Drive()))
    GTEST_SKIP() << "a drive letter of the test's own is not a volume of its own here";
  ASSERT_TRUE(RemoveDirectoryW(m_cache.c_str()));
  ASSERT_TRUE(MakeFolderLink(m_cache, target));
  ASSERT_TRUE(drive.Verify());
  Result result = RunWorker();
  EXPECT_EQ("F", result.sequence);
  EXPECT_TRUE(place.Intact());
  testsupport::RemoveHostLink(m_cache);
}
