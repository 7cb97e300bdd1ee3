// The row loop of a generation run: the run's settings record, the two enumerations it
// uses, SQL name quoting, and GenerateRows, which turns each row's values into one
// delimited line or one INSERT statement and writes it through the run's line writer.
//
//   TGenerateRowsSettings grs;  ... filled by TGenerateRun::Prepare ...
//   GenerateRows(grs, quorvane, progress);   // on the worker thread
#pragma once

#include <cstdint>

#include "rtl/StringList.h"
#include "rtl/Strings.h"

class TLineWriter;
class TQuorvane;
class TProgress;

enum TGenerateMode { gmList, gmFile, gmSQL };

enum TSQLNameQuotes { qNone, qDoubleQuotes, qBackticks, qSquareBrackets };

// The settings of one run. The writer and the two lists are owned by the run
// (TGenerateRun); the record only refers to them while the run lasts.
struct TGenerateRowsSettings {
  TGenerateMode mode = gmList;
  TLineWriter* outLines = nullptr;
  int32_t nRows = 0;
  rtl::String sDelimiter;
  bool bQuote = false;
  rtl::String sQuote;
  rtl::String sDoubleQuote;
  rtl::TStringList* lstColumns = nullptr;
  rtl::TStringList* lstValues = nullptr;
  bool bProcessMacroses = false;
  bool bAliasSymbol = false;
  rtl::String sAliasSymbol;
  rtl::String sSQLTableName;
  TSQLNameQuotes qSQLNameQuotes = qNone;
};

// Quotes a table or column name; dotted names are quoted part by part. Brackets double
// a `]` inside the name so it cannot close the identifier early.
rtl::String QuoteSQLName(const rtl::String& Name, TSQLNameQuotes Quotes);

// The quoting of one written value or header name: with AQuote on and ASQuote not
// empty, ASQuote + value with every ASQuote (found ignoring case) replaced by
// ADoubleQuote + ASQuote; otherwise the value unchanged. Appends to AOut.
void AppendQuotedValue(rtl::String& AOut, rtl::StringView AValue, bool AQuote,
                       const rtl::String& ASQuote, const rtl::String& ADoubleQuote);

// True when the column named AName is written (not marked by the alias symbol).
bool IsWrittenColumn(rtl::StringView AName, bool AAliasSymbol, const rtl::String& ASymbol);

// Writes AGRS.nRows rows (fewer after a Break). Counts the rows on AProgress (in batches of
// a few dozen while running, every written row by the time it returns, also when it
// raises) and checks its Terminated flag after every row. Errors of the generator or the writer propagate;
// the rows written before them stay written and counted.
void GenerateRows(TGenerateRowsSettings& AGRS, TQuorvane& AQuorvane, TProgress& AProgress);
