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
