// Start-up of the desktop program: reads the settings switches (-appsettingsdir,
// -settingsdir DIR, -config FILE), creates the main window and the file viewer, and runs
// the event loop until the main window is closed.
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include "app/ProgramIcon.h"
#include "mainwindow/MainForm.h"
#include "rtl/FileReplace.h"
#include "rtl/Version.h"
#include "settings/AppFolder.h"
#include "ui/ThemeColors.h"
#include "viewer/ViewCSVFileForm.h"

int main(int argc, char* argv[]) {
  // SIGTERM and SIGHUP (logout, shutdown, kill) and Ctrl+C in the terminal that started the
  // program end it as before, but first remove the temporary file of a run or of the
  // settings being written, so the output file stays as it was and nothing is left beside it.
  rtl::HandleEndingSignals(rtl::RemoveTemporaryFilesAndDie);
  // The switches are read from the arguments as given, before Qt takes its own out.
  SetAppCommandLine(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(QLatin1String(kQuorvaneVersion));
  // The menu entry (quorvane.desktop) this program belongs to, and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
  QApplication::setWindowIcon(ProgramIcon());

  TMainForm mainForm;
  TViewCSVFileForm viewer;
  mainForm.SetViewer(&viewer);
  mainForm.OpenOnScreen(QGuiApplication::primaryScreen());
  mainForm.show();

  // QUORVANE_SCREENSHOT=file.png: generate once with the current settings, save a picture
  // of the window after the result is shown, and quit (used to make the README picture).
  // QUORVANE_SCREENSHOT_TAB=N shows result tab N (2: Profile) in the picture, and
  // QUORVANE_SCREENSHOT_PALETTE=dark draws it in a dark palette.
  const QString screenshot = qEnvironmentVariable("QUORVANE_SCREENSHOT");
  if (!screenshot.isEmpty()) {
    if (qEnvironmentVariable("QUORVANE_SCREENSHOT_PALETTE") == QStringLiteral("dark")) {
      QApplication::setStyle(QStringLiteral("Fusion"));
      QApplication::setPalette(DarkPalette());
    }
    const int tab = qEnvironmentVariableIntValue("QUORVANE_SCREENSHOT_TAB");
    QObject::connect(&mainForm, &TMainForm::RunFinished, &app, [&, tab] {
      mainForm.ResultTabSet->setCurrentIndex(tab);
      QTimer::singleShot(300, &app, [&] {
        // Opaque RGB at the strongest compression: every pixel kept, the file small.
        const bool saved = mainForm.grab()
                               .toImage()
                               .convertToFormat(QImage::Format_RGB888)
                               .save(screenshot, "PNG", 0);
        app.exit(saved ? 0 : 1);
      });
    });
    QTimer::singleShot(300, &mainForm, [&] { mainForm.GenerateButton->click(); });
  }
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
  return app.exec();
}
