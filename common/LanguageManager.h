#pragma once
// Decides the user-interface language (configuration file first, then the user's
// display language) and has the UI kit load that language's texts.

#include <map>
#include <string>

#include "uikit/CDuiString.h"

class LanguageManager {
 public:
  static LanguageManager& GetInstance();

  void Init();
  void ResetLanguage(std::string code);

  // Looks value up in the table of supported languages, by code (bValueIsCode) or by
  // UTF-8 display name, and returns the code (bReturnCode) or the display name.
  // No match: "en" or "English".
  std::string GetSupportLanguage(std::string value, int bValueIsCode, int bReturnCode);

  std::string GetCurrentLanguage();
  std::string GetCurrentLanguageCode();
  int GetLanguageUiIndex(std::wstring name);

  LanguageManager(const LanguageManager& other);
  LanguageManager& operator=(const LanguageManager& other);
  ~LanguageManager();

 private:
  LanguageManager();

  std::string GetSystemLanguageCode();
  std::string ReadConfig(std::string key, std::string defaultValue);
  std::wstring ReadConfig(std::wstring key, std::wstring defaultValue);
  CDuiString GetConfigPath();
  bool IsExistConfigFile();
  CDuiString GetLanguageFilePath(std::string code);
  CDuiString StringToDuiString(std::string text);

  std::string m_strLanguageCode;
  std::string m_strLanguageName;
  std::map<std::wstring, std::string> m_mapSupportLanguage;
};
