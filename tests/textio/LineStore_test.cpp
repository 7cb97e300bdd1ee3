#include "textio/LineStore.h"

#include <gtest/gtest.h>

#include "rtl/SysUtils.h"
#include "support/TestFiles.h"
#include "textio/LineWriter.h"

namespace {

using rtl::String;

TEST(LineStore, KeepsEveryLineWholeAcrossBlocks) {
  // Lines of every kind, and enough of them to fill several blocks: each comes back as
  // written, including empty lines, line breaks inside a value and characters outside the
  // Basic Multilingual Plane.
  const std::vector<String> samples = {u"",       u"plain",       u"K\u00F6ln \u20AC",
                                       u"a\r\nb", u"\U0001F600x", String(3000, u'z')};
  TLineStore store;
  const int total = 4000;
  for (int i = 0; i < total; ++i) store.Add(samples[static_cast<size_t>(i) % samples.size()]);
  ASSERT_EQ(store.Count(), total);
  for (int i = 0; i < total; ++i) {
    ASSERT_EQ(store.Get(i), samples[static_cast<size_t>(i) % samples.size()]) << i;
  }
  EXPECT_EQ(store.Utf8(2), "K\xC3\xB6ln \xE2\x82\xAC");
  EXPECT_THROW(store.Get(total), rtl::EListError);
  EXPECT_THROW(store.Get(-1), rtl::EListError);
}

TEST(LineStore, IsTheTargetOfALineWriter) {
  TLineStore store;
  store.Add(u"old");
  {
    TLineWriter writer(store, false);
    EXPECT_EQ(store.Count(), 0);  // without Append the store starts empty
    writer.WriteLine(u"\"a\",\"b\"");
    writer.WriteLine(u"");
    writer.Close();
  }
  EXPECT_EQ(store.Text(), u"\"a\",\"b\"\r\n\r\n");
  {
    TLineWriter writer(store, true);
    writer.WriteLine(u"c");
  }
  EXPECT_EQ(store.Text(), u"\"a\",\"b\"\r\n\r\nc\r\n");
}

TEST(LineStore, SavesUtf8WithCrLfAfterEveryLineAndNamesAnUnwritableFile) {
  test_support::ScratchDir dir;
  TLineStore store;
  store.Add(u"\u20AC1");
  store.Add(u"");
  store.SaveToFile(test_support::PathString(dir / "lines.csv"));
  EXPECT_EQ(test_support::ReadBytes(dir / "lines.csv"),
            "\xE2\x82\xAC"
            "1\r\n\r\n");
  try {
    store.SaveToFile(test_support::PathString(dir / "missing" / "x.csv"));
    FAIL() << "no error";
  } catch (const rtl::EFileError& e) {
    EXPECT_NE(e.Message().find(u"x.csv"), String::npos);
  }
}

TEST(LineStore, SwapExchangesTheLines) {
  TLineStore a, b;
  a.Add(u"1");
  b.Add(u"2");
  b.Add(u"3");
  swap(a, b);
  EXPECT_EQ(a.Text(), u"2\r\n3\r\n");
  EXPECT_EQ(b.Text(), u"1\r\n");
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
}

}  // namespace

namespace {

TEST(LineStoreBound, BytesForNeverOverflows) {
  struct Case {
    int64_t lines, perLine, bytes;
  } cases[] = {
      {0, 41, 0},
      {1000, 41, 41000},
      // Line counts beyond 2^31 (a 300,000,000-row run is within int; these are not).
      {3000000000, 41, 123000000000},
      {int64_t{1} << 40, 25, int64_t{25} << 40},
      {INT64_MAX / 2, 41, INT64_MAX},
      {INT64_MAX, 1, INT64_MAX},
      {-1, 41, INT64_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLineStore::BytesFor(c.lines, c.perLine), c.bytes) << c.lines << " " << c.perLine;
}

// Adds lines of ALength bytes until the store refuses one; returns the lines it took.
int64_t FillUntilFull(TLineStore& store, size_t ALength, int64_t AMost, std::string& AMessage) {
  const std::string line(ALength, 'x');
  for (int64_t i = 0; i < AMost; ++i) {
    try {
      store.AddUtf8(line);
    } catch (const ELineStoreFull& e) {
      AMessage = e.what();
      return i;
    }
  }
  return AMost;
}

TEST(LineStoreBound, ALineThatPassesTheLimitIsRefusedAndTheStoreStaysWhole) {
  constexpr int64_t kLimit = 8 << 20;
  TLineStore store;
  store.SetMemoryLimit(kLimit, 0, 16);
  std::string message;
  const int64_t taken = FillUntilFull(store, 200, 1000000, message);
  EXPECT_GT(taken, 10000);
  EXPECT_LT(taken, 1000000);
  EXPECT_EQ(store.Count(), taken);
  EXPECT_LE(store.MemoryUsed(), kLimit);
  EXPECT_EQ(store.Utf8(taken - 1), std::string(200, 'x'));
  EXPECT_NE(message.find("do not fit in memory"), std::string::npos) << message;
  // Cleared, the store takes lines again; unbounded, it takes what the bound refused.
  store.Clear();
  EXPECT_EQ(FillUntilFull(store, 200, 1000, message), 1000);
  store.SetMemoryLimit(0, 0, 0);
  EXPECT_EQ(FillUntilFull(store, 200, taken + 1000, message), taken + 1000);
}

TEST(LineStoreBound, TheFirstBlocksTellThatTheExpectedLinesWillNotFit) {
  struct Case {
    int64_t expected;
    const char* total;  // the projected line count in the message
  } cases[] = {
      {1000000, "all 1000000 would take about"},
      // Beyond 2^31 lines: the projection is 64-bit.
      {3000000000, "all 3000000000 would take about"},
      {int64_t{1} << 40, "all 1099511627776 would take about"},
  };
  for (const Case& c : cases) {
    TLineStore store;
    store.SetMemoryLimit(64 << 20, c.expected, 16);
    std::string message;
    // Stopped after a few blocks of text, long before the limit itself.
    const int64_t taken = FillUntilFull(store, 100, c.expected, message);
    EXPECT_LT(taken, 50000) << c.expected;
    EXPECT_LT(store.MemoryUsed(), 8 << 20) << c.expected;
    EXPECT_NE(message.find(c.total), std::string::npos) << message;
  }
  // Lines that will fit are all taken.
  TLineStore store;
  store.SetMemoryLimit(64 << 20, 100000, 16);
  std::string message;
  EXPECT_EQ(FillUntilFull(store, 100, 100000, message), 100000) << message;
}

}  // namespace
