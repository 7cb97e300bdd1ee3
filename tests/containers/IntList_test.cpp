/*
 * Exercises TIntList, a growable list of 32-bit integers, through gtest. It covers the growth
 * steps, range checks with their exact messages, edits and the exchange callback, sorted and
 * duplicate-free modes, and the raw stream and file forms. Values reads a list out through Count
 * and GetValue, so whole contents compare in one assertion. ErrorOf turns a thrown EIntListError
 * into its message text.
 */
#include "containers/IntList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int32_t> Values(const TIntList& list) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.GetValue(i));
  return out;
}

// Runs `action` and returns the message of the EIntListError it raises.
template <typename F>
std::string ErrorOf(F action) {
  try {
    action();
  } catch (const EIntListError& e) {
    return e.what();
  }
  // Reached only when action returns normally, so a missing throw shows up as a mismatch with the
  // expected message rather than as an escaped exception.
  return "(no error)";
}

}  // namespace

TEST(IntList, GrowsByFourThenSixteenThenAQuarter) {
  TIntList list;
  EXPECT_EQ(list.Capacity(), 0);
  std::vector<int32_t> capacities = {0};
  for (int32_t i = 0; i < 96; ++i) {
    // On an unsorted list Add returns the new value's index, which is the count before the call.
    ASSERT_EQ(list.Add(i * 10), i);
    if (list.Capacity() != capacities.back()) capacities.push_back(list.Capacity());
  }
  // Up to 8 the capacity grows by 4, up to 64 it grows by 16, and beyond that by a quarter. For
  // example, 76 grows by 76/4 = 19 to 95, and 95 grows by 23 to 118, which holds all 96 values.
  EXPECT_EQ(capacities, (std::vector<int32_t>{0, 4, 8, 12, 28, 44, 60, 76, 95, 118}));
  EXPECT_EQ(list.Count(), 96);
  EXPECT_EQ(list.GetValue(95), 950);
}

TEST(IntList, IndexAndCapacityErrorsCarryTheNumber) {
  TIntList list;
  list.Add(7);
  list.Add(8);
  EXPECT_EQ(ErrorOf([&] { list.GetValue(2); }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorOf([&] { list.GetValue(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(ErrorOf([&] { list.SetValue(5, 1); }), "List index out of bounds (5)");
  EXPECT_EQ(ErrorOf([&] { list.Delete(2); }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorOf([&] { list.Exchange(0, 3); }), "List index out of bounds (3)");
  EXPECT_EQ(ErrorOf([&] { list.IncValue(-2, 1); }), "List index out of bounds (-2)");
  // SortRange takes inclusive bounds, so with two items the end index 2 is already out of range.
  EXPECT_EQ(ErrorOf([&] { list.SortRange(0, 2); }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorOf([&] { list.InsertItem(3, 1); }), "List index out of bounds (3)");
  // A capacity below the current count of 2 is refused.
  EXPECT_EQ(ErrorOf([&] { list.SetCapacity(1); }), "List capacity out of bounds (1)");
  list.SetSorted(true);
  EXPECT_EQ(ErrorOf([&] { list.Insert(0, 1); }), "Operation not allowed on sorted list");
  // Nothing changed on the way.
  EXPECT_EQ(Values(list), (std::vector<int32_t>{7, 8}));
  // The two adds set capacity 4, and none of the failed calls changed it.
  EXPECT_EQ(list.Capacity(), 4);
  // The index at the end is allowed for insertion.
  list.SetSorted(false);
  list.InsertItem(2, 9);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{7, 8, 9}));
}

TEST(IntList, ClearReleasesStorageUnlessAlreadyEmpty) {
  TIntList list;
  for (int i = 0; i < 5; ++i) list.Add(i);
  // The fifth add passes 4, so the storage grew once, to 8.
  ASSERT_EQ(list.Capacity(), 8);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  list.Add(1);
  EXPECT_EQ(list.Capacity(), 4);

  TIntList empty;
  empty.SetCapacity(10);
  empty.Clear();
  // Clear on a list with no items keeps its reserved capacity of 10.
  EXPECT_EQ(empty.Capacity(), 10);
}

TEST(IntList, EditsInsertDeleteExchange) {
  TIntList list;
  for (int32_t v : {1, 2, 3, 4}) list.Add(v);
  list.Insert(0, 0);
  list.InsertItem(5, 5);
  list.Delete(2);
  // Before the delete the list is 0 to 5, so removing index 2 drops the value 2.
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0, 1, 3, 4, 5}));
  EXPECT_EQ(list.Capacity(), 8) << "Delete keeps the capacity";

  std::vector<std::pair<int32_t, int32_t>> exchanged;
  list.OnExchangeItems = [&](int32_t a, int32_t b) { exchanged.emplace_back(a, b); };
  list.Exchange(0, 4);
  // Exchanging an index with itself does nothing and makes no OnExchangeItems call, as the single
  // recorded pair shows.
  list.Exchange(2, 2);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{5, 1, 3, 4, 0}));
  EXPECT_EQ(exchanged, (std::vector<std::pair<int32_t, int32_t>>{{0, 4}}));

  list.SetValue(1, -7);
  list.IncValue(2, 10);
  list.DecValue(3, 10);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{5, -7, 13, -6, 0}));
  list.SetValue(0, std::numeric_limits<int32_t>::max());
  list.IncValue(0, 1);
  EXPECT_EQ(list.GetValue(0), std::numeric_limits<int32_t>::min()) << "wraps around";
  list.DecValue(0, 1);
  EXPECT_EQ(list.GetValue(0), std::numeric_limits<int32_t>::max());

  EXPECT_EQ(list.IndexOf(13), 2);
  EXPECT_EQ(list.IndexOf(99), -1);
}

TEST(IntList, SortedModes) {
  TIntList list;
  list.SetSorted(true);
  list.SetNoDuplicates(true);
  EXPECT_EQ(list.Add(5), 0);
  // In sorted mode Add returns the position the value was placed at: 3 goes before 5 at index 0,
  // and the repeated 5 is refused with -1.
  EXPECT_EQ(list.Add(3), 0);
  EXPECT_EQ(list.Add(5), -1);
  EXPECT_EQ(list.Add(4), 1);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{3, 4, 5}));

  TIntList runs;
  for (int32_t v : {3, 1, 2, 2, 3, 2}) runs.Add(v);
  // Turning sorting on sorts the values already held.
  runs.SetSorted(true);
  EXPECT_EQ(Values(runs), (std::vector<int32_t>{1, 2, 2, 2, 3, 3}));
  // Both finds return the first index of a run of equal values: 2 occupies indexes 1 to 3, and 3
  // occupies 4 to 5.
  EXPECT_EQ(runs.FindSorted(2), 1);
  EXPECT_EQ(runs.Find(3), 4);
  EXPECT_EQ(runs.FindSorted(0), -1);
  EXPECT_EQ(runs.FindSorted(4), -1);
  EXPECT_EQ(runs.AddSorted(2, false), 1);
  runs.SetNoDuplicates(true);
  // Turning NoDuplicates on over a list with runs leaves one of each value.
  EXPECT_EQ(Values(runs), (std::vector<int32_t>{1, 2, 3}));

  TIntList range;
  for (int32_t v : {9, 4, 3, 2, 1, 0}) range.Add(v);
  // Bounds are inclusive: indexes 1 to 4, holding 4, 3, 2, 1, are sorted, while 9 and 0 stay put.
  range.SortRange(1, 4);
  EXPECT_EQ(Values(range), (std::vector<int32_t>{9, 1, 2, 3, 4, 0}));

  // Assign copies the values, not the modes.
  TIntList copy;
  copy.Assign(list);
  EXPECT_EQ(Values(copy), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_FALSE(copy.Sorted());
  EXPECT_EQ(copy.Capacity(), list.Capacity());
}

TEST(IntList, StreamFormIsRawLittleEndian) {
  TIntList list;
  list.Add(1);
  list.Add(-1);
  std::ostringstream out;
  list.SaveToStream(out);
  // Each value is four bytes, least significant first: 1 is 01 00 00 00, and -1 is four FF bytes.
  // No count or header is written.
  EXPECT_EQ(out.str(), std::string("\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 8));

  std::ostringstream none;
  TIntList().SaveToStream(none);
  EXPECT_EQ(none.str(), "");

  // From the current position on; a trailing partial value is ignored.
  std::istringstream in(std::string("HDR\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x7F", 12));
  in.seekg(3);
  TIntList loaded;
  loaded.Add(42);
  // Loading replaces the earlier 42, reads the two whole values after the skipped three-byte
  // header, and drops the lone trailing byte. The capacity then equals the two values read.
  loaded.LoadFromStream(in);
  EXPECT_EQ(Values(loaded), (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(loaded.Capacity(), 2);
}

TEST(IntList, FilesRoundTripAndNameTheFileOnError) {
  const std::string path = ::testing::TempDir() + "intlist_roundtrip.bin";
  TIntList list;
  for (int32_t v : {100, 0, -300, 70000}) list.Add(v);
  list.SaveToFile(rtl::Utf8ToString(path));
  TIntList back;
  back.LoadFromFile(rtl::Utf8ToString(path));
  EXPECT_EQ(Values(back), Values(list));
  std::remove(path.c_str());

  const std::string missing = ::testing::TempDir() + "no_such_dir/widths.bin";
  try {
    back.LoadFromFile(rtl::Utf8ToString(missing));
    FAIL() << "no error";
  } catch (const rtl::EFileError& e) {
    // The path as given appears in the error text.
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  EXPECT_EQ(Values(back), Values(list)) << "a failed load leaves the list alone";
  EXPECT_THROW(list.SaveToFile(rtl::Utf8ToString(missing)), rtl::EFileError);
}
