// TMainForm: Infer Columns...: the columns of a real table (a CSV, JSON Lines or SQLite
// file), inferred on a thread of its own, into the columns box.
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

#include "infer/InferPatterns.h"
#include "infer/SourceTables.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MemoLines.h"
#include "rtl/SysUtils.h"
#include "ui/Memo.h"
#include "ui/QtText.h"

void TMainForm::InferButtonClick() {
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("Infer Columns from a Table"), QString(),
      QStringLiteral("Tables (*.csv *.tsv *.txt *.jsonl *.ndjson *.json *.db *.sqlite *.sqlite3);;"
                     "All files (*)"));
  if (path.isEmpty()) return;
  QString table;
  const std::string file = path.toStdString();
  if (IsSQLiteFile(file)) {
    QStringList names;
    try {
      for (const std::string& name : OpenSQLiteSource(file)->TableNames())
        names << QString::fromStdString(name);
    } catch (const std::exception& e) {
      ShowError(rtl::ErrorText(e));
      return;
    }
    if (names.size() > 1) {
      bool ok = false;
      table = QInputDialog::getItem(this, QStringLiteral("Infer Columns"), QStringLiteral("Table:"),
                                    names, 0, false, &ok);
      if (!ok) return;
    } else if (!names.isEmpty()) {
      table = names.front();
    }
  }
  InferColumnsFrom(path, table);
}

void TMainForm::InferColumnsFrom(const QString& APath, const QString& ATable) {
  if (FInferThread) FInferThread->join();
  InferButton->setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  TTableSourceRequest request;
  request.location = APath.toStdString();
  request.table = ATable.toStdString();
  // The reading goes on beside the event loop; its end comes back to it as a queued call.
  // The file as it is before the reading: its profile, kept for the comparison on the Profile
  // page, stands for the file while it stays so.
  const TFileStamp stamp = StampOf(APath);
  FInferThread = std::make_unique<std::thread>([this, request, APath, ATable, stamp] {
    std::vector<std::string> lines;
    uint64_t rows = 0;
    TProfileReport report;
    rtl::String error;
    try {
      const auto tables = ReadSourceTables(request);
      lines = InferColumnLines(*tables.front(), TInferOptions{});
      rows = tables.front()->Rows();
      report = tables.front()->Report();
    } catch (const std::exception& e) {
      error = rtl::ErrorText(e);
    }
    QMetaObject::invokeMethod(
        this,
        [this, lines, rows, report, error, APath, ATable, stamp] {
          QApplication::restoreOverrideCursor();
          InferButton->setEnabled(true);
          if (!error.empty()) {
            ShowError(error);
          } else {
            rtl::TStringList columns;
            for (const std::string& l : lines) columns.Add(rtl::Utf8ToString(l));
            SetMemoLines(ColumnsMemo, columns);
            RowsEdit->setText(QString::number(rows));
            SetOriginalSource(APath, ATable);
            KeepOriginalProfile(report, stamp);
          }
          emit ColumnsInferred();
        },
        Qt::QueuedConnection);
  });
}
