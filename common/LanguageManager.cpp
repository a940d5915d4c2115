/*
 * Chooses the user-interface language and hands it to the UI kit's resource manager. Init reads
 * the Language key from the CLIENT_CONFIG section of ClientConfig.ini beside the executable, or
 * else takes the user's display-language code, and passes the result through the
 * supported-language table, so an unknown code becomes "en". ResetLanguage then stores the code
 * and its display name, and asks the resource manager to switch to that language and load
 * lan_<code>.xml. The table maps each display name to a short code and is searched one row at a
 * time in both directions.
 */
#include "common/LanguageManager.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "common/CCharacterConversion.h"
#include "uikit/CResourceManager.h"

namespace {

const wchar_t kConfigSection[] = L"CLIENT_CONFIG";
const wchar_t kConfigFileName[] = L"\\ClientConfig.ini";
// GetPrivateProfileStringW cuts a longer value to fit these 256 characters, the terminator
// included.
const DWORD kValueBufferChars = 256;
// Matches LOCALE_NAME_MAX_LENGTH, enough for either locale field read below.
const int kLocaleBufferChars = 85;
// The longest path the system hands out for a module.
const DWORD kLongestModulePath = 32768;

}  // namespace

// The function-local static is built on the first call and destroyed at program exit.
LanguageManager& LanguageManager::GetInstance() {
  static LanguageManager instance;
  return instance;
}

// English is the language until Init or ResetLanguage runs. The keys are display names, so a
// second insert with a name already present would add nothing.
LanguageManager::LanguageManager() : m_strLanguageCode("en"), m_strLanguageName("English") {
  m_mapSupportLanguage.insert(std::make_pair(std::wstring(L"English"), std::string("en")));
  m_mapSupportLanguage.insert(std::make_pair(std::wstring(L"fran\u00e7ais"), std::string("fr")));
  m_mapSupportLanguage.insert(std::make_pair(std::wstring(L"Deutsch"), std::string("de")));
  m_mapSupportLanguage.insert(std::make_pair(std::wstring(L"polski"), std::string("pl")));
  m_mapSupportLanguage.insert(std::make_pair(std::wstring(L"portugu\u00eas"), std::string("pt")));
  m_mapSupportLanguage.insert(
      std::make_pair(std::wstring(L"\u7b80\u4f53\u4e2d\u6587"), std::string("cn")));
  m_mapSupportLanguage.insert(std::make_pair(std::wstring(L"espa\u00f1ol"), std::string("es")));
}

LanguageManager::LanguageManager(const LanguageManager& other)
    : m_strLanguageCode(other.m_strLanguageCode),
      m_strLanguageName(other.m_strLanguageName),
      m_mapSupportLanguage(other.m_mapSupportLanguage) {}

LanguageManager& LanguageManager::operator=(const LanguageManager& other) {
  if (this != &other) {
    m_strLanguageCode = other.m_strLanguageCode;
    m_strLanguageName = other.m_strLanguageName;
    m_mapSupportLanguage = other.m_mapSupportLanguage;
  }
  return *this;
}

LanguageManager::~LanguageManager() {}

void LanguageManager::Init() {
  std::string value = ReadConfig(std::string("Language"), std::string());
  // The display language counts only when the configuration names nothing.
  if (value.empty()) value = GetSystemLanguageCode();
  // For example, "Language=de" gives "de". An empty setting with display language zh-TW gives
  // "tc", which the table lacks, so the result is "en".
  ResetLanguage(GetSupportLanguage(value, 1, 1));
}

void LanguageManager::ResetLanguage(std::string code) {
  m_strLanguageCode = code;
  // A code missing from the table is still stored as given, while its name falls back to
  // "English".
  m_strLanguageName = GetSupportLanguage(code, 1, 0);
  CResourceManager* resources = CResourceManager::GetInstance();
  resources->SetLanguage(StringToDuiString(code));
  // A file that does not load leaves the kit's texts as they were.
  resources->LoadLanguage(GetLanguageFilePath(code));
}

std::string LanguageManager::GetSupportLanguage(std::string value, int bValueIsCode,
                                                int bReturnCode) {
  // Rows are visited in the map's order of wide display names. The first row whose code or UTF-8
  // name equals value decides the result.
  for (const auto& entry : m_mapSupportLanguage) {
    const std::string key =
        bValueIsCode ? entry.second : CCharacterConversion::GetUtf8FromeUnicode(entry.first);
    if (key == value) {
      return bReturnCode ? entry.second : CCharacterConversion::GetUtf8FromeUnicode(entry.first);
    }
  }
  return bReturnCode ? std::string("en") : std::string("English");
}

std::string LanguageManager::GetCurrentLanguage() { return m_strLanguageName; }

std::string LanguageManager::GetCurrentLanguageCode() { return m_strLanguageCode; }

int LanguageManager::GetLanguageUiIndex(std::wstring /*name*/) { return -1; }

std::string LanguageManager::GetSystemLanguageCode() {
  // The language identifier returned here is used as a locale identifier with the default sort
  // order.
  const LCID locale = GetUserDefaultUILanguage();
  std::string result;
  std::string country;

  wchar_t language[kLocaleBufferChars] = {};
  if (GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, language, kLocaleBufferChars) <= 0) {
    result = "en";
  } else {
    result = CCharacterConversion::GetUtf8FromeUnicode(language);
    wchar_t region[kLocaleBufferChars] = {};
    if (GetLocaleInfoW(locale, LOCALE_SISO3166CTRYNAME, region, kLocaleBufferChars) > 0) {
      country = CCharacterConversion::GetUtf8FromeUnicode(region);
    }
  }

  // Chinese is split by region: CN gives "cn", and any other region, or one that could not be
  // read, gives "tc".
  if (result == "zh") result = (country == "CN") ? "cn" : "tc";
  return result;
}

std::string LanguageManager::ReadConfig(std::string key, std::string defaultValue) {
  std::wstring wideKey;
  std::wstring wideDefault;
  CCharacterConversion::Utf8ToUnicode(key, wideKey);
  CCharacterConversion::Utf8ToUnicode(defaultValue, wideDefault);
  std::string value;
  // The key and default are converted to UTF-16, the wide overload reads the value, and the result
  // is converted back to UTF-8.
  CCharacterConversion::UnicodeToUtf8(ReadConfig(wideKey, wideDefault), value);
  return value;
}

std::wstring LanguageManager::ReadConfig(std::wstring key, std::wstring defaultValue) {
  if (!PathFileExistsW(GetConfigPath())) return defaultValue;
  // The path is built a second time here, after the existence check.
  const CDuiString path = GetConfigPath();
  wchar_t value[kValueBufferChars] = {};
  GetPrivateProfileStringW(kConfigSection, key.c_str(), defaultValue.c_str(), value,
                           kValueBufferChars, path);
  return std::wstring(value);
}

CDuiString LanguageManager::GetConfigPath() {
  // The module path is read whole, however long: a cut path would name another folder.
  std::vector<wchar_t> buffer(MAX_PATH, L'\0');
  // The buffer doubles from 260 to 520, 1040 and so on up to 33280 characters. A length equal to
  // the size means the path was cut, so the loop grows the buffer, and it gives up with empty text
  // once the size reaches 32768.
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(NULL, buffer.data(), size);
    if (length == 0) return CDuiString();  // no module path, no configuration file
    if (length < size) break;
    if (size >= kLongestModulePath) return CDuiString();
    buffer.assign(static_cast<size_t>(size) * 2, L'\0');
  }

  CDuiString path(buffer.data());
  const int slash = path.ReverseFind(L'\\');
  // Text without a backslash is kept whole, and the file name is appended to it.
  if (slash >= 0) path = path.Mid(0, slash);
  return path + kConfigFileName;
}

bool LanguageManager::IsExistConfigFile() { return PathFileExistsW(GetConfigPath()) != FALSE; }

CDuiString LanguageManager::GetLanguageFilePath(std::string code) {
  // For example, "de" gives "lan_de.xml", a name with no folder.
  return StringToDuiString("lan_" + code + ".xml");
}

CDuiString LanguageManager::StringToDuiString(std::string text) {
  const std::wstring wide = CCharacterConversion::GetUnicodeFromeUtf8(text);
  return CDuiString(wide.c_str());
}
