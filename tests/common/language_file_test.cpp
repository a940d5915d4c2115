// The eight language files as the executable carries them: the archive (resource 136
// of type ZIPRES), each file's exact layout, its ids in order and the texts the window
// shows.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

namespace {

// Every id in the order of its first entry; the same in every file.
const char* const kIds[] = {
    "id_email_or_nickname", "id_verification_code_cant_empty", "id_password", "id_keep_login",
    "id_remember_me", "id_forgot_password", "id_forgot_your_password", "id_login_upper",
    "id_login2_upper", "id_new_user", "id_sign_up", "id_login_with", "id_account_cant_empty",
    "id_password_cant_empty", "id_register", "id_register_success", "id_register_error",
    "id_already_have_account", "id_log_in", "id_store", "id_support", "id_menu",
    "id_minimize", "id_maximize", "id_close", "id_hi", "id_back", "id_up", "id_refresh",
    "id_home", "id_browser_home", "id_drop_down_see_more", "id_games", "id_all_games",
    "id_favorites", "id_riverizov", "id_account", "id_message", "id_my_orders", "id_exit",
    "id_settings", "id_update", "id_feedback", "id_website", "id_about_riverizov",
    "id_general", "id_shortcuts", "id_startup", "id_login_auto", "id_launch_at_startup",
    "id_when_clicking_close_1", "id_minimize_to_tray", "id_software_updates",
    "id_install_update_auto", "id_notify_me_update", "id_select_language", "id_lang_ar",
    "id_lang_bg", "id_lang_da", "id_lang_en", "id_lang_fr", "id_lang_de", "id_lang_id",
    "id_lang_fil", "id_lang_pl", "id_lang_pt", "id_lang_cn", "id_lang_tc", "id_lang_es",
    "id_lang_sv", "id_lang_vi", "id_lang_ro", "id_restore_default_settings",
    "id_browser_mode", "id_google_mode", "id_ie_mode", "id_done", "id_click_modify_shortcuts",
    "id_action", "id_boss_key", "id_sound", "id_switch_tabs", "id_full_screen",
    "id_changes_saved", "id_restart_message", "id_switch_language_restart_tips",
    "id_shortcuts_recovery", "id_revert_shortcuts_default_tips", "id_clashes_whit",
    "id_riverizov_update_guide", "id_checking_new_version", "id_downloading_new_version",
    "id_current_version", "id_ok_upper", "id_cancel_upper", "id_restart", "id_later",
    "id_guide_account_details", "id_guide_more_options", "id_guide_hidden_tabs",
    "id_riverizov_client_version", "id_share_feedback_with_us", "id_leave_email_response",
    "id_submit", "id_error", "id_feedback_cant_empty", "id_note", "id_feedback_submit",
    "id_upload_file_upper", "id_attachments", "id_upload_image_tips",
    "id_when_clicking_close_2", "id_do_not_ask_again", "id_confirm", "id_cancel",
    "id_install", "id_browse", "id_i_agree_to", "id_terms_of_service", "id_and",
    "id_privacy_policy", "id_i_agree_to_end", "id_install_upper", "id_select_folder",
    "id_tips_not_enough_storage_space", "id_storage_required_available",
    "id_veroveriri_install", "id_riverizov_installation_progress", "id_riverizov_setup",
    "id_installation_not_complete_tips", "id_riverizov_installation_wizard",
    "id_installation_client_running_tips", "id_continue", "id_installation_roll_back_tips",
    "id_older_internet_explorer_tips", "id_upgrade_ie", "id_install_zuvo",
    "id_restart_immediately", "id_restart_later", "id_uninstall_riverizov",
    "id_uninstall_confirm_tips_1", "id_uninstall_confirm_tips_2", "id_running_lower",
    "id_uninstall_running_exit_tips", "id_using_riverizov_tips_1",
    "id_using_riverizov_tips_2", "id_leave_us_tips", "id_uninstall_riverizov_client",
    "id_uninstall_thanks_tips", "id_uninstall_reason_browser", "id_uninstall_reason_freezes",
    "id_uninstall_reason_boring", "id_uninstall_reason_other", "id_uninstall_reason",
    "id_uninstall", "id_veroveriri_uninstall", "id_uninstallation_progress", "id_zuvo_client",
    "id_uninstall_complete", "id_update_riverizov", "id_riverizov_update_progress",
    "id_installing_riverizov_client", "id_install_riverizov_new_version",
    "id_installing_riverizov_client_2", "id_rolling_back_previous_version",
    "id_riverizov_client_update", "id_download_complete_restart_tips",
    "id_have_latest_version_tips", "id_check_updates_failed", "id_manage_alts", "id_mute",
    "id_screencap", "id_clear_cache", "id_exit_full_screen", "id_perks",
    "id_one_main_account_tips", "id_click_create_more_tips", "id_create_alt",
    "id_launch_all_accounts", "id_login_existing_accounts", "id_wrong_email_address",
    "id_wrong_password", "id_bind_alt_accounts", "id_clear_cache_tips_blank_screen",
    "id_clear_cache_tips_load_longer", "id_clear_now", "id_clean_progress", "id_clean",
    "id_start_clean_cache", "id_clean_cache_finish", "id_browser", "id_client", "id_premium",
    "id_coins", "id_points", "id_roytally", "id_game_taken_down_tips_will_remove",
    "id_account_block_tips", "id_new_version_upgrade_tips", "id_game_deleted_tips",
    "id_start_game_failed_tips", "id_my_games", "id_start_game", "id_pause", "id_downloading",
    "id_paused", "id_unzipping", "id_running", "id_pre_register", "id_pre_registered",
    "id_close_game_first", "id_pre_registration_failed_tips", "id_game_download_error_tips",
    "id_game_decompression_failed_tips", "id_feedback_file_size_tips", "id_feedback_failure",
    "id_feedback_success", "id_register_complete", "id_register_ok",
    "id_storage_space_available", "id_storage_space_not_enough", "id_account_already_exists",
    "id_update_error", "id_update_failed", "id_clear", "id_nl", "id_restore", "id_check_in",
    "id_pre_reg_title", "id_pre_reg_success_1", "id_pre_reg_success_2",
    "id_pre_reg_success_3", "id_pre_reg_success_4", "id_learn_more_upper",
    "id_lpre_reg_upper", "id_retry", "id_create_shortcut", "id_create_shortcut_successfully",
    "id_create_shortcut_failed", "id_game_downing", "id_game_down_pause",
    "id_before_uninstall_tips", "id_logout", "id_email_invalid",
    "id_password_characters_required", "id_agree_terms", "id_account_issue", "id_your_email",
};
// Number of distinct ids. LoadsWithTheTextsTheWindowShows expects exactly this many texts after a
// load, so the loader must keep one text per id however often the id repeats in the file.
const size_t kIdCount = sizeof(kIds) / sizeof(kIds[0]);

// Ids that appear exactly twice in every file. id_note is checked on its own because it appears
// three times in most files and twice in lan_tc.xml.
const char* const kRepeated[] = {"id_refresh",         "id_settings",  "id_feedback",
                                 "id_about_riverizov", "id_shortcuts", "id_minimize_to_tray",
                                 "id_full_screen",     "id_continue",  "id_clear_cache"};

// The exact names expected at the archive's root. They are compared as a set, so their order
// inside the archive does not matter.
const char* const kFileNames[] = {"lan_cn.xml", "lan_de.xml", "lan_en.xml", "lan_es.xml",
                                  "lan_fr.xml", "lan_pl.xml", "lan_pt.xml", "lan_tc.xml"};

// One test parameter. code builds the file name "lan_<code>.xml" and the test's name, and texts[i]
// is the exact text expected for kShownIds[i].
struct ShownTexts {
  const char* code;
  const wchar_t* texts[6];
};

// The index here pairs each id with the text at the same index in ShownTexts::texts.
const char* const kShownIds[6] = {"id_clear_cache",       "id_close",
                                  "id_clean_progress",    "id_clear",
                                  "id_start_clean_cache", "id_clean_cache_finish"};

// One entry per file, eight in all, in the order the parameterized tests are instantiated.
const ShownTexts kShown[] = {
    {"en", {L"Clear Cache", L"Close", L"Clear Progress", L"Clear", L"Start clearing cache",
            L"Cache cleared successfully."}},
    {"fr", {L"Vider le Cache", L"Fermer", L"Vidage en Cours", L"Clear",
            L"D\u00e9but du vidage de cache", L"Cache vid\u00e9 avec succ\u00e8s."}},
    {"de", {L"L\u00f6schen Cache", L"Schlie\u00dfen", L"L\u00f6sche Fortschritt", L"L\u00f6schen",
            L"Cache l\u00f6schen starten", L"Cache erfolgreich gel\u00f6scht."}},
    {"pl", {L"Wyczy\u015b\u0107 cache", L"zamkn\u0105\u0107", L"Post\u0119p czyszczenia",
            L"Wyczy\u015b\u0107", L"Rozpocznij czyszczenie cache",
            L"Cache wyczyszczony poprawnie."}},
    {"pt", {L"Limpar cache", L"Fechar", L"Progresso claro", L"Limpar",
            L"Comece a limpar mem\u00f3ria cache", L"Cache limpo com sucesso."}},
    {"cn", {L"\u6e05\u9664\u7f13\u5b58", L"\u5173\u95ed", L"\u6e05\u9664\u8fdb\u5ea6",
            L"\u6e05\u9664", L"\u5f00\u59cb\u6e05\u9664\u7f13\u5b58",
            L"\u6e05\u9664\u7f13\u5b58\u5b8c\u6210\u3002"}},
    {"es", {L"Limpiar Cach\u00e9", L"Cerrar", L"Limpiar Progreso", L"Borrar",
            L"Empezar a limpiar cach\u00e9", L"Cach\u00e9 limpiado con \u00e9xito."}},
    {"tc", {L"\u6e05\u9664\u7de9\u5b58", L"\u95dc\u9589", L"\u6e05\u9664\u9032\u5ea6",
            L"\u6e05\u9664", L"\u958b\u59cb\u6e05\u9664\u7de9\u5b58",
            L"\u6e05\u9664\u7de9\u5b58\u5b8c\u6210\u3002"}},
};

// Found by googletest through argument-dependent lookup. Failure messages then print only the code
// instead of the struct's raw bytes.
void PrintTo(const ShownTexts& shown, std::ostream* out) { *out << shown.code; }

std::wstring Wide(const std::string& text) {
  // Each byte becomes one wchar_t, so the result is right only for ASCII. A multi-byte UTF-8
  // letter would turn into several wrong characters.
  return std::wstring(text.begin(), text.end());  // ASCII ids and names only
}

// Loads resource "136" of type "ZIPRES". If loading fails, the vector stays empty, which callers
// catch with their size assertions.
std::vector<unsigned char> ArchiveBytes() {
  std::vector<unsigned char> zip;
  CPaintManagerUI::LoadResourceData(L"136", L"ZIPRES", zip);
  return zip;
}

uint32_t Get32(const std::vector<unsigned char>& b, size_t at) {
  // Reads a little-endian value. The top byte is cast before the shift so that a byte of 0x80 or
  // more stays in unsigned 32-bit range. For example, bytes 50 4b 05 06 give 0x06054b50. The
  // caller must ensure at + 3 < b.size().
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t Get16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// SetUpTestSuite runs once per suite, including the LanguageFile suite that inherits it. It
// installs the archive, so LoadResourceFile and LoadLanguage then read files from it.
class LanguageFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::vector<unsigned char> zip = ArchiveBytes();
    ASSERT_FALSE(zip.empty());
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned int>(zip.size())));
  }

  // Reads one file from the installed archive, passing 4u << 20 (4,194,304) as the third argument.
  // If loading fails, the EXPECT records the failure and an empty string is returned, which
  // LayoutAndIdsInOrder asserts against.
  static std::string Raw(const std::string& name) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(CPaintManagerUI::LoadResourceFile(Wide(name).c_str(), bytes, 4u << 20)) << name;
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(LanguageFiles, ArchiveHoldsTheEightFilesDeflatedAtItsRoot) {
  const std::vector<unsigned char> zip = ArchiveBytes();
  ASSERT_GE(zip.size(), 22u);
  // The ZIP end-of-central-directory record is at least 22 bytes long. Because a trailing comment
  // may follow it, the search steps backward from the last possible start until it finds the
  // signature. If it reaches 0 without a match, the ASSERT below fails.
  size_t end = zip.size() - 22;
  while (end > 0 && Get32(zip, end) != 0x06054b50) --end;
  ASSERT_EQ(Get32(zip, end), 0x06054b50u);
  // Offset 10 of the record holds the total entry count, and offset 16 holds where the central
  // directory starts.
  const uint16_t count = Get16(zip, end + 10);
  size_t at = Get32(zip, end + 16);

  std::set<std::string> names;
  // Each central-directory header has 46 fixed bytes. Within them, flags sit at 8, method at 10
  // and the name, extra and comment lengths at 28, 30 and 32. Method 8 is deflate, and flag bit 0
  // marks encryption.
  for (uint16_t i = 0; i < count; ++i) {
    ASSERT_LE(at + 46, zip.size());
    ASSERT_EQ(Get32(zip, at), 0x02014b50u);
    const uint16_t flags = Get16(zip, at + 8);
    const uint16_t method = Get16(zip, at + 10);
    const size_t nameLength = Get16(zip, at + 28);
    const std::string name(zip.begin() + at + 46, zip.begin() + at + 46 + nameLength);
    EXPECT_EQ(method, 8) << name << " is not deflated";
    EXPECT_EQ(flags & 1, 0) << name << " is encrypted";
    names.insert(name);
    // Steps to the next header. For example, "lan_cn.xml" with no extra field or comment advances
    // at by 46 + 10 = 56.
    at += 46 + nameLength + Get16(zip, at + 30) + Get16(zip, at + 32);
  }
  // A name stored twice would still pass the count check, but it would shrink the set and fail the
  // comparison below. A name inside a folder fails because the names must match exactly.
  EXPECT_EQ(count, 8);
  EXPECT_EQ(names, std::set<std::string>(std::begin(kFileNames), std::end(kFileNames)));
}

class LanguageFile : public LanguageFiles, public ::testing::WithParamInterface<ShownTexts> {
 protected:
  std::string Code() const { return GetParam().code; }
  // For example, the code "fr" gives "lan_fr.xml".
  std::string Name() const { return "lan_" + Code() + ".xml"; }
};

// UTF-8 without BOM, CR LF, the declaration, root "Res", one tab-indented self-closing
// "Text" per line with id first and value second.
TEST_P(LanguageFile, LayoutAndIdsInOrder) {
  const std::string raw = Raw(Name());
  ASSERT_FALSE(raw.empty());
  // compare returns non-zero unless the first three bytes are the UTF-8 byte-order mark, so the
  // EXPECT fails only when the file starts with one.
  EXPECT_NE(raw.compare(0, 3, "\xEF\xBB\xBF"), 0) << "starts with a byte-order mark";
  // With MB_ERR_INVALID_CHARS and no output buffer, the call only counts characters. It returns 0
  // when any byte sequence is invalid UTF-8.
  EXPECT_GT(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, raw.data(),
                                static_cast<int>(raw.size()), nullptr, 0), 0)
      << "not valid UTF-8";

  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = raw.find('\n', start)) != std::string::npos; start = end + 1) {
    // end > start keeps raw[end - 1] inside the current line. This means an empty line (LF right
    // after the previous LF) also fails, as a bare LF.
    ASSERT_TRUE(end > start && raw[end - 1] == '\r') << "bare LF after byte " << start;
    // The length end - start - 1 drops the CR.
    lines.push_back(raw.substr(start, end - start - 1));
  }
  // Any bytes after the last LF are left over, so start falls short of the size.
  EXPECT_EQ(start, raw.size()) << "last line without CR LF";
  // At least three lines are needed for the declaration, "<Res>" and "</Res>" to be three distinct
  // lines.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  EXPECT_EQ(lines[1], "<Res>");
  EXPECT_EQ(lines.back(), "</Res>");

  std::vector<std::string> entries;
  std::map<std::string, std::string> clearCacheValues;
  // Every line between "<Res>" and "</Res>" must be one Text entry.
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string head = "\t<Text id=\"";
    ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
    const size_t idEnd = line.find('"', head.size());
    ASSERT_NE(idEnd, std::string::npos) << line;
    const std::string id = line.substr(head.size(), idEnd - head.size());
    // Only the English file's id_support entry has a tab between "=" and the quote, and it is
    // allowed there only.
    const std::string between = (Code() == "en" && id == "id_support") ? "=\t\"" : "=\"";
    // `" value` is 7 characters, so with "=\"" this compares 9 characters starting at the id's
    // closing quote.
    ASSERT_EQ(line.compare(idEnd, 7 + between.size(), "\" value" + between), 0) << line;
    ASSERT_EQ(line.compare(line.size() - 4, 4, "\" />"), 0) << line;
    // The key is the rest of the line from the id's closing quote. Two id_clear_cache entries with
    // identical values therefore collapse into one key, and size 1 proves they match.
    if (id == "id_clear_cache") clearCacheValues[line.substr(idEnd)] = id;
    entries.push_back(id);
  }

  // lan_tc.xml has one entry fewer because it lacks the third id_note. With no repeats beyond
  // those checked below, 259 is the ids' first entries plus nine second entries and two extra
  // id_note entries.
  EXPECT_EQ(entries.size(), Code() == "tc" ? 258u : 259u);
  std::vector<std::string> firstSeen;
  std::map<std::string, int> counts;
  for (const std::string& id : entries) {
    // The post-increment sees 0 only on an id's first entry, so firstSeen keeps the ids in the
    // order they first appear.
    if (counts[id]++ == 0) firstSeen.push_back(id);
  }
  // Any new, missing or reordered id fails here.
  EXPECT_EQ(firstSeen, std::vector<std::string>(kIds, kIds + kIdCount));
  // operator[] inserts 0 for an id that never appears, so a missing repeated id fails with a count
  // of 0.
  for (const char* id : kRepeated) EXPECT_EQ(counts[id], 2) << id;
  EXPECT_EQ(counts["id_note"], Code() == "tc" ? 2 : 3);
  EXPECT_EQ(clearCacheValues.size(), 1u) << "the two id_clear_cache entries differ";

  // The third id_note stands between these two; lan_tc.xml has none there.
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    if (entries[i] != "id_feedback_success") continue;
    EXPECT_EQ(entries[i + 1], Code() == "tc" ? "id_register_complete" : "id_note");
  }
}

TEST_P(LanguageFile, LoadsWithTheTextsTheWindowShows) {
  // The resource manager is shared across tests, so ResetTextMap drops any file loaded earlier.
  // The assertion expects LoadLanguage to return 1 for a successful load.
  CResourceManager* resources = CResourceManager::GetInstance();
  resources->ResetTextMap();
  ASSERT_EQ(resources->LoadLanguage(Wide(Name()).c_str()), 1);
  EXPECT_EQ(resources->GetTextCount(), static_cast<int>(kIdCount));
  // The six texts are compared exactly, character by character.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(resources->GetText(Wide(kShownIds[i]).c_str()).str(), GetParam().texts[i])
        << kShownIds[i];
  }
  for (const char* id : kIds) {
    const CDuiString text = resources->GetText(Wide(id).c_str());
    EXPECT_FALSE(text.IsEmpty()) << id;
    // Each id must give some text other than its own name.
    EXPECT_NE(text.str(), Wide(id)) << id;
  }
}

// Each file speaks its own language: only names and a few words match the English file.
TEST_P(LanguageFile, IsNoCopyOfTheEnglishTexts) {
  // Comparing English with itself would match every text, so the English instance is skipped.
  if (Code() == "en") GTEST_SKIP();
  CResourceManager* resources = CResourceManager::GetInstance();
  resources->ResetTextMap();
  ASSERT_EQ(resources->LoadLanguage(L"lan_en.xml"), 1);
  std::map<std::string, std::wstring> english;
  // The English texts are copied out first, because the next ResetTextMap clears them from the
  // shared map.
  for (const char* id : kIds) english[id] = resources->GetText(Wide(id).c_str()).str();
  resources->ResetTextMap();
  ASSERT_EQ(resources->LoadLanguage(Wide(Name()).c_str()), 1);
  int same = 0;
  for (const char* id : kIds) {
    if (resources->GetText(Wide(id).c_str()).str() == english[id]) ++same;
  }
  // Fewer than 25 of the ids may give the same text as in English.
  EXPECT_LT(same, 25);
}

// Creates eight instances, one per kShown entry. Each is named by its code, for example
// EightFiles/LanguageFile.LayoutAndIdsInOrder/fr. The codes contain only letters, as googletest
// requires of parameter names.
INSTANTIATE_TEST_SUITE_P(EightFiles, LanguageFile, ::testing::ValuesIn(kShown),
                         [](const ::testing::TestParamInfo<ShownTexts>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace
