#include "ui/ProfileView.h"

#include <algorithm>

#include <QAbstractAxis>
#include <QAbstractSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include "profile/ProfileReport.h"

namespace {

QString U8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString Share(uint64_t APart, uint64_t AWhole) {
  return U8(
      PercentText(AWhole == 0 ? 0.0 : static_cast<double>(APart) / static_cast<double>(AWhole)));
}

// The figures of a column as rows of a small two-column table.
QString FiguresHtml(const TColumnReport& c) {
  QString rows;
  const auto row = [&rows](const QString& name, const QString& value) {
    rows += QStringLiteral("<tr><td style=\"padding-right:8px\">%1</td><td>%2</td></tr>")
                .arg(name, value);
  };
  row(QStringLiteral("rows"), QString::number(c.Rows));
  row(QStringLiteral("NULL"), QStringLiteral("%1 (%2)").arg(c.Nulls).arg(Share(c.Nulls, c.Rows)));
  row(QStringLiteral("distinct"), c.DistinctExact
                                      ? QString::number(c.Distinct)
                                      : QStringLiteral("~%1 (estimate)").arg(c.Distinct));
  if (c.Rows > c.Nulls)
    row(QStringLiteral("length"),
        c.MinLength == c.MaxLength ? QString::number(c.MinLength)
                                   : QStringLiteral("%1 .. %2").arg(c.MinLength).arg(c.MaxLength));
  if (c.Rows > c.Nulls) {
    row(QStringLiteral("shortest"), U8(QuotedValue(c.Shortest, c.ShortestCut)).toHtmlEscaped());
    row(QStringLiteral("longest"), U8(QuotedValue(c.Longest, c.LongestCut)).toHtmlEscaped());
  }
  if (!c.Min.empty()) {
    row(QStringLiteral("min"), U8(c.Min).toHtmlEscaped());
    row(QStringLiteral("max"), U8(c.Max).toHtmlEscaped());
  }
  return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">%1</table>").arg(rows);
}

// Plain text: the most frequent values with their shares (the ones qvrn's profile lists); a
// range of shares when the counts are bounds (more distinct values came than there are
// counters).
QString TopText(const TColumnReport& c) {
  QStringList items;
  for (const TTopValue& t : c.Top) {
    const QString share =
        c.TopExact
            ? Share(t.Count, c.Rows)
            : QStringLiteral("%1 to %2").arg(Share(t.MinCount, c.Rows), Share(t.Count, c.Rows));
    items << QStringLiteral("%1 %2").arg(U8(QuotedValue(t.Value, t.Cut)), share);
  }
  if (items.isEmpty()) return QString();
  return QStringLiteral("most frequent: %1").arg(items.join(QStringLiteral(", ")));
}

}  // namespace

TProfileView::TProfileView(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  FContent = new QWidget;
  FContent->setObjectName(QStringLiteral("ProfileContent"));
  FLayout = new QVBoxLayout(FContent);
  FLayout->setContentsMargins(4, 4, 4, 4);
  FLayout->setSpacing(8);
  FEmptyLabel =
      new QLabel(QStringLiteral("Generate a list to see the profile of its columns."), FContent);
  FEmptyLabel->setObjectName(QStringLiteral("ProfileEmptyLabel"));
  FLayout->addWidget(FEmptyLabel);
  FLayout->addStretch(1);
  setWidget(FContent);
}

TProfileView::~TProfileView() = default;

void TProfileView::Clear() {
  for (QWidget* card : FCards) delete card;
  FCards.clear();
  FCharts.clear();
  FReport = TProfileReport();
  FProfile.Reset({});
  FEmptyLabel->show();
}

void TProfileView::ShowProfile() {
  for (QWidget* card : FCards) delete card;
  FCards.clear();
  FCharts.clear();
  FReport = FProfile.Report();
  FEmptyLabel->setVisible(FReport.Columns.empty());
  for (const TColumnReport& column : FReport.Columns) {
    QWidget* card = MakeCard(column);
    FLayout->insertWidget(FLayout->count() - 1, card);
    FCards.push_back(card);
  }
  ApplyPalette();
}

QWidget* TProfileView::MakeCard(const TColumnReport& c) {
  auto* card = new QFrame(FContent);
  card->setObjectName(QStringLiteral("ProfileCard"));
  card->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);

  auto* title =
      new QLabel(QStringLiteral("<b>%1</b> &nbsp;%2")
                     .arg(U8(c.Name).toHtmlEscaped(), QString::fromLatin1(ColumnKindName(c.Kind))),
                 card);
  title->setObjectName(QStringLiteral("ProfileTitle"));
  title->setTextFormat(Qt::RichText);
  layout->addWidget(title);

  auto* body = new QHBoxLayout;
  body->setSpacing(8);
  auto* figures = new QLabel(FiguresHtml(c), card);
  figures->setObjectName(QStringLiteral("ProfileFigures"));
  figures->setTextFormat(Qt::RichText);
  figures->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
  figures->setMinimumWidth(170);
  body->addWidget(figures);

  if (!c.Histogram.empty()) {
    auto* set = new QBarSet(QString());
    uint64_t most = 0;
    for (const TProfileBin& b : c.Histogram) {
      *set << static_cast<qreal>(b.Count);
      most = std::max(most, b.Count);
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setBarWidth(0.9);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);
    auto* categories = new QBarCategoryAxis;
    for (const TProfileBin& b : c.Histogram) categories->append(U8(b.From));
    categories->setLabelsVisible(false);
    categories->setGridLineVisible(false);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto* counts = new QValueAxis;
    counts->setRange(0, static_cast<qreal>(most));
    // Three labels: 0, the middle and the most; an odd most puts the middle at a half.
    counts->setLabelFormat(most % 2 == 0 ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    counts->setTickCount(3);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(counts);
    // Each bar names its range and count when the pointer is over it.
    const std::vector<TProfileBin> bins = c.Histogram;
    const uint64_t rows = c.Rows;
    QObject::connect(set, &QBarSet::hovered, card, [bins, rows](bool on, int index) {
      if (!on || index < 0 || index >= static_cast<int>(bins.size())) {
        QToolTip::hideText();
        return;
      }
      const TProfileBin& b = bins[static_cast<size_t>(index)];
      QToolTip::showText(QCursor::pos(), QStringLiteral("%1 .. %2: %3 (%4)")
                                             .arg(U8(b.From), U8(b.To))
                                             .arg(b.Count)
                                             .arg(Share(b.Count, rows)));
    });

    auto* chartBox = new QVBoxLayout;
    chartBox->setSpacing(0);
    auto* view = new QChartView(chart, card);
    view->setObjectName(QStringLiteral("ProfileChart"));
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setFixedHeight(120);
    view->setMinimumWidth(180);
    chartBox->addWidget(view);
    auto* range = new QLabel(
        QStringLiteral("%1 %2 .. %3, bins of %4")
            .arg(c.HistogramOfLengths ? QStringLiteral("lengths") : QStringLiteral("values"),
                 U8(c.Histogram.front().From), U8(c.Histogram.back().To), U8(c.BinWidth)),
        card);
    range->setTextFormat(Qt::PlainText);
    range->setObjectName(QStringLiteral("ProfileRange"));
    chartBox->addWidget(range);
    body->addLayout(chartBox, 1);
    FCharts.push_back(chart);
  }
  layout->addLayout(body);

  const QString top = TopText(c);
  if (!top.isEmpty()) {
    auto* topLabel = new QLabel(top, card);
    topLabel->setObjectName(QStringLiteral("ProfileTop"));
    topLabel->setTextFormat(Qt::PlainText);
    topLabel->setWordWrap(true);
    topLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(topLabel);
  }
  return card;
}

void TProfileView::ApplyPalette() {
  const QPalette& p = palette();
  const bool dark = p.color(QPalette::Window).lightness() < 128;
  for (QChart* chart : FCharts) {
    // The theme sets fonts and axis colours; the window's own colours go on top of it.
    chart->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setBackgroundBrush(p.color(QPalette::Base));
    chart->setBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->hide();
    for (QAbstractAxis* axis : chart->axes()) {
      axis->setLabelsColor(p.color(QPalette::Text));
      axis->setLinePenColor(p.color(QPalette::Mid));
      axis->setGridLineColor(p.color(QPalette::Midlight));
    }
    for (QAbstractSeries* series : chart->series()) {
      if (auto* bars = qobject_cast<QBarSeries*>(series)) {
        for (QBarSet* set : bars->barSets()) {
          set->setColor(p.color(QPalette::Highlight));
          set->setBorderColor(p.color(QPalette::Highlight).darker(dark ? 80 : 120));
        }
      }
    }
  }
}

void TProfileView::changeEvent(QEvent* AEvent) {
  QScrollArea::changeEvent(AEvent);
  if (AEvent->type() == QEvent::PaletteChange) ApplyPalette();
}
