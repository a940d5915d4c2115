#pragma once
// A small XML reader for the kit's skins and language files: elements, attributes
// in double quotes, the five predefined entities; declarations ("<?...?>") and
// comments ("<!...->") are skipped. Anything else malformed fails the whole text.

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMarkup {
 public:
  struct Node {
    Node() = default;
    ~Node();  // iterative, so that deep nesting cannot exhaust the stack
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;  // in document order
    std::vector<std::unique_ptr<Node>> children;

    // Value of the attribute whose name matches without regard to ASCII case; null when absent.
    const std::wstring* GetAttribute(const wchar_t* attrName) const;
  };

  // Parses UTF-16 text; false on a syntax error or when there is no root element.
  // Elements deeper than keepDepth (the root is depth 0) are checked but not kept;
  // -1 keeps everything.
  bool Load(const std::wstring& text, int keepDepth = -1);
  // UTF-8 bytes, a leading byte-order mark skipped.
  bool LoadFromUtf8(const unsigned char* data, size_t size, int keepDepth = -1);

  const Node* GetRoot() const { return m_root.get(); }

  static bool NameEquals(const std::wstring& name, const wchar_t* other);

 private:
  std::unique_ptr<Node> m_root;
};
