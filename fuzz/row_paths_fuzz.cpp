// Fuzz target: the row program's two paths and the row pipeline's ways of cutting a run.
// The input is text, one line each:
//   M name=pattern          a macro tag
//   R name=line|line|...    a rotate list (its lines are written to a file and loaded)
//   L file=line|line|...    a file for %%LIST:file%% in the working folder
//   X                       rotate lines are patterns (--rotate-regexp)
//   P                       predefined tags off
//   Q                       SQL INSERT lines instead of delimited text
//   N rows, T threads, S seed
//   anything else           a column line Name=Pattern
// The rows are made through the planned steps and through the general text pass, on one
// thread and on several (when there are rows for more than one block), and as a part of
// the run; every way must give the same bytes, and no value tag's mark may reach a value
// (see tests/support/RowPathsOracle.h). The tags that read the clock stay text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "rtl/StringList.h"
#include "support/RowPathsOracle.h"

namespace {

constexpr int64_t kMostRows = 2 * kBlockRows + 100;  // a third block, begun

// One folder for the whole process, emptied before each input.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path folder = [] {
    std::string path =
        (std::filesystem::temp_directory_path() / "quorvane-row-paths-XXXXXX").string();
    if (::mkdtemp(path.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Scratch(), ignored);
    });
    return std::filesystem::path(path);
  }();
  return folder;
}

uint64_t Number(const rtl::String& s, uint64_t most) {
  uint64_t n = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + static_cast<uint64_t>(c - u'0');
    if (n > most) return most;
  }
  return n;
}

// "name=a|b|c" into a name and lines; false without a name.
bool NamedLines(const rtl::String& s, test_support::TNamedLines& out) {
  const size_t eq = s.find(u'=');
  if (eq == rtl::String::npos || eq == 0) return false;
  out.name = s.substr(0, eq);
  for (size_t from = eq + 1;;) {
    const size_t bar = s.find(u'|', from);
    out.lines.push_back(s.substr(from, bar == rtl::String::npos ? rtl::String::npos : bar - from));
    if (bar == rtl::String::npos) break;
    from = bar + 1;
  }
  return true;
}

// A file name inside the scratch folder: no folders, nothing special.
bool PlainFileName(const rtl::String& s) {
  if (s.empty() || s.size() > 40 || s == u"." || s == u"..") return false;
  return s.find_first_of(u"/\\") == rtl::String::npos && s.find(u'\0') == rtl::String::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  rtl::TStringList lines;
  lines.SetText(rtl::TStringList::DecodeText(bytes));

  test_support::TRowPathsCase c;
  c.seed = size;
  for (int i = 0; i < lines.Count() && i < 64; ++i) {
    const rtl::String& line = lines.Get(i);
    const rtl::String rest = line.size() > 2 ? line.substr(2) : rtl::String();
    test_support::TNamedLines named;
    if (line.rfind(u"M ", 0) == 0) {
      c.macros.push_back(rest);
    } else if (line.rfind(u"R ", 0) == 0) {
      if (c.rotates.size() < 8 && NamedLines(rest, named)) c.rotates.push_back(named);
    } else if (line.rfind(u"L ", 0) == 0) {
      if (c.listFiles.size() < 4 && NamedLines(rest, named) && PlainFileName(named.name))
        c.listFiles.push_back(named);
    } else if (line.rfind(u"N ", 0) == 0) {
      c.rows = static_cast<int64_t>(Number(rest, kMostRows));
    } else if (line.rfind(u"T ", 0) == 0) {
      c.threads = static_cast<int>(Number(rest, 8));
    } else if (line.rfind(u"S ", 0) == 0) {
      c.seed = Number(rest, UINT64_MAX / 10);
    } else if (line == u"X") {
      c.rotateAsPatterns = true;
    } else if (line == u"P") {
      c.predefined = false;
    } else if (line == u"Q") {
      c.sql = true;
    } else if (c.columns.size() < 16) {
      c.columns.push_back(line);
    }
  }
  const std::filesystem::path& scratch = Scratch();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(scratch, ignored))
    std::filesystem::remove_all(entry.path(), ignored);

  const std::string difference = test_support::CompareRowPaths(c, scratch);
  if (!difference.empty()) std::fprintf(stderr, "%s\n", difference.c_str());
  QUORVANE_FUZZ_CHECK(difference.empty(), "the ways of making the rows differ");
  return 0;
}
