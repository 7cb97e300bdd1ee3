// How one row becomes bytes. TRowEncoder is what the row pipeline asks of every output's
// format; TRowFormat is the one of delimited text (the values joined by the delimiter and
// quoted) and of SQL text (INSERT statements of one row or of a batch of rows), encoded
// straight to UTF-8 with the line break after each row. Also the quoting of SQL names and
// of single values, which columns are written at all, and the statements SQL text puts
// around its INSERTs (CREATE TABLE, BEGIN, COMMIT) in each quoting style's dialect.
//
//   TRowFormat format(grs, program.ColumnNames(), writer.LineBreakBytes());
//   format.AppendRow(row, state.Values(), state.Nulls(), chunk, false);  // into a reused buffer
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generator/ByteDraw.h"
#include "generator/ColumnType.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"

class TRowProgram;

enum TSQLNameQuotes { qNone, qDoubleQuotes, qBackticks, qSquareBrackets };

// A value SQL text cannot carry (a NUL character outside the MySQL style).
class ESQLValueError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// Quotes a table or column name; dotted names are quoted part by part. Brackets double
// a `]` inside the name so it cannot close the identifier early.
rtl::String QuoteSQLName(const rtl::String& Name, TSQLNameQuotes Quotes);

// Where a table or column name goes: into SQL text, which writes it as it stands unless
// names are escaped, or to a database, which quotes it as one identifier (a table's dotted
// parts each: schema.table).
enum class TNameTarget { SQLText, Database };
// Why AName cannot be a table (ATable) or column name there, or empty when it can. No name
// holds a NUL character (which would also cut the text and every message naming it; a
// message shows it as \0). A table name's dotted parts must not be empty (".x", "x."): in
// SQL text not blank either, nor the whole name; a database takes at most two parts and no
// empty column name.
rtl::String SQLNameProblem(const rtl::String& AName, bool ATable, TNameTarget ATarget);

// The quoting of one written value or header name: with AQuote on and ASQuote not
// empty, ASQuote + value with every exact occurrence of ASQuote replaced by
// ADoubleQuote + ... (the quote doubled) + ASQuote; otherwise the value unchanged.
// Appends to AOut.
void AppendQuotedValue(rtl::String& AOut, rtl::StringView AValue, bool AQuote,
                       const rtl::String& ASQuote, const rtl::String& ADoubleQuote);

// True when the column named AName is written (not marked by the alias symbol).
bool IsWrittenColumn(rtl::StringView AName, bool AAliasSymbol, const rtl::String& ASymbol);

// Bytes of lines being made: grows by doubling and is reused, so a row costs no allocation
// once the buffer has reached its working size.
class TByteBuffer {
 public:
  size_t Size() const { return FUsed; }
  size_t Capacity() const { return FData.size(); }
  const char* Data() const { return FData.data(); }
  std::string_view View() const { return {FData.data(), FUsed}; }
  void Clear() { FUsed = 0; }
  // Drops the bytes after the first n (a row made again in another form).
  void Truncate(size_t n) {
    if (n < FUsed) FUsed = n;
  }
  // Room for n more bytes at the end; returns where they go (commit with Commit).
  char* Reserve(size_t n) {
    if (FUsed + n > FData.size()) FData.resize(std::max(FData.size() * 2, FUsed + n + 4096));
    return FData.data() + FUsed;
  }
  void Commit(size_t n) { FUsed += n; }
  // Overwrites n bytes at offset AAt, which are already in use (a length known only after
  // what it counts was made).
  void Overwrite(size_t AAt, const void* ABytes, size_t n) {
    const char* s = static_cast<const char*>(ABytes);
    for (size_t i = 0; i < n && AAt + i < FUsed; ++i) FData[AAt + i] = s[i];
  }
  void Append(std::string_view s) {
    char* d = Reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) d[i] = s[i];
    FUsed += s.size();
  }

 private:
  std::string FData;  // its size is the room; the bytes are its first FUsed
  size_t FUsed = 0;
};

// One output's way of turning a row into bytes, shared read-only by every thread that makes
// rows. A text output's row is one line with its break; a database's is one record its sink
// reads back.
class TRowEncoder {
 public:
  virtual ~TRowEncoder() = default;
  // Appends the bytes of row ARow (1-based, numbered in the whole run). AValues holds every
  // column's value; ANulls marks NULL values (1; shorter than AValues: none). AStopsHere:
  // no row follows this one in the output, because a Break stopped the run after it. AHeld
  // (by column; null: none) holds the values of the columns ByteColumns marked, as bytes to
  // write as they stand; their entries in AValues are then empty.
  virtual void AppendRow(int64_t ARow, const std::vector<rtl::StringView>& AValues,
                         const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool AStopsHere,
                         const std::string_view* AHeld = nullptr) const = 0;
  // True when a row's bytes depend on AStopsHere (a statement of several rows must be
  // closed by its last row), so a Break makes its last row again.
  virtual bool EndsDiffer() const { return false; }
  // Of the columns AProgram can draw straight as bytes (TRowProgram::CanDrawBytes), those this
  // encoder writes as they stand, needing no quote doubled nor any escape: a mask by column
  // (empty: none).
  virtual std::vector<uint8_t> ByteColumns(const TRowProgram& /*AProgram*/) const { return {}; }
  // How the bytes of those columns are escaped as they are drawn (a quote doubled, ...).
  virtual TByteEscapes ByteEscapes() const { return {}; }
  // The bytes of every line around its values when they are the same on every row: AGaps[0]
  // before the first written value, AGaps[k] between the k-th and the next, the last after
  // the last value (with the line break); AColumns the written columns in order. False when a
  // line's bytes around its values depend on the row.
  virtual bool LineGaps(std::vector<std::string>& /*AGaps*/,
                        std::vector<size_t>& /*AColumns*/) const {
    return false;
  }
};

struct TRowFormatSettings {
  bool sql = false;
  rtl::String delimiter = u",";
  bool quote = true;
  rtl::String quoteText = u"\"";
  bool aliasSymbol = false;
  rtl::String aliasText;
  rtl::String sqlTable;
  TSQLNameQuotes sqlNameQuotes = qNone;
  // SQL: rows per INSERT statement. Statement k holds rows (k-1)*sqlBatch+1 .. k*sqlBatch
  // of the whole run, one row per line, so the bytes never depend on how the rows were
  // cut into blocks, threads or parts; the run's last row (sqlLastRow) closes its statement.
  int64_t sqlBatch = 1;
  int64_t sqlLastRow = INT64_MAX;
};

class TRowFormat : public TRowEncoder {
 public:
  TRowFormat(const TRowFormatSettings& ASettings, const std::vector<rtl::String>& ANames,
             const std::string& ALineBreak);

  // Appends the line of one row (values at the column indexes) and the line break. A column
  // marked in ANulls (when given) is NULL: the word NULL in SQL, an empty field that is never
  // quoted in delimited text. Raises ESQLValueError for a NUL character in SQL text outside
  // the MySQL style. In SQL Server's style (square brackets) a value is a Unicode literal
  // N'...'; one holding a backslash right before a line break (which that server would take
  // as a line continuation and drop both) is cut there into literals joined by +, the first
  // cast to NVARCHAR(MAX) so that the joined text is never cut at 4000 characters.
  void Append(const std::vector<rtl::StringView>& AValues, TByteBuffer& AOut,
              const std::vector<uint8_t>* ANulls = nullptr) const;
  // The same for row ARow of the run: with SQL batches the first row of a statement
  // starts it (INSERT INTO ... VALUES (...),) and its last row, or the row a Break stops
  // at, ends it (...);); the rows between are (...), lines.
  void AppendRow(int64_t ARow, const std::vector<rtl::StringView>& AValues,
                 const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool AStopsHere,
                 const std::string_view* AHeld = nullptr) const override;
  bool EndsDiffer() const override { return FSettings.sql && FSettings.sqlBatch > 1; }
  // The columns whose values are written between the quotes as drawn, a one-unit quote
  // doubled and (MySQL) a backslash escaped as they are drawn: all but those that can hold a
  // NUL in SQL, or in SQL Server's style both a backslash and a line break (the text path cuts
  // the literal there).
  std::vector<uint8_t> ByteColumns(const TRowProgram& AProgram) const override;
  TByteEscapes ByteEscapes() const override;
  bool LineGaps(std::vector<std::string>& AGaps, std::vector<size_t>& AColumns) const override;
  // The line of the column names (delimited text; the SQL head names them itself).
  rtl::String HeaderLine() const;
  // How many columns are written.
  int WrittenCount() const;

 private:
  // Writes one value's units at d + n (room reserved by the caller); returns the new n. In
  // SQL Server's style d + n follows the N' of the value's literal, which is cut there where
  // a backslash precedes a line break.
  struct TUnitCheck;
  size_t PutValue(rtl::StringView AValue, size_t AColumn, char* d, size_t n,
                  const TUnitCheck& ACheck) const;
  void AppendQuotedText(rtl::StringView AValue, TByteBuffer& AOut) const;
  void AppendLine(const std::vector<rtl::StringView>& AValues, TByteBuffer& AOut,
                  const uint8_t* ANulls, std::string_view AHead, std::string_view ATail,
                  const std::string_view* AHeld = nullptr) const;

  TRowFormatSettings FSettings;
  std::vector<rtl::String> FNames;
  std::vector<size_t> FWritten;  // indexes of the written columns, in order
  std::string FHead;             // SQL: INSERT INTO t (a,b) VALUES (
  std::string FTail;             // SQL: ); then the line break
  std::string FRowHead;          // SQL batch: ( before a row inside a statement
  std::string FRowTail;          // SQL batch: ), then the line break
  std::string FLineBreak;
  std::string FDelimiter;
  std::string FQuote;         // the quote as UTF-8 ("" without quoting)
  char16_t FQuoteUnit = 0;    // a one-unit quote, doubled as it is met
  rtl::String FDoubledQuote;  // a quote of several units, twice: how it stands inside a value
  bool FMySQL = false;        // backslashes are escapes in this SQL style
  bool FNational = false;     // SQL Server: N'...' literals, no backslash before a line break
  // What each value's units are checked against (set up once: the settings never change).
  std::shared_ptr<const TUnitCheck> FCheck;
  size_t FFixedRoom = 0;  // a line's room beyond its values: delimiters, quotes, padding
};

// A FOREIGN KEY of a created table: its columns (indexes, as the table's other keys give
// them) refer to refColumns of table (a dotted name is a schema and a table).
struct TForeignKey {
  std::vector<size_t> columns;
  rtl::String table;
  std::vector<rtl::String> refColumns;
};

// The statements SQL text puts around its INSERTs, in the dialect of each name quoting
// (none and double quotes: standard SQL, as PostgreSQL and SQLite read it; backticks: MySQL;
// square brackets: SQL Server), without a line break:
// a CREATE TABLE that does nothing when the table exists (CREATE TABLE IF NOT EXISTS; IF
// OBJECT_ID(...) IS NULL for SQL Server) of the columns AColumns, each of its type in ATypes
// (at the same index; a missing one is text) as SQLTypeName writes it, then the PRIMARY KEY
// and the FOREIGN KEYs, whose column indexes are indexes of AColumns,
rtl::String SQLCreateTableText(const rtl::String& ATable, const std::vector<rtl::String>& AColumns,
                               TSQLNameQuotes AQuotes, const std::vector<TColumnType>& ATypes = {},
                               const std::vector<size_t>& APrimaryKey = {},
                               const std::vector<TForeignKey>& AForeignKeys = {});
// The type a created column of AType gets in the dialect of AQuotes:
//                    none, double quotes   backticks (MySQL)   brackets (SQL Server)
//   integer          BIGINT                BIGINT              BIGINT
//   numeric(S)       NUMERIC(38,S)         DECIMAL(38,S)       DECIMAL(38,S)
//   date             DATE                  DATE                DATE
//   timestamp        TIMESTAMP             DATETIME            DATETIME2
//   uuid             UUID                  CHAR(36)            UNIQUEIDENTIFIER
//   boolean          BOOLEAN               BOOLEAN             BIT
//   text             TEXT                  LONGTEXT            NVARCHAR(MAX)
// Text that is part of a key (AKey) has a bounded type where the server cannot index text
// of any length: VARCHAR(255) in MySQL, NVARCHAR(450) in SQL Server.
rtl::String SQLTypeName(const TColumnType& AType, TSQLNameQuotes AQuotes, bool AKey = false);
// and the start and end of one transaction.
rtl::String SQLBeginText(TSQLNameQuotes AQuotes);
rtl::String SQLCommitText(TSQLNameQuotes AQuotes);
