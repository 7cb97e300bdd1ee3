// Fuzz target: the reader of one JSON object per line. The input is the line. The reader must
// never crash and must name what it refuses; the window's UTF-16 entry must agree with it on
// well-formed UTF-8. An object that reads is written back as JSON Lines (keys and strings
// escaped by the JSON Lines output, other values as written) and must read again to the same
// members: the same keys, the same values, strings still strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "run/JSONLinesFormat.h"
#include "textio/JSONObjectLine.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

std::string WrittenBack(const std::vector<TJSONMemberView>& AMembers) {
  std::string line = "{";
  for (const TJSONMemberView& m : AMembers) {
    if (line.size() > 1) line += ',';
    line += '"';
    AppendJSONStringBody(rtl::Utf8ToString(m.Key), line);
    line += "\":";
    if (m.IsString) {
      line += '"';
      AppendJSONStringBody(rtl::Utf8ToString(m.Value), line);
      line += '"';
    } else {
      line += m.Value;
    }
  }
  return line + "}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > kMaxInput) return 0;
  const std::string_view line(reinterpret_cast<const char*>(AData), ASize);
  TJSONObjectReader reader;
  std::vector<TJSONMemberView> members;
  const bool read = reader.Read(line, members);
  QUORVANE_FUZZ_CHECK(read || *reader.Fault() != '\0', "a line refused without its fault");

  if (rtl::IsValidUtf8(line)) {
    std::vector<TJSONMember> wide;
    QUORVANE_FUZZ_CHECK(ParseJSONObjectLine(rtl::Utf8ToString(line), wide) == read,
                        "the UTF-16 entry and the reader disagree on a line");
    if (read) {
      QUORVANE_FUZZ_CHECK(wide.size() == members.size(), "the UTF-16 entry reads other members");
      for (size_t i = 0; i < members.size(); ++i)
        QUORVANE_FUZZ_CHECK(wide[i].Key == rtl::Utf8ToString(members[i].Key) &&
                                wide[i].Value == rtl::Utf8ToString(members[i].Value),
                            "the UTF-16 entry reads another key or value");
    }
  }
  if (!read) return 0;

  // Values are compared as the text they stand for: bytes that are no UTF-8 are U+FFFD on
  // the way out as they are everywhere else.
  std::vector<TJSONMember> first;
  for (const TJSONMemberView& m : members)
    first.push_back({rtl::Utf8ToString(m.Key), rtl::Utf8ToString(m.Value)});
  std::vector<bool> strings;
  for (const TJSONMemberView& m : members) strings.push_back(m.IsString);

  const std::string again = WrittenBack(members);
  TJSONObjectReader second;
  std::vector<TJSONMemberView> reread;
  if (!second.Read(again, reread)) {
    std::fprintf(stderr, "%s: %s\n", second.Fault(), again.c_str());
    QUORVANE_FUZZ_CHECK(false, "a line written back does not read");
  }
  QUORVANE_FUZZ_CHECK(reread.size() == first.size(), "written back, another number of members");
  for (size_t i = 0; i < reread.size(); ++i) {
    QUORVANE_FUZZ_CHECK(rtl::Utf8ToString(reread[i].Key) == first[i].Key,
                        "written back, another key");
    QUORVANE_FUZZ_CHECK(rtl::Utf8ToString(reread[i].Value) == first[i].Value,
                        "written back, another value");
    QUORVANE_FUZZ_CHECK(reread[i].IsString == strings[i], "written back, another kind of value");
  }
  return 0;
}
