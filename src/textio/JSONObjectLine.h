// Reads one line of JSON Lines: a JSON object on one line, as its members' keys and values in
// the order written. A string is decoded (escapes, \u sequences; a surrogate pair written as
// two \u escapes joins into one character, a lone surrogate becomes U+FFFD); any other value
// (a number, true, false, null, an array or object) is checked and kept as written.
//
// TJSONObjectReader works on UTF-8 bytes and hands out views, so a file of millions of lines
// is read without a copy of each value; ParseJSONObjectLine is the same reader for a line the
// window holds as UTF-16.
//
//   TJSONObjectReader reader;
//   std::vector<TJSONMemberView> members;
//   if (!reader.Read(R"({"id":"7","n":null})", members)) Report(reader.Fault());
//   // members: {id, 7, string}, {n, null, not a string}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/Strings.h"

struct TJSONMemberView {
  std::string_view Key;
  std::string_view Value;  // decoded for a string, as written for any other value
  bool IsString = false;

  // A JSON null, not the text "null".
  bool IsNull() const { return !IsString && Value == "null"; }
};

class TJSONObjectReader {
 public:
  // Reads ALine (UTF-8) as exactly one JSON object, spaces around it allowed. The views stay
  // valid until the next Read and while ALine lives. False when the line is no such object:
  // Fault() says what is wrong and AMembers holds what was read before the fault.
  bool Read(std::string_view ALine, std::vector<TJSONMemberView>& AMembers);

  // What the last Read that failed found wrong ("no JSON object", "text after the object", ...).
  const char* Fault() const { return FFault; }

 private:
  std::string FDecoded;  // strings with escapes, decoded; never longer than the line
  const char* FFault = "";
};

struct TJSONMember {
  rtl::String Key;
  rtl::String Value;
};

// The same reader for a UTF-16 line. False when the line is not exactly one JSON object
// (spaces around it allowed); AMembers then holds what was read before the fault.
bool ParseJSONObjectLine(rtl::StringView ALine, std::vector<TJSONMember>& AMembers);
