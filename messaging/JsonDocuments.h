#pragma once
// Cuts the byte stream of a connection into its top-level JSON documents (objects and
// arrays) by their structure (strings and their escapes, comments, nesting, the order of
// names, values and separators), not by reads or line ends: a peer may lay a document
// out over several lines, put comments or blank lines between documents, or send
// several in one piece, and TCP cuts the stream wherever it likes. The unfinished tail
// of one read is kept and completed by the next; each byte is scanned once.

#include <cstddef>
#include <string>
#include <vector>

namespace JsonDocuments {

// The longest piece that is kept while its end has not come; a longer one is given up.
const size_t kMaxPending = 16u * 1024u * 1024u;
// The most values (numbers, strings, true, false, null, arrays and objects, the document
// itself among them) that one document may hold. Parsed, each value is a node of the
// packet's tree, which costs far more than its text: up to about 110 bytes in the 32-bit
// product, so that a dense document within kMaxPending alone could take a third of the
// address space. A document with more is given up like a long one.
const size_t kMaxValues = 4u * 1024u * 1024u;

struct Piece {
  // True for a closed document and for a line of text that forms none: its text is to be
  // parsed. False for a piece that cannot parse (a broken or unfinished document, or one
  // over kMaxPending); its text is then left empty.
  bool whole;
  std::string text;
};

// - A document that closes is one piece, with the comments in front of it; blanks
//   between pieces belong to none.
// - Text that begins no document is one piece to the end of its line (line feed
//   included).
// - A document turns out broken where its text can no longer be the beginning of one
//   (a string still open at a raw line feed, a value where a separator belongs, a
//   bracket that closes nothing): it is one piece to the end of that line, or to the end
//   of the line before when this line begins with a bracket that opens a document, which
//   then begins there.
// - A piece that reaches kMaxPending bytes unfinished, or a document at its value after
//   kMaxValues, is cut there, and what follows is skipped up to the next line that
//   begins a document.
class Stream {
 public:
  Stream();

  // Scans `length` more bytes and appends the pieces that they complete.
  void Feed(const char* data, size_t length, std::vector<Piece>& pieces);
  // The stream has ended: drops what it left unfinished and starts afresh.
  void Finish();

 private:
  enum State {
    kBetween,         // no token of a piece yet
    kDocument,        // inside a document, between tokens
    kString,          // inside a string of a document
    kEscape,          // after a backslash in a string
    kScalar,          // inside a number, true, false, null or other bare word
    kSlash,           // after a slash that may begin a comment
    kLineComment,
    kBlockComment,
    kBlockStar,       // after a star in a block comment
    kJunk,            // the rest of a line that is no document
    kDiscard,         // the rest of a line after a piece that was too long
    kDiscardLineStart // blanks at the beginning of a line while discarding
  };
  enum Expect { kKey, kColon, kValue, kNext };
  enum Kind { kNone, kLead, kDoc, kText };

  void OpenDocument(size_t at, char bracket);
  // A token that the document cannot hold at `at`; gives the position to go on from.
  size_t Broken(size_t at, char c, std::vector<Piece>& pieces);
  void Emit(size_t end, bool whole, std::vector<Piece>& pieces);
  // Gives up the open piece at `at` (past its start) and skips to a line that begins a
  // document.
  void Cut(size_t at, std::vector<Piece>& pieces);
  void Reset();

  std::string m_buffer;  // from the start of the open piece (or empty) to the scan point
  State m_state;
  State m_afterComment;  // kBetween or kDocument
  Kind m_kind;
  bool m_broken;         // the open text piece is what is left of a broken document
  size_t m_start;        // offset of the open piece in m_buffer
  std::vector<char> m_levels;  // the open brackets of the document
  size_t m_values;       // the values of the document begun so far
  Expect m_expect;
  bool m_lineBlank;      // only blanks and comments since the last line feed in the document
  size_t m_lineStart;    // offset after that line feed
};

}  // namespace JsonDocuments
