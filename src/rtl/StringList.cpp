/*
 * Keeps an ordered vector of items, each a line of text plus a `TObject` pointer the list never
 * frees. Every change goes through `CheckIndex` or an explicit range test first, raises
 * `FTextVersion` when some line's text changes, and ends in `NotifyChanged`. That call either
 * fires `OnChange` at once or, inside `BeginUpdate`/`EndUpdate`, defers a single event to the
 * outermost `EndUpdate`. Bulk operations (`Assign`, `AddStrings`, `SetText`) open such a block, so
 * they raise one event instead of one per line. Name=value lookups split each line at its first
 * separator. Files are read whole and decoded by byte-order mark and content, and written back as
 * UTF-8 with CR LF.
 */
#include "rtl/StringList.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <typeinfo>

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace rtl {

namespace {
// Files are handed to the system in large pieces, not line by line.
constexpr int kFileWriteBufferSize = 64 * 1024;
}  // namespace

// `FListId` comes from its default member initializer, so a copy gets a new id rather than the
// source's. `Assign` copies neither `OnChange` nor the version.
TStringList::TStringList(const TStringList& other) { Assign(other); }

TStringList& TStringList::operator=(const TStringList& other) {
  if (this != &other) Assign(other);
  return *this;
}

TStringList::~TStringList() = default;

// Ids start at 1 and are only ever incremented. Relaxed ordering is enough because only uniqueness
// across threads matters, not ordering against other memory.
uint64_t TStringList::NextListId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void TStringList::ThrowIndexError(int index) {
  throw EListError(Format(u"List index out of bounds (%d)", {index}));
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) ThrowIndexError(index);
}

void TStringList::Put(int index, const String& s) {
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].text = s;
  ++FTextVersion;
  NotifyChanged();
}

// If the type is derived, `Put` receives `s` by const reference, so the caller's buffer keeps its
// text there.
void TStringList::PutSwap(int index, String& s) {
  // Identity of the type records is enough and costs no name comparison; were one type
  // ever to have two records, a plain list would only take the slower Put.
  if (&typeid(*this) != &typeid(TStringList)) {
    Put(index, s);
    return;
  }
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].text.swap(s);
  ++FTextVersion;
  NotifyChanged();
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].object;
}

// Objects are not part of the text, so `TextVersion` stays the same here, but the change event
// still fires.
void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].object = object;
  NotifyChanged();
}

// The new line's index is the count before insertion. That index is always valid, so `InsertLine`
// is called without a check.
int TStringList::AddObject(const String& s, TObject* object) {
  const int index = Count();
  InsertLine(index, s, object);
  return index;
}

// Unlike `CheckIndex`, `index == Count()` is accepted here, which appends the line.
void TStringList::InsertObject(int index, const String& s, TObject* object) {
  if (index < 0 || index > Count()) {
    throw EListError(Format(u"List index out of bounds (%d)", {index}));
  }
  InsertLine(index, s, object);
}

void TStringList::InsertLine(int index, const String& s, TObject* object) {
  FItems.insert(FItems.begin() + index, Item{s, object});
  ++FTextVersion;
  NotifyChanged();
}

void TStringList::AddStrings(const TStringList& other) {
  BeginUpdate();
  // Object pointers are copied as they are. Both lists then point to the same objects, and neither
  // owns them.
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
  EndUpdate();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
  ++FTextVersion;
  NotifyChanged();
}

// An empty list returns early, so clearing it bumps no version and fires no event.
void TStringList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  ++FTextVersion;
  NotifyChanged();
}

// `Clear` is virtual, so a derived list drops its own indexes too. The update block merges the
// clear and every added line into one `OnChange`.
void TStringList::Assign(const TStringList& other) {
  if (this == &other) return;
  BeginUpdate();
  Clear();
  FCaseSensitive = other.FCaseSensitive;
  FNameValueSeparator = other.FNameValueSeparator;
  AddStrings(other);
  EndUpdate();
}

// Case-insensitive matching folds each UTF-16 unit on its own through `UnicodeUpper`, which never
// changes length. Unequal lengths can therefore be rejected at once, and `"Rows"` matches
// `"rOWS"`. Equal units skip the fold.
bool TStringList::SameKey(StringView a, StringView b) const {
  if (FCaseSensitive) return a == b;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UnicodeUpper(a[i]) != UnicodeUpper(b[i])) return false;
  }
  return true;
}

int TStringList::IndexOf(const String& s) const {
  for (int i = 0; i < Count(); ++i) {
    if (SameKey(FItems[static_cast<size_t>(i)].text, s)) return i;
  }
  return -1;
}

// Only the first separator counts, so `"a=b=c"` has the name `"a"`. A line with no separator never
// matches, not even an empty name.
int TStringList::IndexOfName(const String& name) const {
  for (int i = 0; i < Count(); ++i) {
    const String& line = FItems[static_cast<size_t>(i)].text;
    const size_t sep = line.find(FNameValueSeparator);
    if (sep != String::npos && SameKey(StringView(line).substr(0, sep), name)) return i;
  }
  return -1;
}

String TStringList::Names(int index) const {
  const String& line = Get(index);
  const size_t sep = line.find(FNameValueSeparator);
  return sep == String::npos ? String() : line.substr(0, sep);
}

// Everything after the first separator is the value, so `"a=b=c"` gives `"b=c"`.
String TStringList::ValueFromIndex(int index) const {
  const String& line = Get(index);
  const size_t sep = line.find(FNameValueSeparator);
  return sep == String::npos ? String() : line.substr(sep + 1);
}

// The line is rebuilt from its name. A line without a separator has an empty name, so it becomes
// `"=" + value`.
void TStringList::SetValueFromIndex(int index, const String& value) {
  String line = Names(index);
  line.push_back(FNameValueSeparator);
  line += value;
  Put(index, line);
}

String TStringList::Values(const String& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? String() : ValueFromIndex(i);
}

// The stored line takes the caller's spelling of the name. With case-insensitive keys,
// `SetValues(u"rows", u"5")` turns `"Rows=100"` into `"rows=5"`.
void TStringList::SetValues(const String& name, const String& value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  String line = name;
  line.push_back(FNameValueSeparator);
  line += value;
  if (i < 0) {
    Add(line);
  } else {
    Put(i, line);
  }
}

// The first pass sizes the result as each line's length plus 2 for CR LF, so the appends never
// reallocate. An empty list gives an empty string.
String TStringList::Text() const {
  String out;
  size_t total = 0;
  for (const auto& item : FItems) total += item.text.size() + 2;
  out.reserve(total);
  for (const auto& item : FItems) {
    out += item.text;
    out += u"\r\n";
  }
  return out;
}

// Example: `"a\r\nb\n\nc"` gives `"a"`, `"b"`, `""`, `"c"`. A CR LF pair is consumed as one break.
// The tail after the last break is added only when it is non-empty, so `"a\n"` gives just `"a"`.
void TStringList::SetText(StringView text) {
  BeginUpdate();
  Clear();
  size_t start = 0;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      Add(String(text.substr(start, i - start)));
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) Add(String(text.substr(start)));
  EndUpdate();
}

// `mark` is the length of a detected byte-order mark, removed before decoding. Windows-1252 leaves
// the switch and falls through to the final return.
String TStringList::DecodeText(std::string_view bytes) {
  size_t mark = 0;
  const TTextEncoding encoding = DetectTextEncoding(bytes, mark);
  bytes.remove_prefix(mark);
  switch (encoding) {
    case TTextEncoding::Utf8: return Utf8ToString(bytes);
    case TTextEncoding::Utf16LE: return Utf16BytesToString(bytes, false);
    case TTextEncoding::Utf16BE: return Utf16BytesToString(bytes, true);
    case TTextEncoding::Windows1252: break;
  }
  return Win1252ToString(bytes);
}

void TStringList::LoadFromFile(const String& fileName, const TFileLimit& limit) {
  // Read until the end (a pipe or FIFO such as /dev/stdin has no size to go by), or the limit.
  std::string bytes;
  ReadFileBytes(fileName, limit, bytes);
  // Decoding runs only after the whole file has been read. If reading throws, the list keeps its
  // old lines.
  SetText(DecodeText(bytes));
}

void TStringList::SaveToFile(const String& fileName) const {
  // The line buffer is reused for every item, so it keeps its grown capacity. Each line is sent to
  // the buffered stream as a single write.
  TFileStream out(fileName, fmCreate, kFileWriteBufferSize);
  std::string line;
  for (const auto& item : FItems) {
    line.clear();
    AppendStringToUtf8(item.text, line);
    line += "\r\n";
    out.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
  }
  out.Close();
}

// The text is unchanged, so the version stays the same. The event still fires because `IndexOf`
// and name lookups may now give other results.
void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  FCaseSensitive = value;
  NotifyChanged();
}

void TStringList::SetNameValueSeparator(char16_t value) {
  if (FNameValueSeparator == value) return;
  FNameValueSeparator = value;
  NotifyChanged();
}

void TStringList::BeginUpdate() { ++FUpdateCount; }

// An unmatched `EndUpdate` is ignored. The deferred event fires once, only when the count returns
// to zero and some change was recorded in between.
void TStringList::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FChangedInUpdate) {
    FChangedInUpdate = false;
    if (OnChange) OnChange(*this);
  }
}

void TStringList::NotifyChanged() {
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (OnChange) OnChange(*this);
}

}  // namespace rtl
