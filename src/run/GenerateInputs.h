// TGenerateInputs: the main window's form as plain values (text as typed, the active page),
// with the window's designed defaults in one place. The window copies its controls into it
// and back, the settings file stores it, and `qvrn` lays its options on it; a run takes it
// as a typed TRunDescription (DescribeRun, run/RunDescription.h).
//
//   TGenerateInputs in;            // the designed defaults
//   in.Rows = u"50"; in.Mode = gmFile; in.OutputFile = u"out.csv";
#pragma once

#include <cstdint>

#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "run/GenerateMode.h"

// The encoding of an output file.
enum class TOutFileFormat {
  UTF8,     // "UTF-8 without BOM"
  UTF8BOM,  // "UTF-8": the byte-order mark first
};

// The line break after each line of an output file.
enum class TLineEnds {
  Windows,  // CR LF
  Unix,     // LF
};

// How SQL names are quoted when they are escaped.
enum class TSQLQuoting {
  DoubleQuotes,    // "name": standard SQL
  Backticks,       // `name`: MySQL
  SquareBrackets,  // [name]: SQL Server
};

// What a file-mode run writes for each row.
enum class TFileRows {
  Delimited,  // the values joined by the delimiter, quoted, after a header line
  JSONLines,  // one JSON object per line
};

// A database an SQL-mode run loads its rows into instead of writing SQL text.
enum class TDatabaseKind { None, SQLite, PostgreSQL };

// A seed as typed: a whole number from 0 to 2^64-1 in decimal digits, nothing else (no sign,
// no blanks). False for any other text, `seed` then unchanged.
inline bool ReadSeedText(const rtl::String& text, uint64_t& seed) {
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    const auto digit = static_cast<uint64_t>(c - u'0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  seed = value;
  return true;
}

struct TGenerateInputs {
  // Memos: one line per list item, as typed (empty lines included).
  rtl::TStringList Columns = DefaultColumns();  // ColumnsMemo
  rtl::TStringList MacroTagLines;               // MacroMemo
  rtl::TStringList Rotates;                     // RotateMemo
  bool RotateAsPatterns = false;                // RotateAsPatternsCheckBox

  rtl::String Rows = u"1000";          // RowsEdit, converted when the run starts
  rtl::String Delimiter = u",";        // DelimiterEdit; "^t" stands for TAB
  bool QuoteValues = true;             // QuoteCheckBox
  rtl::String QuoteChar = u"\"";       // QuoteEdit
  bool WriteHeader = true;             // HeadersCheckBox
  bool UseAliasSymbol = true;          // AliasSymbolCheckBox
  rtl::String AliasSymbol = u"@";      // AliasSymbolComboBox text
  bool EvaluatePredefinedTags = true;  // PredefinedTagsCheckBox

  TGenerateMode Mode = gmList;                          // ResultPages: the active result page
  rtl::String OutputFile;                               // OutputFileEdit
  TOutFileFormat OutFileFormat = TOutFileFormat::UTF8;  // OutFileFormatComboBox
  TLineEnds OutFileEndings = TLineEnds::Windows;        // OutFileEndingsComboBox

  rtl::String SQLTableName;                           // SQLTableNameEdit
  bool SQLEscapeNames = false;                        // SQLEscapeNamesCheckBox
  TSQLQuoting SQLQuotes = TSQLQuoting::DoubleQuotes;  // SQLQuotesComboBox
  TFileRows FileRows = TFileRows::Delimited;          // OutFileRowsComboBox
  bool SQLCreateTable = false;                        // SQLCreateTableCheckBox: CREATE TABLE first
  int64_t SQLBatchRows = 1;                           // SQLBatchRowsSpinBox: rows per INSERT
  bool SQLTransaction = false;                        // SQLTransactionCheckBox: BEGIN ... COMMIT

  // SeedEdit: the seed of the run's random draws as typed; empty takes one from the clock.
  rtl::String Seed;

  // Not in the window nor in the settings file (a connection string may hold a password):
  // set by `qvrn --sqlite` and `--postgres`.
  TDatabaseKind Database = TDatabaseKind::None;
  rtl::String DatabaseLocation;  // the SQLite file or the PostgreSQL connection string

  static rtl::TStringList DefaultColumns() {
    rtl::TStringList l;
    l.Add(u"Column1=[0-9]{6}");
    l.Add(u"Column2=[A-Z]{5,10}");
    return l;
  }
};
