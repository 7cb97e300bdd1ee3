#include "textio/JSONObjectLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rtl::String;

// The members as "key=value;" each, or "refused".
std::string Read(const char16_t* line) {
  std::vector<TJSONMember> members;
  if (!ParseJSONObjectLine(line, members)) return "refused";
  std::string out;
  for (const TJSONMember& m : members)
    out += rtl::StringToUtf8(m.Key) + "=" + rtl::StringToUtf8(m.Value) + ";";
  return out;
}

TEST(JSONObjectLine, ReadsTheMembersInOrder) {
  struct Case {
    const char16_t* line;
    const char* members;
  } cases[] = {
      {u"{}", ""},
      {u"  { }  ", ""},
      {u"{\"b\":\"2\",\"a\":\"1\"}", "b=2;a=1;"},
      {u"{ \"a\" : \"x\" , \"b\" : null }", "a=x;b=null;"},
      {u"{\"n\":-1.5e+3,\"t\":true,\"f\":false}", "n=-1.5e+3;t=true;f=false;"},
      {u"{\"o\":{\"x\":[1,{\"y\":\"}\"}]},\"e\":[]}", "o={\"x\":[1,{\"y\":\"}\"}]};e=[];"},
      {u"{\"q\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}", "q=\"\\/\b\f\n\r\t;"},
      {u"{\"u\":\"\\u00e9\\ud83d\\ude00\\u001f\"}", "u=\xc3\xa9\xf0\x9f\x98\x80\x1f;"},
      {u"{\"\":\"\"}", "=;"},
      {u"{\"a\":\"1\",\"a\":\"2\"}", "a=1;a=2;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.line), c.members) << rtl::StringToUtf8(c.line);
  }
}

TEST(JSONObjectLine, RefusesWhatIsNoSingleObject) {
  for (const char16_t* line :
       {u"", u"a,b,c", u"\"a\"", u"[1]", u"{", u"{\"a\"}", u"{\"a\":}", u"{\"a\":1,}", u"{a:1}",
        u"{\"a\":1} x", u"{\"a\":1}{}", u"{\"a\":01}", u"{\"a\":1.}", u"{\"a\":\"\\x\"}",
        u"{\"a\":\"\\u12\"}", u"{\"a\":\"line\nbreak\"}", u"{\"a\":nul}", u"{\"a\":[1,]}",
        u"{\"a\":\"unterminated}"}) {
    EXPECT_EQ(Read(line), "refused") << rtl::StringToUtf8(line);
  }
  // Deep nesting is refused, not followed down the stack.
  String deep = u"{\"a\":";
  deep += String(100000, u'[');
  deep += String(100000, u']');
  deep += u"}";
  std::vector<TJSONMember> members;
  EXPECT_FALSE(ParseJSONObjectLine(deep, members));
}

// The members as "key=value;" each, a value other than a string marked with #, a JSON null
// written <null>; or the fault.
std::string ReadUtf8(TJSONObjectReader& AReader, std::string_view ALine) {
  std::vector<TJSONMemberView> members;
  if (!AReader.Read(ALine, members)) return std::string("fault: ") + AReader.Fault();
  std::string out;
  for (const TJSONMemberView& m : members) {
    out += std::string(m.Key) + "=";
    out += m.IsNull() ? "<null>" : (m.IsString ? "" : "#") + std::string(m.Value);
    out += ";";
  }
  return out;
}

// The lines both the window's preview and the inference of a file read: one reader, on UTF-8,
// for every one of them, with the same reader object reused from line to line.
TEST(JSONObjectLine, OneReaderOverTheLinesOfBoth) {
  struct Case {
    const char* line;
    const char* read;
  } cases[] = {
      {"{}", ""},
      {" \t{ }\r", ""},
      {"{\"id\": 1, \"name\": \"null\", \"n\": null}", "id=#1;name=null;n=<null>;"},
      {"{\"n\":-1.5e+3,\"z\":0,\"t\":true,\"f\":false}", "n=#-1.5e+3;z=#0;t=#true;f=#false;"},
      // Nested values kept as written, spaces and brackets inside strings included.
      {"{\"extra\": [1, {\"x\": \"]\"}], \"e\": {}}", "extra=#[1, {\"x\": \"]\"}];e=#{};"},
      // Escapes, a surrogate pair joined, a lone surrogate (either half) as U+FFFD.
      {"{\"q\":\"a\\\"b\\\\\\/\\b\\f\\n\\r\\t\"}", "q=a\"b\\/\b\f\n\r\t;"},
      {"{\"u\":\"\\u00e9\\ud83d\\ude00\\u001F\"}", "u=\xc3\xa9\xf0\x9f\x98\x80\x1f;"},
      {"{\"s\":\"\\ud83d|\\ude00|\\ud83d\\u0041\"}",
       "s=\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd"
       "A;"},
      // An escaped key, UTF-8 as it stands, the empty key and a key twice.
      {"{\"k\\u0021\":\"\xc3\xa9t\xc3\xa9\",\"\":\"\",\"a\":\"1\",\"a\":\"2\"}",
       "k!=\xc3\xa9t\xc3\xa9;=;a=1;a=2;"},
      // The faults, each named.
      {"", "fault: no JSON object"},
      {"[1]", "fault: no JSON object"},
      {"a,b,c", "fault: no JSON object"},
      {"{a:1}", "fault: a key that is no string"},
      {"{\"a\":1,}", "fault: a key that is no string"},
      {"{\"a\"}", "fault: no ':' after a key"},
      {"{\"a\":}", "fault: a value that does not read"},
      {"{\"a\":nul}", "fault: a value that does not read"},
      {"{\"a\":1.}", "fault: a value that does not read"},
      {"{\"a\":-}", "fault: a value that does not read"},
      {"{\"a\":[1,]}", "fault: a value that does not read"},
      {"{\"a\":{\"b\"}}", "fault: a value that does not read"},
      {"{\"a\":\"\\x\"}", "fault: a value that does not read"},
      {"{\"a\":\"\\u12\"}", "fault: a value that does not read"},
      {"{\"a\":\"\\u12g4\"}", "fault: a value that does not read"},
      {"{\"a\":\"line\nbreak\"}", "fault: a value that does not read"},
      {"{\"a\":\"x}", "fault: a value that does not read"},
      {"{\"a\":\"x\\", "fault: a value that does not read"},
      {"{\"a\":01}", "fault: no ',' or '}' after a value"},
      {"{\"a\":1 2}", "fault: no ',' or '}' after a value"},
      {"{\"a\":1", "fault: no ',' or '}' after a value"},
      {"{\"a\":1} x", "fault: text after the object"},
      {"{\"a\":1}{}", "fault: text after the object"},
  };
  TJSONObjectReader reader;
  for (const Case& c : cases) EXPECT_EQ(ReadUtf8(reader, c.line), c.read) << c.line;
}

// Views into decoded text stay valid across many members with escapes on one long line.
TEST(JSONObjectLine, DecodedViewsStayValidOnALongLine) {
  std::string line = "{";
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(i);
    line += (i ? ",\"k\\u00e9" : "\"k\\u00e9") + n + "\":\"v\\n" + n + "\"";
    expected += "k\xc3\xa9" + n + "=v\n" + n + ";";
  }
  line += "}";
  TJSONObjectReader reader;
  EXPECT_EQ(ReadUtf8(reader, line), expected);
}

// The window's UTF-16 lines: a lone surrogate escaped in the text reads as U+FFFD, as the
// inference and every output of this system write it; a pair is one character.
TEST(JSONObjectLine, UTF16LinesDecodeSurrogatesAsTheInferenceDoes) {
  std::vector<TJSONMember> members;
  ASSERT_TRUE(ParseJSONObjectLine(u"{\"s\":\"\\ud800x\\udc00\\ud83d\\ude00\"}", members));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].Value, u"\xFFFDx\xFFFD\U0001F600");
}

}  // namespace
