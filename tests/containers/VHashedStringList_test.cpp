/*
 * Tests TVStringHash, a bucketed table mapping strings to integers, and TVHashedStringList, a
 * string list that looks up names and whole lines through two such indexes. They check which line
 * a lookup returns when keys repeat, and how names are split at the name-value separator and
 * compared ignoring case. They also check which edits keep the indexes valid in place and which
 * leave them invalid until the next lookup, and that answers stay right through thousands of
 * random edits. TCounted tracks live objects, so the ownership tests can see exactly what the list
 * frees.
 */
#include "containers/VHashedStringList.h"

#include <gtest/gtest.h>

#include <vector>

#include "rtl/Random.h"
#include "rtl/SysUtils.h"

using rtl::String;

namespace {

// Counts how many of its kind are alive, so tests can see what the list frees.
class TCounted : public rtl::TObject {
 public:
  // Adds itself to the shared counter on construction and removes itself on destruction, so the
  // counter must outlive every instance.
  explicit TCounted(int& alive) : FAlive(alive) { ++FAlive; }
  ~TCounted() override { --FAlive; }

 private:
  int& FAlive;
};

void Fill(TVHashedStringList& list, std::initializer_list<const char16_t*> lines) {
  for (const char16_t* line : lines) list.Add(line);
}

}  // namespace

// --- The hash table -------------------------------------------------------------

TEST(VStringHash, ChainsFindTheLatestAndDeleteByKeyAndValue) {
  // One bucket: every key shares a chain, so key comparison does all the work.
  TVStringHash hash(1);
  hash.Add(u"A", 0);
  hash.Add(u"B", 1);
  hash.Add(u"A", 2);
  // With the key A added twice, ValueOf returns the value from the later Add.
  EXPECT_EQ(hash.ValueOf(u"A"), 2);
  EXPECT_EQ(hash.ValueOf(u"B"), 1);
  EXPECT_EQ(hash.ValueOf(u"a"), -1) << "keys compare exactly";
  EXPECT_EQ(hash.ValueOf(u"C"), -1);

  // Delete needs both key and value to match. No A carries 1, so nothing is removed, while A with
  // 0 removes only the older entry and leaves 2 findable.
  EXPECT_FALSE(hash.Delete(u"A", 1));
  EXPECT_TRUE(hash.Delete(u"A", 0));
  EXPECT_EQ(hash.ValueOf(u"A"), 2);
  EXPECT_TRUE(hash.Delete(u"A", 2));
  EXPECT_EQ(hash.ValueOf(u"A"), -1);
  EXPECT_FALSE(hash.Delete(u"A", 2));

  hash.Add(u"C", 5);
  hash.Add(u"D", 6);
  hash.DecValues(5);  // strictly greater only
  EXPECT_EQ(hash.ValueOf(u"B"), 1);
  EXPECT_EQ(hash.ValueOf(u"C"), 5);
  EXPECT_EQ(hash.ValueOf(u"D"), 5);
  // Only values above the argument move: B at 1 stays, while C and D, both 5 after the decrement,
  // rise to 6.
  hash.IncValues(1);
  EXPECT_EQ(hash.ValueOf(u"B"), 1);
  EXPECT_EQ(hash.ValueOf(u"C"), 6);

  hash.Clear();
  EXPECT_EQ(hash.ValueOf(u"B"), -1);
  // Clear empties the chains but keeps the bucket count.
  EXPECT_EQ(hash.BucketCount(), 1u);
  hash.Add(u"B", 3);
  EXPECT_EQ(hash.ValueOf(u"B"), 3);
}

// --- Lookups ----------------------------------------------------------------------

TEST(VHashedStringList, NamesIgnoreCaseIncludingNonAscii) {
  TVHashedStringList list(256);
  // The two non-ASCII names are matched below in the opposite case, so case folding reaches beyond
  // ASCII.
  Fill(list, {u"Rows=5", u"\u00C4rger=1", u"\u0416=2"});
  EXPECT_EQ(list.IndexOfName(u"rows"), 0);
  EXPECT_EQ(list.GetValue(u"rows"), u"5");
  EXPECT_EQ(list.Values(u"ROWS"), u"5");
  EXPECT_EQ(list.IndexOfName(u"\u00E4RGER"), 1);
  EXPECT_EQ(list.IndexOfName(u"\u0436"), 2);
  // Whole-line lookup ignores case by default as well.
  EXPECT_EQ(list.IndexOf(u"rows=5"), 0);

  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName(u"rows"), -1);
  EXPECT_EQ(list.IndexOfName(u"Rows"), 0);
}

TEST(VHashedStringList, RebuildFindsTheLastLineOfAKey) {
  TVHashedStringList list(256);
  Fill(list, {u"A=1", u"B=2", u"A=3", u"B=2"});
  // With repeated names or lines, the index built from scratch answers with the last one: A=3 at
  // index 2, and the second B=2 at index 3.
  EXPECT_EQ(list.IndexOfName(u"A"), 2);
  EXPECT_EQ(list.GetValue(u"A"), u"3");
  EXPECT_EQ(list.IndexOf(u"B=2"), 3);
  EXPECT_EQ(list.IndexOf(u"A=1"), 0);
}

TEST(VHashedStringList, KeysOfLinesWithoutOrStartingWithTheSeparator) {
  TVHashedStringList list(256);
  Fill(list, {u"NoSeparator", u"=orphan", u"a=b=c"});
  // A line without the separator has no name, though its whole text is still found as a line.
  EXPECT_EQ(list.IndexOfName(u"NoSeparator"), -1);
  EXPECT_EQ(list.IndexOf(u"NoSeparator"), 0);
  // A line starting with the separator has the empty name, and its value is everything after the
  // separator.
  EXPECT_EQ(list.IndexOfName(u""), 1);
  EXPECT_EQ(list.GetValue(u""), u"orphan");
  EXPECT_EQ(list.IndexOfName(u"a"), 2);
  // The name ends at the first separator, so the value keeps any later ones.
  EXPECT_EQ(list.GetValue(u"a"), u"b=c");
  EXPECT_EQ(list.IndexOfName(u"a=b"), -1) << "a name is taken whole";
  EXPECT_EQ(list.IndexOf(u"absent"), -1);
  EXPECT_EQ(list.IndexOfName(u"absent"), -1);
  // An absent name yields an empty value, not an error.
  EXPECT_EQ(list.GetValue(u"absent"), u"");

  list.SetNameValueSeparator(u':');
  list.Add(u"k:v");
  EXPECT_EQ(list.GetValue(u"K"), u"v");
  // Once the separator is a colon, names are split at colons, so a=b=c no longer has the name a.
  EXPECT_EQ(list.IndexOfName(u"a"), -1);
}

// --- Changes that keep the indexes valid in place ------------------------------

TEST(VHashedStringList, SetValueAppendsReplacesAndDeletes) {
  TVHashedStringList list(256);
  int changes = 0;
  list.OnChange = [&](rtl::TStringList&) { ++changes; };

  list.SetValue(u"Rows", u"100");
  EXPECT_TRUE(list.NameHashValid()) << "the append kept the name index";
  list.SetValue(u"Delimiter", u",");
  list.SetValue(u"rows", u"200");
  // Setting an existing name replaces its line in place and writes the name as given in this call.
  EXPECT_EQ(list.Text(), u"rows=200\r\nDelimiter=,\r\n");
  EXPECT_TRUE(list.NameHashValid());

  // An empty value for an absent name neither adds a line nor fires OnChange.
  list.SetValue(u"Absent", u"");
  EXPECT_EQ(list.Count(), 2);
  list.SetValue(u"ROWS", u"");
  EXPECT_EQ(list.Text(), u"Delimiter=,\r\n");
  EXPECT_TRUE(list.NameHashValid());
  EXPECT_EQ(list.IndexOfName(u"delimiter"), 0);
  // Four changes: the two appends, the replacement and the deletion by empty value.
  EXPECT_EQ(changes, 4);
}

TEST(VHashedStringList, PutOfTheSameTextChangesNothing) {
  TVHashedStringList list(256);
  Fill(list, {u"A=1", u"B=2"});
  ASSERT_EQ(list.IndexOfName(u"B"), 1);
  ASSERT_EQ(list.IndexOf(u"A=1"), 0);
  int changes = 0;
  list.OnChange = [&](rtl::TStringList&) { ++changes; };
  // Putting the text the line already holds fires no OnChange and keeps both indexes valid.
  list.Put(0, u"A=1");
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(list.NameHashValid());
  EXPECT_TRUE(list.ValueHashValid());
  list.Put(0, u"a=1");  // differs in case: a real change
  EXPECT_EQ(changes, 1);
}

TEST(VHashedStringList, PutUpdatesBothIndexesInPlace) {
  TVHashedStringList list(256);
  Fill(list, {u"A=1", u"B=2", u"A=3", u"plain"});
  ASSERT_EQ(list.IndexOfName(u"A"), 2);
  ASSERT_EQ(list.IndexOf(u"plain"), 3);

  list.Put(0, u"A=9");  // the replaced line becomes the latest for its key
  EXPECT_TRUE(list.NameHashValid());
  EXPECT_TRUE(list.ValueHashValid());
  // A=3 at index 2 comes later, yet the name index now answers with the line just replaced.
  EXPECT_EQ(list.IndexOfName(u"A"), 0);
  EXPECT_EQ(list.IndexOf(u"A=1"), -1);
  EXPECT_EQ(list.IndexOf(u"A=9"), 0);

  list.Put(1, u"renamed");  // loses its name
  EXPECT_EQ(list.IndexOfName(u"B"), -1);
  list.Put(3, u"C=4");  // gains one
  EXPECT_EQ(list.IndexOfName(u"C"), 3);
  EXPECT_EQ(list.IndexOf(u"plain"), -1);
  EXPECT_TRUE(list.NameHashValid());
  EXPECT_TRUE(list.ValueHashValid());
}

TEST(VHashedStringList, DeleteMovesLaterPositionsUpInPlace) {
  TVHashedStringList list(256);
  Fill(list, {u"X", u"Y=1", u"Z=2"});
  ASSERT_EQ(list.IndexOfName(u"Y"), 1);
  ASSERT_EQ(list.IndexOf(u"Z=2"), 2);
  list.Delete(0);
  EXPECT_TRUE(list.NameHashValid());
  EXPECT_TRUE(list.ValueHashValid());
  EXPECT_EQ(list.IndexOfName(u"Y"), 0);
  EXPECT_EQ(list.IndexOfName(u"Z"), 1);
  EXPECT_EQ(list.IndexOf(u"X"), -1);
  EXPECT_EQ(list.IndexOf(u"Z=2"), 1);
}

TEST(VHashedStringList, OtherChangesLeaveTheIndexesToBeRebuilt) {
  TVHashedStringList list(256);
  Fill(list, {u"A=1", u"B=2"});
  ASSERT_EQ(list.IndexOfName(u"B"), 1);
  ASSERT_EQ(list.IndexOf(u"A=1"), 0);
  // Insertion invalidates both indexes, and the lookups that follow still see the shifted
  // positions.
  list.Insert(0, u"C=3");
  EXPECT_FALSE(list.NameHashValid());
  EXPECT_FALSE(list.ValueHashValid());
  EXPECT_EQ(list.IndexOfName(u"B"), 2);
  EXPECT_EQ(list.IndexOf(u"A=1"), 1);
  EXPECT_EQ(list.IndexOfName(u"C"), 0);

  list.SetText(u"D=4\r\nE=5\r\n");  // as loading a file does
  EXPECT_FALSE(list.NameHashValid());
  EXPECT_EQ(list.IndexOfName(u"E"), 1);
  EXPECT_EQ(list.IndexOfName(u"A"), -1);

  // With automatic updates off, even an append leaves the name index invalid, yet lookups still
  // give the right index.
  list.SetAutoUpdateHash(false);
  list.Add(u"F=6");
  EXPECT_FALSE(list.NameHashValid());
  EXPECT_EQ(list.IndexOfName(u"F"), 2);
  list.Delete(0);
  EXPECT_EQ(list.IndexOfName(u"F"), 1);
}

TEST(VHashedStringList, IndexErrorsLeaveTheIndexesAlone) {
  TVHashedStringList list(256);
  Fill(list, {u"A=1"});
  ASSERT_EQ(list.IndexOfName(u"A"), 0);
  // Out-of-range Put, Delete and PutObject throw EListError before touching the indexes.
  EXPECT_THROW(list.Put(1, u"B=2"), rtl::EListError);
  EXPECT_THROW(list.Delete(-1), rtl::EListError);
  EXPECT_THROW(list.PutObject(1, nullptr), rtl::EListError);
  EXPECT_TRUE(list.NameHashValid());
  EXPECT_EQ(list.IndexOfName(u"A"), 0);
}

TEST(VHashedStringList, LookupsAgreeWithTheLinesThroughRandomEdits) {
  // Whatever mix of edits, a lookup must name a line bearing the key, and find one
  // whenever one exists.
  rtl::RandSeed(2024);
  // The constructor argument is the bucket count, so four buckets put many keys on each chain.
  TVHashedStringList list(4);  // few buckets: long chains
  const char16_t* names[] = {u"a", u"B", u"c", u"D", u"e"};
  auto randomLine = [&] {
    String line = names[rtl::Random(5)];
    // Most lines get a separator and a small number; the rest are a bare name with no separator.
    if (rtl::Random(4) != 0) {
      line += u'=';
      rtl::AppendInt(line, rtl::Random(3));
    }
    return line;
  };
  for (int step = 0; step < 3000; ++step) {
    const uint32_t op = rtl::Random(10);
    // Every step appends while the list is empty, because Put and Delete need an existing index.
    // Insert may also pick the position just past the end.
    if (op < 4 || list.Count() == 0) {
      list.Add(randomLine());
    } else if (op < 6) {
      list.Put(static_cast<int>(rtl::Random(list.Count())), randomLine());
    } else if (op < 8) {
      list.Delete(static_cast<int>(rtl::Random(list.Count())));
    } else if (op == 8) {
      list.Insert(static_cast<int>(rtl::Random(list.Count() + 1)), randomLine());
    } else {
      // An empty value deletes the named line, and a non-empty one replaces or appends it.
      list.SetValue(names[rtl::Random(5)], rtl::Random(2) ? u"v" : u"");
    }
    for (const char16_t* name : names) {
      const int i = list.IndexOfName(name);
      bool exists = false;
      for (int k = 0; k < list.Count(); ++k) exists = exists || rtl::SameText(list.Names(k), name);
      // A lookup must succeed exactly when some line bears the name, and any line it returns must
      // bear it. Which of several such lines it picks is not checked here.
      ASSERT_EQ(i >= 0, exists) << "step " << step << " name " << rtl::StringToUtf8(name);
      if (i >= 0) {
        ASSERT_TRUE(rtl::SameText(list.Names(i), name)) << "step " << step;
      }
      const String line = String(name) + u"=1";
      const int j = list.IndexOf(line);
      bool lineExists = false;
      for (int k = 0; k < list.Count(); ++k)
        lineExists = lineExists || rtl::SameText(list.Get(k), line);
      ASSERT_EQ(j >= 0, lineExists) << "step " << step;
      if (j >= 0) {
        ASSERT_TRUE(rtl::SameText(list.Get(j), line)) << "step " << step;
      }
    }
  }
}

// --- Objects ------------------------------------------------------------------------

TEST(VHashedStringList, OwnedObjectsAreFreed) {
  int alive = 0;
  {
    TVHashedStringList list(256);
    list.SetOwnsObjects(true);
    // AddObject stores the name as the whole line text, which is why IndexOf below finds lines
    // such as e.
    for (const char16_t* name : {u"a", u"b", u"c", u"d"}) list.AddObject(name, new TCounted(alive));
    ASSERT_EQ(alive, 4);

    list.Delete(0);
    EXPECT_EQ(alive, 3);
    list.PutObject(0, new TCounted(alive));  // replaces b's object
    EXPECT_EQ(alive, 3);
    rtl::TObject* same = list.GetObject(0);
    list.PutObject(0, same);  // putting back the same object keeps it
    EXPECT_EQ(alive, 3);
    list.SetValueObject(u"c", nullptr);  // deletes the line c
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(list.IndexOf(u"c"), -1);
    list.SetValueObject(u"e", new TCounted(alive));
    // After a and c are deleted the list holds b and d, so the new line e is appended at index 2.
    EXPECT_EQ(list.IndexOf(u"e"), 2);
    EXPECT_EQ(alive, 3);

    list.Clear();
    // Clear frees every owned object.
    EXPECT_EQ(alive, 0);
    list.AddObject(u"f", new TCounted(alive));
    list.AddObject(u"g", new TCounted(alive));
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0) << "destroying the list frees what it still holds";

  // Without OwnsObjects nothing is freed.
  TCounted kept(alive);
  {
    TVHashedStringList list(256);
    list.SetValueObject(u"k", &kept);
    EXPECT_EQ(list.GetValueObject(u"k"), &kept);
    // GetValueObject finds the name ignoring case and returns null for an absent one.
    EXPECT_EQ(list.GetValueObject(u"K"), &kept);
    EXPECT_EQ(list.GetValueObject(u"absent"), nullptr);
    list.Delete(0);
  }
  // Only kept is still alive, because the non-owning list freed nothing on delete or on
  // destruction.
  EXPECT_EQ(alive, 1);
}
