/*
 * A window that opens a data set file, shows its tables with their row counts and relations, lets
 * each table's column lines be edited, previews a table's first rows, and generates the set into a
 * folder, an SQLite file or PostgreSQL. Generate copies the data set into a worker thread that
 * runs TDataSetRun; the worker records the current table, each finished table and the final
 * outcome under FRunMutex. A timer on the GUI thread reads these in PollRun, updates the progress
 * controls, and ends the run once FFinished is set. FShowingTable keeps changes made by the code
 * to the list and the memo from being taken as user edits.
 */
#include "mainwindow/DataSetForm.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dataset/DataSetCheck.h"
#include "dataset/DataSetFile.h"
#include "dataset/DataSetRows.h"
#include "dataset/DataSetWrite.h"
#include "db/DatabaseOutputs.h"
#include "generator/RowProgram.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/Random.h"
#include "run/RowSource.h"
#include "ui/Memo.h"
#include "ui/QtText.h"

namespace {

// How often the window looks at a run's progress.
constexpr int kPollMs = 100;

QString Count(int64_t AValue) { return QString::number(AValue); }

// "orders: 1200 of 2543 rows".
QString ProgressText(const QString& ATable, int64_t ADone, int64_t ATotal) {
  return ATable + QStringLiteral(": ") + Count(ADone) + QStringLiteral(" of ") + Count(ATotal) +
         QStringLiteral(" rows");
}

// A refused or failed run's problem as one line: the file, the table's line, the message.
QString ProblemLine(const TDataSetDescription& ADataSet, const TDataSetOutcome& AOutcome) {
  return QS(DataSetProblemText(OutcomeProblem(ADataSet, AOutcome)));
}

}  // namespace

// A fixed count reads "1 row" or "N rows". A per-parent count gives its range: min 1, max 5 and
// mean 2.5 give "about 2.5 (1 to 5) per orders row". Equal bounds give a single number, and a mean
// of 0 is left out.
QString TableRowsText(const TTableDescription& ATable) {
  if (!ATable.PerParent())
    return Count(ATable.rows) +
           (ATable.rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
  const TChildCount& c = ATable.perParent;
  // Range part: "3" when min equals max, else "1 to 5".
  QString count =
      c.min == c.max ? Count(c.min) : Count(c.min) + QStringLiteral(" to ") + Count(c.max);
  if (c.mean > 0)
    count = QStringLiteral("about ") + QString::number(c.mean) + QStringLiteral(" (") + count +
            QStringLiteral(")");
  return count + QStringLiteral(" per ") + QS(ATable.parent) + QStringLiteral(" row");
}

// Lists the per-parent parent, then each table named by a Ref relation, once each in the order
// met, e.g. "per parent: customers; refers to: products, stores". Returns empty text when there is
// neither.
QString TableRelationsText(const TDataSetDescription& ADataSet, size_t ATable) {
  QStringList parts;
  const TTableDescription& table = ADataSet.tables[ATable];
  if (table.PerParent()) parts += QStringLiteral("per parent: ") + QS(table.parent);
  QStringList refers;
  for (const TTableRelation& r : TableRelations(ADataSet, ATable))
    if (r.kind == TRelationKind::Ref && !refers.contains(QS(r.table))) refers += QS(r.table);
  if (!refers.isEmpty()) parts += QStringLiteral("refers to: ") + refers.join(QStringLiteral(", "));
  return parts.join(QStringLiteral("; "));
}

// A seed is drawn here and again at each open. It is used only when neither the seed box nor the
// file gives one.
TDataSetForm::TDataSetForm(QWidget* AParent) : QWidget(AParent, Qt::Window) {
  setObjectName(QStringLiteral("DataSetForm"));
  setWindowTitle(QStringLiteral("Data Set"));
  FProgress = std::make_unique<TProgress>();
  FDone = std::make_unique<TMsgEvent>();
  FDrawnSeed = rtl::ClockSeed();
  CreateControls();
  FPollTimer = new QTimer(this);
  FPollTimer->setInterval(kPollMs);
  connect(FPollTimer, &QTimer::timeout, this, [this] { PollRun(); });
  UpdateButtons();
}

// Closing during a run asks the worker to break and waits for it, so the this pointer the worker
// captured stays valid until it ends.
TDataSetForm::~TDataSetForm() {
  if (FWorker.joinable()) {
    FBreakAsked = true;
    FWorker.join();
  }
}

void TDataSetForm::CreateControls() {
  // Sets the object name and returns the widget, so a control is created and named in one
  // expression.
  auto named = [](auto* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  auto* top = new QVBoxLayout(this);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("Data set file:"), this));
  FileEdit = named(new QLineEdit(this), "FileEdit");
  // Read-only: the path changes only through Open and Save.
  FileEdit->setReadOnly(true);
  fileRow->addWidget(FileEdit, 1);
  OpenButton = named(new QPushButton(QStringLiteral("Open..."), this), "OpenButton");
  SaveButton = named(new QPushButton(QStringLiteral("Save"), this), "SaveButton");
  SaveButton->setToolTip(
      QStringLiteral("Writes the tables, columns and tags back to the file. The file's "
                     "comments and layout are not kept."));
  fileRow->addWidget(OpenButton);
  fileRow->addWidget(SaveButton);
  top->addLayout(fileRow);

  auto* splitter = named(new QSplitter(Qt::Horizontal, this), "DataSetSplitter");
  auto* left = new QWidget(splitter);
  auto* leftBox = new QVBoxLayout(left);
  leftBox->setContentsMargins(0, 0, 0, 0);
  leftBox->addWidget(new QLabel(QStringLiteral("Tables:"), left));
  TablesList = named(new QTreeWidget(left), "TablesList");
  TablesList->setColumnCount(3);
  TablesList->setHeaderLabels(
      {QStringLiteral("Table"), QStringLiteral("Rows"), QStringLiteral("Relations")});
  TablesList->setRootIsDecorated(false);
  TablesList->header()->setStretchLastSection(true);
  leftBox->addWidget(TablesList, 2);
  leftBox->addWidget(new QLabel(QStringLiteral("Problems:"), left));
  ProblemsMemo = named(new QPlainTextEdit(left), "ProblemsMemo");
  ProblemsMemo->setReadOnly(true);
  ProblemsMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  leftBox->addWidget(ProblemsMemo, 1);

  auto* right = new QWidget(splitter);
  auto* rightBox = new QVBoxLayout(right);
  rightBox->setContentsMargins(0, 0, 0, 0);
  rightBox->addWidget(new QLabel(QStringLiteral("Columns (ColumnName=RegExp):"), right));
  // Tab moves on, as in the main window's boxes; Ctrl+Tab types a TAB.
  ColumnsMemo = named(new TMemo(right), "ColumnsMemo");
  rightBox->addWidget(ColumnsMemo, 1);
  auto* previewRow = new QHBoxLayout;
  PreviewButton = named(new QPushButton(QStringLiteral("Preview"), right), "PreviewButton");
  PreviewButton->setToolTip(QStringLiteral("Shows the table's first rows as a run makes them"));
  previewRow->addWidget(PreviewButton);
  previewRow->addStretch(1);
  rightBox->addLayout(previewRow);
  PreviewTable = named(new QTableWidget(right), "PreviewTable");
  PreviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows one text line high, as in the main window's lists.
  PreviewTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  rightBox->addWidget(PreviewTable, 2);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  top->addWidget(splitter, 1);

  auto* output = new QGridLayout;
  output->addWidget(new QLabel(QStringLiteral("Make into:"), this), 0, 0);
  TargetComboBox = named(new QComboBox(this), "TargetComboBox");
  TargetComboBox->addItems({QStringLiteral("Folder (one CSV file per table)"),
                            QStringLiteral("SQLite file"), QStringLiteral("PostgreSQL")});
  output->addWidget(TargetComboBox, 0, 1);
  TargetEdit = named(new QLineEdit(this), "TargetEdit");
  output->addWidget(TargetEdit, 0, 2);
  BrowseButton = named(new QPushButton(QStringLiteral("Browse..."), this), "BrowseButton");
  output->addWidget(BrowseButton, 0, 3);
  output->addWidget(new QLabel(QStringLiteral("Seed:"), this), 1, 0);
  SeedEdit = named(new QLineEdit(this), "SeedEdit");
  SeedEdit->setPlaceholderText(QStringLiteral("the file's seed, else one drawn at opening"));
  output->addWidget(SeedEdit, 1, 1);
  auto* runRow = new QHBoxLayout;
  GenerateButton = named(new QPushButton(QStringLiteral("Generate"), this), "GenerateButton");
  BreakButton = named(new QPushButton(QStringLiteral("Break"), this), "BreakButton");
  runRow->addWidget(GenerateButton);
  runRow->addWidget(BreakButton);
  ProgressBar = named(new QProgressBar(this), "ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  runRow->addWidget(ProgressBar, 1);
  // Row 1, column 2, spanning two columns: the run buttons and the bar sit beside the seed box,
  // under the target edit and the browse button.
  output->addLayout(runRow, 1, 2, 1, 2);
  output->setColumnStretch(2, 1);
  top->addLayout(output);
  ProgressLabel = named(new QLabel(this), "ProgressLabel");
  top->addWidget(ProgressLabel);
  ResultLabel = named(new QLabel(this), "ResultLabel");
  ResultLabel->setWordWrap(true);
  ResultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addWidget(ResultLabel);

  connect(OpenButton, &QPushButton::clicked, this, [this] { OpenButtonClick(); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveFile(); });
  connect(PreviewButton, &QPushButton::clicked, this, [this] { Preview(); });
  connect(GenerateButton, &QPushButton::clicked, this, [this] { Generate(); });
  connect(BreakButton, &QPushButton::clicked, this, [this] { Break(); });
  connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });
  connect(TablesList, &QTreeWidget::currentItemChanged, this, [this] { TableSelected(); });
  connect(ColumnsMemo, &QPlainTextEdit::textChanged, this, [this] { ColumnsEdited(); });
  connect(TargetComboBox, &QComboBox::currentIndexChanged, this, [this] { TargetChanged(); });
  // Called once here so that the placeholder and the browse button match the initial target.
  TargetChanged();
  // Wide enough for a table's row count and relations beside its name.
  const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
  resize(em * 104, fontMetrics().height() * 40);
  // The tables side gets 11/20 of the width and the columns side 9/20.
  splitter->setSizes({width() * 11 / 20, width() * 9 / 20});
}

void TDataSetForm::OpenButtonClick() {
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("Open Data Set"), FileEdit->text(),
                                   QStringLiteral("Data set files (*.toml);;All files (*)"));
  if (!path.isEmpty()) OpenFile(path);
}

void TDataSetForm::BrowseButtonClick() {
  QString path;
  // A folder target takes an existing directory. The other target that reaches this takes a file
  // name, and choosing an existing file asks no overwrite question. For PostgreSQL the browse
  // button is disabled.
  if (TargetComboBox->currentIndex() == tgFolder)
    path = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder of the tables' files"),
                                             TargetEdit->text());
  else
    path =
        QFileDialog::getSaveFileName(this, QStringLiteral("SQLite file"), TargetEdit->text(),
                                     QStringLiteral("SQLite files (*.db *.sqlite);;All files (*)"),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
  if (!path.isEmpty()) TargetEdit->setText(path);
}

void TDataSetForm::TargetChanged() {
  const bool postgres = TargetComboBox->currentIndex() == tgPostgreSQL;
  // Browsing means nothing for a connection string, and the target may not change during a run.
  BrowseButton->setEnabled(!postgres && !Running());
  // A connection string may hold a password: it is typed for each run and never stored.
  TargetEdit->setPlaceholderText(
      postgres ? QStringLiteral("host=... dbname=... user=... (not saved)")
      : TargetComboBox->currentIndex() == tgFolder ? QStringLiteral("a folder")
                                                   : QStringLiteral("a .db file"));
}

// A file that cannot be read whole is still shown with its read problems, but FReadWhole false
// keeps Save and Generate disabled. Only a file read whole is checked with CheckDataSet, whose
// problems then replace those of the read.
bool TDataSetForm::OpenFile(const QString& APath) {
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  const bool read = ReadDataSetFile(RS(APath), dataSet, problems);
  if (read) problems = CheckDataSet(dataSet);
  FDataSet = std::move(dataSet);
  FReadWhole = read;
  // Each opened file gets a newly drawn seed.
  FDrawnSeed = rtl::ClockSeed();
  FileEdit->setText(APath);
  // The old preview belongs to the previous file, so it is emptied.
  PreviewTable->clear();
  PreviewTable->setRowCount(0);
  PreviewTable->setColumnCount(0);
  ShowTables();
  ShowProblems(problems);
  ResultLabel->setText(read
                           ? QString()
                           : QStringLiteral("The file has problems: correct them in the file and "
                                            "open it again (it cannot be saved or made as read)."));
  UpdateButtons();
  return read;
}

void TDataSetForm::ShowTables() {
  // Keeps the selected position (0 when none) so the same index is selected after refilling,
  // clamped to the new last row.
  const int keep = std::max(SelectedTable(), 0);
  // Clearing and adding items fire currentItemChanged; TableSelected ignores those calls while
  // this flag is set.
  FShowingTable = true;
  TablesList->clear();
  for (size_t t = 0; t < FDataSet.tables.size(); ++t) {
    const TTableDescription& table = FDataSet.tables[t];
    auto* item = new QTreeWidgetItem(
        TablesList, {QS(table.name), TableRowsText(table), TableRelationsText(FDataSet, t)});
    // The table's index in FDataSet.tables, which SelectedTable reads back.
    item->setData(0, Qt::UserRole, static_cast<int>(t));
    item->setToolTip(2, item->text(2));
  }
  for (int c = 0; c < 3; ++c) TablesList->resizeColumnToContents(c);
  FShowingTable = false;
  // Setting the current item fires TableSelected, which fills the memo. With no tables,
  // TableSelected is called directly so that the memo is emptied and disabled.
  if (TablesList->topLevelItemCount() > 0)
    TablesList->setCurrentItem(
        TablesList->topLevelItem(std::min(keep, TablesList->topLevelItemCount() - 1)));
  else
    TableSelected();
}

void TDataSetForm::ShowProblems(const std::vector<TDataSetProblem>& AProblems) {
  QStringList lines;
  for (const TDataSetProblem& p : AProblems) lines += QS(DataSetProblemText(p));
  ProblemsMemo->setPlainText(lines.isEmpty() ? QStringLiteral("No problems found.")
                                             : lines.join(QLatin1Char('\n')));
}

// Returns -1 when no item is current.
int TDataSetForm::SelectedTable() const {
  const QTreeWidgetItem* item = TablesList->currentItem();
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TDataSetForm::TableSelected() {
  if (FShowingTable) return;
  const int t = SelectedTable();
  // setPlainText fires textChanged; the flag keeps ColumnsEdited from rewriting the table's
  // columns with the text just loaded.
  FShowingTable = true;
  QStringList lines;
  if (t >= 0)
    for (int i = 0; i < FDataSet.tables[static_cast<size_t>(t)].columns.Count(); ++i)
      lines += QS(FDataSet.tables[static_cast<size_t>(t)].columns.Get(i));
  ColumnsMemo->setPlainText(lines.join(QLatin1Char('\n')));
  ColumnsMemo->setEnabled(t >= 0);
  FShowingTable = false;
  UpdateButtons();
}

// Each edit rebuilds the selected table's column list from the memo's nonblank lines, so blank
// lines typed between columns are not kept in the data set.
void TDataSetForm::ColumnsEdited() {
  const int t = SelectedTable();
  if (FShowingTable || t < 0) return;
  rtl::TStringList& columns = FDataSet.tables[static_cast<size_t>(t)].columns;
  columns.Clear();
  for (const QString& line : ColumnsMemo->toPlainText().split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) columns.Add(RS(line));
  // The relations follow the columns as typed.
  if (QTreeWidgetItem* item = TablesList->currentItem())
    item->setText(2, TableRelationsText(FDataSet, static_cast<size_t>(t)));
}

// A typed seed wins when it parses as an unsigned 64-bit number. Otherwise the file's seed is
// used, then the one drawn at opening; "abc" or an empty box falls through.
uint64_t TDataSetForm::Seed() const {
  bool ok = false;
  const qulonglong typed = SeedEdit->text().trimmed().toULongLong(&ok);
  if (ok) return typed;
  return FDataSet.seed ? *FDataSet.seed : FDrawnSeed;
}

void TDataSetForm::Preview() {
  const int t = SelectedTable();
  if (t < 0) return;
  PreviewTable->clear();
  PreviewTable->setRowCount(0);
  PreviewTable->setColumnCount(0);
  // Counting the rows of a per-parent table takes a while for a parent of many millions of
  // rows (about 2.5 s for 100,000,000): the cursor says so.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  // The check's problems are shown whether or not the run can be prepared.
  std::vector<TDataSetProblem> problems = CheckDataSet(FDataSet);
  TProgress progress;
  TMsgEvent done;
  // A local run with its own progress and event: rows are only made in memory for the table below,
  // and nothing is written.
  TDataSetRun run(progress, done);
  run.SetSeed(Seed());
  // A data set that cannot be prepared shows its problem line and leaves the preview empty.
  if (!run.Prepare(FDataSet)) {
    ResultLabel->setText(ProblemLine(FDataSet, run.Outcome()));
    ShowProblems(problems);
    return;
  }
  ShowProblems(problems);
  // The table is found by name in the prepared run; when it is not found, the preview stays empty
  // and the headers stay unset.
  const int index = run.Rows().FindTable(FDataSet.tables[static_cast<size_t>(t)].name);
  if (index < 0) return;
  const TDataSetTable& table = run.Rows().Table(index);
  const std::vector<rtl::String>& names = table.program->ColumnNames();
  PreviewTable->setColumnCount(static_cast<int>(names.size()));
  QStringList headers;
  for (const rtl::String& name : names) headers += QS(name);
  PreviewTable->setHorizontalHeaderLabels(headers);
  // At most kPreviewRows rows, and fewer for a smaller table: a table of 3 rows shows 3.
  const int rows = static_cast<int>(std::min<int64_t>(table.rows, kPreviewRows));
  PreviewTable->setRowCount(rows);
  try {
    auto cursor = run.Rows().RowsOf(index)->NewCursor();
    // Table rows are numbered from 1, so the widget's row r shows Make(r + 1).
    cursor->Start(1);
    for (int r = 0; r < rows; ++r) {
      const TRowState& row = cursor->Make(r + 1);
      // Fills only as many cells as both the names and the row's values cover; a NULL shows as an
      // empty cell.
      for (size_t c = 0; c < names.size() && c < row.Values().size(); ++c)
        PreviewTable->setItem(
            r, static_cast<int>(c),
            new QTableWidgetItem(row.Nulls()[c] ? QString() : QS(row.Values()[c])));
    }
    ResultLabel->setText(QStringLiteral("Preview of ") + QS(table.description.name) +
                         QStringLiteral(": the first ") + Count(rows) + QStringLiteral(" of ") +
                         Count(table.rows) + QStringLiteral(" rows, seed ") +
                         QString::number(run.Seed()) + QStringLiteral("."));
  } catch (const std::exception& e) {
    // An error while making rows keeps the rows made so far and shows the error instead of the
    // summary.
    ResultLabel->setText(QS(rtl::ErrorText(e)));
  }
  PreviewTable->resizeColumnsToContents();
}

// Saves to APath, or to the shown file when APath is empty. QSaveFile writes to a temporary file
// and replaces the target only on commit, so a failed write leaves the old file as it was.
bool TDataSetForm::SaveFile(const QString& APath) {
  const QString path = APath.isEmpty() ? FileEdit->text() : APath;
  // Refuses when there is no path or when the file was not read whole, so a data set read in part
  // is never written back.
  if (path.isEmpty() || !FReadWhole) return false;
  QSaveFile file(path);
  const std::string text = DataSetFileText(FDataSet);
  const bool saved = file.open(QIODevice::WriteOnly) &&
                     file.write(text.data(), static_cast<qint64>(text.size())) ==
                         static_cast<qint64>(text.size()) &&
                     file.commit();
  if (!saved) {
    ResultLabel->setText(QStringLiteral("Cannot save \"") + path + QStringLiteral("\": ") +
                         file.errorString());
    return false;
  }
  // The data set and the shown path now follow the file just saved.
  FDataSet.file = RS(path);
  FileEdit->setText(path);
  ResultLabel->setText(QStringLiteral("Saved \"") + path + QStringLiteral("\"."));
  return true;
}

bool TDataSetForm::Generate() {
  // Only one run at a time, and only for a data set read whole that has at least one table.
  if (Running() || FDataSet.tables.empty() || !FReadWhole) return false;
  TDataSetTarget target;
  // Surrounding blanks are dropped from the folder, file or connection string.
  const QString where = TargetEdit->text().trimmed();
  if (where.isEmpty()) {
    ResultLabel->setText(TargetComboBox->currentIndex() == tgPostgreSQL
                             ? QStringLiteral("Type the PostgreSQL connection string first.")
                             : QStringLiteral("Choose where the tables go first."));
    return false;
  }
  if (TargetComboBox->currentIndex() == tgFolder) {
    target.folder = RS(where);
  } else {
    target.kind = TDataSetTargetKind::Database;
    target.output.kind = TOutputKind::Database;
    target.output.database = TargetComboBox->currentIndex() == tgSQLite ? TDatabaseKind::SQLite
                                                                        : TDatabaseKind::PostgreSQL;
    target.output.location = RS(where);
  }
  // Resets all run state shared with the worker before it starts, so PollRun sees nothing left
  // from a previous run.
  FBreakAsked = false;
  FFinished = false;
  FTablesDone.clear();
  FTablesShown = 0;
  FRunTable.clear();
  FRunTableRows = 0;
  FOutcome = TDataSetOutcome();
  ResultLabel->clear();
  ProgressLabel->clear();
  ProgressBar->setValue(0);
  // The shared progress object is reused across runs; its break flag and position are cleared
  // here.
  FProgress->SetTerminated(false);
  FProgress->SetPosition(0);
  const uint64_t seed = Seed();
  // The worker gets its own copy of the data set, the target and the seed, so memo edits made
  // during a run do not reach it.
  FWorker = std::thread([this, dataSet = FDataSet, target, seed] {
    TDataSetRun run(*FProgress, *FDone);
    run.SetSeed(seed);
    run.SetDatabaseOpener(OpenDatabaseOutput);
    // Called by the run between steps: passes a break asked on the GUI thread on to the progress,
    // only once.
    const auto pump = [this] {
      if (FBreakAsked && !FProgress->Terminated()) FProgress->BreakClick();
    };
    TDataSetOutcome outcome;
    try {
      if (run.Prepare(dataSet))
        run.Run(
            target, pump,
            [this](const rtl::String& ATable, int64_t ARows) {
              // At the start of each table: records its name and row count for PollRun's live
              // display.
              std::lock_guard lock(FRunMutex);
              FRunTable = QS(ATable);
              FRunTableRows = ARows;
            },
            [this](const TTableOutcome& ATable) {
              // Pairs the finished table's outcome with the row count recorded at its start.
              std::lock_guard lock(FRunMutex);
              FTablesDone.push_back({ATable, FRunTableRows});
            },
            kPollMs);
      outcome = run.Outcome();
    } catch (const std::exception& e) {
      // An exception from Prepare or Run becomes a failed outcome, so the GUI thread always
      // receives an outcome.
      outcome.status = TRunStatus::rsFailed;
      outcome.message = rtl::ErrorText(e);
    }
    // The outcome is stored before FFinished is set, both under the lock, and nothing is written
    // after them.
    std::lock_guard lock(FRunMutex);
    FOutcome = std::move(outcome);
    FFinished = true;
  });
  FPollTimer->start();
  UpdateButtons();
  return true;
}

void TDataSetForm::Break() {
  if (Running()) FBreakAsked = true;
}

void TDataSetForm::PollRun() {
  std::vector<TTableDone> done;
  QString table;
  int64_t total = 0;
  {
    std::lock_guard lock(FRunMutex);
    // Takes only the tables finished since the last poll, so each finished table is reported once.
    done.assign(FTablesDone.begin() + static_cast<std::ptrdiff_t>(FTablesShown), FTablesDone.end());
    FTablesShown = FTablesDone.size();
    table = FRunTable;
    total = FRunTableRows;
  }
  for (const TTableDone& t : done) {
    const int64_t rows = t.outcome.run.Rows;
    ProgressLabel->setText(ProgressText(QS(t.outcome.table), rows, t.rows));
    // A finished table of 0 rows shows as 100%.
    ProgressBar->setValue(t.rows > 0 ? static_cast<int>(rows * 100 / t.rows) : 100);
    emit TableProgress(QS(t.outcome.table), rows, t.rows);
  }
  // When the last finished table is the current one, the live figures below would show a finished
  // table as running, so they are skipped.
  const bool tableDone = !done.empty() && QS(done.back().outcome.table) == table;
  if (!table.isEmpty() && !tableDone && !FFinished) {
    // The position is clamped to the table's rows: a position of 1300 for a 1200-row table shows
    // 1200 and 100%.
    const int64_t rows = std::clamp<int64_t>(FProgress->Position(), 0, total);
    ProgressLabel->setText(ProgressText(table, rows, total));
    ProgressBar->setValue(total > 0 ? static_cast<int>(rows * 100 / total) : 0);
    emit TableProgress(table, rows, total);
  }
  // The worker has stored its outcome; EndRun joins it and reports.
  if (FFinished) EndRun();
}

void TDataSetForm::EndRun() {
  FPollTimer->stop();
  // Setting FFinished is the worker's last step, so the join waits only for the thread to return.
  FWorker.join();
  const TDataSetOutcome& o = FOutcome;
  if (o.status != TRunStatus::rsCompleted) {
    ResultLabel->setText(ProblemLine(FDataSet, o));
  } else if (o.broken) {
    // A broken run names the last table in the outcome and the rows made in it.
    ResultLabel->setText(QStringLiteral("Broken off in table ") + QS(o.tables.back().table) +
                         QStringLiteral(": ") + Count(o.tables.back().run.Rows) +
                         QStringLiteral(" rows made; the tables after it were not."));
  } else {
    // Sums the rows of all tables: three tables of 100, 200 and 50 rows give "Completed: 3 tables,
    // 350 rows."
    int64_t rows = 0;
    for (const TTableOutcome& t : o.tables) rows += t.run.Rows;
    ResultLabel->setText(QStringLiteral("Completed: ") +
                         Count(static_cast<int64_t>(o.tables.size())) +
                         QStringLiteral(" tables, ") + Count(rows) + QStringLiteral(" rows."));
  }
  UpdateButtons();
  emit RunFinished();
}

void TDataSetForm::UpdateButtons() {
  const bool running = Running();
  const bool loaded = !FDataSet.tables.empty() && FReadWhole;
  OpenButton->setEnabled(!running);
  SaveButton->setEnabled(!running && loaded && !FileEdit->text().isEmpty());
  // Preview depends only on a table being selected, not on the run state or on the file being read
  // whole.
  PreviewButton->setEnabled(SelectedTable() >= 0);
  GenerateButton->setEnabled(!running && loaded);
  BreakButton->setEnabled(running);
  TargetComboBox->setEnabled(!running);
  TargetEdit->setEnabled(!running);
  BrowseButton->setEnabled(!running && TargetComboBox->currentIndex() != tgPostgreSQL);
}
