/*
 * Tests TStringList. It covers name=value lookup, index errors, and edits routed through the
 * virtual Put. It also covers the TextVersion and ListId counters, splitting text into lines and
 * joining it with CRLF, and OnChange held back by BeginUpdate/EndUpdate. File loading with
 * encoding detection, reading pipes to their end, and saving as UTF-8 are tested as well.
 */
#include "rtl/StringList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "rtl/SysUtils.h"
#include "support/TestFiles.h"

using namespace rtl;

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Plain concatenation, which relies on GoogleTest's TempDir() ending in a separator.
std::string TempPath(const char* name) { return std::string(::testing::TempDir()) + name; }

}  // namespace

// Names compare without case and split at the first '=', so a=b=c has the value b=c. A line
// without '=' and "=orphan" both have an empty name. SetValues rewrites the line with the spelling
// it is given, appends when the name is missing, and removes the line when the value is empty.
TEST(StringList, NameValueLinesIgnoreCaseAndEmptyNames) {
  TStringList list;
  list.Add(u"Rows=5");
  list.Add(u"NoSeparator");
  list.Add(u"=orphan");
  list.Add(u"a=b=c");
  EXPECT_EQ(list.IndexOfName(u"rows"), 0);
  EXPECT_EQ(list.Values(u"ROWS"), u"5");
  EXPECT_EQ(list.IndexOfName(u"NoSeparator"), -1);
  EXPECT_EQ(list.Names(1), u"");
  EXPECT_EQ(list.Names(2), u"");
  EXPECT_EQ(list.ValueFromIndex(2), u"orphan");
  EXPECT_EQ(list.Names(3), u"a");
  EXPECT_EQ(list.ValueFromIndex(3), u"b=c");

  list.SetValues(u"rows", u"7");
  EXPECT_EQ(list.Get(0), u"rows=7");
  list.SetValues(u"New", u"1");
  EXPECT_EQ(list.Get(list.Count() - 1), u"New=1");
  list.SetValues(u"new", u"");
  EXPECT_EQ(list.IndexOfName(u"New"), -1);
}

TEST(StringList, IndexErrorsCarryTheIndex) {
  TStringList list;
  list.Add(u"x");
  try {
    list.Get(1);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (1)");
  }
  EXPECT_THROW(list.Delete(-1), EListError);
}

// A list that records the lines it is handed through Put.
class RecordingList : public TStringList {
 public:
  // Records each line before handing it to the base class, so the tests can see whether an edit
  // went through Put.
  void Put(int index, const String& s) override {
    puts.push_back(s);
    TStringList::Put(index, s);
  }
  std::vector<String> puts;
};

// PutSwap fires OnChange once, refuses an index past the end, and passes through the virtual Put,
// so a derived override sees the new line.
TEST(StringList, PutSwapReplacesTheLineAndReachesDerivedPut) {
  TStringList plain;
  plain.Add(u"old");
  int changes = 0;
  plain.OnChange = [&](TStringList&) { ++changes; };
  String buffer = u"new";
  plain.PutSwap(0, buffer);
  EXPECT_EQ(plain.Get(0), u"new");
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(plain.PutSwap(1, buffer), EListError);

  RecordingList derived;
  derived.Add(u"old");
  buffer = u"new";
  derived.PutSwap(0, buffer);
  EXPECT_EQ(derived.Get(0), u"new");
  EXPECT_EQ(derived.puts, std::vector<String>{u"new"});
}

// EditLine changes the line in place. It also moves TextVersion, fires OnChange once and goes
// through Put like PutSwap does.
TEST(StringList, EditLineChangesTheLineInPlaceAndReachesDerivedPut) {
  TStringList plain;
  plain.Add(u"ab");
  int changes = 0;
  plain.OnChange = [&](TStringList&) { ++changes; };
  const uint64_t version = plain.TextVersion();
  plain.EditLine(0, [](String& line) { line += u"c"; });
  EXPECT_EQ(plain.Get(0), u"abc");
  EXPECT_EQ(changes, 1);
  EXPECT_NE(plain.TextVersion(), version);
  EXPECT_THROW(plain.EditLine(1, [](String&) {}), EListError);

  RecordingList derived;
  derived.Add(u"ab");
  derived.EditLine(0, [](String& line) { line += u"c"; });
  EXPECT_EQ(derived.Get(0), u"abc");
  EXPECT_EQ(derived.puts, std::vector<String>{u"abc"});
}

// Every call that changes the text moves TextVersion. A copy gets a new ListId, just like a newly
// built list.
TEST(StringList, EveryTextChangeMovesTheVersionAndListsHaveTheirOwnIds) {
  TStringList list;
  std::vector<uint64_t> seen{list.TextVersion()};
  auto changed = [&] {
    const bool moved = list.TextVersion() != seen.back();
    seen.push_back(list.TextVersion());
    return moved;
  };
  list.Add(u"a=1");
  EXPECT_TRUE(changed()) << "Add";
  list.Put(0, u"a=2");
  EXPECT_TRUE(changed()) << "Put";
  String s = u"a=3";
  list.PutSwap(0, s);
  EXPECT_TRUE(changed()) << "PutSwap";
  list.SetValues(u"a", u"4");
  EXPECT_TRUE(changed()) << "SetValues";
  list.SetText(u"x\r\ny");
  EXPECT_TRUE(changed()) << "SetText";
  list.Delete(0);
  EXPECT_TRUE(changed()) << "Delete";
  list.Clear();
  EXPECT_TRUE(changed()) << "Clear";

  TStringList other;
  TStringList copy(list);
  EXPECT_NE(other.ListId(), list.ListId());
  EXPECT_NE(copy.ListId(), list.ListId());
}

// CRLF, LF and lone CR each end a line. A final break adds no empty line, so the count is 4, not
// 5. Text ends every line with CRLF, the last one included.
TEST(StringList, TextSplitsAtEveryLineBreakKind) {
  TStringList list;
  list.SetText(u"a\r\nb\nc\rd\r\n");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Get(3), u"d");
  EXPECT_EQ(list.Text(), u"a\r\nb\r\nc\r\nd\r\n");
  // Two breaks give two empty lines.
  list.SetText(u"\n\n");
  EXPECT_EQ(list.Count(), 2);  // empty lines are lines
}

// Changes made between BeginUpdate and EndUpdate produce one notification at EndUpdate. Clearing a
// list that is already empty produces none.
TEST(StringList, ChangeEventsAreHeldBackInUpdateBlocks) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TStringList&) { ++changes; };
  list.Add(u"a");
  EXPECT_EQ(changes, 1);
  list.BeginUpdate();
  list.Add(u"b");
  list.Add(u"c");
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
  list.Clear();
  list.Clear();  // an empty list makes no notification
  EXPECT_EQ(changes, 3);
}

struct LoadCase {
  const char* name;
  std::string bytes;
};

TEST(StringList, LoadFromFileDetectsTheEncoding) {
  // Each case holds two lines with ö, as a BOM-marked or plain UTF-8 file, UTF-16 of either byte
  // order, or Windows-1252 (0xF6 is ö). The UTF-16 lengths are given because the bytes contain
  // NULs.
  const std::vector<LoadCase> cases = {
      {"utf8 bom", "\xEF\xBB\xBFK\xC3\xB6ln\r\nx"},
      {"utf8 plain", "K\xC3\xB6ln\nx\n"},
      {"utf16le bom", std::string("\xFF\xFEK\0\xF6\0l\0n\0\r\0\n\0x\0", 16)},
      {"utf16be bom", std::string("\xFE\xFF\0K\0\xF6\0l\0n\0\r\0x", 14)},
      {"windows-1252", "K\xF6ln\rx"},
  };
  const std::string path = TempPath("load_case.txt");
  for (const auto& c : cases) {
    WriteBytes(path, c.bytes);
    TStringList list;
    list.LoadFromFile(Utf8ToString(path));
    ASSERT_EQ(list.Count(), 2) << c.name;
    EXPECT_EQ(list.Get(0), u"K\u00F6ln") << c.name;
    EXPECT_EQ(list.Get(1), u"x") << c.name;
  }
  std::remove(path.c_str());
}

// 20000 lines arrive in pieces through a FIFO and through a pipe reached by its /dev/fd name.
// Since neither has a size, loading must read until the writer closes.
TEST(StringList, LoadFromFileReadsPipesAndFifosToTheirEnd) {
  // More than one read's worth, arriving in pieces: a pipe has no size to go by.
  std::string bytes = "\xEF\xBB\xBF";
  for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + " \xC3\xA9\r\n";
  auto check = [](const TStringList& list, const char* what) {
    ASSERT_EQ(list.Count(), 20000) << what;
    EXPECT_EQ(list[0], u"line 0 \u00E9") << what;
    EXPECT_EQ(list[19999], u"line 19999 \u00E9") << what;
  };

  test_support::ScratchDir dir;
  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    test_support::SlowWriter writer(fifo, bytes);
    TStringList list;
    list.LoadFromFile(Utf8ToString(fifo.string()));
    check(list, "FIFO");
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    test_support::SlowWriter writer(fds[1], bytes);
    // Closed before the writer is waited for, so a reader that stopped early ends it.
    struct ReadEnd {
      int fd;
      ~ReadEnd() { ::close(fd); }
    } readEnd{fds[0]};
    TStringList list;
    list.LoadFromFile(Utf8ToString("/dev/fd/" + std::to_string(fds[0])));
    check(list, "pipe");
  }
}

// Saved as UTF-8 without a BOM, with CRLF after every line: an empty line becomes a bare CRLF, and
// the last line has one too.
TEST(StringList, SaveToFileWritesUtf8WithCrLfAfterEveryLine) {
  const std::string path = TempPath("save.txt");
  TStringList list;
  list.Add(u"\u20AC1");
  list.Add(u"");
  list.SaveToFile(Utf8ToString(path));
  EXPECT_EQ(ReadBytes(path),
            "\xE2\x82\xAC"
            "1\r\n\r\n");
  std::remove(path.c_str());
}

// The error message must contain the path that failed.
TEST(StringList, MissingFileRaisesAnErrorNamingIt) {
  TStringList list;
  try {
    list.LoadFromFile(u"/nonexistent/dir/rot.txt");
    FAIL() << "no error";
  } catch (const EFileError& e) {
    EXPECT_NE(e.Message().find(u"/nonexistent/dir/rot.txt"), String::npos);
  }
}
