// TMainForm: the Profile page's comparison of the generated data with the original table the
// columns were inferred from, read as qvrn --profile-compare reads it.
#include <QCheckBox>
#include <QFileInfo>

#include "infer/SourceTables.h"
#include "mainwindow/MainForm.h"
#include "rtl/SysUtils.h"
#include "ui/ProfileView.h"
#include "ui/QtText.h"

TMainForm::TFileStamp TMainForm::StampOf(const QString& APath) {
  const QFileInfo info(APath);
  TFileStamp stamp;
  stamp.Exists = info.exists();
  if (stamp.Exists) {
    stamp.Modified = info.lastModified();
    stamp.Size = info.size();
  }
  return stamp;
}

void TMainForm::SetOriginalSource(const QString& APath, const QString& ATable) {
  if (APath == FOriginalPath && ATable == FOriginalTable) return;
  FOriginalPath = APath;
  FOriginalTable = ATable;
  FHasOriginalProfile = false;
  FOriginalProfile = TProfileReport();
  QString source;
  if (!APath.isEmpty()) {
    source = QStringLiteral("Original: %1").arg(QFileInfo(APath).fileName());
    if (!ATable.isEmpty()) source += QStringLiteral(", table %1").arg(ATable);
  }
  ProfileView->SetOriginalSource(source);
  UpdateOriginalComparison();
}

void TMainForm::KeepOriginalProfile(const TProfileReport& AReport, const TFileStamp& AStamp) {
  FOriginalProfile = AReport;
  FOriginalStamp = AStamp;
  FHasOriginalProfile = true;
  // The same file read again: the page shows what was read now.
  if (ProfileView->Original()) ProfileView->SetOriginal(FOriginalProfile);
  UpdateOriginalComparison();
}

void TMainForm::UpdateOriginalComparison() {
  if (FOriginalPath.isEmpty() || !ProfileView->CompareCheckBox()->isChecked()) return;
  // Nothing generated yet: the original is read when there is something to compare.
  if (ProfileView->Report().Columns.empty()) return;
  if (FHasOriginalProfile && StampOf(FOriginalPath) == FOriginalStamp) {
    if (!ProfileView->Original()) ProfileView->SetOriginal(FOriginalProfile);
    emit OriginalCompared();
    return;
  }
  // A reading under way calls this again when it ends.
  if (FOriginalReading) return;
  FOriginalReading = true;
  ProfileView->SetOriginalMessage(
      QStringLiteral("Reading the original %1...").arg(QFileInfo(FOriginalPath).fileName()), false);
  if (FOriginalThread) FOriginalThread->join();  // has ended: it posted its end already
  TTableSourceRequest request;
  request.location = FOriginalPath.toStdString();
  request.table = FOriginalTable.toStdString();
  const TFileStamp stamp = StampOf(FOriginalPath);
  const QString path = FOriginalPath, table = FOriginalTable;
  FOriginalThread = std::make_unique<std::thread>([this, request, stamp, path, table] {
    TProfileReport report;
    rtl::String error;
    try {
      report = ReadSourceTables(request).front()->Report();
    } catch (const std::exception& e) {
      error = rtl::ErrorText(e);
    }
    QMetaObject::invokeMethod(
        this,
        [this, report, error, stamp, path, table] {
          FOriginalReading = false;
          if (path != FOriginalPath || table != FOriginalTable) {
            // Another original was chosen meanwhile (or none): this one is not shown.
            UpdateOriginalComparison();
            return;
          }
          if (!error.empty()) {
            FHasOriginalProfile = false;
            ProfileView->SetOriginalMessage(
                QStringLiteral("Cannot compare with the original: %1").arg(QS(error)), true);
            emit OriginalCompared();
            return;
          }
          FOriginalProfile = report;
          FOriginalStamp = stamp;
          FHasOriginalProfile = true;
          ProfileView->SetOriginal(FOriginalProfile);
          emit OriginalCompared();
        },
        Qt::QueuedConnection);
  });
}
