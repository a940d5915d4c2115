// The language manager in this process, with the embedded archive handed to the kit as
// the start-up does. The choice made by Init lives in language_init_test.cpp.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LanguageManager.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

namespace {

// Every test in this process works on the same LanguageManager singleton and the same kit text
// table, so a test sees what earlier ones left behind; the tests that depend on a language call
// ResetLanguage first.
class LanguageManagerTest : public ::testing::Test {
 protected:
  // Runs once, before the first test: resource "136" of type "ZIPRES" is read from this executable
  // and handed to the kit, which is where ResetLanguage finds each language's file. A failing
  // ASSERT here ends the rest of this setup.
  static void SetUpTestSuite() {
    std::vector<unsigned char> zip;
    ASSERT_TRUE(CPaintManagerUI::LoadResourceData(L"136", L"ZIPRES", zip));
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned int>(zip.size())));
  }

  // Reads through the kit's singleton, so the result is whatever the last ResetLanguage loaded,
  // from any manager or copy.
  static std::wstring Text(const wchar_t* id) {
    return CResourceManager::GetInstance()->GetText(id).str();
  }
  static std::wstring KitLanguage() {
    return CResourceManager::GetInstance()->GetLanguage().str();
  }
};

// Runs first: CTest starts a process per case, and gtest keeps this order in one run.
TEST_F(LanguageManagerTest, BeforeInitTheLanguageIsEnglish) {
  // Needs a manager that nothing has reset yet; the last check shows GetInstance hands back one
  // object on every call.
  LanguageManager& manager = LanguageManager::GetInstance();
  EXPECT_EQ(manager.GetCurrentLanguageCode(), "en");
  EXPECT_EQ(manager.GetCurrentLanguage(), "English");
  EXPECT_EQ(&manager, &LanguageManager::GetInstance());
}

// valueIsCode is 1 when value is a code and 0 when it is a display name; returnCode is 1 to get a
// code back and 0 to get a display name; expected is the answer for that pair.
struct LookupCase {
  std::string value;
  int valueIsCode;
  int returnCode;
  std::string expected;
};

TEST_F(LanguageManagerTest, SupportedLanguageLookup) {
  // Anything not found falls back to English in the form asked for: "xx" as a code asking for a
  // name gives "English", and a name looked up as a code asking for a code gives "en".
  const LookupCase cases[] = {
      {"fr", 1, 0, u8"fran\u00e7ais"},
      {u8"fran\u00e7ais", 0, 1, "fr"},
      {u8"fran\u00e7ais", 1, 1, "en"},  // a name is no code
      {"xx", 1, 0, "English"},
      {"", 1, 1, "en"},
      {"", 0, 0, "English"},
      {"de", 1, 1, "de"},
      {"pl", 1, 0, "polski"},
      {"pt", 1, 0, u8"portugu\u00eas"},
      {"es", 1, 0, u8"espa\u00f1ol"},
      {"cn", 1, 0, u8"\u7b80\u4f53\u4e2d\u6587"},
      {u8"\u7b80\u4f53\u4e2d\u6587", 0, 1, "cn"},
      {"Deutsch", 0, 0, "Deutsch"},
      {"tc", 1, 1, "en"},  // has a file, but no entry in the table
      {"EN", 1, 1, "en"},
      {"de ", 1, 1, "en"},  // no trimming
      {"deutsch", 0, 1, "en"},  // case counts
  };
  LanguageManager& manager = LanguageManager::GetInstance();
  for (const LookupCase& c : cases) {
    // The message prints both flags run together, so "'xx' 10" reads as value xx, valueIsCode 1,
    // returnCode 0.
    EXPECT_EQ(manager.GetSupportLanguage(c.value, c.valueIsCode, c.returnCode), c.expected)
        << "'" << c.value << "' " << c.valueIsCode << c.returnCode;
  }
}

TEST_F(LanguageManagerTest, ResetLanguageLoadsTheFileOfTheCode) {
  LanguageManager& manager = LanguageManager::GetInstance();
  // One call sets the manager's code and name, the kit's language and the loaded texts together,
  // as the four checks show.
  manager.ResetLanguage("fr");
  EXPECT_EQ(manager.GetCurrentLanguageCode(), "fr");
  EXPECT_EQ(manager.GetCurrentLanguage(), u8"fran\u00e7ais");
  EXPECT_EQ(KitLanguage(), L"fr");
  EXPECT_EQ(Text(L"id_clear_cache"), L"Vider le Cache");

  // tc has a file but no display name.
  manager.ResetLanguage("tc");
  // The code is kept as given although the table has no name for it: the name falls back to
  // English while the kit still loads that code's texts.
  EXPECT_EQ(manager.GetCurrentLanguageCode(), "tc");
  EXPECT_EQ(manager.GetCurrentLanguage(), "English");
  EXPECT_EQ(KitLanguage(), L"tc");
  EXPECT_EQ(Text(L"id_clear_cache"), L"\u6e05\u9664\u7de9\u5b58");
  EXPECT_EQ(Text(L"id_close"), L"\u95dc\u9589");
}

// A code without a file still becomes current; the texts stay as they were.
TEST_F(LanguageManagerTest, ResetLanguageToAnUnknownCodeKeepsTheTexts) {
  LanguageManager& manager = LanguageManager::GetInstance();
  manager.ResetLanguage("en");
  ASSERT_EQ(Text(L"id_clear_cache"), L"Clear Cache");
  // Counting before the unknown code lets the test show that nothing was added to the table, not
  // only that one text kept its value.
  const int count = CResourceManager::GetInstance()->GetTextCount();

  manager.ResetLanguage("xx");
  EXPECT_EQ(manager.GetCurrentLanguageCode(), "xx");
  EXPECT_EQ(manager.GetCurrentLanguage(), "English");
  EXPECT_EQ(KitLanguage(), L"xx");
  EXPECT_EQ(Text(L"id_clear_cache"), L"Clear Cache");
  EXPECT_EQ(CResourceManager::GetInstance()->GetTextCount(), count);
}

// A later language's entries replace the earlier ones id by id.
TEST_F(LanguageManagerTest, ResetLanguageMergesIntoTheTextTable) {
  // The table is emptied and given one entry whose id no language file has; the last check can
  // then pass only if ResetLanguage merges into the table instead of clearing it.
  CResourceManager::GetInstance()->ResetTextMap();
  CResourceManager::GetInstance()->LoadLanguage(L"<Res><Text id=\"id_only_here\" value=\"kept\"/></Res>");
  LanguageManager& manager = LanguageManager::GetInstance();
  manager.ResetLanguage("en");
  manager.ResetLanguage("de");
  EXPECT_EQ(Text(L"id_clear_cache"), L"L\u00f6schen Cache");
  EXPECT_EQ(Text(L"id_close"), L"Schlie\u00dfen");
  EXPECT_EQ(Text(L"id_only_here"), L"kept");
}

TEST_F(LanguageManagerTest, CopiesAreIndependentButShareTheKitsTexts) {
  LanguageManager& instance = LanguageManager::GetInstance();
  instance.ResetLanguage("en");

  // The copy keeps its own current code, but both talk to the one kit singleton, so resetting the
  // copy moves the kit's language and texts while instance still reports "en".
  LanguageManager copy(instance);
  EXPECT_EQ(copy.GetCurrentLanguageCode(), "en");
  EXPECT_EQ(copy.GetSupportLanguage("es", 1, 0), u8"espa\u00f1ol");
  copy.ResetLanguage("pl");
  EXPECT_EQ(copy.GetCurrentLanguageCode(), "pl");
  EXPECT_EQ(copy.GetCurrentLanguage(), "polski");
  EXPECT_EQ(instance.GetCurrentLanguageCode(), "en");
  EXPECT_EQ(instance.GetCurrentLanguage(), "English");
  EXPECT_EQ(KitLanguage(), L"pl");
  EXPECT_EQ(Text(L"id_close"), L"zamkn\u0105\u0107");

  LanguageManager assigned(instance);
  assigned = copy;
  EXPECT_EQ(assigned.GetCurrentLanguageCode(), "pl");
  EXPECT_EQ(assigned.GetCurrentLanguage(), "polski");
  // Assigning the object to itself through a reference must leave its code and name as they were.
  LanguageManager& same = assigned;
  assigned = same;
  EXPECT_EQ(assigned.GetCurrentLanguageCode(), "pl");
  EXPECT_EQ(assigned.GetCurrentLanguage(), "polski");
  EXPECT_EQ(assigned.GetSupportLanguage("cn", 1, 1), "cn");
}

// The result is -1 for every name tried, whether empty, a display name or a code.
TEST_F(LanguageManagerTest, LanguageUiIndexIsAlwaysMinusOne) {
  LanguageManager& manager = LanguageManager::GetInstance();
  for (const wchar_t* name : {L"", L"English", L"fr", L"Deutsch"}) {
    EXPECT_EQ(manager.GetLanguageUiIndex(name), -1) << name;
  }
}

}  // namespace
