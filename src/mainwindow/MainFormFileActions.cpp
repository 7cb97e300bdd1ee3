// TMainForm: the actions on files: saving the list's or the SQL page's lines, choosing
// the output file, showing it in the file manager and in the viewer.
#include <exception>
#include <functional>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>

#include "mainwindow/MainForm.h"
#include "rtl/SysUtils.h"
#include "ui/DesktopLauncher.h"
#include "ui/PreviewTable.h"
#include "ui/QtText.h"
#include "viewer/ViewCSVFileForm.h"

// Asks for a file name and runs ASave on it. It returns false when the dialog is cancelled or the
// save throws. A std::exception from ASave is shown with ShowError and does not reach the caller.
// ASql picks the dialog's object name, default suffix and first filter.
bool TMainForm::SaveLinesDialog(const std::function<void(const rtl::String&)>& ASave, bool ASql) {
  QFileDialog dialog(this);
  dialog.setObjectName(ASql ? QStringLiteral("SaveSQLDialog") : QStringLiteral("SaveListDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(ASql ? QStringLiteral("sql") : QStringLiteral("csv"));
  dialog.setNameFilters(
      ASql ? QStringList{QStringLiteral("SQL files (*.sql)"), QStringLiteral("Text files (*.txt)"),
                         QStringLiteral("All files (*)")}
           : QStringList{QStringLiteral("CSV files (*.csv)"), QStringLiteral("Text files (*.txt)"),
                         QStringLiteral("All files (*)")});
  // An accepted dialog with no selected file is treated like a cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  try {
    ASave(RS(dialog.selectedFiles().first()));
  } catch (const std::exception& e) {
    ShowError(rtl::ErrorText(e));
    return false;
  }
  return true;
}

void TMainForm::SaveListButtonClick() {
  // Writes the list run's lines as stored, with the header line first when one was written.
  SaveLinesDialog([this](const rtl::String& file) { FPreview->Lines().SaveToFile(file); }, false);
}

void TMainForm::SaveSQLButtonClick() {
  SaveLinesDialog([this](const rtl::String& file) { FSQLLines.SaveToFile(file); }, true);
}

void TMainForm::BrowseButtonClick() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("SaveListDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("Text files (*.txt)"),
                         QStringLiteral("All files (*)")});
  // Opens the dialog at the current output name, so Browse starts from it.
  if (!OutputFileEdit->text().isEmpty()) dialog.selectFile(OutputFileEdit->text());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OutputFileEdit->setText(dialog.selectedFiles().first());
}

void TMainForm::ExploreButtonClick() {
  const QString name = OutputFileEdit->text();
  if (name.isEmpty()) return;
  // The launcher reports through the callback whether anything was started. Only a failure warns
  // the user, and the warning names the file asked for, captured when the button was pressed.
  FLauncher->ShowFile(name, this, [this, name](bool launched) {
    if (launched) return;
    Warning(u"Explore to file",
            u"Neither a file manager nor a program to open folders could be started to show "
            u"\"%s\".",
            {RS(name)});
  });
}

void TMainForm::ViewOutputFileButtonClick() {
  // With no viewer given to the constructor, the button does nothing.
  if (!FViewer) return;
  // Passes the inverse of Output Header to the viewer.
  FViewer->Execute(u"Output File", RS(OutputFileEdit->text()), !HeadersCheckBox->isChecked(), this);
}
