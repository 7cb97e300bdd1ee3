// Reads one line of JSON Lines: a JSON object on one line, as its members' keys and values in
// the order written. A string is decoded (escapes, \u sequences with their surrogate pairs);
// any other value (a number, true, false, null, an array or object) is kept as written.
//
//   std::vector<TJSONMember> members;
//   if (ParseJSONObjectLine(u"{\"id\":\"7\",\"n\":null}", members))   // id=7, n=null
#pragma once

#include <vector>

#include "rtl/Strings.h"

struct TJSONMember {
  rtl::String Key;
  rtl::String Value;
};

// False when the line is not exactly one JSON object (spaces around it allowed); AMembers then
// holds what was read before the fault.
bool ParseJSONObjectLine(rtl::StringView ALine, std::vector<TJSONMember>& AMembers);
