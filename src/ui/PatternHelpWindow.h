// TPatternHelpWindow: the help on the pattern language and every tag, in a window of its own
// that stays open beside the main window (not modal). It shows the sections of PatternHelp as
// tables in the window's proportional font; each example has an Insert link that hands its
// column line to the owner (InsertLine), which puts it into the columns box.
//
//   auto* help = new TPatternHelpWindow(mainWindow);
//   connect(help, &TPatternHelpWindow::InsertLine, ...);
//   help->show();
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;
class QUrl;

class TPatternHelpWindow : public QWidget {
  Q_OBJECT

 public:
  // AOwner: the window it belongs to (kept above it by the window manager); may be null.
  explicit TPatternHelpWindow(QWidget* AOwner = nullptr);

  // The help as rich text (an HTML document) and as the browser shows it.
  static QString HelpHtml();
  QTextBrowser* Browser() const { return FBrowser; }
  // The examples in the order of their links: link "example:N" inserts Examples()[N].
  static const QStringList& Examples();
  // Activates the example behind ALink as a click on it does (other links do nothing).
  void ActivateLink(const QUrl& ALink);

 signals:
  // An example was activated: its column line (Name=Pattern).
  void InsertLine(const QString& ALine);

 private:
  QTextBrowser* FBrowser = nullptr;
};
