// The kit's resource side: the language-file loader, the zip reader, the resource settings.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/common/TestFiles.h"
#include "tests/uikit/ZipBuilder.h"
#include "uikit/CDuiString.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CZipArchive.h"

namespace {

using testsupport::RemoveTree;
using testsupport::WriteBytes;

// This byte limit covers a language file from a folder or from an archive. A document of exactly 4
// MiB loads, and one byte more is refused.
const size_t kLimit = 4u * 1024u * 1024u;

// The process id and tick count make the folder name differ between runs. The returned path ends
// with a backslash so file names can be appended, and TearDown strips it again before removing the
// tree.
std::wstring MakeTempFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring folder = std::wstring(base) + L"uikit_res_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                        std::to_wstring(GetTickCount());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\";
}

// GetText returns the id itself when no entry has that id, and an empty string for a null id, as
// TextLookup checks.
std::wstring Text(const wchar_t* id) { return CResourceManager::GetInstance()->GetText(id).str(); }

// A document of exactly the given size: the entry, then a comment that pads it out.
std::string PaddedDocument(size_t size) {
  // The head is 35 bytes and the tail 9, so the comment gets size minus 44 'x' bytes. For kLimit
  // that is 4194260, and the whole document is exactly size bytes.
  const std::string head = "<Res><Text id=\"big\" value=\"B\"/><!--";
  const std::string tail = "--></Res>";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

class ResourceTest : public ::testing::Test {
 protected:
  // The resource manager and the paint manager settings are shared across the process. Each test
  // therefore drops any archive, points the resource path at its own empty folder and empties the
  // text map.
  void SetUp() override {
    m_folder = MakeTempFolder();
    CPaintManagerUI::SetResourceZip(nullptr, 0);
    CPaintManagerUI::SetResourcePath(m_folder.c_str());
    CResourceManager::GetInstance()->ResetTextMap();
  }
  void TearDown() override {
    CPaintManagerUI::SetResourceZip(nullptr, 0);
    CResourceManager::GetInstance()->ResetTextMap();
    RemoveTree(m_folder.substr(0, m_folder.size() - 1));
  }
  // LoadLanguage resolves the name against the resource path. Other tests pass the document text
  // itself instead of a name.
  int LoadFromFolder(const std::string& bytes) {
    WriteBytes(m_folder + L"fixture.xml", bytes);
    return CResourceManager::GetInstance()->LoadLanguage(L"fixture.xml");
  }
  std::wstring m_folder;
};

struct FormatCase {
  const char* label;
  std::string document;
  std::vector<std::pair<const wchar_t*, const wchar_t*>> expected;  // id -> text
  std::vector<const wchar_t*> absent;                                // ids that must stay unknown
};

TEST_F(ResourceTest, LanguageFileFormatRules) {
  // Element and attribute names match without regard to case, while ids keep theirs. Only the five
  // named entities are decoded and other references stay literal. White space in values is kept.
  // Only Text children of the root that have both id and value become entries.
  const std::vector<FormatCase> cases = {
      {"declaration, CR LF, tab indent",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Res>\r\n\t<Text id=\"a\" value=\"A\" />\r\n</Res>\r\n",
       {{L"a", L"A"}},
       {}},
      {"byte-order mark", "\xEF\xBB\xBF<Res><Text id=\"a\" value=\"A\"/></Res>", {{L"a", L"A"}}, {}},
      {"white space around =", "<Res><Text id = \"a\"\tvalue=\t\"A\" /></Res>", {{L"a", L"A"}}, {}},
      {"names without case", "<Res><TEXT Id=\"a\" VALUE=\"A\"/></Res>", {{L"a", L"A"}}, {}},
      {"ids with case", "<Res><Text id=\"ID_CLOSE\" value=\"upper\"/><Text id=\"id_close\" value=\"lower\"/></Res>",
       {{L"ID_CLOSE", L"upper"}, {L"id_close", L"lower"}},
       {L"Id_Close"}},
      {"later entry wins", "<Res><Text id=\"a\" value=\"first\"/><Text id=\"a\" value=\"second\"/></Res>",
       {{L"a", L"second"}},
       {}},
      {"five entities", "<Res><Text id=\"e\" value=\"&amp;&lt;&gt;&quot;&apos;\"/></Res>", {{L"e", L"&<>\"'"}}, {}},
      {"other references stay",
       "<Res><Text id=\"n\" value=\"&#65;&#x42;&nbsp;&amp x & y\"/></Res>",
       {{L"n", L"&#65;&#x42;&nbsp;&amp x & y"}},
       {}},
      {"white space kept", "<Res><Text id=\"w\" value=\" a\tb  \r\n c \"/></Res>", {{L"w", L" a\tb  \r\n c "}}, {}},
      {"comments skipped",
       "<!-- head --><Res><!-- <Text id=\"hidden\" value=\"no\"/> --><Text id=\"a\" value=\"A\"/></Res>",
       {{L"a", L"A"}},
       {L"hidden"}},
      {"direct children only",
       "<Res><Group><Text id=\"deep\" value=\"no\"/></Group><Text id=\"a\" value=\"A\"><Text id=\"inner\" "
       "value=\"no\"/></Text></Res>",
       {{L"a", L"A"}},
       {L"deep", L"inner"}},
      {"root name not examined", "<Anything><Text id=\"a\" value=\"A\"/></Anything>", {{L"a", L"A"}}, {}},
      {"no entries", "<Res/>", {}, {}},
      {"other elements and attributes ignored",
       "<Res><Text/><Item id=\"item\" value=\"no\"/><Text lang=\"en\" id=\"a\" x=\"1\" value=\"A\"/></Res>",
       {{L"a", L"A"}},
       {L"item"}},
      {"UTF-8 text", "<Res><Text id=\"de\" value=\"L\xC3\xB6schen \xE6\xB8\x85\xE9\x99\xA4\"/></Res>",
       {{L"de", L"L\u00f6schen \u6e05\u9664"}},
       {}},
      {"exactly 4 MiB", PaddedDocument(kLimit), {{L"big", L"B"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty map, so the count covers that document alone.
    CResourceManager::GetInstance()->ResetTextMap();
    EXPECT_EQ(1, LoadFromFolder(c.document));
    // The count equals the number of expected entries, so a repeated id counts only once.
    EXPECT_EQ(static_cast<int>(c.expected.size()), CResourceManager::GetInstance()->GetTextCount());
    for (const auto& e : c.expected) EXPECT_EQ(std::wstring(e.second), Text(e.first)) << e.first;
    // An id that must stay unknown comes back unchanged from Text.
    for (const auto* id : c.absent) EXPECT_EQ(std::wstring(id), Text(id));
  }
}

TEST_F(ResourceTest, MalformedFilesLoadNothing) {
  std::string deepOpen;
  for (int i = 0; i < 400000; ++i) deepOpen += "<a>";
  // A fault anywhere makes the whole file load nothing, even entries that were read before the
  // fault, as the case of a single-quoted value among good ones shows. The 400000 unclosed
  // elements must fail with 0 too.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"unterminated element", "<Res><Text id=\"x\" value=\"X\"/>"},
      {"unterminated start tag", "<Res><Text id=\"x\" value=\"X\""},
      {"single-quoted value", "<Res><Text id='x' value='X'/></Res>"},
      {"single-quoted value among good ones", "<Res><Text id=\"x\" value=\"X\"/><Text id=\"y\" value='Y'/></Res>"},
      {"truncated entity", "<Res><Text id=\"x\" value=\"a&am"},
      {"unterminated value", "<Res><Text id=\"x\" value=\"abc/></Res>"},
      {"value without quotes", "<Res><Text id=\"x\" value=X/></Res>"},
      {"mismatched end tag", "<Res><Text id=\"x\" value=\"X\"></Txet></Res>"},
      {"unterminated comment", "<Res><Text id=\"x\" value=\"X\"/><!-- </Res>"},
      {"unterminated declaration", "<?xml version=\"1.0\"<Res><Text id=\"x\" value=\"X\"/></Res>"},
      {"empty file", ""},
      {"byte-order mark only", "\xEF\xBB\xBF"},
      {"white space only", " \r\n\t"},
      {"no XML at all", "id_x=X"},
      {"over 4 MiB", PaddedDocument(kLimit + 1)},
      {"deep nesting, unterminated", "<Res><Text id=\"x\" value=\"X\"/>" + deepOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    CResourceManager::GetInstance()->ResetTextMap();
    // The entry loaded first shows that a failed load keeps what the map already held. Here the
    // argument is the document text itself, not a name.
    ASSERT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(L"<Res><Text id=\"keep\" value=\"kept\"/></Res>"));
    EXPECT_EQ(0, LoadFromFolder(c.second));
    EXPECT_EQ(1, CResourceManager::GetInstance()->GetTextCount());
    EXPECT_EQ(L"kept", Text(L"keep"));
    // "x" coming back as "x" proves that no entry of the failed file was added.
    EXPECT_EQ(L"x", Text(L"x"));
  }
  // A missing file, an empty name and a null name each return 0.
  EXPECT_EQ(0, CResourceManager::GetInstance()->LoadLanguage(L"missing.xml"));
  EXPECT_EQ(0, CResourceManager::GetInstance()->LoadLanguage(L""));
  EXPECT_EQ(0, CResourceManager::GetInstance()->LoadLanguage(nullptr));
}

TEST_F(ResourceTest, DeepNestingBelowTheRootLoads) {
  // 300000 nested but closed elements below the root are accepted, and the root's direct Text
  // child still loads.
  std::string doc = "<Res><Text id=\"a\" value=\"A\"/>";
  for (int i = 0; i < 300000; ++i) doc += "<a>";
  for (int i = 0; i < 300000; ++i) doc += "</a>";
  doc += "</Res>";
  EXPECT_EQ(1, LoadFromFolder(doc));
  EXPECT_EQ(L"A", Text(L"a"));
}

TEST_F(ResourceTest, TextLookup) {
  ASSERT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(L"<Res><Text id=\"id_close\" value=\"Close\"/></Res>"));
  EXPECT_EQ(L"Close", Text(L"id_close"));
  EXPECT_EQ(L"id_missing", Text(L"id_missing"));
  EXPECT_EQ(L"", Text(nullptr));
  // Files loaded one after the other merge; nothing is removed.
  ASSERT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(L"<Res><Text id=\"id_clear\" value=\"Clear\"/></Res>"));
  EXPECT_EQ(L"Close", Text(L"id_close"));
  EXPECT_EQ(L"Clear", Text(L"id_clear"));

  // GetLanguage returns the code exactly as SetLanguage stored it.
  CResourceManager::GetInstance()->SetLanguage(L"fr");
  EXPECT_EQ(L"fr", CResourceManager::GetInstance()->GetLanguage().str());
}

TEST_F(ResourceTest, ArchiveEntriesByNameWithoutCaseAndWithBackslashes) {
  // One entry is deflated and one is stored, so both methods are read.
  const ZipLayout zip = BuildZip({
      {"Lan_EN.XML", "<Res><Text id=\"a\" value=\"deflated\"/></Res>", true},
      {"sub/lan_fr.xml", "<Res><Text id=\"b\" value=\"stored\"/></Res>", false},
  });
  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.bytes.data(), static_cast<unsigned>(zip.bytes.size())));
  // A file of the same name in the resource folder is not read while an archive is set.
  WriteBytes(m_folder + L"only_on_disk.xml", "<Res><Text id=\"disk\" value=\"D\"/></Res>");
  // The lookup ignores case and treats a backslash as a slash. "lan_fr.xml" fails because the
  // entry's folder is part of its name.
  EXPECT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
  EXPECT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(L"SUB\\LAN_FR.xml"));
  EXPECT_EQ(0, CResourceManager::GetInstance()->LoadLanguage(L"only_on_disk.xml"));
  EXPECT_EQ(0, CResourceManager::GetInstance()->LoadLanguage(L"lan_fr.xml"));
  EXPECT_EQ(L"deflated", Text(L"a"));
  EXPECT_EQ(L"stored", Text(L"b"));
  // "disk" was never loaded, so the lookup returns the id itself.
  EXPECT_EQ(L"disk", Text(L"disk"));
}

TEST_F(ResourceTest, ArchiveBytesAreCopied) {
  std::string bytes = BuildZip({{"lan_en.xml", "<Res><Text id=\"a\" value=\"A\"/></Res>", true}}).bytes;
  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned>(bytes.size())));
  // Zeroing the caller's buffer after SetResourceZip does not affect the load, so the archive
  // keeps its own copy.
  std::fill(bytes.begin(), bytes.end(), '\0');
  EXPECT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
  EXPECT_EQ(L"A", Text(L"a"));
}

struct ArchiveCase {
  const char* label;
  std::function<void(ZipLayout&)> damage;
};

TEST_F(ResourceTest, DamagedArchivesLoadNothing) {
  // The 2000 spaces deflate to far fewer bytes, so the packed and unpacked sizes differ. The
  // offsets used below follow the fields BuildZip writes, for example 42 bytes into a directory
  // record for the local header offset.
  const std::string doc = "<Res><Text id=\"x\" value=\"X\"/>" + std::string(2000, ' ') + "</Res>";
  const std::vector<ArchiveCase> cases = {
      {"not an archive", [](ZipLayout& z) { z.bytes = std::string(300, 'Q'); }},
      {"cut in half", [](ZipLayout& z) { z.bytes.resize(z.bytes.size() / 2); }},
      {"end record cut", [](ZipLayout& z) { z.bytes.resize(z.bytes.size() - 3); }},
      {"directory offset past the data", [](ZipLayout& z) { ZipSet32(z.bytes, z.endOffset + 16, 0x7FFFFFF0); }},
      {"directory size past the data", [](ZipLayout& z) { ZipSet32(z.bytes, z.endOffset + 12, 0xFFFFFF00); }},
      {"entry count too high", [](ZipLayout& z) { ZipSet16(z.bytes, z.endOffset + 10, 50); }},
      {"name length past the directory", [](ZipLayout& z) { ZipSet16(z.bytes, z.centralOffsets[0] + 28, 0xFFFF); }},
      {"local header offset past the data",
       [](ZipLayout& z) { ZipSet32(z.bytes, z.centralOffsets[0] + 42, 0xFFFFFFF0); }},
      {"compressed size past the data",
       [](ZipLayout& z) { ZipSet32(z.bytes, z.centralOffsets[0] + 20, 0xFFFFFFF0); }},
      {"local extra length past the data", [](ZipLayout& z) { ZipSet16(z.bytes, z.localOffsets[0] + 28, 0xFFFF); }},
      {"bad deflate stream",
       [](ZipLayout& z) {
         // This sets the first 12 packed bytes to 0xFF.
         for (size_t i = z.dataOffsets[0]; i < z.dataOffsets[0] + 12; ++i) z.bytes[i] = static_cast<char>(0xFF);
       }},
      {"deflate stream cut short",
       [](ZipLayout& z) { ZipSet32(z.bytes, z.centralOffsets[0] + 20, 5); }},
      {"size larger than the data", [](ZipLayout& z) { ZipSet32(z.bytes, z.centralOffsets[0] + 24, 3000); }},
      {"size smaller than the data", [](ZipLayout& z) { ZipSet32(z.bytes, z.centralOffsets[0] + 24, 10); }},
      {"wrong checksum", [](ZipLayout& z) { ZipSet32(z.bytes, z.centralOffsets[0] + 16, 0x12345678); }},
      {"encrypted", [](ZipLayout& z) { ZipSet16(z.bytes, z.centralOffsets[0] + 8, 1); }},
      {"unknown method", [](ZipLayout& z) { ZipSet16(z.bytes, z.centralOffsets[0] + 10, 12); }},
      {"size over 4 MiB", [](ZipLayout& z) { ZipSet32(z.bytes, z.centralOffsets[0] + 24, kLimit + 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ZipLayout zip = BuildZip({{"lan_en.xml", doc, true}});
    c.damage(zip);
    CResourceManager::GetInstance()->ResetTextMap();
    ASSERT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(L"<Res><Text id=\"keep\" value=\"kept\"/></Res>"));
    // The result is not checked. Each kind of damage has to end in a failed load, whether
    // SetResourceZip refuses the bytes or the later read does.
    CPaintManagerUI::SetResourceZip(zip.bytes.data(), static_cast<unsigned>(zip.bytes.size()));
    // The same file beside the program must not stand in for a damaged archive.
    WriteBytes(m_folder + L"lan_en.xml", doc);
    EXPECT_EQ(0, CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
    EXPECT_EQ(1, CResourceManager::GetInstance()->GetTextCount());
    EXPECT_EQ(L"kept", Text(L"keep"));
  }
}

TEST_F(ResourceTest, ArchiveEntrySizeLimits) {
  // The padded entries deflate to very little, so the limit is applied to the unpacked size.
  // limit.xml, at exactly 4 MiB, loads, and over.xml, one byte more, does not.
  const ZipLayout zip = BuildZip({
      {"empty.xml", "", true},
      {"limit.xml", PaddedDocument(kLimit), true},
      {"over.xml", PaddedDocument(kLimit + 1), true},
  });
  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.bytes.data(), static_cast<unsigned>(zip.bytes.size())));
  // An empty entry is refused, just like an empty file.
  EXPECT_EQ(0, CResourceManager::GetInstance()->LoadLanguage(L"empty.xml"));
  EXPECT_EQ(0, CResourceManager::GetInstance()->LoadLanguage(L"over.xml"));
  // over.xml failed without adding "big", so the lookup still returns the id itself.
  EXPECT_EQ(L"big", Text(L"big"));
  EXPECT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(L"limit.xml"));
  EXPECT_EQ(L"B", Text(L"big"));
}

TEST(ZipArchive, ListsEntriesAndRejectsGarbage) {
  // The second name holds a backslash, and the read below finds it with a slash and a different
  // case.
  const ZipLayout zip = BuildZip({{"a.txt", "alpha", false}, {"B\\b.txt", "beta", true}});
  CZipArchive archive;
  ASSERT_TRUE(archive.Open(zip.bytes.data(), zip.bytes.size()));
  ASSERT_EQ(2, archive.GetEntryCount());
  EXPECT_EQ("a.txt", archive.GetEntryName(0));
  std::vector<unsigned char> out;
  // Read takes the entry name, the output buffer and the largest unpacked size it will accept.
  ASSERT_TRUE(archive.Read(L"b/B.TXT", out, 100));
  EXPECT_EQ("beta", std::string(out.begin(), out.end()));
  EXPECT_FALSE(archive.Read(L"a.txt", out, 4));  // over the caller's limit
  // A refused read leaves out empty; it does not hold the earlier "beta".
  EXPECT_TRUE(out.empty());

  // Every cut of a valid archive is refused or read correctly, never read past.
  for (size_t cut = 0; cut < zip.bytes.size(); ++cut) {
    CZipArchive part;
    // Prefixes that pass Open must still never yield wrong bytes.
    if (!part.Open(zip.bytes.data(), cut)) continue;
    if (part.Read(L"a.txt", out, 100)) {
      EXPECT_EQ("alpha", std::string(out.begin(), out.end()));
    }
  }
  // Open with no data fails and leaves the archive closed, even though it was open before.
  EXPECT_FALSE(archive.Open(nullptr, 0));
  EXPECT_FALSE(archive.IsOpen());
}

TEST(ResourceSettings, FoldersAndModules) {
  // The instance path is the program's folder. It ends with a backslash and is a prefix of the
  // executable's full path.
  const CDuiString instancePath = CPaintManagerUI::GetInstancePath();
  ASSERT_FALSE(instancePath.IsEmpty());
  EXPECT_EQ(L'\\', instancePath.GetAt(instancePath.GetLength() - 1));
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_EQ(0, std::wstring(exe).compare(0, instancePath.GetLength(), instancePath.str()));

  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  // GetResourceDll returns the module that was handed to SetInstance.
  EXPECT_EQ(GetModuleHandleW(nullptr), CPaintManagerUI::GetResourceDll());
  CPaintManagerUI::SetResourceType(4);
  EXPECT_EQ(4, CPaintManagerUI::GetResourceType());

  // SetResourcePath adds a trailing backslash only when one is missing.
  CPaintManagerUI::SetResourcePath(L"C:\\some\\folder");
  EXPECT_EQ(L"C:\\some\\folder\\", CPaintManagerUI::GetResourcePath().str());
  CPaintManagerUI::SetResourcePath(L"C:\\other\\");
  EXPECT_EQ(L"C:\\other\\", CPaintManagerUI::GetResourcePath().str());
}

TEST(DuiString, WhatTheLanguageManagerUses) {
  const CDuiString path(L"C:\\a b\\prog.exe");
  // In "C:\a b\prog.exe" the last backslash is at index 6, after C, colon, backslash, a, space and
  // b. A character that is absent gives -1.
  EXPECT_EQ(6, path.ReverseFind(L'\\'));
  EXPECT_EQ(-1, path.ReverseFind(L'/'));
  EXPECT_EQ(L"C:\\a b", path.Mid(0, path.ReverseFind(L'\\')).str());
  const CDuiString joined = path.Mid(0, 6) + L"\\ClientConfig.ini";
  EXPECT_STREQ(L"C:\\a b\\ClientConfig.ini", joined);
  CDuiString assigned;
  assigned = L"lan_en.xml";
  EXPECT_TRUE(assigned == L"lan_en.xml");
  EXPECT_EQ(0, assigned.CompareNoCase(L"LAN_EN.XML"));
  // Mid from past the end gives an empty string, and a string built from null is empty.
  EXPECT_EQ(L"", path.Mid(100).str());
  EXPECT_EQ(L"", CDuiString(nullptr).str());
}

}  // namespace
