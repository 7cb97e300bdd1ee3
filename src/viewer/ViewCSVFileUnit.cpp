/*
 * Builds the viewer window and keeps the preview in the form itself: the stored data lines, the
 * column names and their widths. LoadPreview parses each line with FCSVParser to grow the columns
 * and measures the fields with a TTextWidthMeter. SourceViewData parses the stored line again each
 * time the view asks for a row, so the parser's fields always belong to the row being filled.
 * Prepare detaches the No Header handler, FormShow attaches it after the first load, and every
 * control reloads through RefreshSourceView.
 */
#include "viewer/ViewCSVFileUnit.h"

#include <chrono>

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "rtl/SysUtils.h"
#include "textio/uLineReaderWriter.h"
#include "ui/ClickLabel.h"
#include "ui/ListViewExUnit.h"
#include "ui/MultiInputUnit.h"
#include "ui/QtText.h"
#include "ui/TextWidthMeter.h"

namespace {
// Column widths in pixels stay between 50 and 300. The padding is added to each measured text
// width, so a text 40 pixels wide asks for 56.
constexpr int kMinColumnWidth = 50;
constexpr int kMaxColumnWidth = 300;
constexpr int kTextPadding = 16;
const char16_t* const kMaxViewRows = u"Max. View Rows";
}  // namespace

TViewCSVFileForm::TViewCSVFileForm(QWidget* parent)
    : TVForm(parent), FCSVParser(std::make_unique<TCSVParser>(500)) {
  setObjectName(QStringLiteral("ViewCSVFileForm"));
  setWindowTitle(QStringLiteral("View File"));
  resize(845, 559);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->setSpacing(0);

  SourceView = new TListViewEx(this);
  SourceView->setObjectName(QStringLiteral("SourceView"));
  SourceView->setSelectionMode(QAbstractItemView::SingleSelection);
  SourceView->SetColumnClick(false);
  // SourceViewData fills each row when it is painted.
  SourceView->OnData = [this](TListViewEx&, TListItem& item) { SourceViewData(item); };
  root->addWidget(SourceView, 1);

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFixedHeight(39);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 6, 0, 0);
  row->setSpacing(8);
  RefreshSourceViewButton = new QPushButton(QStringLiteral("Refresh"), panel);
  RefreshSourceViewButton->setObjectName(QStringLiteral("RefreshSourceViewButton"));
  NoHeaderCheckBox = new QCheckBox(QStringLiteral("No Header"), panel);
  NoHeaderCheckBox->setObjectName(QStringLiteral("NoHeaderCheckBox"));
  OpenFileButton = new QPushButton(QStringLiteral("Open File..."), panel);
  OpenFileButton->setObjectName(QStringLiteral("OpenFileButton"));
  RowsLabel = new QLabel(QStringLiteral("0"), panel);
  RowsLabel->setObjectName(QStringLiteral("RowsLabel"));
  MaxRowsLabel = new TClickLabel(QStringLiteral("0"), panel);
  MaxRowsLabel->setObjectName(QStringLiteral("MaxRowsLabel"));
  MaxRowsLabel->setCursor(Qt::PointingHandCursor);
  MaxRowsLabel->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  ReadTimeLabel = new QLabel(QStringLiteral("0"), panel);
  ReadTimeLabel->setObjectName(QStringLiteral("ReadTimeLabel"));
  CloseButton = new QPushButton(QStringLiteral("Close"), panel);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  row->addWidget(RefreshSourceViewButton);
  row->addWidget(NoHeaderCheckBox);
  row->addWidget(OpenFileButton);
  row->addSpacing(8);
  row->addWidget(new QLabel(QStringLiteral("Rows:"), panel));
  row->addWidget(RowsLabel);
  row->addSpacing(8);
  row->addWidget(new QLabel(QStringLiteral("Max. View Rows:"), panel));
  row->addWidget(MaxRowsLabel);
  row->addSpacing(8);
  row->addWidget(new QLabel(QStringLiteral("Read Time (sec.):"), panel));
  row->addWidget(ReadTimeLabel);
  row->addStretch(1);
  row->addWidget(CloseButton);
  root->addWidget(panel);

  connect(RefreshSourceViewButton, &QPushButton::clicked, this,
          [this] { RefreshSourceViewButtonClick(); });
  connect(OpenFileButton, &QPushButton::clicked, this, [this] { OpenFileButtonClick(); });
  connect(MaxRowsLabel, &TClickLabel::clicked, this, [this] { MaxRowsLabelClick(); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
  connect(NoHeaderCheckBox, &QCheckBox::clicked, this, [this] {
    // Clicks count only after the first load that FormShow performs.
    if (FNoHeaderClickAttached) NoHeaderCheckBoxClick();
  });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { CloseButtonClick(); });
}

TViewCSVFileForm::~TViewCSVFileForm() = default;

void TViewCSVFileForm::Prepare(const rtl::String& Title, const rtl::String& FileName,
                               bool NoHeader) {
  FTitle = Title;
  FPreviewFileName = FileName;
  SetNoHeaderClickAttached(false);
  NoHeaderCheckBox->setChecked(NoHeader);
  setWindowTitle(QS(FileName + u" - " + Title));
  RowsLabel->setText(QStringLiteral("0"));
  MaxRowsLabel->setText(QString::number(FPreviewMaxLines));
}

void TViewCSVFileForm::Execute(const rtl::String& Title, const rtl::String& FileName,
                               bool NoHeader) {
  Prepare(Title, FileName, NoHeader);
  // With no owner, the window opens where it last was.
  ShowModal();
}

void TViewCSVFileForm::SetNoHeaderClickAttached(bool attached) {
  FNoHeaderClickAttached = attached;
}

void TViewCSVFileForm::showEvent(QShowEvent* event) {
  TVForm::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TViewCSVFileForm::FormShow() {
  RefreshSourceView(FPreviewFileName, NoHeaderCheckBox->isChecked());
  SetNoHeaderClickAttached(true);
}

void TViewCSVFileForm::RefreshSourceViewButtonClick() {
  RefreshSourceView(FPreviewFileName, NoHeaderCheckBox->isChecked());
}

void TViewCSVFileForm::NoHeaderCheckBoxClick() {
  if (RefreshSourceViewButton->isEnabled()) RefreshSourceViewButton->click();
}

void TViewCSVFileForm::OpenFileButtonClick() {
  const QString name = QFileDialog::getOpenFileName(
      this, QString(), QString(),
      QStringLiteral("CSV files (*.csv);;Text files (*.txt);;All files (*)"));
  if (name.isEmpty()) return;
  FPreviewFileName = RS(name);
  RefreshSourceView(FPreviewFileName, NoHeaderCheckBox->isChecked());
}

void TViewCSVFileForm::MaxRowsLabelClick() {
  int32_t value = FPreviewMaxLines;
  const rtl::String prompt = rtl::Format(u"Please, enter %s", {rtl::String(kMaxViewRows)});
  if (!TMultiInputBox::NumInputBox(this, kMaxViewRows, prompt, value, 1, 2147483647)) return;
  FPreviewMaxLines = value;
  MaxRowsLabel->setText(QString::number(FPreviewMaxLines));
  RefreshSourceView(FPreviewFileName, NoHeaderCheckBox->isChecked());
}

void TViewCSVFileForm::CloseButtonClick() { close(); }

void TViewCSVFileForm::RefreshSourceView(const rtl::String& FileName, bool NoHeader) {
  SourceView->setUpdatesEnabled(false);
  SourceView->SetItemsCount(0);
  SourceView->ClearColumns();
  FPreviewLines.Clear();
  FPreviewColumns.Clear();
  // Taken before loading, from the emptied view, for the width of the Status column.
  const int statusWidth = SourceView->viewport()->width() - 21;

  const auto start = std::chrono::steady_clock::now();
  const bool loaded = LoadPreview(FileName, NoHeader);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  ReadTimeLabel->setText(QString::number(seconds.count()));

  if (loaded) {
    // The row-number column comes first, then one column per field with its measured width.
    SourceView->AddColumn(u"#", kMinColumnWidth);
    SourceView->AddColumns(FPreviewColumns, &FPreviewColumnWidths);
    // When the end was not seen, one extra row is added, and SourceViewData shows it as "...". For
    // example, 1000 stored lines with more to come give 1001 rows.
    SourceView->SetItemsCount(FPreviewEof ? FPreviewLines.Count() : FPreviewLines.Count() + 1);
  } else {
    SourceView->AddColumn(u"Status", std::max(statusWidth, kMinColumnWidth));
    SourceView->SetItemsCount(1);
  }
  SourceView->InvalidateData();
  SourceView->setUpdatesEnabled(true);
}

bool TViewCSVFileForm::LoadPreview(const rtl::String& FileName, bool NoHeader) {
  FPreviewLines.Clear();
  FPreviewColumns.Clear();
  FPreviewColumnWidths.Clear();
  FCSVParser->Clear(true);

  const QFileInfo info(QS(FileName));
  if (FileName.empty() || !info.exists() || info.isDir()) {
    FPreviewStatus = rtl::Format(u"File \"%s\" does not exist.", {FileName});
    RowsLabel->setText(QStringLiteral("0"));
    return false;
  }

  FPreviewStatus.clear();
  FPreviewEof = false;
  bool ok = true;
  // A new meter for each load, so its per-character cache lasts one load and follows the window's
  // current font.
  TTextWidthMeter meter(font());
  try {
    TLineReader reader(FileName, 1024);
    // i == 0 is the header line; with NoHeader the count starts at 1. Data lines run from 1 to
    // FPreviewMaxLines, so with a header a limit of 1000 reads up to 1001 lines.
    for (int64_t i = NoHeader ? 1 : 0; i <= FPreviewMaxLines; ++i) {
      // The end is seen only when it is checked before another read. Reaching the limit first
      // leaves FPreviewEof false, and the count then ends in '+'.
      if (reader.EndOfLines()) {
        FPreviewEof = true;
        break;
      }
      const rtl::String line = reader.ReadLine();
      FCSVParser->ParseLine(line, true);
      const int columns = FCSVParser->ColumnCount();
      // Columns grow to the largest number of fields seen in any line. Header fields name them;
      // fields beyond the header, or all fields when there is no header, get numbered names. A
      // 3-field header followed by a 5-field row adds Column 4 and Column 5. Each new column
      // starts at the minimum width.
      while (FPreviewColumns.Count() < columns) {
        const int k = FPreviewColumns.Count();
        if (i == 0)
          FPreviewColumns.Add(FCSVParser->GetColumnValue(k));
        else
          FPreviewColumns.Add(u"Column " + rtl::IntToStr(k + 1));
        FPreviewColumnWidths.Add(kMinColumnWidth);
      }
      for (int j = 0; j < columns; ++j) {
        const int stored = FPreviewColumnWidths.GetValue(j);
        // A column at the cap cannot grow any wider.
        if (stored >= kMaxColumnWidth) continue;
        // The floor is the stored width less the padding, so the text is measured exactly only
        // when it may widen the column. With a stored 120 the floor is 104. An estimate of 60 is
        // returned as it is, giving 76 and no change. An estimate of 110 is measured exactly, say
        // at 112, and the column becomes 128.
        int w = meter.WidthIfAbove(FCSVParser->ColumnView(j), stored - kTextPadding) + kTextPadding;
        if (w > kMaxColumnWidth) w = kMaxColumnWidth;
        if (stored < w) FPreviewColumnWidths.SetValue(j, w);
      }
      // The header line is not kept as a data row.
      if (i > 0) FPreviewLines.Add(line);
    }
  } catch (const std::exception& e) {
    FPreviewStatus = rtl::ErrorText(e);
    ok = false;
  }

  // A '+' marks a file that was read only up to the limit.
  QString rows = QString::number(FPreviewLines.Count());
  if (!FPreviewEof) rows += QLatin1Char('+');
  RowsLabel->setText(rows);
  return ok;
}

void TViewCSVFileForm::SourceViewData(TListItem& Item) {
  // A status, or no columns at all, puts the status text in the first cell and adds no other
  // cells.
  if (!FPreviewStatus.empty() || FPreviewColumns.Count() == 0) {
    Item.Caption = FPreviewStatus;
    return;
  }
  const int n = Item.Index;
  // This is the extra row added when the end of the file was not seen.
  if (n >= FPreviewLines.Count()) {
    Item.Caption = u"...";
    return;
  }
  // Row numbers start at 1.
  Item.Caption = rtl::IntToStr(n + 1);
  // The parser is reused for display, so on every request its fields are replaced by those of this
  // row.
  FCSVParser->ParseLine(FPreviewLines[n], false);
  // A row with fewer fields than there are columns leaves the later cells empty.
  for (int j = 0; j < FCSVParser->ColumnCount(); ++j)
    Item.SubItems.push_back(FCSVParser->GetColumnValue(j));
}
