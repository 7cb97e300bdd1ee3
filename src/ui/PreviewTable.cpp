/*
 * Turns stored lines into the columns and cells of a virtual list view. Measuring runs per line
 * and only ever adds columns or widens them. FillRow then parses a line again each time the view
 * asks for its row, reusing FParser, FCells and FMembers as scratch space. For JSON Lines,
 * FKeyColumns maps each key to the column it got when first met. Row i of the view is line i +
 * FFirstRow, and rows past the lines show "...".
 */
#include "ui/PreviewTable.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>

#include "rtl/SysUtils.h"
#include "ui/ListViewEx.h"

namespace {
// The average character width of the font the form was laid out for.
constexpr double kDesignCharWidth = 5.0;
constexpr int kMeasureStep = 4096;
}  // namespace

TPreviewSizes TPreviewSizes::ForFont(const QFont& AFont) {
  // The scale never drops below 1, so a narrow font keeps the designed widths. An average
  // character of 7.5 pixels gives 1.5, and so 75, 450 and 24.
  const double scale = std::max(1.0, QFontMetrics(AFont).averageCharWidth() / kDesignCharWidth);
  TPreviewSizes sizes;
  sizes.MinWidth = static_cast<int>(std::lround(sizes.MinWidth * scale));
  sizes.MaxWidth = static_cast<int>(std::lround(sizes.MaxWidth * scale));
  sizes.Padding = static_cast<int>(std::lround(sizes.Padding * scale));
  return sizes;
}

TPreviewTable::TPreviewTable(const QFont& AFont)
    : FMeter(AFont), FSizes(TPreviewSizes::ForFont(AFont)) {}

// FUnquotedEmptyIsNull and the measuring font are left as they are.
void TPreviewTable::Clear() {
  FLines.Clear();
  FFirstRow = 0;
  FOpenEnd = false;
  FStatus.clear();
  FParser.Clear(true);
  FColumnNames.Clear();
  FColumnWidths.clear();
  FRecords = rcDelimited;
  FKeyColumns.clear();
}

void TPreviewTable::AddColumn(const rtl::String& AName) {
  FColumnNames.Add(AName);
  FColumnWidths.push_back(FSizes.MinWidth);
}

void TPreviewTable::JSONCells(rtl::StringView ALine, bool AAddColumns) {
  // Every known column starts empty, so a key missing from this line leaves its cell empty.
  FCells.assign(static_cast<size_t>(FColumnNames.Count()), rtl::String());
  if (!ParseJSONObjectLine(ALine, FMembers)) {
    // Not a JSON object: the line as it stands, in the first column.
    if (AAddColumns && FColumnNames.Count() == 0) AddColumn(u"Column 1");
    if (FColumnNames.Count() == 0) return;
    FCells.resize(static_cast<size_t>(FColumnNames.Count()));
    FCells[0].assign(ALine);
    return;
  }
  for (TJSONMember& m : FMembers) {
    auto at = FKeyColumns.find(m.Key);
    if (at == FKeyColumns.end()) {
      // Past kMaxColumns a new key is dropped and not mapped. When only filling a row (AAddColumns
      // false), unknown keys are ignored.
      if (!AAddColumns || FColumnNames.Count() >= kMaxColumns) continue;
      at = FKeyColumns.emplace(m.Key, FColumnNames.Count()).first;
      AddColumn(m.Key);
      FCells.emplace_back();
    }
    // The value is moved out of FMembers, which the next parse refills. When a key repeats within
    // one line, the last value wins.
    FCells[static_cast<size_t>(at->second)] = std::move(m.Value);
  }
}

void TPreviewTable::WidenColumn(size_t AColumn, rtl::StringView AText) {
  int& stored = FColumnWidths.at(AColumn);
  if (stored >= FSizes.MaxWidth) return;  // nothing can widen it further
  // If the meter gives 80, the padding of 16 makes 96, capped at the maximum. A stored width of 96
  // or more stays as it is.
  const int w = std::min(FMeter.WidthIfAbove(AText, stored - FSizes.Padding) + FSizes.Padding,
                         FSizes.MaxWidth);
  if (stored < w) stored = w;
}

void TPreviewTable::MeasureLine(rtl::StringView ALine, TNaming ANaming) {
  if (FRecords == rcJSONLines) {
    JSONCells(ALine, true);
    for (size_t j = 0; j < FCells.size(); ++j) WidenColumn(j, FCells[j]);
    return;
  }
  FParser.ParseLine(ALine, true);
  const int columns = FParser.ColumnCount();
  while (FColumnNames.Count() < columns) {
    const int k = FColumnNames.Count();
    // With nmNumbered the fourth column met is named "Column 4". With nmFieldText it takes this
    // line's fourth field.
    AddColumn(ANaming == nmFieldText ? FParser.GetColumnValue(k)
                                     : u"Column " + rtl::IntToStr(k + 1));
  }
  for (int j = 0; j < columns; ++j) WidenColumn(static_cast<size_t>(j), FParser.ColumnView(j));
}

void TPreviewTable::MeasureLines(int AFirst, const std::function<void()>& AStep) {
  const int64_t count = FLines.Count();
  for (int64_t i = std::max(AFirst, 0); i < count; ++i) {
    MeasureLine(FLines[i], nmFieldText);
    // The step runs at i = 0, 4096, 8192 and so on, counted in line indexes rather than in lines
    // measured since AFirst.
    if (AStep && i % kMeasureStep == 0) AStep();
  }
}

int64_t TPreviewTable::DataRows() const { return std::max<int64_t>(FLines.Count() - FFirstRow, 0); }

int TPreviewTable::NumberColumnWidth() const {
  // The count includes the "..." row. For example, 12345 rows measure the text "12345", and an
  // empty table measures "1".
  const int64_t largest = std::max<int64_t>(RowCount(), 1);
  return std::max(FSizes.MinWidth, FMeter.Width(rtl::IntToStr(largest)) + FSizes.Padding);
}

void TPreviewTable::ShowIn(TListViewEx& AView) const {
  // The row count goes to zero before the columns are rebuilt and is set again only once all
  // columns are in place.
  AView.SetItemsCount(0);
  AView.ClearColumns();
  AView.AddColumn(u"#", NumberColumnWidth());
  AView.AddColumns(FColumnNames, &FColumnWidths);
  AView.SetItemsCount(RowCount());
  AView.InvalidateData();
}

void TPreviewTable::FillRow(TListItem& AItem) {
  if (!FStatus.empty() || FColumnNames.Count() == 0) {
    AItem.Caption = FStatus;
    return;
  }
  // The line skips the FFirstRow header lines, while the caption below counts rows from 1.
  const int64_t line = int64_t{AItem.Index} + FFirstRow;
  if (AItem.Index < 0 || line >= FLines.Count()) {
    AItem.Caption = u"...";
    return;
  }
  AItem.Caption = rtl::IntToStr(AItem.Index + 1);
  if (FRecords == rcJSONLines) {
    JSONCells(FLines[line], false);
    for (rtl::String& cell : FCells) AItem.SubItems.push_back(std::move(cell));
    return;
  }
  FParser.ParseLine(FLines[line], false);
  const int columns = FParser.ColumnCount();
  if (FUnquotedEmptyIsNull && columns == 0 && FColumnNames.Count() > 0) {
    // The line of a single column that is NULL: no field text at all.
    AItem.SubItems.emplace_back(kNullText);
    AItem.SetGreyed(1);
    return;
  }
  for (int j = 0; j < columns; ++j) {
    const TCSVColumn& field = FParser.Column(j);
    // Only an unquoted empty field is NULL; a quoted empty field stays an empty string.
    if (FUnquotedEmptyIsNull && field.Length == 0 && !field.Quoted) {
      AItem.SubItems.emplace_back(kNullText);
      // Greyed indexes count the caption as 0, so field j is greyed at j + 1.
      AItem.SetGreyed(static_cast<size_t>(j) + 1);
    } else {
      AItem.SubItems.push_back(FParser.GetColumnValue(j));
    }
  }
}

rtl::String TPreviewTable::RowLine(int ARow) const {
  if (!FStatus.empty() || FColumnNames.Count() == 0) return FStatus;
  const int64_t line = int64_t{ARow} + FFirstRow;
  // The checks run in the same order as in FillRow (status first, then rows past the lines), so
  // both agree on what a row holds.
  if (ARow < 0 || line >= FLines.Count()) return u"...";
  return FLines[line];
}
