// The stream scanner alone: the pieces do not depend on where the reads cut the stream.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "messaging/JsonDocuments.h"

namespace {

std::vector<JsonDocuments::Piece> Scan(const std::string& stream, std::mt19937* random) {
  JsonDocuments::Stream scanner;
  std::vector<JsonDocuments::Piece> pieces;
  std::uniform_int_distribution<size_t> size(1, 9);
  for (size_t done = 0; done < stream.size();) {
    const size_t n = random == nullptr ? stream.size() : std::min(size(*random), stream.size() - done);
    scanner.Feed(stream.data() + done, n, pieces);
    done += n;
  }
  return pieces;
}

}  // namespace

TEST(JsonStream, PiecesDoNotDependOnTheReads) {
  // Tokens, broken ones among them, strung together at random.
  const char* const atoms[] = {"{",     "}",     "[",         "]",     ",",         ":",
                               "\"a\"", "\"\\\"\"", "1",    "true",  " ",         "\n",
                               "/*c*/", "//x\n", "\"/*\"",    "\"x\n", "junk",      "/"};
  const std::string good = "{\"body\":{\"n\":\"g\"},\"head\":null}";
  std::mt19937 random(7);
  for (int trial = 0; trial < 20000; ++trial) {
    std::string stream;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) stream += atoms[random() % (sizeof(atoms) / sizeof(*atoms))];
    stream += "\n" + good + "\n";
    const std::vector<JsonDocuments::Piece> whole = Scan(stream, nullptr);
    const std::vector<JsonDocuments::Piece> cut = Scan(stream, &random);
    ASSERT_EQ(whole.size(), cut.size()) << stream;
    for (size_t i = 0; i < whole.size(); ++i) {
      ASSERT_EQ(whole[i].whole, cut[i].whole) << stream;
      ASSERT_EQ(whole[i].text, cut[i].text) << stream;
    }
  }
}
