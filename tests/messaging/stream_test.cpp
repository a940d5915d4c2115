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

TEST(JsonStream, ADocumentOfTooManyValuesIsGivenUp) {
  // Every kind of value counts, the document itself too; the document is cut in front
  // of its value after the limit, and the rest of that line is skipped. (Values are
  // short here, so that the limit comes before the byte limit.)
  struct Case {
    const char* open;
    size_t own;           // values that the opening holds
    const char* element;  // repeated
    size_t values;        // that one element holds
    const char* close;
  };
  const Case cases[] = {{"[", 1, "0", 1, "]"},     {"[", 1, "-1", 1, "]"},        {"[", 1, "\"\"", 1, "]"},
                        {"[", 1, "[]", 1, "]"},    {"[", 1, "{}", 1, "]"},        {"[", 1, "{\"\":0}", 2, "]"},
                        {"[", 1, "[0,\"\"]", 3, "]"}, {"{\"a\":[", 2, "0", 1, "]}"}};
  const std::string next = "{\"n\":1}";
  for (const Case& c : cases) {
    for (size_t values : {JsonDocuments::kMaxValues, JsonDocuments::kMaxValues + 1}) {
      std::string document = c.open;
      size_t n = c.own;
      for (; n + c.values <= values; n += c.values) document += std::string(n != c.own ? "," : "") + c.element;
      for (; n < values; ++n) document += ",0";
      document += c.close;
      ASSERT_LT(document.size(), JsonDocuments::kMaxPending);
      const std::vector<JsonDocuments::Piece> pieces = Scan(document + " " + next + "\n" + next + "\n", nullptr);
      if (values <= JsonDocuments::kMaxValues) {
        ASSERT_EQ(3u, pieces.size()) << c.element;
        EXPECT_TRUE(pieces[0].whole && pieces[0].text == document) << c.element;
        EXPECT_EQ(next, pieces[1].text);
      } else {
        ASSERT_EQ(2u, pieces.size()) << c.element;
        EXPECT_FALSE(pieces[0].whole) << c.element;
        EXPECT_TRUE(pieces[0].text.empty());
      }
      EXPECT_TRUE(pieces.back().whole && pieces.back().text == next) << c.element;
    }
  }
}
