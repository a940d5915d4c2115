/*
 * Reads markup text into a tree of CMarkup::Node with a one-pass Parser that walks the text by
 * index. The Parser skips the prolog, reads the root start tag, then keeps a stack of open
 * elements that checks end tags, attaches kept children and drops character data. Nodes own their
 * children through unique_ptr, and the destructor frees a tree without recursion. NameEquals gives
 * the ASCII case-insensitive match used for tag, attribute and interface names.
 */
#include "uikit/CMarkup.h"

#include <windows.h>

namespace {

// Every control character counts as white space, along with the space itself.
bool IsSpace(wchar_t ch) { return ch <= 0x20; }

bool IsNameChar(wchar_t ch) {
  // Attribute names use this set only; element names also allow '-' and '.' through ParseName.
  return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') ||
         ch == L'_' || ch == L':' || ch >= 0x80;
}

// Only A–Z are folded, so non-ASCII letters must match exactly.
wchar_t FoldAscii(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + 32) : ch; }

class Parser {
 public:
  // m_text is a reference, so the text must outlive the parser; Load keeps both within one call.
  Parser(const std::wstring& text, int keepDepth) : m_text(text), m_pos(0), m_keepDepth(keepDepth) {}

  std::unique_ptr<CMarkup::Node> Parse() {
    // Prolog: white space, declarations and comments before the root.
    for (;;) {
      SkipSpace();
      // Empty or all-blank text, or text that does not start with '<', yields no root.
      if (AtEnd()) return nullptr;
      if (m_text[m_pos] != L'<') return nullptr;
      int skipped = SkipMarkup();
      if (skipped < 0) return nullptr;
      // A '<' followed by neither '?' nor '!' is the root's start tag.
      if (skipped == 0) break;
    }
    auto root = std::make_unique<CMarkup::Node>();
    bool selfClosing = false;
    if (!ParseStartTag(*root, selfClosing)) return nullptr;
    // A self-closing root is the whole document; nothing after it is read.
    if (selfClosing) return root;

    // Open elements, innermost last; an explicit stack keeps deep nesting off the call stack.
    // An element below the kept depth has no node, only its name for the end tag.
    struct Open {
      CMarkup::Node* node;
      std::wstring name;
    };
    std::vector<Open> open;
    open.push_back({root.get(), root->name});
    while (!open.empty()) {
      while (!AtEnd() && m_text[m_pos] != L'<') ++m_pos;  // character data is not kept
      if (AtEnd()) return nullptr;                        // unterminated element
      // End tag: skip "</", read the name, allow blanks, then require '>'.
      if (Peek(1) == L'/') {
        m_pos += 2;
        std::wstring name = ParseName();
        SkipSpace();
        if (AtEnd() || m_text[m_pos] != L'>') return nullptr;
        ++m_pos;
        // The end tag must close the innermost open element: "<a><b></a>" fails.
        if (!CMarkup::NameEquals(open.back().name, name.c_str())) return nullptr;
        open.pop_back();
        continue;
      }
      const int skipped = SkipMarkup();
      if (skipped < 0) return nullptr;
      if (skipped > 0) continue;
      auto child = std::make_unique<CMarkup::Node>();
      if (!ParseStartTag(*child, selfClosing)) return nullptr;
      // With keepDepth 1, a child of the root (stack size 1) is kept, but a grandchild (size 2) is
      // not. Its stack entry then has a null node, so nothing beneath it is kept either.
      const bool keep = open.back().node != nullptr &&
                        (m_keepDepth < 0 || static_cast<int>(open.size()) <= m_keepDepth);
      CMarkup::Node* raw = keep ? child.get() : nullptr;
      std::wstring name = child->name;
      if (keep) open.back().node->children.push_back(std::move(child));
      // A self-closing child is never pushed, so it needs no end tag.
      if (!selfClosing) open.push_back({raw, std::move(name)});
    }
    // Reached once the root's end tag empties the stack; anything after it is not examined.
    return root;
  }

 private:
  bool AtEnd() const { return m_pos >= m_text.size(); }
  // Returns NUL past the end, so callers can test the next character without bounds checks.
  wchar_t Peek(size_t ahead) const {
    return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : L'\0';
  }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(m_text[m_pos])) ++m_pos;
  }

  // At '<': skips "<?...?>" or "<!...->". 1 skipped, 0 nothing to skip, -1 unterminated.
  int SkipMarkup() {
    const wchar_t next = Peek(1);
    const wchar_t* terminator = nullptr;
    if (next == L'?') terminator = L"?>";
    else if (next == L'!') terminator = L"->";
    else return 0;
    // The search starts after the opening two characters, so in "<?>" the '?' cannot also end the
    // declaration.
    const size_t end = m_text.find(terminator, m_pos + 2);
    if (end == std::wstring::npos) return -1;
    m_pos = end + 2;
    return 1;
  }

  std::wstring ParseName() {
    const size_t start = m_pos;
    while (!AtEnd() && (IsNameChar(m_text[m_pos]) || m_text[m_pos] == L'-' || m_text[m_pos] == L'.')) ++m_pos;
    return m_text.substr(start, m_pos - start);
  }

  // At '<' of a start tag: reads the name and attributes up to '>' or '/>'.
  bool ParseStartTag(CMarkup::Node& node, bool& selfClosing) {
    ++m_pos;
    node.name = ParseName();
    // Fails when '<' is not directly followed by a name, as in "< a>".
    if (node.name.empty()) return false;
    for (;;) {
      // Records the position so the code can tell whether white space came before an attribute.
      const size_t before = m_pos;
      SkipSpace();
      if (AtEnd()) return false;
      const wchar_t ch = m_text[m_pos];
      if (ch == L'/') {
        if (Peek(1) != L'>') return false;
        m_pos += 2;
        selfClosing = true;
        return true;
      }
      if (ch == L'>') {
        ++m_pos;
        selfClosing = false;
        return true;
      }
      // For example, <a x="1"y="2"> fails at y.
      if (m_pos == before) return false;  // attributes are separated by white space
      const size_t nameStart = m_pos;
      while (!AtEnd() && IsNameChar(m_text[m_pos])) ++m_pos;
      if (m_pos == nameStart) return false;
      std::wstring attrName = m_text.substr(nameStart, m_pos - nameStart);
      SkipSpace();
      if (AtEnd() || m_text[m_pos] != L'=') return false;
      ++m_pos;
      SkipSpace();
      if (AtEnd() || m_text[m_pos] != L'"') return false;  // single quotes are not accepted
      ++m_pos;
      // The value runs to the next double quote; '<' and '>' inside it are taken as they are.
      const size_t close = m_text.find(L'"', m_pos);
      if (close == std::wstring::npos) return false;
      // Duplicate names are all kept in order; GetAttribute returns the first.
      node.attributes.emplace_back(std::move(attrName), Unescape(m_text.substr(m_pos, close - m_pos)));
      m_pos = close + 1;
    }
  }

  // Only the five named entities are replaced, in one pass: "&amp;lt;" becomes "&lt;". Numeric
  // references and a lone '&' are copied unchanged.
  static std::wstring Unescape(const std::wstring& raw) {
    static const struct {
      const wchar_t* name;
      size_t length;
      wchar_t ch;
    } kEntities[] = {{L"&amp;", 5, L'&'}, {L"&lt;", 4, L'<'}, {L"&gt;", 4, L'>'},
                     {L"&quot;", 6, L'"'}, {L"&apos;", 6, L'\''}};
    std::wstring out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
      if (raw[i] == L'&') {
        bool replaced = false;
        for (const auto& e : kEntities) {
          // compare clips the range at the end of raw, so a cut-off "&am" at the end matches
          // nothing.
          if (raw.compare(i, e.length, e.name) == 0) {
            out += e.ch;
            i += e.length;
            replaced = true;
            break;
          }
        }
        if (replaced) continue;
      }
      out += raw[i++];
    }
    return out;
  }

  const std::wstring& m_text;
  size_t m_pos;
  int m_keepDepth;
};

}  // namespace

// Lengths must agree as well: "label" matches L"Label", but "Lab" does not, because other still
// has characters left. A null other never matches.
bool CMarkup::NameEquals(const std::wstring& name, const wchar_t* other) {
  if (other == nullptr) return false;
  size_t i = 0;
  for (; i < name.size(); ++i) {
    if (other[i] == L'\0' || FoldAscii(name[i]) != FoldAscii(other[i])) return false;
  }
  return other[i] == L'\0';
}

CMarkup::Node::~Node() {
  // Children are moved into a local list and taken one at a time, each node's own children being
  // moved out before it is freed. Every node therefore dies with an empty child list and no
  // recursion.
  std::vector<std::unique_ptr<Node>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children) pending.push_back(std::move(child));
    node->children.clear();
  }
}

// A null attrName never matches, so it yields null.
const std::wstring* CMarkup::Node::GetAttribute(const wchar_t* attrName) const {
  for (const auto& attr : attributes)
    if (NameEquals(attr.first, attrName)) return &attr.second;
  return nullptr;
}

bool CMarkup::Load(const std::wstring& text, int keepDepth) {
  Parser parser(text, keepDepth);
  // The old tree is replaced even on failure, so a failed Load leaves no root.
  m_root = parser.Parse();
  return m_root != nullptr;
}

bool CMarkup::LoadFromUtf8(const unsigned char* data, size_t size, int keepDepth) {
  // The tree is dropped first so that each early false also leaves no root.
  m_root.reset();
  if (data == nullptr) return false;
  // The three bytes are the UTF-8 byte-order mark; input that is only the mark becomes size 0 and
  // fails.
  if (size > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    data += 3;
    size -= 3;
  }
  // The upper limit keeps size within the int that MultiByteToWideChar takes.
  if (size == 0 || size > 0x7FFFFFFF) return false;
  // The first call measures the UTF-16 length, and the second call fills a string of exactly that
  // length.
  const int n = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(data), static_cast<int>(size),
                                    nullptr, 0);
  if (n <= 0) return false;
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), &text[0], n);
  return Load(text, keepDepth);
}
