// A string list that finds whole lines (IndexOf) and named lines (IndexOfName) through
// two hash indexes instead of a linear scan. Appends, replacements and deletions keep a
// valid index valid in place; any other change marks it for a rebuild at the next lookup.
//
//   TVHashedStringList settings(256);
//   settings.SetValue(u"Rows", u"100");    // one hash probe, one append
//   settings.GetValue(u"rows");            // "100": names ignore case
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/StringList.h"

// One entry of a hash chain: a key (compared exactly) and its value.
struct TVHashItem {
  std::unique_ptr<TVHashItem> Next;
  rtl::String Key;
  int32_t Value = 0;
};
using PVHashItem = TVHashItem*;

// A chained hash table from string keys to integers with a fixed number of buckets.
// Equal keys may be added several times; a lookup finds the one added last.
class TVStringHash {
 public:
  // `size` buckets; at least one is required (0 is taken as 1).
  explicit TVStringHash(uint32_t size);
  virtual ~TVStringHash();
  TVStringHash(const TVStringHash&) = delete;
  TVStringHash& operator=(const TVStringHash&) = delete;

  // Rotate left by two bits, then XOR with the unit, for every UTF-16 unit.
  virtual uint32_t KeyHash(rtl::StringView key) const;
  // Puts a new entry at the head of the key's chain, without looking for an equal key.
  void Add(rtl::StringView key, int32_t value);
  // The value of the most recently added entry with this key, or -1.
  int32_t ValueOf(rtl::StringView key) const;
  // Removes the first entry in chain order with this key and value.
  bool Delete(rtl::StringView key, int32_t value);
  // Every value above `value` moves down (DecValues) or up (IncValues) by one.
  void DecValues(int32_t value);
  void IncValues(int32_t value);
  // Frees every entry; the bucket count stays.
  void Clear();
  uint32_t BucketCount() const { return static_cast<uint32_t>(FBuckets.size()); }

 private:
  // The link (bucket head or an entry's Next) that points at the first entry with this
  // key, or the empty link that ends the chain.
  std::unique_ptr<TVHashItem>* FindLink(rtl::StringView key) const;

  mutable std::vector<std::unique_ptr<TVHashItem>> FBuckets;
};

class TVHashedStringList : public rtl::TStringList {
 public:
  explicit TVHashedStringList(uint32_t bucketsSize);
  ~TVHashedStringList() override;
  TVHashedStringList(const TVHashedStringList&) = delete;
  TVHashedStringList& operator=(const TVHashedStringList&) = delete;

  // Right after a rebuild these find the last line bearing the key; after an in-place
  // Put, the replaced line.
  int IndexOf(const rtl::String& s) const override;
  // `name` is taken whole, never cut at a separator.
  int IndexOfName(const rtl::String& name) const override;

  // What follows the name and one separator in the line of that name; empty when absent.
  rtl::String GetValue(const rtl::String& name) const;
  // Replaces or appends name=value; an empty value deletes the line.
  void SetValue(const rtl::String& name, const rtl::String& value);
  // The object of the line that equals `name` as a whole.
  rtl::TObject* GetValueObject(const rtl::String& name) const;
  // Attaches to (or adds) the line `name`; nullptr deletes that line.
  void SetValueObject(const rtl::String& name, rtl::TObject* value);

  void Put(int index, const rtl::String& s) override;
  // With OwnsObjects the previous object is freed (putting back the same object keeps it).
  void PutObject(int index, rtl::TObject* object) override;
  void Delete(int index) override;
  void Clear() override;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }
  bool AutoUpdateHash() const { return FAutoUpdateHash; }
  void SetAutoUpdateHash(bool value) { FAutoUpdateHash = value; }

  void UpdateValueHash() const;
  void UpdateNameHash() const;
  bool ValueHashValid() const { return FValueHashValid; }
  bool NameHashValid() const { return FNameHashValid; }

 protected:
  void InsertLine(int index, const rtl::String& s, rtl::TObject* object) override;
  void NotifyChanged() override;

 private:
  rtl::String ValueKey(const rtl::String& line) const;
  // False when the line has no separator.
  bool NameKey(const rtl::String& line, rtl::String& key) const;
  rtl::String CaseKey(rtl::StringView text) const;
  TVStringHash& ValueHash() const;
  TVStringHash& NameHash() const;

  uint32_t FBucketsSize;
  mutable std::unique_ptr<TVStringHash> FValueHash;
  mutable std::unique_ptr<TVStringHash> FNameHash;
  mutable bool FValueHashValid = false;
  mutable bool FNameHashValid = false;
  bool FOwnsObjects = false;
  bool FAutoUpdateHash = true;
};
