/*
 * The process-wide text table. A language file or inline XML is parsed by CMarkup, and the id and
 * value of each direct "Text" child of the root are merged into a map. GetText looks an id up in
 * it. The language code is only stored and returned and does not affect the lookup.
 */
#include "uikit/CResourceManager.h"

#include <utility>
#include <vector>

#include "uikit/CMarkup.h"
#include "uikit/CPaintManagerUI.h"

namespace {

// 4 MiB is the largest language file that LoadResourceFile is asked to read.
const size_t kMaxLanguageFile = 4u * 1024u * 1024u;

}  // namespace

CResourceManager* CResourceManager::GetInstance() {
  // A function-local static is built on the first call, and every caller gets the same object.
  static CResourceManager instance;
  return &instance;
}

int CResourceManager::LoadLanguage(LPCTSTR name) {
  if (name == NULL || *name == L'\0') return 0;
  CMarkup markup;  // only the root and its children are looked at: nothing deeper is kept
  if (*name == L'<') {
    if (!markup.Load(name, 1)) return 0;
  } else {
    std::vector<unsigned char> bytes;
    if (!CPaintManagerUI::LoadResourceFile(name, bytes, kMaxLanguageFile)) return 0;
    if (!markup.LoadFromUtf8(bytes.data(), bytes.size(), 1)) return 0;
  }
  // The whole document parsed: merge the root's direct "Text" children, later ones winning.
  for (const auto& child : markup.GetRoot()->children) {
    if (!CMarkup::NameEquals(child->name, L"Text") || child->attributes.empty()) continue;
    const std::wstring* id = child->GetAttribute(L"id");
    const std::wstring* value = child->GetAttribute(L"value");
    // An entry without an id or a value is skipped and leaves the table unchanged.
    if (id == nullptr || value == nullptr) continue;
    m_texts[*id] = *value;
  }
  return 1;
}

CDuiString CResourceManager::GetText(LPCTSTR id, LPCTSTR /*type*/) const {
  if (id == NULL) return CDuiString();
  const auto it = m_texts.find(id);
  // A missing id comes back as itself, so untranslated text still shows its key.
  if (it == m_texts.end()) return CDuiString(id);
  return CDuiString(it->second);
}

void CResourceManager::SetLanguage(LPCTSTR code) { m_language = code; }

CDuiString CResourceManager::GetLanguage() const { return m_language; }

// The language code is kept.
void CResourceManager::ResetTextMap() { m_texts.clear(); }
