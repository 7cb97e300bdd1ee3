// TDataSetForm: the window of data sets. It opens a data set file, lists its tables with
// their row counts and relations, shows the file's problems, lets the user edit a table's
// columns and see its first rows (made exactly as a run makes them: the same seed, parents
// and references resolved), saves the data set back to its file, and makes the whole data
// set into a folder, an SQLite file or a PostgreSQL database on a worker thread, with the
// progress of each table and a Break.
//
//   auto* form = new TDataSetForm(mainWindow);   // a window of its own
//   form->OpenFile(u"shop.toml");  form->show();
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QString>
#include <QWidget>

#include "dataset/DataSetRun.h"
#include "run/DataSetDescription.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QTreeWidget;
class TMsgEvent;
class TProgress;

// How a table's row count reads in the list: "1000 rows", "0 to 5 per customers row".
QString TableRowsText(const TTableDescription& ATable);
// The tables a table takes values from: "per parent: customers; refers to: products".
QString TableRelationsText(const TDataSetDescription& ADataSet, size_t ATable);

class TDataSetForm : public QWidget {
  Q_OBJECT

 public:
  enum TTarget { tgFolder, tgSQLite, tgPostgreSQL };
  // The most rows Preview shows.
  static constexpr int kPreviewRows = 20;

  explicit TDataSetForm(QWidget* AParent = nullptr);
  // A run still going is broken off and waited for.
  ~TDataSetForm() override;

  // Reads the file, lists its tables and shows its problems; false when the file had
  // problems that kept it from being read whole (what could be read is listed).
  bool OpenFile(const QString& APath);
  // Writes the data set, with the columns as edited, to APath (its file when empty); false
  // (and a problem shown) when it cannot be written.
  bool SaveFile(const QString& APath = {});
  // Shows the first rows of the selected table in the preview.
  void Preview();
  // Starts making the whole data set into the chosen target; false when nothing started.
  bool Generate();
  void Break();

  bool Running() const { return FWorker.joinable(); }
  const TDataSetDescription& DataSet() const { return FDataSet; }
  // The seed previews and runs use: the one typed, else the file's, else one drawn when the
  // file was opened.
  uint64_t Seed() const;
  // The outcome of the last run (valid once RunFinished has been emitted).
  const TDataSetOutcome& LastOutcome() const { return FOutcome; }

  QLineEdit* FileEdit = nullptr;
  QPushButton* OpenButton = nullptr;
  QPushButton* SaveButton = nullptr;
  QTreeWidget* TablesList = nullptr;
  QPlainTextEdit* ColumnsMemo = nullptr;
  QPushButton* PreviewButton = nullptr;
  QTableWidget* PreviewTable = nullptr;
  QPlainTextEdit* ProblemsMemo = nullptr;
  QLineEdit* SeedEdit = nullptr;
  QComboBox* TargetComboBox = nullptr;
  QLineEdit* TargetEdit = nullptr;
  QPushButton* BrowseButton = nullptr;
  QPushButton* GenerateButton = nullptr;
  QPushButton* BreakButton = nullptr;
  QLabel* ProgressLabel = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* ResultLabel = nullptr;

 signals:
  // A table's progress as shown: rows made of its rows (on the window's thread).
  void TableProgress(const QString& ATable, qint64 ADone, qint64 ATotal);
  void RunFinished();

 private:
  void CreateControls();
  void OpenButtonClick();
  void BrowseButtonClick();
  void ShowTables();
  void ShowProblems(const std::vector<TDataSetProblem>& AProblems);
  void TableSelected();
  void ColumnsEdited();
  void TargetChanged();
  void UpdateButtons();
  void PollRun();
  void EndRun();
  int SelectedTable() const;

  TDataSetDescription FDataSet;
  // The file was read without a problem: only then is it saved over or made (what could be
  // read of a faulty file is not all of it).
  bool FReadWhole = false;
  uint64_t FDrawnSeed = 0;
  bool FShowingTable = false;

  // The run: the worker makes the tables; the window's timer reads what it has reached.
  std::unique_ptr<TProgress> FProgress;
  std::unique_ptr<TMsgEvent> FDone;
  std::thread FWorker;
  QTimer* FPollTimer = nullptr;
  std::atomic<bool> FBreakAsked{false};
  std::atomic<bool> FFinished{false};
  std::mutex FRunMutex;  // guards the fields below while the worker runs
  QString FRunTable;
  int64_t FRunTableRows = 0;
  struct TTableDone {
    TTableOutcome outcome;
    int64_t rows = 0;  // the table's row count
  };
  std::vector<TTableDone> FTablesDone;
  size_t FTablesShown = 0;
  TDataSetOutcome FOutcome;
};
