// Text conversion between UTF-16, UTF-8 and the active ANSI code page. CTest runs these
// under code page 1252 and 936 too; the ANSI cases pick their bytes by the active page.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/CCharacterConversion.h"

namespace {

using CC = CCharacterConversion;

// "ab", a zero character, "cd".
const std::wstring kWideWithZero(L"ab\0cd", 5);
// The length argument keeps the zero and "cd" in the string (size 5), so a result of "ab" shows
// that the conversion itself stopped at the zero, not the constructor.
const std::string kNarrowWithZero("ab\0cd", 5);

// Every script of the language files, a character beyond the BMP and an XML special.
const std::wstring kMixed = L"Clear & L\u00f6schen \u0142 \u7b80\u4f53 \u7de9\u5b58 \U0001F600 end";
// The expected UTF-8 of kMixed, spelled as byte escapes so the comparison does not depend on how
// the source file is encoded; both the filling and the returning forms are compared against it.
const std::string kMixedUtf8 =
    "Clear & L\xC3\xB6schen \xC5\x82 \xE7\xAE\x80\xE4\xBD\x93 \xE7\xB7\xA9\xE5\xAD\x98 "
    "\xF0\x9F\x98\x80 end";

// Each filling form must replace what the output held, not append to it: "old content" goes, and
// empty input gives true with an empty output.
TEST(Conversion, TerminatedTextFormsReplaceTheOutputAndStopAtZero) {
  std::string narrow = "old content";
  std::wstring wide = L"old content";

  EXPECT_TRUE(CC::UnicodeToUtf8(std::wstring(), narrow));
  EXPECT_EQ(narrow, "");
  EXPECT_TRUE(CC::Utf8ToUnicode(std::string(), wide));
  EXPECT_EQ(wide, L"");

  EXPECT_TRUE(CC::UnicodeToUtf8(kWideWithZero, narrow));
  EXPECT_EQ(narrow, "ab");
  EXPECT_TRUE(CC::Utf8ToUnicode(kNarrowWithZero, wide));
  EXPECT_EQ(wide, L"ab");
  EXPECT_TRUE(CC::UnicodeToAnsi(kWideWithZero, narrow));
  EXPECT_EQ(narrow, "ab");
  EXPECT_TRUE(CC::AnsiToUnicode(kNarrowWithZero, wide));
  EXPECT_EQ(wide, L"ab");

  // A round trip through UTF-8 must give kMixed back whole, including the character beyond the
  // BMP, which UTF-16 holds as a surrogate pair.
  EXPECT_TRUE(CC::UnicodeToUtf8(kMixed, narrow));
  EXPECT_EQ(narrow, kMixedUtf8);
  EXPECT_TRUE(CC::Utf8ToUnicode(kMixedUtf8, wide));
  EXPECT_EQ(wide, kMixed);
}

TEST(Conversion, ReturningFormsConvertAllButCutAtTheFirstZero) {
  EXPECT_EQ(CC::GetUtf8FromeUnicode(kWideWithZero), "ab");
  EXPECT_EQ(CC::GetAnsiFromeUnicode(kWideWithZero), "ab");
  EXPECT_EQ(CC::GetUnicodeFromeUtf8(kNarrowWithZero), L"ab");
  EXPECT_EQ(CC::GetUnicodeFromeAnsi(kNarrowWithZero), L"ab");
  EXPECT_EQ(CC::GetUtf8FromeAnsi(kNarrowWithZero), "ab");
  // The narrow-to-narrow forms stop at the zero too; "ab" is the same bytes in ANSI and UTF-8, so
  // this holds under any active page.
  EXPECT_EQ(CC::GetAnsiFromeUtf8(kNarrowWithZero), "ab");

  EXPECT_EQ(CC::GetUtf8FromeUnicode(L""), "");
  EXPECT_EQ(CC::GetAnsiFromeUnicode(L""), "");
  EXPECT_EQ(CC::GetUnicodeFromeUtf8(""), L"");
  EXPECT_EQ(CC::GetUnicodeFromeAnsi(""), L"");
  EXPECT_EQ(CC::GetUtf8FromeAnsi(""), "");
  EXPECT_EQ(CC::GetAnsiFromeUtf8(""), "");

  EXPECT_EQ(CC::GetUtf8FromeUnicode(kMixed), kMixedUtf8);
  EXPECT_EQ(CC::GetUnicodeFromeUtf8(CC::GetUtf8FromeUnicode(kMixed)), kMixed);
}

// Malformed input converts with substitutes instead of failing.
TEST(Conversion, MalformedInputGetsSubstitutes) {
  // The literal is split so that "b" is not read as a further hex digit of the escape; a byte that
  // starts no UTF-8 sequence becomes one U+FFFD, and a sequence cut off at the end gives a single
  // U+FFFD.
  EXPECT_EQ(CC::GetUnicodeFromeUtf8("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(CC::GetUnicodeFromeUtf8("a\xE7\xAE"), L"a\uFFFD");
  // Split for the same hex-digit reason; an unpaired high surrogate comes out as the UTF-8 of
  // U+FFFD, and the filling form still reports success.
  const std::wstring loneSurrogate(L"a\xD800" L"b");
  EXPECT_EQ(CC::GetUtf8FromeUnicode(loneSurrogate), "a\xEF\xBF\xBD" "b");
  std::string narrow;
  EXPECT_TRUE(CC::UnicodeToUtf8(loneSurrogate, narrow));
  EXPECT_EQ(narrow, "a\xEF\xBF\xBD" "b");
}

struct Utf8ArrayCase {
  const char* label;
  const wchar_t* source;
  // At most 10 in the cases, so the 16-byte destination always has a spare byte at index n to
  // check.
  unsigned int n;
  std::string expected;  // the n bytes the destination must hold
};

TEST(Conversion, Utf8ArrayIsABoundedCopyOfNBytes) {
  const Utf8ArrayCase cases[] = {
      {"shorter: terminator and zero fill", L"abc", 10, std::string("abc\0\0\0\0\0\0\0", 10)},
      {"exactly the text: no terminator", L"abcd", 4, "abcd"},
      {"longer: cut, no terminator", L"abcdef", 4, "abcd"},
      {"cut inside a character", L"a\u00e9", 2, "a\xC3"},
      {"empty source: zeros", L"", 3, std::string(3, '\0')},
      {"n = 0 writes nothing", L"abc", 0, ""},
  };
  for (const Utf8ArrayCase& c : cases) {
    SCOPED_TRACE(c.label);
    char destination[16];
    // Filled with 'X' so that the byte at index n reveals any write past the bound, and zero fill
    // shows as zeros rather than leftovers.
    std::memset(destination, 'X', sizeof(destination));
    EXPECT_TRUE(CC::UnicodeToUtf8(c.source, destination, c.n));
    EXPECT_EQ(std::string(destination, c.n), c.expected);
    EXPECT_EQ(destination[c.n], 'X') << "wrote past n";
  }
}

struct WideArrayCase {
  const char* label;
  const char* source;
  unsigned int n;
  std::wstring expected;
};

TEST(Conversion, WideArrayCountsNInWideCharacters) {
  // Here n counts wchar_t elements, not source bytes: three UTF-8 bytes make one element, so n 1
  // is filled exactly by one character.
  const WideArrayCase cases[] = {
      {"three bytes are one element", "\xE4\xB8\xAD" "b", 1, L"\u4e2d"},
      {"shorter: zero fill", "\xE4\xB8\xAD", 4, std::wstring(L"\u4e2d\0\0\0", 4)},
      {"longer: cut, no terminator", "abcdef", 3, L"abc"},
      {"n = 0 writes nothing", "abc", 0, L""},
  };
  for (const WideArrayCase& c : cases) {
    SCOPED_TRACE(c.label);
    wchar_t destination[8];
    for (wchar_t& ch : destination) ch = L'X';
    EXPECT_TRUE(CC::Utf8ToUnicode(c.source, destination, c.n));
    EXPECT_EQ(std::wstring(destination, c.n), c.expected);
    EXPECT_EQ(destination[c.n], L'X') << "wrote past n";
  }
}

// The size query's refusal is the only failure: the destination stays untouched.
TEST(Conversion, ArrayFormsLeaveTheDestinationWhenRefused) {
  // A null source is where the size query refuses; all four bytes must still be 'X' afterwards.
  char narrow[4] = {'X', 'X', 'X', 'X'};
  EXPECT_FALSE(CC::UnicodeToUtf8(static_cast<const wchar_t*>(nullptr), narrow, 4));
  EXPECT_EQ(std::string(narrow, 4), "XXXX");
  wchar_t wide[4] = {L'X', L'X', L'X', L'X'};
  EXPECT_FALSE(CC::Utf8ToUnicode(static_cast<const char*>(nullptr), wide, 4));
  EXPECT_EQ(std::wstring(wide, 4), L"XXXX");
}

struct AnsiSample {
  UINT codePage;
  std::wstring wide;
  std::string ansi;
  std::string utf8;
};

// A character of each tested code page with its bytes there and in UTF-8.
bool SampleForActivePage(AnsiSample& sample) {
  // One sample per tested page, each spelling checked against the others both ways; a page not
  // listed skips the test.
  const AnsiSample samples[] = {
      {1252, L"Caf\u00e9 \u00fc", "Caf\xE9 \xFC", "Caf\xC3\xA9 \xC3\xBC"},
      {936, L"\u6e05\u9664 ok", "\xC7\xE5\xB3\xFD ok", "\xE6\xB8\x85\xE9\x99\xA4 ok"},
  };
  for (const AnsiSample& candidate : samples) {
    if (candidate.codePage == GetACP()) {
      sample = candidate;
      return true;
    }
  }
  return false;
}

TEST(Conversion, AnsiFormsFollowTheActiveCodePage) {
  AnsiSample sample;
  if (!SampleForActivePage(sample)) GTEST_SKIP() << "no sample for code page " << GetACP();

  std::string narrow;
  std::wstring wide;
  EXPECT_TRUE(CC::UnicodeToAnsi(sample.wide, narrow));
  EXPECT_EQ(narrow, sample.ansi);
  EXPECT_TRUE(CC::AnsiToUnicode(sample.ansi, wide));
  EXPECT_EQ(wide, sample.wide);
  EXPECT_EQ(CC::GetAnsiFromeUnicode(sample.wide), sample.ansi);
  EXPECT_EQ(CC::GetUnicodeFromeAnsi(sample.ansi), sample.wide);
  EXPECT_EQ(CC::GetUtf8FromeAnsi(sample.ansi), sample.utf8);
  EXPECT_EQ(CC::GetAnsiFromeUtf8(sample.utf8), sample.ansi);
}

// A character the code page lacks (Thai, in neither 1252 nor 936) becomes the page's
// default character and the conversion still succeeds.
TEST(Conversion, CharacterTheAnsiPageLacksBecomesASubstitute) {
  // The '?' expected below is the substitute of these two pages, so other pages are skipped.
  if (GetACP() != 1252 && GetACP() != 936) GTEST_SKIP() << "code page " << GetACP();
  std::string narrow = "old";
  EXPECT_TRUE(CC::UnicodeToAnsi(L"a\u0e01b", narrow));
  EXPECT_EQ(narrow, "a?b");
  EXPECT_EQ(CC::GetAnsiFromeUnicode(L"a\u0e01b"), "a?b");
  EXPECT_EQ(CC::GetAnsiFromeUtf8("a\xE0\xB8\x81" "b"), "a?b");
}

}  // namespace
