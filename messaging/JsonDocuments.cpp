#include "messaging/JsonDocuments.h"

#include <cstring>

namespace JsonDocuments {

namespace {

const size_t kNone = static_cast<size_t>(-1);

// The blanks that the JSON reader skips between tokens.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// After a comment that begins at `p`, or kNone when the slash begins none. A comment
// that the read cuts off runs to its end, as the reader takes it.
size_t CommentEnd(const char* data, size_t length, size_t p) {
  if (p + 1 >= length) return kNone;
  if (data[p + 1] == '/') {
    size_t q = p + 2;
    while (q < length && data[q] != '\n' && data[q] != '\r') ++q;
    return q;
  }
  if (data[p + 1] != '*') return kNone;
  for (size_t q = p + 2; q + 1 < length; ++q) {
    if (data[q] == '*' && data[q + 1] == '/') return q + 2;
  }
  return length;
}

// The first byte from `p` on that is neither blank nor inside a comment.
size_t SkipFiller(const char* data, size_t length, size_t p) {
  while (p < length) {
    if (IsBlank(data[p])) {
      ++p;
      continue;
    }
    if (data[p] != '/') break;
    const size_t end = CommentEnd(data, length, p);
    if (end == kNone) break;
    p = end;
  }
  return p;
}

// After the closing quote of the string that opens at `p`, or kNone.
size_t StringEnd(const char* data, size_t length, size_t p) {
  for (size_t q = p + 1; q < length; ++q) {
    if (data[q] == '\\') {
      ++q;
    } else if (data[q] == '"') {
      return q + 1;
    }
  }
  return kNone;
}

// After the bracket that closes the object or array opening at `p`, or kNone. Brackets
// inside strings and comments do not count; whether the inside is valid JSON is the
// parser's matter.
size_t NestedEnd(const char* data, size_t length, size_t p) {
  size_t depth = 0;
  size_t q = p;
  while (q < length) {
    const char c = data[q];
    if (c == '"') {
      q = StringEnd(data, length, q);
      if (q == kNone) return kNone;
      continue;
    }
    if (c == '/') {
      const size_t end = CommentEnd(data, length, q);
      if (end != kNone) {
        q = end;
        continue;
      }
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return q + 1;
    }
    ++q;
  }
  return kNone;
}

bool OpensDocument(char c) { return c == '{' || c == '['; }

// After the text from `p` that forms no document (no object or array there, or one
// that the read cuts off): it runs to a line feed behind which (past blanks and
// comments) a document begins, or to the end of the read. Peers end each document with
// a line feed, so a read that begins or ends inside a cut document, or holds a broken
// one, picks up again at the next document. Each such try scans at most the read.
size_t JunkEnd(const char* data, size_t length, size_t p) {
  for (;;) {
    const void* lineFeed = std::memchr(data + p, '\n', length - p);
    if (lineFeed == nullptr) return length;
    p = static_cast<size_t>(static_cast<const char*>(lineFeed) - data) + 1;
    const size_t next = SkipFiller(data, length, p);
    if (next == length) return length;
    if (OpensDocument(data[next])) return p;
    // Line feeds inside what was skipped lead to the same text.
    p = next;
  }
}

}  // namespace

std::vector<size_t> Split(const char* data, size_t length) {
  std::vector<size_t> ends;
  size_t p = 0;
  while (p < length) {
    const size_t start = SkipFiller(data, length, p);
    if (start == length) {
      // Only blanks and comments behind the last piece: they go with it.
      if (ends.empty()) ends.push_back(length);
      ends.back() = length;
      break;
    }
    const size_t end = OpensDocument(data[start]) ? NestedEnd(data, length, start) : kNone;
    p = end != kNone ? end : JunkEnd(data, length, start);
    ends.push_back(p);
  }
  if (ends.empty()) ends.push_back(length);
  return ends;
}

}  // namespace JsonDocuments
