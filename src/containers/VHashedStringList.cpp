/*
 * Builds a string list whose whole-line and name lookups go through two chained TVStringHash
 * tables, each mapping a case-folded key to a line index. Each table is created on first use and
 * rebuilt from every line when its valid flag is false. NotifyChanged clears both flags. The
 * overrides of InsertLine, Put and Delete read the flags before calling the base class, then patch
 * any table that was valid and mark it valid again. With OwnsObjects set, objects attached to
 * lines are freed when they are replaced, deleted or cleared, or when the list is destroyed.
 */
#include "containers/VHashedStringList.h"

#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;

// --- TVStringHash ---------------------------------------------------------------

TVStringHash::TVStringHash(uint32_t size) : FBuckets(size == 0 ? 1 : size) {}

TVStringHash::~TVStringHash() { Clear(); }

uint32_t TVStringHash::KeyHash(StringView key) const {
  uint32_t h = 0;
  // Example: for the units 65 and 66, h goes from 0 to 65, then to 260 (65 rotated by two) XOR 66,
  // which is 326; the bucket is 326 modulo the bucket count.
  for (const char16_t c : key) h = ((h << 2) | (h >> 30)) ^ c;
  return h;
}

std::unique_ptr<TVHashItem>* TVStringHash::FindLink(StringView key) const {
  // Returns the address of the link rather than the entry, so Delete can unlink without tracking a
  // previous entry; FBuckets is mutable so that a const method can hand it out.
  std::unique_ptr<TVHashItem>* link = &FBuckets[KeyHash(key) % FBuckets.size()];
  while (*link && (*link)->Key != key) link = &(*link)->Next;
  return link;
}

void TVStringHash::Add(StringView key, int32_t value) {
  auto& head = FBuckets[KeyHash(key) % FBuckets.size()];
  auto item = std::make_unique<TVHashItem>();
  item->Key = String(key);
  item->Value = value;
  // Inserted at the head, so the newest entry with a key shadows older ones in ValueOf.
  item->Next = std::move(head);
  head = std::move(item);
}

int32_t TVStringHash::ValueOf(StringView key) const {
  const auto* link = FindLink(key);
  return *link ? (*link)->Value : -1;
}

bool TVStringHash::Delete(StringView key, int32_t value) {
  std::unique_ptr<TVHashItem>* link = FindLink(key);
  while (*link && !((*link)->Key == key && (*link)->Value == value)) link = &(*link)->Next;
  if (!*link) return false;
  std::unique_ptr<TVHashItem> removed = std::move(*link);
  *link = std::move(removed->Next);
  return true;
}

void TVStringHash::DecValues(int32_t value) {
  for (auto& head : FBuckets)
    for (TVHashItem* item = head.get(); item != nullptr; item = item->Next.get())
      if (item->Value > value) --item->Value;
}

void TVStringHash::IncValues(int32_t value) {
  for (auto& head : FBuckets)
    for (TVHashItem* item = head.get(); item != nullptr; item = item->Next.get())
      if (item->Value > value) ++item->Value;
}

void TVStringHash::Clear() {
  // Unlinks entry by entry so a long chain is not freed by deep recursion.
  for (auto& head : FBuckets) {
    while (head) head = std::move(head->Next);
  }
}

// --- TVHashedStringList -----------------------------------------------------------

TVHashedStringList::TVHashedStringList(uint32_t bucketsSize) : FBucketsSize(bucketsSize) {}

TVHashedStringList::~TVHashedStringList() {
  if (FOwnsObjects) {
    // PutObject with nullptr frees each owned object.
    for (int i = 0; i < Count(); ++i) PutObject(i, nullptr);
  }
}

String TVHashedStringList::CaseKey(StringView text) const {
  String key(text);
  if (!CaseSensitive()) {
    // Without case sensitivity each UTF-16 unit is uppercased, so "rows" and "Rows" give the same
    // key.
    for (char16_t& c : key) c = rtl::UnicodeUpper(c);
  }
  return key;
}

String TVHashedStringList::ValueKey(const String& line) const { return CaseKey(line); }

bool TVHashedStringList::NameKey(const String& line, String& key) const {
  const size_t sep = line.find(NameValueSeparator());
  if (sep == String::npos) return false;
  // The name is the text before the first separator, case-folded, so "Rows=100" yields the key of
  // "Rows".
  key = CaseKey(StringView(line).substr(0, sep));
  return true;
}

TVStringHash& TVHashedStringList::ValueHash() const {
  // Created on first use, with the bucket count given to the constructor.
  if (!FValueHash) FValueHash = std::make_unique<TVStringHash>(FBucketsSize);
  return *FValueHash;
}

TVStringHash& TVHashedStringList::NameHash() const {
  if (!FNameHash) FNameHash = std::make_unique<TVStringHash>(FBucketsSize);
  return *FNameHash;
}

void TVHashedStringList::UpdateValueHash() const {
  if (FValueHashValid) return;
  TVStringHash& hash = ValueHash();
  hash.Clear();
  // Lines are added in ascending order and each goes to the head of its chain, so a key held by
  // several lines finds the last of them.
  for (int i = 0; i < Count(); ++i) hash.Add(ValueKey(Get(i)), i);
  FValueHashValid = true;
}

void TVHashedStringList::UpdateNameHash() const {
  if (FNameHashValid) return;
  TVStringHash& hash = NameHash();
  hash.Clear();
  String key;
  for (int i = 0; i < Count(); ++i) {
    if (NameKey(Get(i), key)) hash.Add(key, i);
  }
  FNameHashValid = true;
}

int TVHashedStringList::IndexOf(const String& s) const {
  UpdateValueHash();
  // UpdateValueHash has created the table, so the pointer is not null here.
  return FValueHash->ValueOf(ValueKey(s));
}

int TVHashedStringList::IndexOfName(const String& name) const {
  UpdateNameHash();
  return FNameHash->ValueOf(CaseKey(name));
}

String TVHashedStringList::GetValue(const String& name) const {
  const int i = IndexOfName(name);
  if (i < 0) return String();
  const String& line = Get(i);
  // Skips the name and one separator unit: name "rows" on the line "Rows=100" gives from = 5 and
  // the value "100".
  const size_t from = name.size() + 1;
  return from >= line.size() ? String() : line.substr(from);
}

void TVHashedStringList::SetValue(const String& name, const String& value) {
  const int i = IndexOfName(name);
  // An empty value means removal, and for a missing name it does nothing.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  String line = name;
  line += NameValueSeparator();
  line += value;
  // A new name is appended, and the append path keeps a valid index valid through InsertLine.
  if (i < 0)
    Add(line);
  else
    Put(i, line);
}

rtl::TObject* TVHashedStringList::GetValueObject(const String& name) const {
  // Looks up the whole line, not the name part, unlike GetValue.
  const int i = IndexOf(name);
  return i < 0 ? nullptr : GetObject(i);
}

void TVHashedStringList::SetValueObject(const String& name, rtl::TObject* value) {
  const int i = IndexOf(name);
  if (value != nullptr) {
    if (i < 0)
      AddObject(name, value);
    else
      PutObject(i, value);
  } else if (i >= 0) {
    Delete(i);
  }
}

void TVHashedStringList::NotifyChanged() {
  rtl::TStringList::NotifyChanged();
  // Any change reported through the base class invalidates both indexes; the overrides below
  // restore a flag after patching its table.
  FValueHashValid = false;
  FNameHashValid = false;
}

void TVHashedStringList::InsertLine(int index, const String& s, rtl::TObject* object) {
  // Only appends are patched, because an insert elsewhere would shift the indexes of all later
  // lines; that case is left for a rebuild.
  if (!FAutoUpdateHash || index != Count()) {
    rtl::TStringList::InsertLine(index, s, object);
    return;
  }
  // Read before the base call, because a NotifyChanged during it clears the flags.
  const bool valueValid = FValueHashValid;
  const bool nameValid = FNameHashValid;
  rtl::TStringList::InsertLine(index, s, object);
  if (valueValid) {
    ValueHash().Add(ValueKey(s), index);
    FValueHashValid = true;
  }
  if (nameValid) {
    String key;
    if (NameKey(s, key)) NameHash().Add(key, index);
    FNameHashValid = true;
  }
}

void TVHashedStringList::Put(int index, const String& s) {
  const String old = Get(index);
  // An unchanged line leaves the list and both indexes untouched.
  if (old == s) return;
  if (!FAutoUpdateHash) {
    rtl::TStringList::Put(index, s);
    return;
  }
  const bool valueValid = FValueHashValid;
  const bool nameValid = FNameHashValid;
  rtl::TStringList::Put(index, s);
  if (valueValid) {
    TVStringHash& hash = ValueHash();
    // Removes the entry for this exact index, not another line that shares the old key.
    hash.Delete(ValueKey(old), index);
    hash.Add(ValueKey(s), index);
    FValueHashValid = true;
  }
  if (nameValid) {
    TVStringHash& hash = NameHash();
    String key;
    if (NameKey(old, key)) hash.Delete(key, index);
    if (NameKey(s, key)) hash.Add(key, index);
    FNameHashValid = true;
  }
}

void TVHashedStringList::PutObject(int index, rtl::TObject* object) {
  if (FOwnsObjects) {
    rtl::TObject* old = GetObject(index);
    // Putting back the same object must not free it.
    if (old != nullptr && old != object) {
      // The unique_ptr deletes the old object at the end of this block.
      std::unique_ptr<rtl::TObject> owned(old);  // freed here
    }
  }
  rtl::TStringList::PutObject(index, object);
}

void TVHashedStringList::Delete(int index) {
  // Frees the owned object while the index still names the line.
  if (FOwnsObjects) PutObject(index, nullptr);
  if (!FAutoUpdateHash) {
    rtl::TStringList::Delete(index);
    return;
  }
  // Copied before the base delete, because the key of the removed line is still needed.
  const String old = Get(index);
  const bool valueValid = FValueHashValid;
  const bool nameValid = FNameHashValid;
  rtl::TStringList::Delete(index);
  if (valueValid) {
    TVStringHash& hash = ValueHash();
    hash.Delete(ValueKey(old), index);
    // The entry is removed first and the shift comes after, so the deleted index is not confused
    // with the line that moves into it.
    hash.DecValues(index);
    FValueHashValid = true;
  }
  if (nameValid) {
    TVStringHash& hash = NameHash();
    String key;
    if (NameKey(old, key)) hash.Delete(key, index);
    hash.DecValues(index);
    FNameHashValid = true;
  }
}

void TVHashedStringList::Clear() {
  if (FOwnsObjects) {
    // Owned objects are freed before the base class drops the lines.
    for (int i = 0; i < Count(); ++i) PutObject(i, nullptr);
  }
  rtl::TStringList::Clear();
}
