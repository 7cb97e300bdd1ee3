/*
 * Turns the form's inputs into a run description: a data set of one table, with its row count,
 * columns, table name and macro and rotate settings, plus the output description the generate mode
 * selects. DescribeOutput picks the output kind from the mode and copies the file, quoting, SQL
 * and database settings. DescribeRun parses the row count first and reports a bad number through
 * AProblem.
 */
#include "run/RunDescription.h"

#include <algorithm>

#include "rtl/SysUtils.h"

using rtl::String;

// Without name escaping the quoting style is ignored and names stay bare; the DoubleQuotes case
// breaks out of the switch to double quotes.
TSQLNameQuotes NameQuotesFrom(bool AEscapeNames, TSQLQuoting AQuoting) {
  if (!AEscapeNames) return qNone;
  switch (AQuoting) {
    case TSQLQuoting::Backticks: return qBackticks;
    case TSQLQuoting::SquareBrackets: return qSquareBrackets;
    case TSQLQuoting::DoubleQuotes: break;
  }
  return qDoubleQuotes;
}

// "^t" in either case becomes a tab, so "a^Tb" gives "a", tab, "b".
String ExpandDelimiter(const String& AText) {
  return rtl::StringReplace(AText, u"^t", u"\t", rtl::rfReplaceAll | rtl::rfIgnoreCase);
}

TOutputDescription DescribeOutput(const TGenerateInputs& AForm, TGenerateMode AMode) {
  TOutputDescription out;
  switch (AMode) {
    case gmList: out.kind = TOutputKind::Lines; break;
    // File mode writes JSON lines or delimited text; SQL mode writes SQL text unless a database is
    // chosen.
    case gmFile:
      out.kind =
          AForm.FileRows == TFileRows::JSONLines ? TOutputKind::JSONLines : TOutputKind::Delimited;
      break;
    case gmSQL:
      out.kind =
          AForm.Database == TDatabaseKind::None ? TOutputKind::SQLText : TOutputKind::Database;
      break;
  }
  out.file = AForm.OutputFile;
  out.delimiter = ExpandDelimiter(AForm.Delimiter);
  out.quote = AForm.QuoteValues;
  out.quoteText = AForm.QuoteChar;
  out.header = AForm.WriteHeader;
  // An unused alias symbol is left empty.
  out.aliasSymbol = AForm.UseAliasSymbol ? AForm.AliasSymbol : String();
  out.byteOrderMark = AForm.OutFileFormat == TOutFileFormat::UTF8BOM;
  out.lineEnds = AForm.OutFileEndings;
  out.table = AForm.SQLTableName;
  out.nameQuotes = NameQuotesFrom(AForm.SQLEscapeNames, AForm.SQLQuotes);
  out.rowsPerStatement = AForm.SQLBatchRows;
  out.createTable = AForm.SQLCreateTable;
  out.transaction = AForm.SQLTransaction;
  out.database = AForm.Database;
  out.location = AForm.DatabaseLocation;
  return out;
}

bool DescribeRun(const TGenerateInputs& AForm, TGenerateMode AMode, TRunDescription& ARun,
                 String& AProblem) {
  TTableDescription table;
  try {
    // A negative count becomes 0; text that is not a number fails here with its message.
    table.rows = std::max<int64_t>(0, rtl::StrToInt64(AForm.Rows));
  } catch (const rtl::EConvertError& e) {
    AProblem = e.Message();
    return false;
  }
  // A line without a name before its '=' makes no column.
  for (int i = 0; i < AForm.Columns.Count(); ++i) {
    const String& line = AForm.Columns.Get(i);
    const size_t eq = line.find(u'=');
    // A line with no '=' is skipped too.
    if (eq != String::npos && eq != 0) table.columns.Add(line);
  }
  table.name = AForm.SQLTableName;
  // ARun is reset only once the count has parsed, so a failure leaves it as it was.
  ARun = TRunDescription();
  ARun.dataSet.tables.push_back(std::move(table));
  ARun.dataSet.macroTagLines.Assign(AForm.MacroTagLines);
  ARun.dataSet.rotates.Assign(AForm.Rotates);
  ARun.dataSet.rotateAsPatterns = AForm.RotateAsPatterns;
  ARun.evaluateTags = AForm.EvaluatePredefinedTags;
  ARun.output = DescribeOutput(AForm, AMode);
  return true;
}
