#include "messaging/JsonDocuments.h"

#include <algorithm>
#include <cstring>

namespace JsonDocuments {

namespace {

// The blanks that the JSON reader skips between tokens.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool OpensDocument(char c) { return c == '{' || c == '['; }

const size_t kNotFound = static_cast<size_t>(-1);

// The offset after the first `c` in [from, to) of `b`, or kNotFound.
size_t After(const char* b, size_t from, size_t to, char c) {
  const void* found = std::memchr(b + from, c, to - from);
  return found == nullptr ? kNotFound : static_cast<size_t>(static_cast<const char*>(found) - b) + 1;
}

// Bytes that end a bare word (number, true, false, null ...).
bool EndsWord(char c) {
  switch (c) {
    case ' ': case '\t': case '\r': case '\n':
    case '{': case '}': case '[': case ']': case ',': case ':': case '"': case '/':
      return true;
    default:
      return false;
  }
}

}  // namespace

Stream::Stream() { Reset(); }

void Stream::Reset() {
  m_buffer.clear();
  if (m_buffer.capacity() > (1u << 20)) std::string().swap(m_buffer);
  m_state = kBetween;
  m_afterComment = kBetween;
  m_kind = kNone;
  m_broken = false;
  m_start = 0;
  m_levels.clear();
  m_values = 0;
  m_expect = kValue;
  m_lineBlank = false;
  m_lineStart = 0;
}

void Stream::OpenDocument(size_t at, char bracket) {
  if (m_kind == kNone) m_start = at;
  m_kind = kDoc;
  m_broken = false;
  m_levels.clear();
  m_levels.push_back(bracket);
  m_values = 1;
  m_expect = bracket == '{' ? kKey : kValue;
  m_lineBlank = false;
  m_state = kDocument;
}

void Stream::Emit(size_t end, bool whole, std::vector<Piece>& pieces) {
  Piece piece;
  piece.whole = whole;
  if (whole) piece.text.assign(m_buffer, m_start, end - m_start);
  pieces.push_back(std::move(piece));
  m_kind = kNone;
  m_broken = false;
  m_levels.clear();
  m_state = kBetween;
}

void Stream::Cut(size_t at, std::vector<Piece>& pieces) {
  const bool atLineEnd = m_buffer[at - 1] == '\n';
  Emit(at, false, pieces);
  m_state = atLineEnd ? kDiscardLineStart : kDiscard;
}

size_t Stream::Broken(size_t at, char c, std::vector<Piece>& pieces) {
  if (OpensDocument(c) && m_lineBlank) {
    // The broken text ends with the line before; this line begins a document.
    Emit(m_lineStart, false, pieces);
    OpenDocument(at, c);
    return at + 1;
  }
  // The rest of the line goes with it; the byte itself is looked at again as such.
  m_kind = kText;
  m_broken = true;
  m_state = kJunk;
  return at;
}

void Stream::Feed(const char* data, size_t length, std::vector<Piece>& pieces) {
  if (length == 0) return;
  size_t p = m_buffer.size();
  m_buffer.append(data, length);
  const size_t end = m_buffer.size();
  const char* const b = m_buffer.data();

  while (p < end) {
    // Where the open piece reaches the limit; scanning stops there to cut it.
    const size_t stop = m_kind == kNone ? end : std::min(end, m_start + kMaxPending);
    if (m_kind != kNone && p >= stop) {
      Cut(p, pieces);
      continue;
    }
    const char c = b[p];
    switch (m_state) {
      case kBetween:
        if (IsBlank(c)) {
          ++p;
        } else if (c == '/') {
          if (m_kind == kNone) {
            m_kind = kLead;
            m_start = p;
          }
          m_afterComment = kBetween;
          m_state = kSlash;
          ++p;
        } else if (OpensDocument(c)) {
          OpenDocument(p, c);
          ++p;
        } else {
          if (m_kind == kNone) m_start = p;
          m_kind = kText;
          m_broken = false;
          m_state = kJunk;
        }
        break;

      case kDocument: {
        if (IsBlank(c)) {
          if (c == '\n') {
            m_lineBlank = true;
            m_lineStart = p + 1;
          }
          ++p;
          break;
        }
        if (c == '/') {
          m_afterComment = kDocument;
          m_state = kSlash;
          ++p;
          break;
        }
        // A value begins here: one too many, and the document is cut in front of it.
        if (m_expect == kValue && c != '}' && c != ']' && c != ',' && c != ':' && ++m_values > kMaxValues) {
          Cut(p, pieces);
          break;
        }
        const char top = m_levels.back();
        bool fits = true;
        switch (c) {
          case '{':
          case '[':
            if (m_expect != kValue) {
              fits = false;
              break;
            }
            m_levels.push_back(c);
            m_expect = c == '{' ? kKey : kValue;
            break;
          case '}':
          case ']': {
            const char open = c == '}' ? '{' : '[';
            // An empty object or array, and a trailing comma, are the reader's matter.
            fits = top == open && (m_expect == kNext || (open == '{' ? m_expect == kKey : m_expect == kValue));
            if (!fits) break;
            m_levels.pop_back();
            if (m_levels.empty()) {
              Emit(p + 1, true, pieces);
              ++p;
              continue;
            }
            m_expect = kNext;
            break;
          }
          case ',':
            fits = m_expect == kNext;
            if (fits) m_expect = top == '{' ? kKey : kValue;
            break;
          case ':':
            fits = m_expect == kColon;
            if (fits) m_expect = kValue;
            break;
          case '"':
            fits = m_expect == kKey || m_expect == kValue;
            if (fits) {
              m_expect = m_expect == kKey ? kColon : kNext;
              m_state = kString;
            }
            break;
          default:
            fits = m_expect == kValue;
            if (fits) {
              m_expect = kNext;
              m_state = kScalar;
            }
            break;
        }
        if (!fits) {
          p = Broken(p, c, pieces);
          break;
        }
        m_lineBlank = false;
        ++p;
        break;
      }

      case kString: {
        size_t q = p;
        while (q < stop && b[q] != '"' && b[q] != '\\' && b[q] != '\n') ++q;
        p = q;
        if (p == stop) break;
        if (b[p] == '\n') {
          // A raw line feed cannot stand in a string: the document is broken here.
          p = Broken(p, '\n', pieces);
          break;
        }
        m_state = b[p] == '"' ? kDocument : kEscape;
        ++p;
        break;
      }

      case kEscape:
        if (c == '\n') {
          p = Broken(p, c, pieces);
          break;
        }
        m_state = kString;
        ++p;
        break;

      case kScalar:
        while (p < stop && !EndsWord(b[p])) ++p;
        if (p < stop) m_state = kDocument;
        break;

      case kSlash:
        if (c == '*') {
          m_state = kBlockComment;
          ++p;
        } else if (c == '/') {
          m_state = kLineComment;
          ++p;
        } else if (m_afterComment == kDocument) {
          // A slash that begins no comment breaks the document; the byte behind it is
          // looked at again as part of the broken line.
          Broken(p - 1, '/', pieces);
        } else {
          // A slash that begins no comment begins text that is no document.
          m_kind = kText;
          m_broken = false;
          m_state = kJunk;
        }
        break;

      case kLineComment:
        while (p < stop && b[p] != '\n' && b[p] != '\r') ++p;
        // The line end itself is a blank of the text around the comment.
        if (p < stop) m_state = m_afterComment;
        break;

      case kBlockComment: {
        const size_t next = After(b, p, stop, '*');
        p = next == kNotFound ? stop : next;
        if (next != kNotFound) m_state = kBlockStar;
        break;
      }

      case kBlockStar:
        if (c == '/') {
          m_state = m_afterComment;
        } else if (c != '*') {
          m_state = kBlockComment;
        }
        ++p;
        break;

      case kJunk: {
        const size_t next = After(b, p, stop, '\n');
        p = next == kNotFound ? stop : next;
        if (next != kNotFound) Emit(p, !m_broken, pieces);
        break;
      }

      case kDiscard: {
        const size_t next = After(b, p, end, '\n');
        p = next == kNotFound ? end : next;
        if (next != kNotFound) m_state = kDiscardLineStart;
        break;
      }

      case kDiscardLineStart:
        if (OpensDocument(c)) {
          OpenDocument(p, c);
        } else if (!IsBlank(c)) {
          m_state = kDiscard;
        }
        ++p;
        break;
    }
  }

  // Keep only the open piece; what came before it has been handed out or skipped.
  if (m_kind == kNone) {
    m_buffer.clear();
    if (m_buffer.capacity() > (1u << 20)) std::string().swap(m_buffer);
  } else if (m_start > 0) {
    m_buffer.erase(0, m_start);
    m_lineStart = m_lineStart >= m_start ? m_lineStart - m_start : 0;
    m_start = 0;
  }
}

void Stream::Finish() { Reset(); }

}  // namespace JsonDocuments
