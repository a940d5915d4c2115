/*
 * Reads skin markup from a module resource, a file or inline text, then turns it into a control
 * tree. When the root is Window, its settings and Font children go to the manager and the first
 * child that builds becomes the root control. Any other root is built directly. Build creates a
 * control from each element name and applies its attributes in document order. It recurses only
 * into containers. Exceeding the depth limit abandons the whole tree, while unknown elements are
 * skipped along with their subtrees.
 */
#include "uikit/CDialogBuilder.h"

#include <cwchar>
#include <vector>

#include "uikit/CButtonUI.h"
#include "uikit/CContainerUI.h"
#include "uikit/CHorizontalLayoutUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/CMarkup.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CProgressUI.h"
#include "uikit/CTextUI.h"
#include "uikit/CVerticalLayoutUI.h"

namespace {

// Largest skin file, in bytes (4 MiB), that LoadResourceFile is asked to read.
const size_t kMaxSkinFile = 4u * 1024u * 1024u;
// Nesting deeper than this fails the whole Create instead of skipping the branch.
const int kMaxDepth = 64;

bool Is(const std::wstring& name, const wchar_t* expected) { return CMarkup::NameEquals(name, expected); }

CControlUI* CreateControl(const std::wstring& name) {
  if (Is(name, L"VerticalLayout")) return new CVerticalLayoutUI;
  if (Is(name, L"HorizontalLayout")) return new CHorizontalLayoutUI;
  if (Is(name, L"Container")) return new CContainerUI;
  if (Is(name, L"Text")) return new CTextUI;
  if (Is(name, L"Label")) return new CLabelUI;
  if (Is(name, L"Button")) return new CButtonUI;
  if (Is(name, L"Progress")) return new CProgressUI;
  if (Is(name, L"Control")) return new CControlUI;
  return nullptr;
}

// Builds the control of a node and its children; null for an unknown element.
CControlUI* Build(const CMarkup::Node& node, int depth, bool& failed) {
  if (depth > kMaxDepth) {
    failed = true;
    return nullptr;
  }
  CControlUI* control = CreateControl(node.name);
  // An unknown element does not set failed, so the caller drops it and its whole subtree and
  // carries on.
  if (control == nullptr) return nullptr;
  // Attributes are applied in document order, so for a repeated attribute with a plain setter the
  // later value wins.
  for (const auto& attr : node.attributes) control->SetAttribute(attr.first.c_str(), attr.second.c_str());
  // Children are built only for controls that answer the Container interface; children of other
  // elements are ignored.
  auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"));
  if (container != nullptr) {
    for (const auto& child : node.children) {
      CControlUI* item = Build(*child, depth + 1, failed);
      if (failed) {
        // Deleting the container also deletes the children already added, through its destructor's
        // RemoveAll.
        delete item;
        delete control;
        return nullptr;
      }
      if (item != nullptr) container->Add(item);
    }
  }
  return control;
}

void ApplyWindow(const CMarkup::Node& window, CPaintManagerUI& manager) {
  const std::wstring* shadowImage = nullptr;
  for (const auto& attr : window.attributes) {
    const std::wstring& name = attr.first;
    const wchar_t* value = attr.second.c_str();
    if (Is(name, L"size")) {
      const RECT rc = CControlUI::ParseRect(value);
      // Only the first two numbers are used, as width and height: "800,600" gives SetInitSize(800,
      // 600).
      manager.SetInitSize(rc.left, rc.top);
    } else if (Is(name, L"caption")) {
      manager.SetCaptionRect(CControlUI::ParseRect(value));
    } else if (Is(name, L"shadowsize")) {
      manager.SetShadowSize(static_cast<int>(wcstol(value, nullptr, 10)));
    } else if (Is(name, L"showshadow")) {
      manager.SetShowShadow(CControlUI::ParseBool(value));
    } else if (Is(name, L"shadowcorner")) {
      manager.SetShadowCorner(CControlUI::ParseRect(value));
    } else if (Is(name, L"shadowimage")) {
      // Only the last shadowimage is kept; it is applied after the loop.
      shadowImage = &attr.second;
    }
  }
  // After the other settings: whether the image is wanted depends on showshadow.
  if (shadowImage != nullptr) manager.SetShadowImage(shadowImage->c_str());

  for (const auto& child : window.children) {
    if (!Is(child->name, L"Font")) continue;
    const std::wstring* id = child->GetAttribute(L"id");
    const std::wstring* face = child->GetAttribute(L"name");
    const std::wstring* size = child->GetAttribute(L"size");
    const std::wstring* bold = child->GetAttribute(L"bold");
    // Missing attributes default to id 0, an empty face, size 12 and not bold.
    manager.AddFont(id != nullptr ? static_cast<int>(wcstol(id->c_str(), nullptr, 10)) : 0,
                    face != nullptr ? face->c_str() : L"",
                    size != nullptr ? static_cast<int>(wcstol(size->c_str(), nullptr, 10)) : 12,
                    bold != nullptr && CControlUI::ParseBool(bold->c_str()));
  }
}

}  // namespace

CControlUI* CDialogBuilder::Create(LPCTSTR xml, LPCTSTR type, CPaintManagerUI* manager) {
  // A null or empty source yields null before any loading.
  if (xml == nullptr || *xml == L'\0') return nullptr;
  CMarkup markup;
  if (type != nullptr && *type != L'\0') {
    std::vector<unsigned char> bytes;
    if (!CPaintManagerUI::LoadResourceData(xml, type, bytes)) return nullptr;
    if (!markup.LoadFromUtf8(bytes.data(), bytes.size())) return nullptr;
  } else if (*xml == L'<') {
    if (!markup.Load(xml)) return nullptr;
  } else {
    std::vector<unsigned char> bytes;
    if (!CPaintManagerUI::LoadResourceFile(xml, bytes, kMaxSkinFile)) return nullptr;
    if (!markup.LoadFromUtf8(bytes.data(), bytes.size())) return nullptr;
  }

  const CMarkup::Node* root = markup.GetRoot();
  // A non-Window root is built as is and the manager receives no settings.
  if (!Is(root->name, L"Window")) {
    bool failed = false;
    return Build(*root, 0, failed);
  }
  if (manager != nullptr) ApplyWindow(*root, *manager);
  for (const auto& child : root->children) {
    bool failed = false;
    // Font children and unknown elements build to null and are skipped; once one child yields a
    // control, later siblings are never built.
    CControlUI* control = Build(*child, 0, failed);
    if (failed) return nullptr;
    if (control != nullptr) return control;  // the first control is the root of the tree
  }
  return nullptr;
}
