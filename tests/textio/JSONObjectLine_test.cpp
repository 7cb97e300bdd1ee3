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

}  // namespace
