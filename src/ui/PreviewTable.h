// TPreviewTable: delimited lines, or JSON Lines, shown as a table in a virtual list view. Both
// windows use it: the main window's result list (the lines of a list run) and the file viewer
// (the first lines of a file). It keeps the lines compactly, parses them with one reused
// parser, names and measures the columns in the view's font, and fills a row's cells when the
// view paints it: the row number, then the line's fields (for JSON Lines: the values, one
// column per key, named by the key).
//
//   TPreviewTable table(view->font());
//   table.MeasureLine(header, TPreviewTable::nmFieldText);   // names and widths grow
//   table.Lines().Add(header);  table.SetFirstRow(1);          // line 0 is no data row
//   table.ShowIn(*view);
//   view->OnData = [&](TListViewEx&, TListItem& item) { table.FillRow(item); };
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include <QFont>

#include "rtl/StringList.h"
#include "textio/CSVParser.h"
#include "textio/JSONObjectLine.h"
#include "textio/LineStore.h"
#include "ui/TextWidthMeter.h"

class TListViewEx;
struct TListItem;

// Column widths in pixels for a font: the narrowest and widest a measured column gets, and
// the room around its text. The form was laid out with 50, 300 and 16 for a font whose
// average character is 5 pixels wide; a wider font gets proportionally more.
struct TPreviewSizes {
  int MinWidth = 50;
  int MaxWidth = 300;
  int Padding = 16;
  static TPreviewSizes ForFont(const QFont& AFont);
};

class TPreviewTable {
 public:
  // Where a column's name comes from when a line is the first to reach that column.
  enum TNaming {
    nmFieldText,  // the field's own text (a header line, or the main window's lines)
    nmNumbered,   // "Column " and the column's number from 1
  };
  // How a line holds its fields.
  enum TRecords {
    rcDelimited,  // delimited text (TCSVParser)
    rcJSONLines,  // one JSON object per line: a column per key, in the order first met
  };
  // The table parses at most this many fields per line.
  static constexpr int kMaxColumns = 500;

  explicit TPreviewTable(const QFont& AFont);

  // Forgets the lines, names, widths, status and the delimiter found so far; the lines are
  // delimited again.
  void Clear();
  TRecords Records() const { return FRecords; }
  // Set before the first line is measured.
  void SetRecords(TRecords ARecords) { FRecords = ARecords; }

  // Parses ALine (the first delimiter met is kept for the later lines), adds a name and
  // the minimum width for each column no line reached before, and widens the columns whose
  // text in this line needs more room (up to the maximum width). JSON Lines name their
  // columns by their keys whatever ANaming says; a line that is no JSON object fills the
  // first column.
  void MeasureLine(rtl::StringView ALine, TNaming ANaming);
  // Measures the stored lines from AFirst on, calling AStep now and then (every 4096 lines)
  // so that a caller can keep its window painted.
  void MeasureLines(int AFirst, const std::function<void()>& AStep = {});

  TLineStore& Lines() { return FLines; }
  const TLineStore& Lines() const { return FLines; }
  // The index of the line shown as row 0 (1 when line 0 is a header line kept with the data).
  int FirstRow() const { return FFirstRow; }
  void SetFirstRow(int AFirstRow) { FFirstRow = AFirstRow; }
  // An extra last row "..." stands for lines not read.
  bool OpenEnd() const { return FOpenEnd; }
  void SetOpenEnd(bool AOpenEnd) { FOpenEnd = AOpenEnd; }
  // The rows with a line behind them, and the rows the view shows ("..." included).
  int64_t DataRows() const;
  int64_t RowCount() const { return DataRows() + (FOpenEnd ? 1 : 0); }

  // The text shown instead of the rows after a failed load; every row shows it, as does
  // every row of a table without columns.
  const rtl::String& Status() const { return FStatus; }
  void SetStatus(const rtl::String& AStatus) { FStatus = AStatus; }

  // Lines whose every value stands in quotes (as written with quoted columns): an empty field
  // without quotes is then a NULL, and its cell shows kNullText greyed. Off by default (a
  // file's empty field is only empty); Clear keeps it.
  void SetUnquotedEmptyIsNull(bool AValue) { FUnquotedEmptyIsNull = AValue; }
  bool UnquotedEmptyIsNull() const { return FUnquotedEmptyIsNull; }
  static constexpr char16_t kNullText[] = u"NULL";

  const rtl::TStringList& ColumnNames() const { return FColumnNames; }
  const std::vector<int>& ColumnWidths() const { return FColumnWidths; }
  const TPreviewSizes& Sizes() const { return FSizes; }
  // The "#" column: wide enough for the largest row number shown, never below the minimum.
  int NumberColumnWidth() const;

  // Sets up AView: the "#" column, one column per name with its width, and the row count
  // (as many rows as the view can show).
  void ShowIn(TListViewEx& AView) const;
  // Fills one row of the view: the row number and the fields of its line (a NULL greyed, see
  // SetUnquotedEmptyIsNull), "..." beyond the lines, or the status (see Status).
  void FillRow(TListItem& AItem);
  // The line behind a row as stored, "..." beyond the lines, or the status (see Status).
  rtl::String RowLine(int ARow) const;

 private:
  // The cells of a JSON line by column (empty where the line has no such key); with
  // AAddColumns, keys not met before get a column.
  void JSONCells(rtl::StringView ALine, bool AAddColumns);
  // A column named AName, at the minimum width.
  void AddColumn(const rtl::String& AName);
  // Widens the column to fit AText (up to the maximum width); never narrows it.
  void WidenColumn(size_t AColumn, rtl::StringView AText);

  TLineStore FLines;
  TRecords FRecords = rcDelimited;
  std::vector<TJSONMember> FMembers;
  std::vector<rtl::String> FCells;
  std::unordered_map<rtl::String, int> FKeyColumns;
  int FFirstRow = 0;
  bool FOpenEnd = false;
  bool FUnquotedEmptyIsNull = false;
  rtl::String FStatus;
  TCSVParser FParser{kMaxColumns};
  rtl::TStringList FColumnNames;
  std::vector<int> FColumnWidths;
  TTextWidthMeter FMeter;
  TPreviewSizes FSizes;
};
