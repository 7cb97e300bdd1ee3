// TMainForm: the result views of the list and SQL pages (what they show, their
// label, copying their rows).
#include <algorithm>
#include <string>
#include <vector>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

#include "mainwindow/MainForm.h"
#include "ui/ListViewEx.h"
#include "ui/PreviewTable.h"
#include "ui/ProfileView.h"
#include "ui/QtText.h"

void TMainForm::ClearPreview() {
  FListStoppedEarly = false;
  ResultView->clearSelection();
  ResultTextView->clearSelection();
  ResultView->SetItemsCount(0);
  ResultView->ClearColumns();
  ResultTextView->SetItemsCount(0);
  ProfileView->Clear();
  FPreview->Clear();
  ListMemoChange();
}

void TMainForm::MeasurePreviewLine(const rtl::String& Line) {
  FPreview->MeasureLine(Line, TPreviewTable::nmFieldText);
}

void TMainForm::MeasureCollectedLines(int AFirst) {
  // Runs on the window's thread after the worker has ended; the window handles its events
  // every tenth of a second, input included (Generate and the pages are disabled then, so
  // a click on them is dropped, not kept for later).
  QElapsedTimer sinceRepaint;
  sinceRepaint.start();
  FPreview->MeasureLines(AFirst, [&sinceRepaint] {
    if (sinceRepaint.elapsed() < 100) return;
    QCoreApplication::processEvents();
    sinceRepaint.restart();
  });
}

void TMainForm::ShowPreview() {
  FPreview->ShowIn(*ResultView);
  ResultTextView->SetItemsCount(FPreview->Lines().Count());  // as many as it can show
  ResultTextView->InvalidateData();
  ListMemoChange();
}

void TMainForm::ResultView2Data(TListItem& Item) {
  const TLineStore& lines = FPreview->Lines();
  if (FPreview->ColumnNames().Count() == 0)
    Item.Caption = FPreview->Status();
  else if (Item.Index >= lines.Count())
    Item.Caption = u"...";
  else
    Item.Caption = lines[Item.Index];
}

void TMainForm::SQLMemoData(TListItem& Item) {
  if (Item.Index >= 0 && Item.Index < FSQLLines.Count()) Item.Caption = FSQLLines[Item.Index];
}

void TMainForm::ShowSQLLines() {
  SQLMemo->SetItemsCount(FSQLLines.Count());
  // One column as wide as the longest statement (found by its length; measured once), so
  // the view scrolls sideways like a text box instead of cutting lines short.
  int64_t longest = -1;
  size_t longestSize = 0;
  for (int64_t i = 0; i < SQLMemo->ItemsCount(); ++i) {
    if (FSQLLines.Utf8(i).size() > longestSize) {
      longestSize = FSQLLines.Utf8(i).size();
      longest = i;
    }
  }
  const QFontMetrics fm(SQLMemo->font());
  const int text = longest < 0 ? 0 : fm.horizontalAdvance(QS(FSQLLines[longest]));
  // Lines of other characters may be a little wider than the longest one in bytes. Short
  // lines fill the view beside its vertical scroll bar, and no more.
  const int room =
      SQLMemo->viewport()->width() - (SQLMemo->verticalScrollBar()->isVisible()
                                          ? 0
                                          : SQLMemo->verticalScrollBar()->sizeHint().width());
  SQLMemo->horizontalHeader()->resizeSection(
      0, std::max(room, text + text / 8 + fm.averageCharWidth() * 4));
  SQLMemo->InvalidateData();
}

QString TMainForm::SelectedLinesText(TListViewEx& AView) const {
  const std::vector<int> rows = AView.SelectedIndexes();
  QString text;
  const auto add = [&text](const QString& line) {
    text += line;
    text += QStringLiteral("\r\n");
  };
  // Lines straight from a store: their UTF-8 bytes are joined and decoded once, so a
  // select-all of a million lines makes no string per line.
  const auto fromStore = [&rows](const TLineStore& store, int first) {
    std::string bytes;
    size_t size = 0;
    for (int row : rows) {
      if (row + first < store.Count()) size += store.Utf8(row + first).size() + 2;
    }
    bytes.reserve(size);
    for (int row : rows) {
      if (row + first < store.Count())
        bytes.append(store.Utf8(row + first)).append("\r\n");
      else
        bytes.append("...\r\n");
    }
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  };
  if (&AView == SQLMemo) return fromStore(FSQLLines, 0);
  if (FPreview->Status().empty() && FPreview->ColumnNames().Count() > 0)
    return fromStore(FPreview->Lines(), &AView == ResultView ? FPreview->FirstRow() : 0);
  const TLineStore& lines = FPreview->Lines();
  for (int row : rows) {
    if (&AView == ResultView) {
      add(QS(FPreview->RowLine(row)));
    } else if (FPreview->ColumnNames().Count() == 0) {
      add(QS(FPreview->Status()));
    } else {
      add(row < lines.Count() ? QS(lines[row]) : QStringLiteral("..."));
    }
  }
  return text;
}

void TMainForm::CopyActionClick() {
  if (FPopupSource != ResultView && FPopupSource != ResultTextView && FPopupSource != SQLMemo)
    return;
  QGuiApplication::clipboard()->setText(SelectedLinesText(*FPopupSource));
}

void TMainForm::CopySelectedRows(TListViewEx& AView) {
  FPopupSource = &AView;
  CopyActionClick();
}

void TMainForm::ResultTabSetChange(int NewTab) {
  ResultView->setVisible(NewTab != 1 && NewTab != 2);
  ResultTextView->setVisible(NewTab == 1);
  ProfileView->setVisible(NewTab == 2);
}

void TMainForm::ListMemoChange() {
  // The rows of the table: the header line is none. A view shows fewer than 2^31 rows (and
  // fewer still for tall rows): the label says when the list holds more.
  const int64_t rows = FPreview->DataRows();
  const int64_t shown = ResultView->ItemsCount();
  const QString stopped =
      FListStoppedEarly ? QStringLiteral(", stopped early by Break") : QString();
  ResultLabel->setText(shown < rows ? QStringLiteral("Result list (%1%2, the first %3 shown):")
                                          .arg(rows)
                                          .arg(stopped)
                                          .arg(shown)
                                    : QStringLiteral("Result list (%1%2):").arg(rows).arg(stopped));
  ResultLabel->adjustSize();
}
