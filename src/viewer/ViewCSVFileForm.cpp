/*
 * Builds the file viewer and loads a preview into the TPreviewTable FTable, which measures the
 * lines as they are read and fills each visible row on demand. Prepare stores the title and file
 * and detaches the No Header handler. A non-spontaneous show runs FormShow, which loads through
 * RefreshSourceView and LoadPreview and only then attaches the handler. Refresh, No Header, Open
 * File and the row limit all lead back to RefreshSourceView, which builds the columns from FTable
 * or shows one Status column when loading fails. FPreviewMaxLines is never reset by Prepare.
 */
#include "viewer/ViewCSVFileForm.h"

#include <algorithm>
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

#include "rtl/DecompressingStream.h"
#include "rtl/SysUtils.h"
#include "textio/LineReader.h"
#include "ui/ClickLabel.h"
#include "ui/ListViewEx.h"
#include "ui/MultiInputBox.h"
#include "ui/QtText.h"
#include "ui/ThemeColors.h"

namespace {
const char16_t* const kMaxViewRows = u"Max. View Rows";
// The designed client size, for a font whose lines are 13 pixels high.
constexpr int kDesignWidth = 845;
constexpr int kDesignHeight = 559;
constexpr int kDesignLineHeight = 13;
}  // namespace

TViewCSVFileForm::TViewCSVFileForm(QWidget* parent) : TVForm(parent), FTable(font()) {
  setObjectName(QStringLiteral("ViewCSVFileForm"));
  setWindowTitle(QStringLiteral("View File"));
  const double scale = std::max(1.0, fontMetrics().height() / double(kDesignLineHeight));
  resize(static_cast<int>(kDesignWidth * scale), static_cast<int>(kDesignHeight * scale));

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->setSpacing(0);

  SourceView = new TListViewEx(this);
  SourceView->setObjectName(QStringLiteral("SourceView"));
  SourceView->setSelectionMode(QAbstractItemView::SingleSelection);
  SourceView->SetColumnClick(false);
  // The view asks for each row as it is painted, and FTable supplies its texts.
  SourceView->OnData = [this](TListViewEx&, TListItem& item) { FTable.FillRow(item); };
  root->addWidget(SourceView, 1);

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("ListHeaderPanel"));
  // The buttons' own height and the gap above them, whatever the font.
  panel->setMinimumHeight(39);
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
  // The link colour comes from the palette and is set again in changeEvent whenever the palette
  // changes.
  MaxRowsLabel->setStyleSheet(LinkStyleSheet(palette(), true));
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
  // Every control of the bottom row keeps its caption readable.
  setMinimumWidth(panel->sizeHint().width() + 16);

  connect(RefreshSourceViewButton, &QPushButton::clicked, this,
          [this] { RefreshSourceViewButtonClick(); });
  connect(OpenFileButton, &QPushButton::clicked, this, [this] { OpenFileButtonClick(); });
  connect(MaxRowsLabel, &TClickLabel::clicked, this, [this] { MaxRowsLabelClick(); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
  // Clicks count only after the first load of each showing: Prepare detaches the handler and
  // FormShow attaches it.
  connect(NoHeaderCheckBox, &QCheckBox::clicked, this, [this] {
    if (FNoHeaderClickAttached) NoHeaderCheckBoxClick();
  });
  // Escape closes the window just as the Close button does.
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

void TViewCSVFileForm::Execute(const rtl::String& Title, const rtl::String& FileName, bool NoHeader,
                               QWidget* AOwner) {
  Prepare(Title, FileName, NoHeader);
  ShowModal(AOwner);
}

void TViewCSVFileForm::SetNoHeaderClickAttached(bool attached) {
  FNoHeaderClickAttached = attached;
}

void TViewCSVFileForm::changeEvent(QEvent* event) {
  TVForm::changeEvent(event);
  // The null check skips palette events that arrive before the constructor has created the label.
  if (IsPaletteChange(event->type()) && MaxRowsLabel)
    MaxRowsLabel->setStyleSheet(LinkStyleSheet(palette(), true));
}

void TViewCSVFileForm::showEvent(QShowEvent* event) {
  TVForm::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore from minimized, and do
  // not reload the file.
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
  // click() emits clicked, which runs RefreshSourceViewButtonClick with the box's new state. While
  // Refresh is disabled, the view stays as it is.
  if (RefreshSourceViewButton->isEnabled()) RefreshSourceViewButton->click();
}

void TViewCSVFileForm::OpenFileButtonClick() {
  const QString name = QFileDialog::getOpenFileName(
      this, QString(), QString(),
      QStringLiteral(
          "CSV files (*.csv);;Text files (*.txt);;Compressed files (*.gz *.zst);;All files (*)"));
  // A cancelled dialog keeps the current file and view.
  if (name.isEmpty()) return;
  FPreviewFileName = RS(name);
  RefreshSourceView(FPreviewFileName, NoHeaderCheckBox->isChecked());
}

void TViewCSVFileForm::MaxRowsLabelClick() {
  int32_t value = FPreviewMaxLines;
  const rtl::String prompt = rtl::Format(u"Please, enter %s", {rtl::String(kMaxViewRows)});
  // Accepts limits from 1 to the int32 maximum. A cancel keeps the old limit and does not reload.
  if (!TMultiInputBox::NumInputBox(this, kMaxViewRows, prompt, value, 1, 2147483647)) return;
  FPreviewMaxLines = value;
  MaxRowsLabel->setText(QString::number(FPreviewMaxLines));
  RefreshSourceView(FPreviewFileName, NoHeaderCheckBox->isChecked());
}

void TViewCSVFileForm::CloseButtonClick() { close(); }

void TViewCSVFileForm::RefreshSourceView(const rtl::String& FileName, bool NoHeader) {
  // Painting stays off while the rows and columns are rebuilt and is turned back on at the end.
  SourceView->setUpdatesEnabled(false);
  SourceView->SetItemsCount(0);
  SourceView->ClearColumns();
  // Taken before loading, from the emptied view's viewport, for the width of the Status column.
  const int statusWidth = SourceView->viewport()->width() - 21;

  const auto start = std::chrono::steady_clock::now();
  const bool loaded = LoadPreview(FileName, NoHeader);
  // duration_cast truncates, so a load that takes 1.9 seconds shows as 1.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  ReadTimeLabel->setText(QString::number(seconds.count()));

  if (loaded) {
    FTable.ShowIn(*SourceView);
  } else {
    // One Status column and one row, never narrower than FTable's minimum column width.
    SourceView->AddColumn(u"Status", std::max(statusWidth, FTable.Sizes().MinWidth));
    SourceView->SetItemsCount(1);
  }
  SourceView->InvalidateData();
  SourceView->setUpdatesEnabled(true);
}

bool TViewCSVFileForm::LoadPreview(const rtl::String& FileName, bool NoHeader) {
  // Cleared first, so a missing file or a failed read leaves no rows from the previous file.
  FTable.Clear();

  const QFileInfo info(QS(FileName));
  // An empty name, a missing path or a directory yields only a status. This path leaves the
  // enabled state of NoHeaderCheckBox as it was.
  if (FileName.empty() || !info.exists() || info.isDir()) {
    FTable.SetStatus(rtl::Format(u"File \"%s\" does not exist.", {FileName}));
    RowsLabel->setText(QStringLiteral("0"));
    return false;
  }

  // Open until the end of the file is seen.
  FTable.SetOpenEnd(true);
  bool ok = true;
  try {
    // A compressed output (rows.csv.gz, rows.csv.zst) is read through its decompressor, as
    // far as the row limit goes.
    rtl::TFileStream file(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    std::unique_ptr<rtl::TDecompressingStream> decompressed;
    // The compression is chosen from the file name; with none, the file stream is read directly.
    if (const rtl::TCompression c = rtl::CompressionOfFileName(FileName);
        c != rtl::TCompression::None)
      decompressed = std::make_unique<rtl::TDecompressingStream>(file, c, FileName);
    // Both streams are locals, and decompressed is declared after file, so it is destroyed first
    // and never outlives the stream it reads from.
    TLineReader reader(decompressed ? static_cast<rtl::TStream&>(*decompressed) : file, 1024);
    std::vector<TJSONMember> members;
    bool first = true;
    // i == 0 is the header line; with NoHeader the count starts at 1, so the first line is data.
    // Data lines run from 1 to FPreviewMaxLines, so with a header and a limit of 1000 the loop
    // reads up to 1001 lines and keeps 1000.
    for (int64_t i = NoHeader ? 1 : 0; i <= FPreviewMaxLines; ++i) {
      // The end is seen only when it is checked before a further read. If the limit is reached
      // first, OpenEnd stays true and the row count gets a '+'.
      if (reader.EndOfLines()) {
        FTable.SetOpenEnd(false);
        break;
      }
      const rtl::String line = reader.ReadLine();
      // A file that starts with a JSON object is JSON Lines: no header line, every line a
      // record, the keys naming the columns.
      if (first && ParseJSONObjectLine(line, members)) {
        FTable.SetRecords(TPreviewTable::rcJSONLines);
        i = std::max<int64_t>(i, 1);
      }
      first = false;
      // The header line is measured as field text, and data lines are measured as numbered rows.
      FTable.MeasureLine(line, i == 0 ? TPreviewTable::nmFieldText : TPreviewTable::nmNumbered);
      if (i > 0) FTable.Lines().Add(line);  // the header line is no data row
    }
  } catch (const std::exception& e) {
    FTable.SetStatus(rtl::ErrorText(e));
    ok = false;
  }

  QString rows = QString::number(FTable.DataRows());
  // A '+' marks a file that was read only up to the limit.
  if (FTable.OpenEnd()) rows += QLatin1Char('+');
  RowsLabel->setText(rows);
  // JSON Lines have no header line to take or leave.
  NoHeaderCheckBox->setEnabled(FTable.Records() == TPreviewTable::rcDelimited);
  // False only when reading threw; the status then holds the error text.
  return ok;
}
