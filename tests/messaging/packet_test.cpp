// The packet's text form (wire format) and its parsing.

#include <gtest/gtest.h>
#include <json/json.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "messaging/CPacket.h"
#include "messaging/CPacketBody.h"
#include "messaging/CPacketHeader.h"

namespace {

// The string is filled first to show that ReadFromJson replaces its content with the packet's text
// instead of appending to it. Every expected text below starts at "{".
std::string Text(CPacket& packet) {
  std::string text = "former content";
  packet.ReadFromJson(text);
  return text;
}

// The size-taking constructor keeps embedded zero bytes, where a plain C string would end at the
// first one.
std::string Bytes(const char* data, size_t size) { return std::string(data, size); }

}  // namespace

TEST(PacketText, NewPacketAndTheDocumentedExample) {
  CPacket empty;
  // A fresh packet writes both members as null. Members come out in byte order, so "body" comes
  // before "head", with no spaces and one closing line feed.
  EXPECT_EQ("{\"body\":null,\"head\":null}\n", Text(empty));

  CPacket packet;
  // The Add calls return 1 when the member is stored.
  EXPECT_EQ(1, packet.AddHeaderKey("a", "x"));
  EXPECT_EQ(1, packet.AddBodyKey("c", true));
  EXPECT_EQ(1, packet.AddBodyKey("b", 7));
  // The body lists "b" before "c" even though they were added as "c" then "b".
  EXPECT_EQ("{\"body\":{\"b\":7,\"c\":true},\"head\":{\"a\":\"x\"}}\n", Text(packet));
}

TEST(PacketText, MembersInByteOrderWhateverTheOrderOfAdding) {
  CPacket packet;
  packet.AddBodyKey("b", std::string("1"));
  packet.AddBodyKey("a", std::string("2"));
  packet.AddBodyKey("B", std::string("3"));
  packet.AddBodyKey("ab", std::string("4"));
  packet.AddBodyKey("\xC3\xA4", std::string("5"));  // bytes above 0x7F sort last
  // The order compares unsigned bytes. "B" (0x42) comes before "a" (0x61), and a prefix such as
  // "a" comes before "ab". The lead byte 0xC3 sorts after every ASCII name.
  EXPECT_EQ("{\"body\":{\"B\":\"3\",\"a\":\"2\",\"ab\":\"4\",\"b\":\"1\",\"\xC3\xA4\":\"5\"},\"head\":null}\n",
            Text(packet));
}

TEST(PacketText, SameKeyTwiceKeepsOneMemberWithTheSecondValue) {
  CPacket packet;
  packet.AddBodyKey("k", 5);
  packet.AddBodyKey("k", std::string("five"));
  // The second add replaces the first value, even though the type changes from number to string.
  EXPECT_EQ("{\"body\":{\"k\":\"five\"},\"head\":null}\n", Text(packet));
}

TEST(PacketText, StringEscapes) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {"\x01", "\\u0001"},
      {"\x1b", "\\u001B"},
      {"\x1f", "\\u001F"},
      {"/", "/"},
      {"\x7f", "\x7f"},
      {"\xC3\xA4\xE4\xB8\xAD", "\xC3\xA4\xE4\xB8\xAD"},  // raw UTF-8, no \u escapes
      {"\x80\xff", "\x80\xff"},
      {"q\"b\\t\t\x01/\xC3\xA9", "q\\\"b\\\\t\\t\\u0001/\xC3\xA9"},
  };
  for (const Case& c : cases) {
    CPacket packet;
    packet.AddHeaderKey("s", c.value);
    EXPECT_EQ("{\"body\":null,\"head\":{\"s\":\"" + c.written + "\"}}\n", Text(packet)) << c.written;
  }
  // Names are escaped the same way.
  CPacket packet;
  packet.AddHeaderKey("\x02\"", "v");
  EXPECT_EQ("{\"body\":null,\"head\":{\"\\u0002\\\"\":\"v\"}}\n", Text(packet));
}

TEST(PacketText, IntegerLimitsAndBooleans) {
  CPacket packet;
  packet.AddBodyKey("max", INT_MAX);
  packet.AddBodyKey("min", INT_MIN);
  packet.AddBodyKey("zero", 0);
  packet.AddBodyKey("f", false);
  // The full 32-bit range is written exactly, INT_MIN included, and false is written as the bare
  // word.
  EXPECT_EQ("{\"body\":{\"f\":false,\"max\":2147483647,\"min\":-2147483648,\"zero\":0},\"head\":null}\n",
            Text(packet));
}

TEST(PacketText, EmptyKeys) {
  CPacket packet;
  // On CPacket, every Add and Get with an empty key returns 0. Nothing is added and out is left
  // untouched.
  EXPECT_EQ(0, packet.AddHeaderKey("", "v"));
  EXPECT_EQ(0, packet.AddBodyKey("", 1));
  EXPECT_EQ(0, packet.AddBodyKey("", true));
  EXPECT_EQ(0, packet.AddBodyKey("", std::string("v")));
  std::string out = "unchanged";
  EXPECT_EQ(0, packet.GetHeaderKey("", out));
  EXPECT_EQ(0, packet.GetBodyKey("", out));
  EXPECT_EQ("unchanged", out);
  EXPECT_EQ("{\"body\":null,\"head\":null}\n", Text(packet));

  CPacketHeader header;
  header.AddHeaderKey("", "v");
  CPacketBody body;
  body.AddBodyKey("", 3);
  CPacket written;
  // CPacketHeader and CPacketBody accept the empty key themselves, and the parsed document keeps
  // it. The line feed that FastWriter appends to each part sits inside the document and is read as
  // white space.
  written.WriteToJson("{\"head\":" + Json::FastWriter().write(header.GetJson()) + ",\"body\":" +
                      Json::FastWriter().write(body.GetJson()) + "}");
  EXPECT_EQ("{\"body\":{\"\":3},\"head\":{\"\":\"v\"}}\n", Text(written));
}

TEST(PacketText, KeysAndStringsEndAtTheirFirstZeroByte) {
  CPacket packet;
  // Key "k\0z" is stored as "k" and value "ab\0cd" as "ab", so a lookup of "k" finds the cut
  // value.
  packet.AddHeaderKey(Bytes("k\0z", 3), Bytes("ab\0cd", 5));
  EXPECT_EQ("{\"body\":null,\"head\":{\"k\":\"ab\"}}\n", Text(packet));
  std::string out;
  EXPECT_EQ(1, packet.GetHeaderKey("k", out));
  EXPECT_EQ("ab", out);

  // A parsed \u0000 stops the string and the name there too.
  CPacket parsed;
  ASSERT_EQ(1, parsed.WriteToJson("{\"head\":{\"n\\u0000m\":\"v\\u0000w\"}}"));
  EXPECT_EQ("{\"body\":null,\"head\":{\"n\":\"v\"}}\n", Text(parsed));
}

TEST(PacketText, NamesEqualOnceCutAreWrittenOnceTheLaterWinning) {
  struct Case {
    const char* document;
    const char* written;
    const char* a;  // what GetHeaderKey("a") reads
  };
  // Names that match once cut at their first zero byte merge into one member. It takes the value
  // that comes last in the document. In the third case the "a" names carry 1, 3 and 5 in that
  // order, so 5 is both written and read.
  const Case cases[] = {
      {"{\"head\":{\"a\\u0000x\":\"1\",\"a\":\"2\"}}", "{\"body\":null,\"head\":{\"a\":\"2\"}}\n", "2"},
      {"{\"head\":{\"a\":\"2\",\"a\\u0000x\":\"1\"}}", "{\"body\":null,\"head\":{\"a\":\"1\"}}\n", "1"},
      {"{\"head\":{\"a\\u0000y\":\"1\",\"b\":\"4\",\"a\\u0000x\":\"3\",\"a\\u0000\":\"5\"}}",
       "{\"body\":null,\"head\":{\"a\":\"5\",\"b\":\"4\"}}\n", "5"},
      // Inside nested objects too.
      {"{\"head\":{\"a\":\"6\"},\"body\":{\"o\":{\"k\":1,\"k\\u0000\":[2]}}}",
       "{\"body\":{\"o\":{\"k\":[2]}},\"head\":{\"a\":\"6\"}}\n", "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    CPacket packet;
    ASSERT_EQ(1, packet.WriteToJson(c.document));
    EXPECT_EQ(c.written, Text(packet));
    std::string a;
    EXPECT_EQ(1, packet.GetHeaderKey("a", a));
    EXPECT_EQ(c.a, a);
  }

  // An added member replaces the parsed ones of its name, whatever their place.
  CPacket packet;
  ASSERT_EQ(1, packet.WriteToJson("{\"head\":{\"a\\u0000x\":\"1\",\"a\\u0000y\":\"2\"}}"));
  EXPECT_EQ(1, packet.AddHeaderKey("a", "new"));
  EXPECT_EQ("{\"body\":null,\"head\":{\"a\":\"new\"}}\n", Text(packet));
  std::string a;
  EXPECT_EQ(1, packet.GetHeaderKey("a", a));
  EXPECT_EQ("new", a);
}

TEST(PacketText, ParsedValuesOfOtherKinds) {
  CPacket packet;
  // Arrays keep their element order and null entries, while objects inside them are sorted like
  // any other object. Integers past 2^53, negative ones too, and the unsigned 4294967295 keep
  // every digit.
  ASSERT_EQ(1, packet.WriteToJson("{\"body\":{\"arr\":[1,\"two\",null,{\"z\":1,\"y\":[]}],"
                                  "\"big\":9007199254740993,\"neg\":-9007199254740993,\"u\":4294967295,"
                                  "\"o\":{}},\"head\":{}}"));
  EXPECT_EQ("{\"body\":{\"arr\":[1,\"two\",null,{\"y\":[],\"z\":1}],\"big\":9007199254740993,"
            "\"neg\":-9007199254740993,\"o\":{},\"u\":4294967295},\"head\":{}}\n",
            Text(packet));
}

TEST(PacketText, ParsedFloatingPointNumbersAsTheLibraryWritesThem) {
  const std::string body = "{\"e\":1e300,\"r\":0.1,\"x\":-2.5,\"z\":1.0}";
  CPacket packet;
  // The floating-point text is not fixed in the test. The expected text is what Json::FastWriter
  // writes for the same body, so the packet has to format these numbers exactly as the library
  // does.
  ASSERT_EQ(1, packet.WriteToJson("{\"body\":" + body + "}"));
  Json::Value value;
  ASSERT_TRUE(Json::Reader().parse(body, value));
  std::string library = Json::FastWriter().write(value);
  library.pop_back();  // its line feed
  EXPECT_EQ("{\"body\":" + library + ",\"head\":null}\n", Text(packet));
}

TEST(PacketKeys, ReadingMembersAsText) {
  CPacket packet;
  packet.AddBodyKey("i", 7);
  packet.AddBodyKey("t", true);
  packet.AddBodyKey("f", false);
  packet.AddBodyKey("e", std::string());
  std::string out = "before";
  EXPECT_EQ(0, packet.GetBodyKey("i", out));  // a number is not text
  EXPECT_EQ("before", out);
  EXPECT_EQ(0, packet.GetBodyKey("missing", out));
  EXPECT_EQ(0, packet.GetHeaderKey("i", out));  // null header
  EXPECT_EQ("before", out);
  // Booleans read as the words "true" and "false", and an empty string reads as empty; each of
  // these returns 1.
  EXPECT_EQ(1, packet.GetBodyKey("t", out));
  EXPECT_EQ("true", out);
  EXPECT_EQ(1, packet.GetBodyKey("f", out));
  EXPECT_EQ("false", out);
  EXPECT_EQ(1, packet.GetBodyKey("e", out));
  EXPECT_EQ("", out);

  // Null, array and object members are not text either: each gives 0 and leaves out as it was.
  ASSERT_EQ(1, packet.WriteToJson("{\"body\":{\"n\":null,\"a\":[],\"o\":{}}}"));
  out = "kept";
  EXPECT_EQ(0, packet.GetBodyKey("n", out));
  EXPECT_EQ(0, packet.GetBodyKey("a", out));
  EXPECT_EQ(0, packet.GetBodyKey("o", out));
  EXPECT_EQ("kept", out);

  CPacketBody body;
  body.AddBodyKey("i", 7);
  try {
    // CPacket returns 0 for a number, but CPacketBody throws std::runtime_error with the message
    // checked below, and out still keeps its value.
    body.GetBodyKey("i", out);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Type is not convertible to string", e.what());
  }
  EXPECT_EQ("kept", out);
  EXPECT_EQ(0, body.GetBodyKey("nothing", out));
}

TEST(PacketKeys, HeaderOrBodyThatIsNoObject) {
  CPacket packet;
  // A head or body that parses to something other than an object is kept as parsed. Every Get and
  // Add on it returns 0, and it is written back unchanged.
  ASSERT_EQ(1, packet.WriteToJson("{\"head\":5,\"body\":[1]}"));
  std::string out = "kept";
  EXPECT_EQ(0, packet.GetHeaderKey("a", out));
  EXPECT_EQ(0, packet.GetBodyKey("a", out));
  EXPECT_EQ(0, packet.AddHeaderKey("a", "b"));
  EXPECT_EQ(0, packet.AddBodyKey("a", 1));
  EXPECT_EQ("kept", out);
  EXPECT_EQ("{\"body\":[1],\"head\":5}\n", Text(packet));
}

TEST(PacketParse, FailuresKeepTheFormerValues) {
  // Empty or blank text, cut-off documents, unknown words and top-level values that are not
  // objects all fail with 0. The packet's earlier head and body stay as they were.
  const char* const failing[] = {"", "   ", "{", "{\"head\":", "[1,2", "5", "\"text\"", "true", "[]",
                                 "[{\"head\":{}}]", "nonsense"};
  for (const char* text : failing) {
    CPacket packet;
    packet.AddHeaderKey("h", "1");
    packet.AddBodyKey("b", 2);
    EXPECT_EQ(0, packet.WriteToJson(text)) << text;
    EXPECT_EQ("{\"body\":{\"b\":2},\"head\":{\"h\":\"1\"}}\n", Text(packet)) << text;
  }
}

TEST(PacketParse, Successes) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"{\"head\":{\"a\":\"x\"}}", "{\"body\":null,\"head\":{\"a\":\"x\"}}\n"},
      {"{}", "{\"body\":null,\"head\":null}\n"},
      {"null", "{\"body\":null,\"head\":null}\n"},
      {"{\"head\":{\"n\":\"1\"}}\n{\"head\":{\"n\":\"2\"}}\n", "{\"body\":null,\"head\":{\"n\":\"1\"}}\n"},
      {"// comment\n{\"body\":{\"c\":true}}\n", "{\"body\":{\"c\":true},\"head\":null}\n"},
      {"/* c */ { \"body\" : { } , \"head\" : null } trailing", "{\"body\":{},\"head\":null}\n"},
      {"{\"head\":{\"a\":\"\\u00e4\\ud83d\\ude00\"},\"x\":1,\"body\":{}}",
       "{\"body\":{},\"head\":{\"a\":\"\xC3\xA4\xF0\x9F\x98\x80\"}}\n"},
  };
  for (const Case& c : cases) {
    CPacket packet;
    packet.AddHeaderKey("old", "1");
    EXPECT_EQ(1, packet.WriteToJson(c.text)) << c.text;
    EXPECT_EQ(c.written, Text(packet)) << c.text;
  }
}

TEST(PacketParse, RoundTripGivesTheSameBytes) {
  CPacket source;
  source.AddHeaderKey("cmd", "login");
  source.AddHeaderKey("quote\"", "tab\tcontrol\x05 \xE4\xBD\xA0\xE5\xA5\xBD");
  source.AddBodyKey("ok", true);
  source.AddBodyKey("name", std::string("\xC3\xBC" "ber/\\"));
  // Feeding the text form back through WriteToJson must give the same bytes, escapes and raw UTF-8
  // included, and every value must read back as first added.
  const std::string text = Text(source);

  CPacket copy;
  ASSERT_EQ(1, copy.WriteToJson(text));
  EXPECT_EQ(text, Text(copy));
  std::string out;
  EXPECT_EQ(1, copy.GetHeaderKey("quote\"", out));
  EXPECT_EQ("tab\tcontrol\x05 \xE4\xBD\xA0\xE5\xA5\xBD", out);
  EXPECT_EQ(1, copy.GetBodyKey("name", out));
  EXPECT_EQ("\xC3\xBC" "ber/\\", out);
}

TEST(PacketParse, DeepNestingThrowsAndLeavesThePacketUsable) {
  CPacket packet;
  packet.AddHeaderKey("h", "1");
  // 8191 nested openings make the parse throw instead of returning 0, and the packet must still
  // hold its earlier head afterwards.
  EXPECT_THROW(packet.WriteToJson(std::string(8191, '[')), std::exception);
  EXPECT_EQ("{\"body\":null,\"head\":{\"h\":\"1\"}}\n", Text(packet));
}

TEST(PacketCopy, CopiesShareNothing) {
  CPacket a;
  a.AddHeaderKey("k", "1");
  // Copy construction and assignment both give an independent packet, so a later change to a
  // reaches neither b nor c.
  CPacket b(a);
  CPacket c;
  c = a;
  a.AddHeaderKey("k", "2");
  std::string out;
  EXPECT_EQ(1, b.GetHeaderKey("k", out));
  EXPECT_EQ("1", out);
  EXPECT_EQ(1, c.GetHeaderKey("k", out));
  EXPECT_EQ("1", out);

  CPacketHeader h;
  h.AddHeaderKey("x", "1");
  // GetJson gives a value that can be changed without touching the header.
  Json::Value v = h.GetJson();
  v["x"] = "changed";
  EXPECT_EQ(1, h.GetHeaderKey("x", out));
  EXPECT_EQ("1", out);
}
