#pragma once
// The kit's process-wide text table (id -> text) and the current language code.

#include <windows.h>

#include <map>
#include <string>

#include "uikit/CDuiString.h"

class CResourceManager {
 public:
  static CResourceManager* GetInstance();

  // Reads a language file (a file name, looked up in the resource archive or the
  // resource folder; a text starting with '<' is the XML itself) and merges its
  // entries into the table. 1 when loaded, 0 when the file cannot be read or parsed;
  // on 0 the table keeps what it held.
  int LoadLanguage(LPCTSTR name);

  // The text of an id; the id itself when the table lacks it; "" for NULL.
  // The type argument is accepted for the kit's call shape and not used.
  CDuiString GetText(LPCTSTR id, LPCTSTR type = NULL) const;

  void SetLanguage(LPCTSTR code);
  CDuiString GetLanguage() const;

  // Drops every entry of the text table.
  void ResetTextMap();
  int GetTextCount() const { return static_cast<int>(m_texts.size()); }

  CResourceManager(const CResourceManager&) = delete;
  CResourceManager& operator=(const CResourceManager&) = delete;

 private:
  CResourceManager() = default;

  std::map<std::wstring, std::wstring> m_texts;
  CDuiString m_language;
};
