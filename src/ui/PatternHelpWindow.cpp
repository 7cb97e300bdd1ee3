/*
 * Builds the pattern help as one HTML page from PatternHelpSections and shows it in a QTextBrowser
 * inside a top-level window. Each non-empty example gets a link "example:N", where N counts
 * examples in page order. CollectExamples walks the same sections in the same order and skips the
 * same empty examples, so Examples()[N] is the text behind link N. A click on a link goes through
 * ActivateLink, which turns a valid index into the InsertLine signal.
 */
#include "ui/PatternHelpWindow.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "generator/PatternHelp.h"
#include "ui/QtText.h"

namespace {

constexpr char kExampleScheme[] = "example";

// Every text from the help data passes through here before entering the page, so a "<" or "&" in a
// pattern shows as written instead of being read as markup.
QString Escaped(rtl::StringView AText) { return QS(rtl::String(AText)).toHtmlEscaped(); }

QStringList CollectExamples() {
  QStringList examples;
  for (const TPatternHelpSection& section : PatternHelpSections())
    for (const TPatternHelpItem& item : section.Items)
      if (!item.Example.empty()) examples += QS(rtl::String(item.Example));
  return examples;
}

}  // namespace

TPatternHelpWindow::TPatternHelpWindow(QWidget* AOwner) : QWidget(AOwner, Qt::Window) {
  setObjectName(QStringLiteral("PatternHelpWindow"));
  setWindowTitle(QStringLiteral("Quorvane - Patterns and Tags"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FBrowser = new QTextBrowser(this);
  FBrowser->setObjectName(QStringLiteral("PatternHelpBrowser"));
  // Links act here (Insert), never by leaving the page.
  FBrowser->setOpenLinks(false);
  FBrowser->setOpenExternalLinks(false);
  FBrowser->setHtml(HelpHtml());
  layout->addWidget(FBrowser);
  connect(FBrowser, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& link) { ActivateLink(link); });
  const int em = fontMetrics().averageCharWidth();
  resize(120 * em, 60 * fontMetrics().lineSpacing());
}

const QStringList& TPatternHelpWindow::Examples() {
  // Built on the first call and kept from then on, so the sections are walked for examples only
  // once.
  static const QStringList examples = CollectExamples();
  return examples;
}

void TPatternHelpWindow::ActivateLink(const QUrl& ALink) {
  if (ALink.scheme() != QLatin1String(kExampleScheme)) return;
  bool ok = false;
  // "example:3" has the path "3". A path that is no number, or an index outside the list, emits
  // nothing.
  const int index = ALink.path().toInt(&ok);
  if (ok && index >= 0 && index < Examples().size()) emit InsertLine(Examples().at(index));
}

QString TPatternHelpWindow::HelpHtml() {
  QString html = QStringLiteral(
      "<html><body><p>Each line of the columns box is a column: <code>Name=Pattern</code>. "
      "<b>Insert</b> puts an example into the columns box at the cursor.</p>");
  // Numbers the Insert links. It rises only for items with an example, exactly as CollectExamples
  // skips the others.
  int example = 0;
  for (const TPatternHelpSection& section : PatternHelpSections()) {
    html += QStringLiteral("<h3>%1</h3>").arg(Escaped(section.Title));
    if (!section.Intro.empty()) html += QStringLiteral("<p>%1</p>").arg(Escaped(section.Intro));
    if (!section.Items.empty()) {
      html += QStringLiteral(
          "<table cellspacing=\"0\" cellpadding=\"4\" border=\"1\" width=\"100%\">"
          "<tr><th align=\"left\">Write</th><th align=\"left\">It makes</th>"
          "<th align=\"left\">Example</th></tr>");
      for (const TPatternHelpItem& item : section.Items) {
        QString sample;
        if (!item.Example.empty())
          sample = QStringLiteral("<code>%1</code> <a href=\"%2:%3\">Insert</a>")
                       .arg(Escaped(item.Example), QLatin1String(kExampleScheme))
                       .arg(example++);
        // The three values go in through a single arg call, so a "%1" inside the syntax or meaning
        // text is not replaced a second time.
        html += QStringLiteral("<tr><td><code>%1</code></td><td>%2</td><td>%3</td></tr>")
                    .arg(Escaped(item.Syntax), Escaped(item.Meaning), sample);
      }
      html += QStringLiteral("</table>");
    }
    if (!section.Notes.empty()) html += QStringLiteral("<p>%1</p>").arg(Escaped(section.Notes));
  }
  html += QStringLiteral("<h3>Built-in lists for %%LIST:Name%%</h3><p>%1</p>")
              .arg(QS(BuiltinListNamesText()).toHtmlEscaped());
  html += QStringLiteral("</body></html>");
  return html;
}
