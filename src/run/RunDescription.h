// TRunDescription: what one generation run makes and where its rows go, in the engine's own
// terms: a table (its Name=Pattern columns and a row count, with the macro tags and rotate
// lists it uses, as a data set of one table) and an output (a kind, a file, the form of its
// lines). The window's form and the settings file (TGenerateInputs) and `qvrn`'s options map
// onto it with DescribeRun; a data set run describes each of its tables' outputs with it.
//
//   TRunDescription run;
//   if (DescribeRun(form, gmFile, run, problem)) generateRun.Prepare(run);
#pragma once

#include <cstdint>

#include "rtl/Strings.h"
#include "run/DataSetDescription.h"
#include "run/GenerateInputs.h"
#include "run/RowFormat.h"

// What the rows become.
enum class TOutputKind {
  Lines,      // delimited lines kept in memory (the window's list)
  Delimited,  // delimited text written to a file
  JSONLines,  // one JSON object per row, written to a file
  SQLText,    // INSERT statements: kept in memory, or to a writer the caller gives
  Database,   // loaded into a table of a database
};

struct TOutputDescription {
  TOutputKind kind = TOutputKind::Delimited;
  // Delimited and JSONLines: the file written (replaced when the run ends).
  rtl::String file;

  // Delimited text and the window's lines.
  rtl::String delimiter = u",";  // as written between values (a TAB is a TAB)
  bool quote = true;
  rtl::String quoteText = u"\"";
  bool header = true;
  // Columns whose names start with it are made but not written; empty: every column.
  rtl::String aliasSymbol = u"@";

  // Any file or text.
  bool byteOrderMark = false;
  TLineEnds lineEnds = TLineEnds::Windows;

  // SQL text and databases: the table the rows go into.
  rtl::String table;
  TSQLNameQuotes nameQuotes = qNone;
  int64_t rowsPerStatement = 1;
  bool createTable = false;  // CREATE TABLE first
  bool transaction = false;  // BEGIN ... COMMIT round the statements

  // Database: which one, and its file or connection string.
  TDatabaseKind database = TDatabaseKind::None;
  rtl::String location;

  bool IsSQL() const { return kind == TOutputKind::SQLText || kind == TOutputKind::Database; }
};

struct TRunDescription {
  // The table made (tables[0]) with the macro tags, rotate lists and seed it uses (no seed:
  // TGenerateRun's, else one from the clock).
  TDataSetDescription dataSet;
  // Predefined and value tags are evaluated; off, they stay in the values as written.
  bool evaluateTags = true;
  TOutputDescription output;

  const TTableDescription& Table() const { return dataSet.tables.front(); }
};

// The SQL name quoting a form asks for: none unless names are escaped, else their style.
TSQLNameQuotes NameQuotesFrom(bool AEscapeNames, TSQLQuoting AQuoting);

// The delimiter text with every "^t" (any case) replaced by a TAB.
rtl::String ExpandDelimiter(const rtl::String& AText);

// The output a form asks for when it runs from page AMode: the list page keeps delimited
// lines, the file page writes delimited text or JSON Lines to its file, the SQL page makes
// SQL text or loads the database the form names.
TOutputDescription DescribeOutput(const TGenerateInputs& AForm, TGenerateMode AMode);

// The run a form asks for from page AMode: its columns, row count, macro tags, rotate lists
// and output. False when the row count is no whole number; AProblem then says why (a
// negative count makes no rows).
bool DescribeRun(const TGenerateInputs& AForm, TGenerateMode AMode, TRunDescription& ARun,
                 rtl::String& AProblem);
