#pragma once
// Finds the top-level JSON documents (objects and arrays) in one received read by
// their structure (strings and their escapes, comments, nesting), not by line ends: a
// peer may lay a document out over several lines, put comments or blank lines between
// documents, or send several in one piece.

#include <cstddef>
#include <vector>

namespace JsonDocuments {

// Cuts `length` bytes into consecutive pieces, given by their end offsets (the last is
// `length`), each with the blanks and comments in front of it; blanks and comments at
// the end go with the last piece, and a read of nothing else is one piece.
// - An object or array that closes within the read is one piece.
// - Text that begins no object or array, or one that does not close within the read,
//   is one piece up to a line feed behind which one begins, or to the end of the read.
// Nothing is carried over to the next read.
std::vector<size_t> Split(const char* data, size_t length);

}  // namespace JsonDocuments
