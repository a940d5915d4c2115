// The one folder walk, through the walker and through the file operations that walk:
// its order, the texts it gives for long paths, trees as deep as the system lets us make,
// folders spelled with trailing separators and '/', destinations inside the source by any
// spelling or way, a link given with a trailing separator, and roots that the deleting
// walks must leave alone. Roots are only ever named through a drive letter and a share of
// the test's own that lead to a temporary folder, proved before every call, so that a
// fault can only ever hurt that folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "common/CFolderWalker.h"
#include "common/FileOps.h"
#include "tests/common/HostLinks.h"
#include "tests/common/BoundedRun.h"
#include "tests/common/TestFiles.h"

namespace {

using testsupport::Exists;
using testsupport::IsFile;
using testsupport::IsFolder;
using testsupport::Listing;
using testsupport::MakeDir;
using testsupport::MakeFile;
using testsupport::MakeFolderLink;
using testsupport::MakeSmallTree;
using testsupport::MappedDrive;
using testsupport::MappedShare;
using testsupport::ReadBytes;
using testsupport::RemoveHostLink;
using testsupport::RemoveTree;
using testsupport::RunBounded;
using testsupport::WorkingFolder;
using testsupport::WriteBytes;
using Step = CFolderWalker::Step;

std::wstring WithSlashes(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return path;
}

class FolderWalkTest : public ::testing::Test {
 protected:
  std::wstring At(const std::wstring& relative) const { return m_dir / relative; }

  testsupport::TempDir m_dir{L"walk"};
};

// ---- The walker ---------------------------------------------------------------------

// Entries come in the order listed, a sub-folder is walked at once before the next
// entry, and a folder closes after its entries. A stop ends only its own folder; a
// closing that stops ends its parent's entries too.
TEST_F(FolderWalkTest, OrderOfEntriesAndClosings) {
  const std::wstring top = At(L"order");
  MakeDir(top);
  for (const wchar_t* name : {L"one", L"two", L"three"}) {
    MakeDir(top + L"\\" + name);
    for (const wchar_t* inner : {L"x", L"y", L"z"}) MakeFile(top + L"\\" + name + L"\\" + inner);
    MakeDir(top + L"\\" + name + L"\\inner");
    MakeFile(top + L"\\" + name + L"\\inner\\w");
  }
  MakeFile(top + L"\\file");

  // What the walk must give, from the listings; stopAt: the entry after which its folder
  // stops; closeStopping: the folder whose closing stops its parent.
  std::function<void(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                     std::vector<std::wstring>&, bool*)>
      expect = [&](const std::wstring& folder, const std::wstring& relative, const std::wstring& stopAt,
                   const std::wstring& closeStopping, std::vector<std::wstring>& trace, bool* parentStops) {
        for (const std::wstring& name : Listing(folder)) {
          const std::wstring child = relative.empty() ? name : relative + L"\\" + name;
          trace.push_back(L"visit " + child);
          bool stop = child == stopAt;
          if (!stop && IsFolder(folder + L"\\" + name))
            expect(folder + L"\\" + name, child, stopAt, closeStopping, trace, &stop);
          if (stop) break;
        }
        trace.push_back(L"close " + relative);
        if (relative == closeStopping) *parentStops = true;
      };

  const std::wstring firstFolder = Listing(top)[0] == L"file" ? Listing(top)[1] : Listing(top)[0];
  const std::wstring stopAt = firstFolder + L"\\" + Listing(top + L"\\" + firstFolder)[1];
  struct Case {
    std::wstring stopAt, closeStopping;
  } cases[] = {{L"", L"<none>"}, {stopAt, L"<none>"}, {L"", firstFolder}};
  for (const Case& c : cases) {
    std::vector<std::wstring> expected, trace;
    bool ignored = false;
    expect(top, L"", c.stopAt, c.closeStopping, expected, &ignored);
    CFolderWalker walker(top);
    auto relative = [&](const std::wstring& path) { return path.size() > top.size() ? path.substr(top.size() + 1) : L""; };
    EXPECT_TRUE(walker.Walk(
        [&](const CFolderWalker::Entry& entry) {
          trace.push_back(L"visit " + entry.RelativePath());
          EXPECT_EQ(entry.Path(), top + L"\\" + entry.RelativePath());
          if (entry.RelativePath() == c.stopAt) return Step::Stop;
          return entry.IsDirectory() ? Step::Descend : Step::Continue;
        },
        [&](const CFolderWalker::Folder& folder) {
          trace.push_back(L"close " + relative(folder.Path()));
          EXPECT_TRUE(folder.Listed());
          EXPECT_EQ(folder.IsTop(), folder.Path() == top);
          return relative(folder.Path()) == c.closeStopping ? Step::Stop : Step::Continue;
        }));
    EXPECT_EQ(expected, trace) << c.stopAt.c_str() << " / " << c.closeStopping.c_str();
  }

  std::vector<bool> closings;
  EXPECT_FALSE(CFolderWalker(At(L"missing"))
                   .Walk([](const CFolderWalker::Entry&) { return Step::Continue; },
                         [&](const CFolderWalker::Folder& folder) {
                           closings.push_back(folder.Listed());
                           return Step::Continue;
                         }));
  EXPECT_EQ(std::vector<bool>{false}, closings);
}

// With the "." and ".." entries given to the visitor, a visitor that asks to descend
// into every folder entry still walks each folder once: a dot entry is never walked.
TEST_F(FolderWalkTest, DotEntriesAreNeverWalked) {
  const std::wstring top = At(L"dots");
  MakeSmallTree(top);
  std::vector<std::wstring> closed;
  int dots = 0;
  RunBounded(
      [&] {
        CFolderWalker(top, false)
            .Walk(
                [&](const CFolderWalker::Entry& entry) {
                  dots += entry.IsDotEntry() ? 1 : 0;
                  return entry.IsDirectory() ? Step::Descend : Step::Continue;
                },
                [&](const CFolderWalker::Folder& folder) {
                  closed.push_back(folder.Path());
                  return Step::Continue;
                });
      },
      30000);
  EXPECT_EQ(6, dots);
  EXPECT_EQ((std::vector<std::wstring>{top + L"\\sub\\deeper", top + L"\\sub", top}), closed);
}

// The texts the walker gives for paths beyond the classic limit: the folder as given
// with one backslash per name, and the long-path form ("\\?\", "\\?\UNC\") of the same
// place with "." and ".." resolved, whatever spelling the folder was given in.
TEST_F(FolderWalkTest, LongPathTextsForEverySpellingOfTheFolder) {
  const std::wstring walk = At(L"walk");
  const std::wstring name(250, L'n');
  MakeDir(walk);
  MakeDir(walk + L"\\s");
  MakeFile(walk + L"\\" + name);
  MakeFile(walk + L"\\s\\" + name);
  const MappedDrive drive(walk);
  const MappedShare share(walk);
  if (testsupport::WineUnixName()) {
    ASSERT_FALSE(drive.Drive().empty()) << "no drive letter could be made to lead to the test's folder";
    ASSERT_FALSE(share.Share().empty()) << "no share could be made to lead to the test's folder";
  }
  const WorkingFolder working(m_dir.Path());
  ASSERT_TRUE(working.Set());

  struct Case {
    std::wstring folder;
    std::wstring pathPrefix;  // Path() of the entry is this and the name
    std::wstring apiPrefix;   // ApiPath() likewise
  };
  std::vector<Case> cases = {
      {walk, walk + L"\\", L"\\\\?\\" + walk + L"\\"},
      {walk + L"\\", walk + L"\\", L"\\\\?\\" + walk + L"\\"},
      {walk + L"\\\\/", walk + L"\\", L"\\\\?\\" + walk + L"\\"},
      {WithSlashes(walk) + L"/", WithSlashes(walk) + L"\\", L"\\\\?\\" + walk + L"\\"},
      {walk + L"\\s\\..", walk + L"\\s\\..\\", L"\\\\?\\" + walk + L"\\"},
      {walk + L"\\.\\", walk + L"\\.\\", L"\\\\?\\" + walk + L"\\"},
      {L"walk", L"walk\\", L"\\\\?\\" + walk + L"\\"},
      {L"\\\\?\\" + walk, L"\\\\?\\" + walk + L"\\", L"\\\\?\\" + walk + L"\\"},
  };
  if (!drive.Drive().empty()) {
    const std::wstring root = drive.Drive() + L"\\";
    cases.push_back({root, root, L"\\\\?\\" + root});
    cases.push_back({root.substr(0, 2), root, L"\\\\?\\" + root});
    cases.push_back({root + L"s\\..\\", root + L"s\\..\\", L"\\\\?\\" + root});
  }
  if (!share.Share().empty()) {
    const std::wstring unc = L"\\\\?\\UNC\\" + share.Server() + L"\\share\\";
    cases.push_back({share.Share(), share.Share() + L"\\", unc});
    cases.push_back({share.Share() + L"\\", share.Share() + L"\\", unc});
    cases.push_back({share.Share() + L"\\s\\..\\", share.Share() + L"\\s\\..\\", unc});
    cases.push_back({WithSlashes(share.Share()) + L"/", WithSlashes(share.Share()) + L"\\", unc});
    cases.push_back({unc, unc, unc});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder.begin(), c.folder.end()));
    std::vector<std::wstring> paths, apiPaths;
    EXPECT_TRUE(CFolderWalker::Walk(c.folder, [&](const CFolderWalker::Entry& entry) {
      if (entry.IsDirectory()) return Step::Descend;
      if (entry.Name() == name) {
        paths.push_back(entry.Path());
        apiPaths.push_back(entry.ApiPath());
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(entry.ApiPath().c_str()));
      }
      return Step::Continue;
    }));
    // The order of the two is the listing's.
    const bool subFirst = paths.size() == 2 && paths[0].size() > paths[1].size();
    const std::vector<std::wstring> expectedPaths = {c.pathPrefix + name, c.pathPrefix + L"s\\" + name};
    const std::vector<std::wstring> expectedApi = {c.apiPrefix + name, c.apiPrefix + L"s\\" + name};
    ASSERT_EQ(2u, paths.size());
    EXPECT_EQ(expectedPaths[0], paths[subFirst ? 1 : 0]);
    EXPECT_EQ(expectedPaths[1], paths[subFirst ? 0 : 1]);
    EXPECT_EQ(expectedApi[0], apiPaths[subFirst ? 1 : 0]);
    EXPECT_EQ(expectedApi[1], apiPaths[subFirst ? 0 : 1]);
  }
}

// ---- Spellings of a folder ----------------------------------------------------------

// Trailing separators and '/' in a folder's name change nothing in what the walks do.
TEST_F(FolderWalkTest, FoldersGivenWithTrailingSeparatorsAndSlashes) {
  const std::wstring longName(230, L'l');
  auto spellings = [](const std::wstring& folder) {
    return std::vector<std::wstring>{folder + L"\\", folder + L"/", folder + L"\\\\\\", WithSlashes(folder) + L"/",
                                     WithSlashes(folder) + L"//"};
  };
  auto makeTree = [&](const std::wstring& top) {
    MakeSmallTree(top);
    MakeDir(top + L"\\" + longName);
    WriteBytes(top + L"\\" + longName + L"\\e", std::string(40, 'e'));
    MakeDir(top + L"\\" + longName + L"\\empty");
  };
  const std::wstring tree = At(L"tree");
  int n = 0;
  for (const std::wstring& spelled : spellings(tree)) {
    SCOPED_TRACE(std::string(spelled.begin(), spelled.end()));
    makeTree(tree);
    EXPECT_EQ(100u, FileOps::GetDirectorySize(spelled.c_str()));

    const std::wstring copy = At(L"copy" + std::to_wstring(n++));
    MakeDir(copy);
    EXPECT_EQ(1, FileOps::CopyDirectory(spelled.c_str(), spellings(copy)[n % 5].c_str(), 0));
    EXPECT_EQ(ReadBytes(copy + L"\\sub\\deeper\\c"), std::string(30, 'c'));
    EXPECT_EQ(ReadBytes(copy + L"\\" + longName + L"\\e"), std::string(40, 'e'));

    const std::wstring moved = At(L"moved" + std::to_wstring(n));
    MakeDir(moved);
    FileOps::MoveDirectory(spellings(copy)[(n + 1) % 5].c_str(), spellings(moved)[n % 5].c_str());
    EXPECT_EQ(ReadBytes(moved + L"\\" + longName + L"\\e"), std::string(40, 'e'));
    EXPECT_FALSE(Exists(copy + L"\\" + longName + L"\\e"));
    EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(spellings(copy)[(n + 2) % 5].c_str()));
    EXPECT_FALSE(Exists(copy));

    FileOps::DeleteFiles(spelled.c_str());
    EXPECT_FALSE(Exists(tree + L"\\a"));
    EXPECT_TRUE(IsFile(tree + L"\\sub\\b"));
    EXPECT_EQ(1, FileOps::DeleteDirectory(spelled.c_str(), true));
    EXPECT_FALSE(Exists(tree));
  }
}

// ---- Destinations inside the source -------------------------------------------------

// However the source and the destination are spelled or reached, the source's folder
// that is the destination is skipped: the copy and the move end, with one copy. A source
// that is itself a link is copied through, but a move never takes what a link leads to.
TEST_F(FolderWalkTest, DestinationInsideTheSourceIsSkippedByAnySpelling) {
  const std::wstring src = At(L"src");
  const std::wstring link = At(L"lnk");
  const std::wstring up = At(L"up");  // leads to the folder that holds src
  MakeSmallTree(src);
  ASSERT_TRUE(MakeFolderLink(link, src) && MakeFolderLink(up, m_dir.Path()))
      << "the link helper could not make a folder link";
  struct Case {
    const char* what;
    std::wstring source, destination;
    std::wstring real;    // the destination folder
    std::wstring nested;  // what a walk that enters the destination makes first
    bool sourceIsLink;
  };
  const std::wstring sub = src + L"\\sub", xy = src + L"\\x\\y";
  const std::wstring srcUp = up + L"\\src";
  const std::vector<Case> cases = {
      {"destination with a trailing backslash", src, sub + L"\\", sub, sub + L"\\sub", false},
      {"destination with slashes", src, WithSlashes(sub) + L"/", sub, sub + L"\\sub", false},
      {"source with a trailing backslash", src + L"\\", sub, sub, sub + L"\\sub", false},
      {"source with a trailing slash", src + L"/", sub, sub, sub + L"\\sub", false},
      {"destination deeper, with a trailing backslash", src, xy + L"\\", xy, xy + L"\\x\\y", false},
      {"destination through '..'", src, src + L"\\x\\..\\sub", sub, sub + L"\\sub", false},
      {"source through a folder link", srcUp, sub, sub, sub + L"\\sub", false},
      {"destination through a folder link", src, srcUp + L"\\sub", sub, sub + L"\\sub", false},
      {"both through a folder link", srcUp, srcUp + L"\\x\\y", xy, xy + L"\\x\\y", false},
      {"source is a folder link", link, sub, sub, sub + L"\\sub", true},
      {"destination in a folder link", src, link + L"\\sub", sub, sub + L"\\sub", false},
      {"source is a folder link, destination in it", link, link + L"\\x\\y", xy, xy + L"\\x\\y", true},
  };
  for (const Case& c : cases) {
    for (const bool move : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (move ? ", move" : ", copy"));
      RemoveTree(src);
      MakeSmallTree(src);
      MakeDir(src + L"\\x");
      MakeDir(xy);
      RunBounded(
          [&] {
            if (move)
              FileOps::MoveDirectory(c.source.c_str(), c.destination.c_str());
            else
              FileOps::CopyDirectory(c.source.c_str(), c.destination.c_str(), 1);
          },
          30000);
      const bool taken = !(move && c.sourceIsLink);
      EXPECT_EQ(taken, ReadBytes(c.real + L"\\a") == std::string(10, 'a'));
      EXPECT_FALSE(Exists(c.nested));
      EXPECT_EQ(move && taken, !Exists(src + L"\\a"));
    }
  }
  RemoveHostLink(link);
  RemoveHostLink(up);
}

// ---- Links --------------------------------------------------------------------------

// A link given as the tree to delete goes as a link, also when its name carries trailing
// separators: its target is never emptied.
TEST_F(FolderWalkTest, LinkGivenWithTrailingSeparatorsIsNotFollowed) {
  const std::wstring outside = At(L"outside");
  MakeDir(outside);
  MakeDir(outside + L"\\inner");
  WriteBytes(outside + L"\\keep.txt", "keep");
  WriteBytes(outside + L"\\inner\\keep.txt", "keep");
  const std::wstring link = At(L"link");
  for (const wchar_t* suffix : {L"\\", L"/", L"\\\\", L"/\\"}) {
    SCOPED_TRACE(std::string(suffix, suffix + std::wcslen(suffix)));
    if (!Exists(link)) {
      ASSERT_TRUE(MakeFolderLink(link, outside)) << "no host symbolic links";
    }
    EXPECT_EQ(1, FileOps::DeleteDirectory((link + suffix).c_str(), true));
    EXPECT_EQ("keep", ReadBytes(outside + L"\\keep.txt"));
    EXPECT_EQ("keep", ReadBytes(outside + L"\\inner\\keep.txt"));
  }
  RemoveHostLink(link);
}

// A folder given as a link, with or without trailing separators, is the link: the
// deleting and moving walks never empty, remove or move out what it leads to, and
// DeleteDirectory removes the link itself where the system lets a link be removed as the
// link (Wine 8 opens a host link's target instead, so there the link stays). A link
// inside a tree is never removed through to the empty folder it leads to.
TEST_F(FolderWalkTest, FolderGivenAsALinkIsNeverWalkedThrough) {
  const std::wstring outside = At(L"outside");  // files, a folder with a file, an empty folder
  const std::wstring vacant = At(L"vacant");    // an empty folder
  const std::wstring moved = At(L"moved");
  // Made again before every call, so that each failure names its own case (and no link
  // is left leading nowhere).
  auto makePlaces = [&] {
    for (const std::wstring& folder : {outside, outside + L"\\inner", outside + L"\\empty", vacant}) MakeDir(folder);
    WriteBytes(outside + L"\\keep.txt", "keep");
    WriteBytes(outside + L"\\inner\\keep.txt", "keep");
    RemoveTree(moved);
    MakeDir(moved);
  };
  auto intact = [&] {
    return ReadBytes(outside + L"\\keep.txt") == "keep" && ReadBytes(outside + L"\\inner\\keep.txt") == "keep" &&
           IsFolder(outside + L"\\empty") && IsFolder(vacant) && Listing(vacant).empty();
  };
  struct Function {
    const char* name;
    std::function<void(const wchar_t*)> call;
    bool mayRemoveTheLink;
  } functions[] = {
      {"DeleteFiles", [](const wchar_t* folder) { FileOps::DeleteFiles(folder); }, false},
      {"DeleteDirectoryIfEmpty", [](const wchar_t* folder) { EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(folder)); },
       false},
      {"MoveDirectory", [&](const wchar_t* folder) { FileOps::MoveDirectory(folder, moved.c_str()); }, false},
      {"DeleteDirectory", [](const wchar_t* folder) { EXPECT_EQ(1, FileOps::DeleteDirectory(folder, true)); }, true},
  };
  const std::wstring link = At(L"link");
  for (const std::wstring& target : {outside, vacant}) {
    for (const Function& f : functions) {
      for (const wchar_t* suffix : {L"", L"\\", L"/", L"\\\\"}) {
        SCOPED_TRACE(std::string(f.name) + " on a link to " + (target == vacant ? "an empty folder" : "a full one") +
                     " + '" + std::string(suffix, suffix + std::wcslen(suffix)) + "'");
        makePlaces();
        if (!Exists(link)) {
          ASSERT_TRUE(MakeFolderLink(link, target)) << "no host symbolic links";
        }
        f.call((link + suffix).c_str());
        EXPECT_TRUE(intact());
        EXPECT_TRUE(Listing(moved).empty());
        if (!f.mayRemoveTheLink) {
          EXPECT_TRUE(IsFolder(link));
        }
      }
    }
    makePlaces();
    RemoveHostLink(link);
  }

  const std::wstring tree = At(L"tree");
  MakeDir(tree);
  WriteBytes(tree + L"\\own.txt", "own");
  ASSERT_TRUE(MakeFolderLink(tree + L"\\full", outside));
  ASSERT_TRUE(MakeFolderLink(tree + L"\\vacant", vacant));
  EXPECT_EQ(1, FileOps::DeleteDirectory(tree.c_str(), true));
  EXPECT_FALSE(Exists(tree + L"\\own.txt"));
  EXPECT_TRUE(intact());
  makePlaces();
  RemoveHostLink(tree + L"\\full");
  RemoveHostLink(tree + L"\\vacant");
}

// ---- Names that plain paths do not reach ---------------------------------------------

// Plain Win32 paths strip the dots and blanks that end a name: "x." would reach "x",
// "dir.\inner.txt" nothing at all. Such names (legal on NTFS, made through the long-path
// form or by other systems' tools) are sized, copied, moved and deleted as listed, and a
// copy of "x." never lands on "x".
TEST_F(FolderWalkTest, NamesEndingInADotOrABlankAreReachedAsListed) {
  struct File {
    const wchar_t* name;
    std::string bytes;
    bool top;  // directly in the tree's folder
  } files[] = {{L"x.", "1", true},          {L"x", "22", true},
               {L"y.", "333", true},        {L"z ", "4444", true},
               {L"e...", "55555", true},    {L"dir.\\inner.txt", "666666", false},
               {L"sp \\in.txt", "7777777", false}};
  auto longForm = [](const std::wstring& path) { return L"\\\\?\\" + path; };
  auto make = [&](const std::wstring& top) {
    MakeDir(top);
    MakeDir(longForm(top + L"\\dir."));
    MakeDir(longForm(top + L"\\sp "));
    for (const File& f : files) WriteBytes(longForm(top + L"\\" + f.name), f.bytes);
  };
  auto holds = [&](const std::wstring& top) {
    for (const File& f : files) EXPECT_EQ(f.bytes, ReadBytes(longForm(top + L"\\" + f.name))) << f.name;
    const std::vector<std::wstring> names = {L"dir.", L"e...", L"sp ", L"x", L"x.", L"y.", L"z "};
    std::vector<std::wstring> listed = Listing(top);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(names, listed);
  };
  const std::wstring tree = At(L"odd");
  make(tree);
  EXPECT_EQ(28u, FileOps::GetDirectorySize(tree.c_str()));

  const std::wstring copy = At(L"copy");
  MakeDir(copy);
  EXPECT_EQ(1, FileOps::CopyDirectory(tree.c_str(), copy.c_str(), 0));
  holds(copy);

  const std::wstring moved = At(L"moved");
  MakeDir(moved);
  FileOps::MoveDirectory(copy.c_str(), moved.c_str());
  holds(moved);
  for (const File& f : files) EXPECT_FALSE(Exists(longForm(copy + L"\\" + f.name))) << f.name;
  EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(copy.c_str()));
  EXPECT_FALSE(Exists(copy));

  FileOps::DeleteFiles(tree.c_str());
  for (const File& f : files) EXPECT_EQ(!f.top, Exists(longForm(tree + L"\\" + f.name))) << f.name;
  EXPECT_EQ(1, FileOps::DeleteDirectory(tree.c_str(), true));
  EXPECT_FALSE(Exists(tree));

  // What is left after a failure: the fixture's own removal takes plain paths.
  for (const std::wstring& top : {tree, copy, moved}) {
    for (const File& f : files) ::DeleteFileW(longForm(top + L"\\" + f.name).c_str());
    for (const wchar_t* folder : {L"\\dir.", L"\\sp "}) ::RemoveDirectoryW(longForm(top + folder).c_str());
  }
}

// ---- Folders named like devices ------------------------------------------------------

// A top folder whose name plain paths take for a device ("con", "aux", "nul.txt", "COM1",
// "lpt1.log": "K:\x\con" alone is made "\\.\con") is the folder of that name, as its
// pattern "K:\x\con\*.*" lists it: sized, copied and moved from and into, emptied and
// deleted. A plain name beside them is the control.
TEST_F(FolderWalkTest, TopFoldersNamedLikeDevicesAreReached) {
  auto holds = [](const std::wstring& folder) {
    return ReadBytes(L"\\\\?\\" + folder + L"\\a") == std::string(10, 'a') &&
           ReadBytes(L"\\\\?\\" + folder + L"\\sub\\b") == std::string(20, 'b');
  };
  auto there = [](const std::wstring& path) { return Exists(L"\\\\?\\" + path); };
  auto folder = [](const std::wstring& path) { return IsFolder(L"\\\\?\\" + path); };
  int n = 0;
  for (const std::wstring& name : testsupport::DeviceLikeNames()) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    // Every name in a case folder of its own, plainly named: from\<name>, to\<name>, and
    // plain folders for the other end of each copy and move.
    const std::wstring place = m_dir.Path() + L"\\case" + std::to_wstring(n++);
    const std::wstring source = place + L"\\from\\" + name, target = place + L"\\to\\" + name;
    const std::wstring copy = place + L"\\copy", moved = place + L"\\moved";
    for (const std::wstring& made : {place, place + L"\\from", place + L"\\to", copy, moved}) MakeDir(made);
    MakeSmallTree(L"\\\\?\\" + source);
    ASSERT_TRUE(folder(source + L"\\sub\\deeper"));

    // The walk's own texts.
    EXPECT_EQ(L"\\\\?\\" + source, CFolderWalker::ListedFolder(source));
    EXPECT_EQ(L"\\\\?\\" + source, CFolderWalker::ListedFolder(WithSlashes(source) + L"/"));
    {
      const WorkingFolder working(place + L"\\from");
      ASSERT_TRUE(working.Set());
      EXPECT_EQ(L"\\\\?\\" + source, CFolderWalker::ListedFolder(name));
      EXPECT_EQ(L"\\\\?\\" + source, CFolderWalker::ToLongPath(L".\\" + name));
    }

    EXPECT_EQ(60u, FileOps::GetDirectorySize(source.c_str()));

    // As a copy's source, then as its destination.
    EXPECT_EQ(1, FileOps::CopyDirectory(source.c_str(), copy.c_str(), 0));
    EXPECT_TRUE(holds(copy));
    MakeDir(L"\\\\?\\" + target);
    EXPECT_EQ(1, FileOps::CopyDirectory(copy.c_str(), target.c_str(), 0));
    EXPECT_TRUE(holds(target));

    // As a move's source, then as its destination.
    FileOps::MoveDirectory(target.c_str(), moved.c_str());
    EXPECT_TRUE(holds(moved));
    EXPECT_FALSE(there(target + L"\\a"));
    EXPECT_FALSE(there(target + L"\\sub\\b"));
    EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(target.c_str()));  // only empty folders left
    EXPECT_FALSE(there(target));
    MakeDir(L"\\\\?\\" + target);
    FileOps::MoveDirectory(moved.c_str(), target.c_str());
    EXPECT_TRUE(holds(target));
    EXPECT_FALSE(there(moved + L"\\a"));

    FileOps::DeleteFiles(target.c_str());
    EXPECT_FALSE(there(target + L"\\a"));
    EXPECT_TRUE(there(target + L"\\sub\\b"));
    EXPECT_EQ(1, FileOps::DeleteDirectory(target.c_str(), true));
    EXPECT_FALSE(there(target));
    EXPECT_EQ(1, FileOps::DeleteDirectory(source.c_str(), true));
    EXPECT_FALSE(there(source));
    // What is left after a failure goes with the temporary folder, through the long form.
  }
}

// A folder link named like a device and given as the folder is still the link: what it
// leads to is never emptied, moved out or removed through it. A plain name is the control.
TEST_F(FolderWalkTest, LinkNamedLikeADeviceIsNotWalkedThrough) {
  const std::wstring outside = At(L"outside");
  const std::wstring moved = At(L"moved");
  auto intact = [&] {
    return ReadBytes(outside + L"\\keep.txt") == "keep" && ReadBytes(outside + L"\\inner\\keep.txt") == "keep";
  };
  struct Function {
    const char* name;
    std::function<void(const wchar_t*)> call;
  } functions[] = {
      {"DeleteFiles", [](const wchar_t* folder) { FileOps::DeleteFiles(folder); }},
      {"DeleteDirectoryIfEmpty", [](const wchar_t* folder) { EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(folder)); }},
      {"MoveDirectory", [&](const wchar_t* folder) { FileOps::MoveDirectory(folder, moved.c_str()); }},
      {"DeleteDirectory", [](const wchar_t* folder) { EXPECT_EQ(1, FileOps::DeleteDirectory(folder, true)); }},
  };
  for (const std::wstring& name : testsupport::DeviceLikeNames()) {
    const std::wstring link = At(name);
    for (const Function& f : functions) {
      SCOPED_TRACE(std::string(f.name) + " on a link named " + std::string(name.begin(), name.end()));
      RemoveTree(moved);
      MakeDir(moved);
      MakeDir(outside);
      MakeDir(outside + L"\\inner");
      WriteBytes(outside + L"\\keep.txt", "keep");
      WriteBytes(outside + L"\\inner\\keep.txt", "keep");
      if (!Exists(L"\\\\?\\" + link)) {
        ASSERT_TRUE(MakeFolderLink(L"\\\\?\\" + link, outside)) << "no host symbolic links";
      }
      f.call(link.c_str());
      EXPECT_TRUE(intact());
      EXPECT_TRUE(Listing(moved).empty());
    }
    MakeDir(outside);  // a link whose target is gone may not be found to be removed
    RemoveHostLink(L"\\\\?\\" + link);
  }
}

// ---- Roots --------------------------------------------------------------------------

// A drive's root, a drive without a folder and a share's root, by any name, are left
// alone by the deleting walks and as the source of a move; folders below them are not.
// Every text names a place on a drive letter or a share of the test's own that leads to
// a temporary folder, and the mapping is proved again before every call.
TEST_F(FolderWalkTest, RootsAreLeftAloneByTheDeletingAndMovingWalks) {
  const std::wstring target = At(L"target");
  const std::vector<std::wstring> files = {L"keep.txt", L"work\\inner.txt", L"sub\\deeper\\file.txt"};
  auto makeTarget = [&] {
    MakeDir(target);
    for (const wchar_t* folder : {L"work", L"empty", L"sub", L"sub\\deeper"}) MakeDir(target + L"\\" + folder);
    for (const std::wstring& file : files) MakeFile(target + L"\\" + file);
  };
  auto intact = [&] {
    bool all = IsFolder(target + L"\\empty");
    for (const std::wstring& file : files) all = all && IsFile(target + L"\\" + file);
    return all;
  };
  makeTarget();
  const MappedDrive drive(target);
  const MappedShare share(target);
  bool skip = false;
  if (!testsupport::OwnPlacesReady(drive, share, &skip)) {
    if (skip) GTEST_SKIP() << "no drive letter could be made to lead to the test's folder";
    return;
  }
  const std::wstring letter = drive.Drive();
  const std::wstring unc = share.Share().empty() ? L"" : L"\\\\?\\UNC" + share.Share().substr(1);

  std::vector<std::wstring> roots = {letter,           letter + L"\\",           letter + L"/",
                                     letter + L"\\\\\\", letter + L"\\work\\..", letter + L"/work/../",
                                     L"\\\\?\\" + letter + L"\\", L"\\\\?\\" + letter};
  // The prefixes that pass a path to the system as it is: the NT prefix "\??\" names the
  // same roots as "\\?\", and the object namespace's root leads to them again.
  const std::wstring lower{static_cast<wchar_t>(::towlower(letter[0])), L':'};
  for (const std::wstring& text :
       {L"\\??\\" + letter, L"\\??\\" + letter + L"\\", L"\\??\\" + lower + L"\\", L"\\??\\" + letter + L"\\work\\..",
        L"\\\\.\\" + letter + L"\\", L"\\\\?\\GLOBALROOT\\??\\" + letter + L"\\",
        L"\\\\.\\GLOBALROOT\\GLOBAL??\\" + letter + L"\\", L"\\??\\GLOBALROOT\\DosDevices\\" + letter,
        L"\\\\?\\Global\\" + letter + L"\\"})
    roots.push_back(text);
  if (!share.Share().empty()) {
    const std::wstring s = share.Share();
    const std::wstring named = L"UNC" + s.substr(1);  // UNC\server\share
    for (const std::wstring& text :
         {s, s + L"\\", WithSlashes(s), s + L"\\work\\..\\", unc, unc + L"\\", L"\\??\\" + named, L"\\??\\" + named + L"\\",
          L"\\??\\" + named + L"\\work\\..", L"\\\\.\\" + named + L"\\", L"\\\\?\\GLOBALROOT\\??\\" + named + L"\\"})
      roots.push_back(text);
  }

  // The mapping a text goes through, proved now; null for a text on no name of ours.
  auto provedPlace = [&](std::wstring text) -> const testsupport::MappedPlace* {
    auto startsWith = [&](const std::wstring& prefix) {
      return !prefix.empty() && ::_wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
    };
    // Past the prefixes to the drive letter or "UNC\server\share".
    for (bool more = true; more;) {
      more = false;
      for (const wchar_t* prefix : {L"\\\\?\\", L"\\\\.\\", L"\\??\\", L"GLOBALROOT\\", L"??\\", L"GLOBAL??\\",
                                    L"DosDevices\\", L"Global\\"}) {
        if (startsWith(prefix)) {
          text = text.substr(std::wcslen(prefix));
          more = true;
        }
      }
    }
    if (startsWith(L"UNC\\")) text = L"\\\\" + text.substr(4);
    const testsupport::MappedPlace* place = nullptr;
    if (startsWith(letter)) place = &drive;
    if (!share.Share().empty() && (startsWith(share.Share()) || startsWith(WithSlashes(share.Share()))))
      place = &share;
    return place && place->Verify() ? place : nullptr;
  };

  // Where the moving walk would put what it takes, emptied before every call.
  const std::wstring moved = At(L"moved");
  struct Function {
    const char* name;
    std::function<void(const wchar_t*)> call;
  } functions[] = {
      {"DeleteFiles", [](const wchar_t* folder) { FileOps::DeleteFiles(folder); }},
      {"DeleteDirectory", [](const wchar_t* folder) { EXPECT_EQ(1, FileOps::DeleteDirectory(folder, true)); }},
      {"DeleteDirectoryIfEmpty", [](const wchar_t* folder) { EXPECT_TRUE(FileOps::DeleteDirectoryIfEmpty(folder)); }},
      {"MoveDirectory", [&](const wchar_t* folder) { FileOps::MoveDirectory(folder, moved.c_str()); }},
  };
  auto check = [&](const std::wstring& text) {
    for (const Function& f : functions) {
      SCOPED_TRACE(std::string(f.name) + " " + std::string(text.begin(), text.end()));
      makeTarget();
      RemoveTree(moved);
      MakeDir(moved);
      ASSERT_NE(nullptr, provedPlace(text)) << "a text that is not on the test's own drive or share";
      f.call(text.c_str());
      EXPECT_TRUE(intact());
      EXPECT_TRUE(Listing(moved).empty());
    }
  };
  for (const std::wstring& text : roots) check(text);

  {
    // "X:" names the current folder of drive X, but a walk of it lists X's root.
    const WorkingFolder working(letter + L"\\work");
    wchar_t current[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(working.Set() && ::_wcsnicmp(current, (letter + L"\\work").c_str(), letter.size() + 5) == 0);
    check(letter);

    // No destination: nothing is written, in the drive's root or in the working folder,
    // and the source, which can be listed, gives 1.
    const std::wstring source = At(L"source");
    MakeDir(source);
    MakeFile(source + L"\\copied.txt");
    MakeDir(source + L"\\copieddir");
    ASSERT_NE(nullptr, provedPlace(letter));
    EXPECT_EQ(1, FileOps::CopyDirectory(source.c_str(), L"", 1));
    for (const wchar_t* name : {L"copied.txt", L"copieddir"}) {
      EXPECT_FALSE(Exists(target + L"\\" + name)) << name;
      EXPECT_FALSE(Exists(target + L"\\work\\" + name)) << name;
    }
    EXPECT_EQ(0, FileOps::CopyDirectory(At(L"missing").c_str(), L"", 1));
  }

  // Folders below a root are walked as ever.
  makeTarget();
  ASSERT_NE(nullptr, provedPlace(letter));
  EXPECT_EQ(1, FileOps::DeleteDirectory((letter + L"\\sub").c_str(), true));
  EXPECT_FALSE(Exists(target + L"\\sub"));
  FileOps::DeleteFiles((letter + L"\\work\\").c_str());
  EXPECT_FALSE(Exists(target + L"\\work\\inner.txt"));
  if (!share.Share().empty()) {
    makeTarget();
    ASSERT_NE(nullptr, provedPlace(share.Share()));
    EXPECT_EQ(1, FileOps::DeleteDirectory((share.Share() + L"\\sub").c_str(), true));
    EXPECT_FALSE(Exists(target + L"\\sub"));
  }
  EXPECT_TRUE(IsFile(target + L"\\keep.txt"));
}

// The guard's judgement from the text alone, for spellings Wine cannot resolve (the
// object namespace's root, volume names): only names that no folder here answers to, so
// the text decides. On Windows the folders these name answer the same when opened.
TEST(FolderWalkGuardTest, RootSpellingsAreProtectedByTheirText) {
  struct Case {
    std::wstring text;
    bool isProtected;
  } cases[] = {
      {L"", true},
      {L"\\??\\C:", true},
      {L"\\??\\c:\\", true},
      {L"\\??\\C:\\no_such_folder\\..", true},
      {L"\\??\\UNC\\nosuchserver\\share", true},
      {L"\\??\\UNC\\nosuchserver\\share\\", true},
      {L"\\??\\UNC\\nosuchserver", true},
      {L"\\\\?\\GLOBALROOT\\??\\C:\\", true},
      {L"\\\\?\\GLOBALROOT\\??\\C:", true},
      {L"\\\\.\\GLOBALROOT\\GLOBAL??\\C:\\", true},
      {L"\\??\\GLOBALROOT\\DosDevices\\C:\\", true},
      {L"\\\\?\\GLOBALROOT\\??\\Global\\C:\\", true},
      {L"\\\\?\\GLOBALROOT\\??\\UNC\\nosuchserver\\share\\", true},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume99\\", true},
      {L"\\\\?\\GLOBALROOT\\Device\\Mup\\nosuchserver\\share", true},
      {L"\\\\?\\GLOBALROOT", true},
      {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\", true},
      {L"\\\\?\\Global\\C:\\", true},
      // Folders below a root, by the same prefixes, are not roots.
      {L"\\??\\C:\\no_such_folder", false},
      {L"\\??\\UNC\\nosuchserver\\share\\no_such_folder", false},
      {L"\\\\?\\GLOBALROOT\\??\\C:\\no_such_folder", false},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume99\\no_such_folder", false},
      {L"\\\\?\\GLOBALROOT\\Device\\Mup\\nosuchserver\\share\\no_such_folder", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.isProtected, CFolderWalker::IsProtectedFolder(c.text)) << std::string(c.text.begin(), c.text.end());
}

}  // namespace
