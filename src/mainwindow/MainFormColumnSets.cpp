// TMainForm: the stored column sets: the list of their names, the name box that
// follows it, and Save, Load and Delete.
#include <memory>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

#include "mainwindow/MainForm.h"
#include "mainwindow/MemoLines.h"
#include "settings/StoredSettings.h"
#include "ui/Memo.h"
#include "ui/QtText.h"
#include "ui/VirtualListModel.h"

namespace {

const char16_t* const kNotFound = u"Settings \"%s\" not found";

}  // namespace

void TMainForm::UpdateColumnsListBox() {
  FColumnsListModel->SetCount(FStoredColumnsList->Count());
  SelectNamedColumnSet();
}

void TMainForm::SelectNamedColumnSet() {
  if (FSyncingColumnSets) return;
  FSyncingColumnSets = true;
  const int index = FStoredColumnsList->IndexOfName(RS(ColumnsNameEdit->text()));
  QItemSelectionModel* selection = ColumnsListBox->selectionModel();
  if (index >= 0)
    selection->setCurrentIndex(FColumnsListModel->index(index),
                               QItemSelectionModel::ClearAndSelect);
  else
    selection->clear();
  FSyncingColumnSets = false;
}

void TMainForm::ColumnsNameEditChange() {
  const bool enable = !ColumnsNameEdit->text().isEmpty();
  ColumnsSaveButton->setEnabled(enable);
  ColumnsLoadButton->setEnabled(enable);
  ColumnsDeleteButton->setEnabled(enable);
  // A typed name of a stored set selects it in the list; any other name selects nothing,
  // so the list never shows a set other than the one Load and Delete act on.
  SelectNamedColumnSet();
}

void TMainForm::ColumnsListBoxClick() {
  if (FSyncingColumnSets) return;
  const QModelIndexList selected = ColumnsListBox->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return;
  const int row = selected.first().row();
  if (row < 0 || row >= FStoredColumnsList->Count()) return;
  FSyncingColumnSets = true;
  ColumnsNameEdit->setText(QS(FStoredColumnsList->GetSettings(row).Name()));
  FSyncingColumnSets = false;
}

void TMainForm::ColumnsSaveButtonClick() {
  const rtl::String name = RS(ColumnsNameEdit->text());
  if (name.empty()) return;
  TStoredSettings* set = FStoredColumnsList->GetSettingsByName(name);
  if (!set) {
    const int index = FStoredColumnsList->Add(std::make_unique<TStoredSettings>(name));
    set = &FStoredColumnsList->GetSettings(index);
    UpdateColumnsListBox();
  }
  // All lines of the memo, empty ones included.
  const QStringList lines = ColumnsMemo->toPlainText().split(QLatin1Char('\n'));
  set->Settings().Clear();
  for (const QString& line : lines) set->Settings().Add(RS(line));
}

void TMainForm::ColumnsLoadButtonClick() {
  const rtl::String name = RS(ColumnsNameEdit->text());
  const int index = FStoredColumnsList->IndexOfName(name);
  if (index < 0) {
    Warning(u"Load Settings", kNotFound, {name});
    return;
  }
  SetMemoLines(ColumnsMemo, FStoredColumnsList->GetSettings(index).Settings());
  // Columns of another set: no longer those of the original they were inferred from.
  SetOriginalSource({}, {});
}

void TMainForm::ColumnsDeleteButtonClick() {
  const rtl::String name = RS(ColumnsNameEdit->text());
  const int index = FStoredColumnsList->IndexOfName(name);
  if (index < 0) {
    Warning(u"Delete Settings", kNotFound, {name});
    return;
  }
  // A set is gone for good once deleted: ask first, No being the default answer.
  QMessageBox box(QMessageBox::Question, QStringLiteral("Delete Settings"),
                  QS(rtl::Format(u"Delete the stored columns \"%s\"?",
                                 {FStoredColumnsList->GetSettings(index).Name()})),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes) return;
  FStoredColumnsList->Delete(index);
  UpdateColumnsListBox();
}
