// Every choice among fixed values that a run's output offers, one table per choice: each
// value with the word qvrn's command line takes for it, the value the settings file stores,
// the caption the window shows and a line that says what it is. The command-line options,
// the settings keys and the window's lists are made from these tables, and a test holds the
// manual page and the shell completion to them, so a value is added in one place.
//
//   const auto* c = ChoiceOfWord(kLineEndChoices, "unix");     // c->value == TLineEnds::Unix
//   StoredOf(kLineEndChoices, TLineEnds::Windows);             // u"Windows"
//   CaptionIndex(kFileEncodingChoices, TOutFileFormat::UTF8);  // 0: "UTF-8 without BOM"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/GenerateInputs.h"

// One value of a choice as each place names it; an empty name means that place does not
// offer the value.
template <typename V>
struct TChoice {
  V value;
  // On qvrn's command line: the value of the choice's option ("unix" for --eol), or the
  // option itself for a choice made by options ("--bom").
  std::string_view word;
  std::u16string_view stored;   // the value of its settings-file key, as files hold it
  std::u16string_view caption;  // the window's item or page, byte for byte
  std::string_view description;
};

// What a run writes and where, as the form chooses it (DescribeOutput makes it a TOutputKind):
// the window's page (the Mode key), what a file holds and the
// database qvrn loads instead of writing SQL text.
struct TFormOutput {
  TGenerateMode mode;
  TFileRows rows;
  TDatabaseKind database;
  constexpr bool operator==(const TFormOutput&) const = default;
};

// Whether SQL names are quoted, and how. The quoting style also picks the dialect of the
// statements around the INSERTs, quoted names or not.
struct TSQLNameQuoting {
  bool escaped;
  TSQLQuoting quoting;
  constexpr bool operator==(const TSQLNameQuoting&) const = default;
};

// How qvrn --profile writes the profile.
enum class TProfileFormat { Text, JSON };

// The Mode key stores the page; the file page's rows are the OutFileRows key. qvrn writes
// the list page's rows as delimited text; the databases are qvrn's alone and not stored.
inline constexpr TChoice<TFormOutput> kFormOutputChoices[] = {
    {{gmList, TFileRows::Delimited, TDatabaseKind::None},
     "",
     u"0",
     u"Result List",
     "the rows shown in the window as a list and as text"},
    {{gmFile, TFileRows::Delimited, TDatabaseKind::None},
     "--no-jsonl",
     u"1",
     u"Result File",
     "a file of delimited text"},
    {{gmFile, TFileRows::JSONLines, TDatabaseKind::None},
     "--jsonl",
     u"1",
     u"Result File",
     "a file of JSON Lines"},
    {{gmSQL, TFileRows::Delimited, TDatabaseKind::None},
     "--sql",
     u"2",
     u"SQL Insert",
     "SQL INSERT statements into a table"},
    {{gmSQL, TFileRows::Delimited, TDatabaseKind::SQLite},
     "--sqlite",
     u"",
     u"",
     "the rows loaded into a table of an SQLite file"},
    {{gmSQL, TFileRows::Delimited, TDatabaseKind::PostgreSQL},
     "--postgres",
     u"",
     u"",
     "the rows loaded into a PostgreSQL table"},
};

// The OutFileFormat key; the descriptions are qvrn's help of its two options.
inline constexpr TChoice<TOutFileFormat> kFileEncodingChoices[] = {
    {TOutFileFormat::UTF8, "--no-bom", u"UTF8", u"UTF-8 without BOM",
     "no byte-order mark (default)"},
    {TOutFileFormat::UTF8BOM, "--bom", u"UTF8BOM", u"UTF-8",
     "start the output with a UTF-8 byte-order mark"},
};

// --eol; the OutFileEndings key.
inline constexpr std::string_view kLineEndsOption = "--eol";
inline constexpr TChoice<TLineEnds> kLineEndChoices[] = {
    {TLineEnds::Windows, "windows", u"Windows", u"Windows", "CR LF after each line (default)"},
    {TLineEnds::Unix, "unix", u"Unix", u"Unix", "LF after each line"},
};

// --sql-quotes; the SQLQuotes key stores the style's number, and SQLEscapeNames (a check
// box of its own in the window) whether names are quoted at all.
inline constexpr std::string_view kSQLQuotesOption = "--sql-quotes";
inline constexpr TChoice<TSQLNameQuoting> kSQLNameQuotingChoices[] = {
    {{false, TSQLQuoting::DoubleQuotes}, "none", u"", u"", "names as they are, standard SQL"},
    {{true, TSQLQuoting::DoubleQuotes}, "double", u"0", u"Double Quotes", "\"name\", standard SQL"},
    {{true, TSQLQuoting::Backticks}, "backticks", u"1", u"Backticks", "`name`, MySQL"},
    {{true, TSQLQuoting::SquareBrackets},
     "brackets",
     u"2",
     u"Square Brackets",
     "[name], SQL Server"},
};

// The OutFileRows key; the descriptions are qvrn's help of its two options.
inline constexpr TChoice<TFileRows> kFileRowChoices[] = {
    {TFileRows::Delimited, "--no-jsonl", u"Delimited", u"Delimited", "delimited text (default)"},
    {TFileRows::JSONLines, "--jsonl", u"JSONLines", u"JSON Lines",
     "JSON Lines: one object per row, keys the column names, NULL as null; no header"},
};

// --profile[=FORMAT]; the window shows its profile as cards and stores no format.
inline constexpr std::string_view kProfileOption = "--profile";
inline constexpr TChoice<TProfileFormat> kProfileFormatChoices[] = {
    {TProfileFormat::Text, "text", u"", u"", "aligned text (default)"},
    {TProfileFormat::JSON, "json", u"", u"", "one JSON object"},
};

// The choice of `value`, or nullptr when the table has none.
template <typename V, size_t N>
constexpr const TChoice<V>* ChoiceOf(const TChoice<V> (&table)[N], V value) {
  for (const TChoice<V>& c : table)
    if (c.value == value) return &c;
  return nullptr;
}

// The choice qvrn's command line names `word`, or nullptr.
template <typename V, size_t N>
constexpr const TChoice<V>* ChoiceOfWord(const TChoice<V> (&table)[N], std::string_view word) {
  for (const TChoice<V>& c : table)
    if (!c.word.empty() && c.word == word) return &c;
  return nullptr;
}

// The first choice the settings file stores as `stored`, or nullptr.
template <typename V, size_t N>
constexpr const TChoice<V>* ChoiceOfStored(const TChoice<V> (&table)[N],
                                           std::u16string_view stored) {
  for (const TChoice<V>& c : table)
    if (!c.stored.empty() && c.stored == stored) return &c;
  return nullptr;
}

// What the settings file stores for `value` (empty when it stores nothing for it).
template <typename V, size_t N>
constexpr std::u16string_view StoredOf(const TChoice<V> (&table)[N], V value) {
  const TChoice<V>* c = ChoiceOf(table, value);
  return c ? c->stored : std::u16string_view();
}

// The command-line words of a table, in its order (for an option's list of values).
template <typename V, size_t N>
std::vector<std::string> ChoiceWords(const TChoice<V> (&table)[N]) {
  std::vector<std::string> words;
  for (const TChoice<V>& c : table)
    if (!c.word.empty()) words.emplace_back(c.word);
  return words;
}

// The window's items of a table in their order: the choices that have a caption.
template <typename V, size_t N>
std::vector<std::u16string_view> ChoiceCaptions(const TChoice<V> (&table)[N]) {
  std::vector<std::u16string_view> captions;
  for (const TChoice<V>& c : table)
    if (!c.caption.empty()) captions.push_back(c.caption);
  return captions;
}

// The index of `value` among the window's items; 0 (the first item) when it has none.
template <typename V, size_t N>
constexpr int CaptionIndex(const TChoice<V> (&table)[N], V value) {
  int index = 0;
  for (const TChoice<V>& c : table) {
    if (c.caption.empty()) continue;
    if (c.value == value) return index;
    ++index;
  }
  return 0;
}

// The value of the window's item `index`; the first item's when there is no such item (none
// chosen), and the table's first value when the window shows none of them.
template <typename V, size_t N>
constexpr V CaptionValue(const TChoice<V> (&table)[N], int index) {
  const TChoice<V>* first = nullptr;
  for (const TChoice<V>& c : table) {
    if (c.caption.empty()) continue;
    if (first == nullptr) first = &c;
    if (index-- == 0) return c.value;
  }
  return first ? first->value : table[0].value;
}

// "a|b|c": the words of a table joined for a help text or a message.
template <typename V, size_t N>
std::string JoinedWords(const TChoice<V> (&table)[N], std::string_view separator) {
  std::string joined;
  for (const std::string& word : ChoiceWords(table)) {
    if (!joined.empty()) joined += separator;
    joined += word;
  }
  return joined;
}

// A word of qvrn's command line that a table names: `option` is the option whose value it
// is, or empty when the word is an option itself.
struct TChoiceWord {
  std::string_view option;
  std::string_view word;
};

// Every command-line word of every table, for the checks of qvrn's manual page and
// completion.
std::vector<TChoiceWord> AllChoiceWords();
