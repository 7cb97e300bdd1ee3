// TStringList: an ordered list of strings, each with an optional object, with the
// name=value helpers, text and file round trips, and the overridable steps a derived
// list needs to keep indexes of its own (InsertLine, Put, PutObject, Delete, Clear,
// IndexOf, IndexOfName, NotifyChanged).
//
//   TStringList list;
//   list.Add(u"Rows=100");
//   list.Values(u"rows");                 // "100": names ignore case
//   list.SaveToFile(u"/tmp/x.ini");        // UTF-8, CR LF after every line
#pragma once

#include <cstdint>
#include <functional>
#include <typeinfo>
#include <vector>

#include "rtl/Strings.h"
#include "rtl/TextLines.h"

namespace rtl {

// Root of the objects a list line can carry. The base list never owns them.
class TObject {
 public:
  virtual ~TObject() = default;
};

class TStringList {
 public:
  using TNotifyEvent = std::function<void(TStringList& sender)>;

  TStringList() = default;
  TStringList(const TStringList& other);
  TStringList& operator=(const TStringList& other);
  virtual ~TStringList();

  int Count() const { return static_cast<int>(FItems.size()); }
  // The line at `index`; raises EListError "List index out of bounds (%d)" outside 0..Count-1.
  const String& Get(int index) const {
    // Inline: row loops read every value through here.
    if (index < 0 || index >= Count()) [[unlikely]]
      ThrowIndexError(index);
    return FItems[static_cast<size_t>(index)].text;
  }
  const String& operator[](int index) const { return Get(index); }
  virtual void Put(int index, const String& s);
  // Replaces line `index` by `s` and leaves `s` with unspecified text, for loops that
  // refill the same lines from a scratch buffer. A plain list exchanges the two strings
  // (no copy, and the buffer keeps a grown storage); a derived list, which may keep
  // indexes of its own, receives a Put.
  void PutSwap(int index, String& s);
  // Changes line `index` in place: Edit(String&) receives the line itself in a plain list
  // (the line keeps its storage from call to call), and a copy that is then Put in a derived
  // list, which may keep indexes of its own.
  template <class Edit>
  void EditLine(int index, Edit&& edit) {
    if (&typeid(*this) != &typeid(TStringList)) {
      String s = Get(index);
      edit(s);
      Put(index, s);
      return;
    }
    if (index < 0 || index >= Count()) [[unlikely]]
      ThrowIndexError(index);
    edit(FItems[static_cast<size_t>(index)].text);
    ++FTextVersion;
    NotifyChanged();
  }
  TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* object);

  int Add(const String& s) { return AddObject(s, nullptr); }
  int AddObject(const String& s, TObject* object);
  void Insert(int index, const String& s) { InsertObject(index, s, nullptr); }
  void InsertObject(int index, const String& s, TObject* object);
  void AddStrings(const TStringList& other);
  virtual void Delete(int index);
  virtual void Clear();
  void Assign(const TStringList& other);

  virtual int IndexOf(const String& s) const;
  // First line whose name equals `name` (compared by the list's case rule), or -1.
  virtual int IndexOfName(const String& name) const;

  // name=value lines: the name is the text before the first separator; a line with no
  // separator has none (empty).
  String Names(int index) const;
  String ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const String& value);
  String Values(const String& name) const;
  // Replaces or appends name=value; an empty value deletes the line.
  void SetValues(const String& name, const String& value);

  // Every line followed by CR LF.
  String Text() const;
  // Splits at CR LF, LF or CR; a final line break adds no empty line.
  void SetText(StringView text);

  // Reads a file, decoded as DetectTextEncoding says (byte-order mark for UTF-8 and
  // UTF-16 LE/BE, else UTF-8 when valid, else Windows-1252). Raises EFileError naming the
  // file when it cannot be read, or naming the file and the limit when it holds more than
  // limit.Bytes (see rtl/TextLines.h).
  void LoadFromFile(const String& fileName, const TFileLimit& limit = kTextFileLimit);
  // Decodes file bytes by the same rules (exposed for readers of in-memory data).
  static String DecodeText(std::string_view bytes);
  // Writes UTF-8 without a mark, CR LF after every line. Raises EFileError on failure.
  void SaveToFile(const String& fileName) const;

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  char16_t NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char16_t value);

  // Together these identify the text of the lines: ListId is unique to this list object
  // in the process, TextVersion changes with every change of a line's text, so readers
  // can keep what they derive from the lines until either differs.
  uint64_t ListId() const { return FListId; }
  uint64_t TextVersion() const { return FTextVersion; }

  // Update blocks hold back the change event until the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  TNotifyEvent OnChange;

 protected:
  // Every insertion passes through here (Add, Insert, loading, SetText).
  virtual void InsertLine(int index, const String& s, TObject* object);
  // Called at the end of every modification; fires OnChange outside update blocks.
  virtual void NotifyChanged();
  // Compares two names or lines by the list's case rule.
  bool SameKey(StringView a, StringView b) const;
  void CheckIndex(int index) const;
  [[noreturn]] static void ThrowIndexError(int index);

 private:
  struct Item {
    String text;
    TObject* object = nullptr;
  };
  static uint64_t NextListId();

  std::vector<Item> FItems;
  uint64_t FListId = NextListId();
  uint64_t FTextVersion = 0;
  bool FCaseSensitive = false;
  char16_t FNameValueSeparator = u'=';
  int FUpdateCount = 0;
  bool FChangedInUpdate = false;
};

}  // namespace rtl
