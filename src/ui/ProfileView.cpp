/*
 * Shows a column profile report as a scrolling stack of cards, one per column, each with its
 * figures, a histogram chart and its most frequent values. When an original report is set and the
 * compare box is checked, Redraw pairs columns by name. MarkDifferences then flags the figures
 * that differ beyond the kXxxMark thresholds, and cards show both sides. Every Redraw deletes and
 * rebuilds all cards, then ApplyPalette colours the charts and the legend. FCharts and FCompared
 * are rebuilt with the cards and describe only the current ones.
 */
#include "ui/ProfileView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QAbstractAxis>
#include <QAbstractSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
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
#include "ui/ThemeColors.h"

namespace {

// Takes the length from the string, so the text is not cut at a zero byte.
QString U8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A zero whole gives a share of 0 instead of a division by zero.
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
  // Length, shortest and longest exist only when some row is not NULL; a column of only NULLs
  // shows none of them.
  if (c.Rows > c.Nulls)
    row(QStringLiteral("length"),
        c.MinLength == c.MaxLength ? QString::number(c.MinLength)
                                   : QStringLiteral("%1 .. %2").arg(c.MinLength).arg(c.MaxLength));
  if (c.Rows > c.Nulls) {
    row(QStringLiteral("shortest"), U8(QuotedValue(c.Shortest, c.ShortestCut)).toHtmlEscaped());
    row(QStringLiteral("longest"), U8(QuotedValue(c.Longest, c.LongestCut)).toHtmlEscaped());
  }
  // The min and max rows appear only when Min is set. Max is shown along with it and is not
  // checked on its own.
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

double Ratio(uint64_t APart, uint64_t AWhole) {
  return AWhole == 0 ? 0.0 : static_cast<double>(APart) / static_cast<double>(AWhole);
}

// The share of a column's non-NULL values that are AValue (0 when it is not among its most
// frequent values).
double TopShare(const TColumnReport& AColumn, const std::string& AValue) {
  for (const TTopValue& t : AColumn.Top)
    if (!t.Cut && t.Value == AValue) return Ratio(t.Count, AColumn.Rows - AColumn.Nulls);
  return 0;
}

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is counted from March, so that 29 February falls at its end; January and February
  // belong to the year before.
  y -= m <= 2;
  // Rounds down to whole 400-year eras for negative years too; each era holds 146097 days.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Traced for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, and 584388 + 134685 + 92 - 3 +
  // 306 - 719468 = 0.
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// A value of a range as a number on one scale: numbers as they are, dates in days, date and
// times and times in seconds. False when it does not read so.
bool RangeValue(TProfileKind AKind, const std::string& AText, double& AValue) {
  if (AKind == TProfileKind::Number) {
    char* end = nullptr;
    // Any text that starts with a number reads as that number. Text where strtod reads nothing
    // gives false.
    AValue = std::strtod(AText.c_str(), &end);
    return end != AText.c_str();
  }
  std::vector<int64_t> parts;
  // -1 means no digit has been collected yet, so runs of separators add no parts and each run of
  // digits ends at the next non-digit.
  int64_t part = -1;
  for (const char c : AText) {
    if (c >= '0' && c <= '9') {
      part = (part < 0 ? 0 : part * 10) + (c - '0');
      // A single run of digits above 1000000 makes the whole text unreadable as a range value.
      if (part > 1000000) return false;
    } else if (part >= 0) {
      parts.push_back(part);
      part = -1;
      // For "12:30:45.5" the parts are 12, 30 and 45 when the point is met, so the fraction is
      // dropped. Dates never stop here, so "2024.03.05" still yields three parts.
      if (c == '.' && parts.size() >= 3 && AKind != TProfileKind::Date) break;  // a fraction
    }
  }
  if (part >= 0) parts.push_back(part);
  switch (AKind) {
    case TProfileKind::Date:
      if (parts.size() < 3) return false;
      // Parts 0, 1 and 2 are taken as year, month and day.
      AValue = static_cast<double>(DaysFromCivil(parts[0], parts[1], parts[2]));
      return true;
    case TProfileKind::DateTime:
      if (parts.size() < 5) return false;
      // Seconds are optional: "2024-03-05 10:20" reads as 10 hours, 20 minutes and 0 seconds on
      // that day.
      AValue =
          static_cast<double>(DaysFromCivil(parts[0], parts[1], parts[2]) * 86400 +
                              parts[3] * 3600 + parts[4] * 60 + (parts.size() > 5 ? parts[5] : 0));
      return true;
    case TProfileKind::Time:
      if (parts.size() < 2) return false;
      // "08:15" gives 8 * 3600 + 15 * 60 = 29700 seconds.
      AValue =
          static_cast<double>(parts[0] * 3600 + parts[1] * 60 + (parts.size() > 2 ? parts[2] : 0));
      return true;
    default: return false;
  }
}

// The generated values reach beyond the original's range by more than the share
// TProfileView::kRangeMark of its span. Values that do not read as the kind's compare as
// written.
bool BeyondRange(TProfileKind AKind, const TColumnReport& o, const TColumnReport& g) {
  double oMin = 0, oMax = 0, gMin = 0, gMax = 0;
  if (RangeValue(AKind, o.Min, oMin) && RangeValue(AKind, o.Max, oMax) &&
      RangeValue(AKind, g.Min, gMin) && RangeValue(AKind, g.Max, gMax)) {
    // If kRangeMark were 0.1, an original span of 10..110 would let generated values run from 0 to
    // 120 unmarked.
    const double slack = (oMax - oMin) * TProfileView::kRangeMark;
    return gMin < oMin - slack || gMax > oMax + slack;
  }
  // Texts compare as strings with no slack, so any generated min sorting before the original's
  // min, or max after its max, is marked.
  return g.Min < o.Min || o.Max < g.Max;
}

// The original's bars: the palette's text colour half way to its ground, apart from the
// generated data's highlight in a light and a dark theme alike.
QColor OriginalColor(const QPalette& p) {
  const QColor text = p.color(QPalette::Text), base = p.color(QPalette::Base);
  // Each channel takes 11/20 of the text and 9/20 of the ground. Black text on white gives (0 * 11
  // + 255 * 9) / 20 = 114, a mid grey.
  return QColor((text.red() * 11 + base.red() * 9) / 20,
                (text.green() * 11 + base.green() * 9) / 20,
                (text.blue() * 11 + base.blue() * 9) / 20);
}

QColor GeneratedColor(const QPalette& p) { return p.color(QPalette::Highlight); }

const QString kOriginalSide = QStringLiteral("original");
const QString kNoOriginal =
    QStringLiteral("No original: Infer Columns... names the table to compare with.");
const QString kGeneratedSide = QStringLiteral("generated");

// A figure, in the warning colour and bold when AMarked.
QString Marked(const QString& AText, bool AMarked, const QPalette& p) {
  if (!AMarked) return AText;
  return QStringLiteral("<span style=\"color:%1\"><b>%2</b></span>")
      .arg(WarningTextColor(p).name(), AText);
}

QString NullText(const TColumnReport& c) {
  return QStringLiteral("%1 (%2)").arg(c.Nulls).arg(Share(c.Nulls, c.Rows));
}

QString DistinctText(const TColumnReport& c) {
  // The share is of the non-NULL values: 40 distinct among 100 rows with 20 NULL is 40/80, a ratio
  // of 0.5.
  return QStringLiteral("%1%2 (%3)")
      .arg(c.DistinctExact ? QString() : QStringLiteral("~"))
      .arg(c.Distinct)
      .arg(Share(c.Distinct, c.Rows - c.Nulls));
}

QString LengthText(const TColumnReport& c) {
  // Empty for an all-NULL column, leaving that cell blank.
  if (c.Rows == c.Nulls) return QString();
  return c.MinLength == c.MaxLength ? QString::number(c.MinLength)
                                    : QStringLiteral("%1 .. %2").arg(c.MinLength).arg(c.MaxLength);
}

// The figures of both sides as a table of three columns, the marked differences in the
// warning colour.
QString ComparedFiguresHtml(const TColumnReport& o, const TColumnReport& g,
                            const TProfileView::TDifferenceMarks& m, const QPalette& p) {
  QString rows;
  const auto row = [&rows, &p](const QString& name, const QString& a, const QString& b,
                               bool marked) {
    rows += QStringLiteral(
                "<tr><td style=\"padding-right:8px\">%1</td><td style=\"padding-right:12px\">%2"
                "</td><td>%3</td></tr>")
                .arg(Marked(name, marked, p), a, Marked(b, marked, p));
  };
  rows += QStringLiteral(
      "<tr><td></td><td style=\"padding-right:12px\"><i>original</i></td><td><i>generated</i>"
      "</td></tr>");
  // Row counts are never marked.
  row(QStringLiteral("rows"), QString::number(o.Rows), QString::number(g.Rows), false);
  row(QStringLiteral("NULL"), NullText(o), NullText(g), m.NullShare);
  row(QStringLiteral("distinct (ratio)"), DistinctText(o), DistinctText(g), m.DistinctRatio);
  row(QStringLiteral("length"), LengthText(o), LengthText(g), false);
  if (!o.Min.empty() || !g.Min.empty()) {
    row(QStringLiteral("min"), U8(o.Min).toHtmlEscaped(), U8(g.Min).toHtmlEscaped(), m.Range);
    row(QStringLiteral("max"), U8(o.Max).toHtmlEscaped(), U8(g.Max).toHtmlEscaped(), m.Range);
  }
  return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">%1</table>").arg(rows);
}

// The original's most frequent values with their shares of the non-NULL values in both
// sides, as qvrn's comparison lists them.
QString ComparedTopHtml(const TColumnReport& o, const TColumnReport& g,
                        const TProfileView::TDifferenceMarks& m, const QPalette& p) {
  QStringList items;
  // m.Top was built from o.Top in the same order, so index i names the same original value. It
  // holds at most five entries.
  for (size_t i = 0; i < m.Top.size(); ++i) {
    const TTopValue& t = o.Top[i];
    // Cut values are skipped here, just as MarkDifferences never marks them.
    if (t.Cut) continue;
    const double a = Ratio(t.Count, o.Rows - o.Nulls), b = TopShare(g, t.Value);
    items << Marked(QStringLiteral("%1 %2 / %3")
                        .arg(U8(QuotedValue(t.Value, false)).toHtmlEscaped(), U8(PercentText(a)),
                             U8(PercentText(b))),
                    m.Top[i], p);
  }
  if (items.isEmpty()) return QString();
  return QStringLiteral("most frequent (original / generated): %1")
      .arg(items.join(QStringLiteral(", ")));
}

}  // namespace

bool TProfileView::TDifferenceMarks::Any() const {
  return Kind || NullShare || Range || DistinctRatio ||
         std::find(Top.begin(), Top.end(), true) != Top.end();
}

TProfileView::TDifferenceMarks TProfileView::MarkDifferences(const TColumnReport& o,
                                                             const TColumnReport& g) {
  TDifferenceMarks m;
  m.Kind = o.Kind != g.Kind;
  // Compares the NULL shares of all rows: 10 of 100 against 30 of 100 differ by 0.2, marked when
  // that exceeds kNullShareMark.
  m.NullShare = std::abs(Ratio(g.Nulls, g.Rows) - Ratio(o.Nulls, o.Rows)) > kNullShareMark;
  // Each ratio is taken over its own side's non-NULL values, so sides with different NULL shares
  // still compare.
  m.DistinctRatio = std::abs(Ratio(g.Distinct, g.Rows - g.Nulls) -
                             Ratio(o.Distinct, o.Rows - o.Nulls)) > kDistinctRatioMark;
  // The range is compared only when both kinds match and both sides have a min; a kind mismatch is
  // already marked by Kind.
  if (!m.Kind && !o.Min.empty() && !g.Min.empty()) m.Range = BeyondRange(o.Kind, o, g);
  // Only the original's first five most frequent values are checked. Each entry of m.Top lines up
  // with the same index of o.Top.
  for (size_t i = 0; i < o.Top.size() && i < 5; ++i) {
    const TTopValue& t = o.Top[i];
    // A value missing from the generated top list has a generated share of 0, so an original share
    // above kTopShareMark is then marked.
    m.Top.push_back(!t.Cut && std::abs(TopShare(g, t.Value) - Ratio(t.Count, o.Rows - o.Nulls)) >
                                  kTopShareMark);
  }
  return m;
}

TProfileView::TProfileView(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  FContent = new QWidget;
  FContent->setObjectName(QStringLiteral("ProfileContent"));
  FLayout = new QVBoxLayout(FContent);
  FLayout->setContentsMargins(4, 4, 4, 4);
  FLayout->setSpacing(8);

  FCompareBar = new QWidget(FContent);
  FCompareBar->setObjectName(QStringLiteral("ProfileCompareBar"));
  auto* bar = new QHBoxLayout(FCompareBar);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(12);
  FCompareCheckBox = new QCheckBox(QStringLiteral("Compare with original"), FCompareBar);
  FCompareCheckBox->setObjectName(QStringLiteral("CompareCheckBox"));
  // Checked from the start but disabled until SetOriginalSource names a source, so comparing
  // begins as soon as an original report arrives.
  FCompareCheckBox->setChecked(true);
  // Its caption is never cut: the legend and the source's name give way instead.
  FCompareCheckBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  bar->addWidget(FCompareCheckBox);
  FLegendLabel = new QLabel(FCompareBar);
  FLegendLabel->setObjectName(QStringLiteral("ProfileLegend"));
  FLegendLabel->setTextFormat(Qt::RichText);
  bar->addWidget(FLegendLabel);
  FOriginalLabel = new QLabel(FCompareBar);
  FOriginalLabel->setObjectName(QStringLiteral("ProfileOriginalLabel"));
  FOriginalLabel->setTextFormat(Qt::PlainText);
  FOriginalLabel->setWordWrap(true);
  FOriginalLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bar->addWidget(FOriginalLabel, 1);
  FCompareCheckBox->setEnabled(false);
  FOriginalLabel->setText(kNoOriginal);
  FLayout->addWidget(FCompareBar);
  // Comparing reads the box's state, so the cards are rebuilt for the new state before the owner
  // is told.
  connect(FCompareCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    Redraw();
    emit CompareToggled(on);
  });

  FEmptyLabel =
      new QLabel(QStringLiteral("Generate a list to see the profile of its columns."), FContent);
  FEmptyLabel->setObjectName(QStringLiteral("ProfileEmptyLabel"));
  FLayout->addWidget(FEmptyLabel);
  // The stretch stays last; Redraw inserts the cards just before it.
  FLayout->addStretch(1);
  setWidget(FContent);
}

TProfileView::~TProfileView() = default;

// Only the generated side is emptied; the original source and report stay.
void TProfileView::Clear() {
  FReport = TProfileReport();
  FProfile.Reset({});
  Redraw();
}

void TProfileView::ShowProfile() {
  // The report is copied as FProfile holds it now; later changes show only after the next call.
  FReport = FProfile.Report();
  Redraw();
}

void TProfileView::SetOriginalSource(const QString& ASource) {
  FOriginalSource = ASource;
  // A new source drops any original report from the old one until SetOriginal delivers its own.
  FHasOriginal = false;
  FOriginal = TProfileReport();
  FOriginalProblem = false;
  FOriginalLabel->setText(ASource.isEmpty() ? kNoOriginal : ASource);
  FCompareCheckBox->setEnabled(!ASource.isEmpty());
  Redraw();
}

void TProfileView::SetOriginal(const TProfileReport& AOriginal) {
  FOriginal = AOriginal;
  FHasOriginal = true;
  FOriginalProblem = false;
  // Shows the source name and the original's row count, for example "orders: 1200 rows".
  FOriginalLabel->setText(QStringLiteral("%1: %2 rows").arg(FOriginalSource).arg(FOriginal.Rows));
  Redraw();
}

void TProfileView::SetOriginalMessage(const QString& AMessage, bool AProblem) {
  FHasOriginal = false;
  FOriginal = TProfileReport();
  // With AProblem, ApplyPalette gives the label the warning style; a plain message stays in normal
  // colours.
  FOriginalProblem = AProblem;
  FOriginalLabel->setText(AMessage);
  Redraw();
}

bool TProfileView::Comparing() const {
  return FHasOriginal && !FOriginalSource.isEmpty() && FCompareCheckBox->isChecked();
}

void TProfileView::Redraw() {
  // The charts are owned through their views, which are children of the card, so FCharts is only
  // cleared.
  for (QWidget* card : FCards) delete card;
  FCards.clear();
  FCharts.clear();
  FCompared.clear();
  FEmptyLabel->setVisible(FReport.Columns.empty());
  const auto add = [this](QWidget* card) {
    // Inserting at count() - 1 keeps the stretch below the last card.
    FLayout->insertWidget(FLayout->count() - 1, card);
    FCards.push_back(card);
  };
  // Without generated columns nothing is compared, even with an original set, so no original-only
  // cards appear either.
  if (!Comparing() || FReport.Columns.empty()) {
    for (const TColumnReport& column : FReport.Columns) add(MakeCard(column));
  } else {
    // Returns the first column of that name, so a repeated name pairs only its first occurrence.
    const auto find = [](const TProfileReport& r, const std::string& name) {
      for (size_t i = 0; i < r.Columns.size(); ++i)
        if (r.Columns[i].Name == name) return static_cast<int>(i);
      return -1;
    };
    // Original columns come first in their own order, each paired by name with a generated column
    // or -1. Generated columns without a namesake follow in their order.
    for (size_t i = 0; i < FOriginal.Columns.size(); ++i)
      FCompared.push_back({FOriginal.Columns[i].Name,
                           static_cast<int>(i),
                           find(FReport, FOriginal.Columns[i].Name),
                           {}});
    for (size_t i = 0; i < FReport.Columns.size(); ++i)
      if (find(FOriginal, FReport.Columns[i].Name) < 0)
        FCompared.push_back({FReport.Columns[i].Name, -1, static_cast<int>(i), {}});
    for (TComparedColumn& c : FCompared) {
      // A one-sided column keeps default marks; MakeComparedCard gives it a plain card.
      if (c.Original >= 0 && c.Generated >= 0)
        c.Marks = MarkDifferences(FOriginal.Columns[static_cast<size_t>(c.Original)],
                                  FReport.Columns[static_cast<size_t>(c.Generated)]);
      add(MakeComparedCard(c));
    }
  }
  FLegendLabel->setVisible(Comparing());
  // Colouring runs after the cards exist, because it works on the charts just collected in
  // FCharts.
  ApplyPalette();
}

QWidget* TProfileView::MakeCard(const TColumnReport& c, bool AOriginal) {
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

  if (!c.Histogram.empty())
    body->addLayout(MakeChart(c, card, AOriginal ? kOriginalSide : kGeneratedSide), 1);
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

QLayout* TProfileView::MakeChart(const TColumnReport& c, QWidget* card, const QString& ASide) {
  // ApplyPalette reads this label back and compares it with kOriginalSide to pick the bar colour,
  // so the label must stay the side text.
  auto* set = new QBarSet(ASide);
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
  // The categories are the bins' lower bounds, kept hidden; the tooltip shows each full range.
  for (const TProfileBin& b : c.Histogram) categories->append(U8(b.From));
  categories->setLabelsVisible(false);
  categories->setGridLineVisible(false);
  chart->addAxis(categories, Qt::AlignBottom);
  series->attachAxis(categories);
  auto* counts = new QValueAxis;
  counts->setRange(0, static_cast<qreal>(most));
  // Three labels: 0, the middle and the most; an odd most puts the middle at a half.
  counts->setLabelFormat(most % 2 == 0 ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
  // A most of 7 gives labels 0.0, 3.5 and 7.0; a most of 8 gives 0, 4 and 8.
  counts->setTickCount(3);
  chart->addAxis(counts, Qt::AlignLeft);
  series->attachAxis(counts);
  // Each bar names its range and count when the pointer is over it.
  const std::vector<TProfileBin> bins = c.Histogram;
  const uint64_t rows = c.Rows;
  // The lambda holds its own copies of the bins and row count, so it never points into a report
  // that Clear, ShowProfile or SetOriginal replace while the card is shown.
  QObject::connect(set, &QBarSet::hovered, card, [bins, rows](bool on, int index) {
    // Leaving a bar, or an index outside the bins, hides the tip.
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
  // Two charts share a compared card's width with the figures.
  view->setMinimumWidth(ASide == kOriginalSide || Comparing() ? 120 : 180);
  chartBox->addWidget(view);
  // The range label uses front() and back() of the histogram; every caller builds a chart only for
  // a non-empty histogram.
  auto* range = new QLabel(
      QStringLiteral("%1%2 %3 .. %4, bins of %5")
          .arg(ASide == kOriginalSide ? QStringLiteral("original: ") : QString(),
               c.HistogramOfLengths ? QStringLiteral("lengths") : QStringLiteral("values"),
               U8(c.Histogram.front().From), U8(c.Histogram.back().To), U8(c.BinWidth)),
      card);
  range->setTextFormat(Qt::PlainText);
  range->setObjectName(QStringLiteral("ProfileRange"));
  range->setWordWrap(true);
  chartBox->addWidget(range);
  // Kept so that ApplyPalette can colour the chart; Redraw clears the list when the cards go.
  FCharts.push_back(chart);
  return chartBox;
}

QWidget* TProfileView::MakeComparedCard(const TComparedColumn& AColumn) {
  if (AColumn.Original < 0 || AColumn.Generated < 0) {
    // A column of one side: its own card, told apart.
    const bool original = AColumn.Original >= 0;
    const TColumnReport& c = original ? FOriginal.Columns[static_cast<size_t>(AColumn.Original)]
                                      : FReport.Columns[static_cast<size_t>(AColumn.Generated)];
    // MakeCard is told the side, so the bars of an original-only card take the original colour.
    QWidget* card = MakeCard(c, original);
    auto* only = new QLabel(original ? QStringLiteral("only in the original")
                                     : QStringLiteral("only in the generated data"),
                            card);
    only->setObjectName(QStringLiteral("ProfileOnlyIn"));
    only->setStyleSheet(WarningStyleSheet(palette()));
    // Inserted at 1, the note sits right under the title. The cast holds because MakeCard gives
    // every card a QVBoxLayout.
    static_cast<QVBoxLayout*>(card->layout())->insertWidget(1, only);
    return card;
  }
  const TColumnReport& o = FOriginal.Columns[static_cast<size_t>(AColumn.Original)];
  const TColumnReport& g = FReport.Columns[static_cast<size_t>(AColumn.Generated)];
  const TDifferenceMarks& m = AColumn.Marks;
  const QPalette& p = palette();

  auto* card = new QFrame(FContent);
  card->setObjectName(QStringLiteral("ProfileCard"));
  card->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);
  // When the kinds differ, the title shows "original / generated" marked; otherwise it shows the
  // one kind.
  const QString kinds =
      m.Kind ? Marked(QStringLiteral("%1 / %2").arg(QString::fromLatin1(ColumnKindName(o.Kind)),
                                                    QString::fromLatin1(ColumnKindName(g.Kind))),
                      true, p)
             : QString::fromLatin1(ColumnKindName(o.Kind));
  auto* title = new QLabel(
      QStringLiteral("<b>%1</b> &nbsp;%2").arg(U8(AColumn.Name).toHtmlEscaped(), kinds), card);
  title->setObjectName(QStringLiteral("ProfileTitle"));
  title->setTextFormat(Qt::RichText);
  layout->addWidget(title);

  auto* body = new QHBoxLayout;
  body->setSpacing(8);
  auto* figures = new QLabel(ComparedFiguresHtml(o, g, m, p), card);
  figures->setObjectName(QStringLiteral("ProfileFigures"));
  figures->setTextFormat(Qt::RichText);
  figures->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body->addWidget(figures);
  // Each side with a histogram gets its own chart, so a card shows zero, one or two charts.
  if (!o.Histogram.empty()) body->addLayout(MakeChart(o, card, kOriginalSide), 1);
  if (!g.Histogram.empty()) body->addLayout(MakeChart(g, card, kGeneratedSide), 1);
  layout->addLayout(body);

  const QString top = ComparedTopHtml(o, g, m, p);
  if (!top.isEmpty()) {
    auto* topLabel = new QLabel(top, card);
    topLabel->setObjectName(QStringLiteral("ProfileTop"));
    topLabel->setTextFormat(Qt::RichText);
    topLabel->setWordWrap(true);
    topLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(topLabel);
  }
  return card;
}

void TProfileView::ApplyPalette() {
  const QPalette& p = palette();
  // A window colour with a lightness below 128 of 255 selects the dark chart theme.
  const bool dark = p.color(QPalette::Window).lightness() < 128;
  FLegendLabel->setText(QStringLiteral("<span style=\"color:%1\">&#9632;</span> original &nbsp; "
                                       "<span style=\"color:%2\">&#9632;</span> generated")
                            .arg(OriginalColor(p).name(), GeneratedColor(p).name()));
  // Only the original label gets its stylesheet here; the "only in" labels get theirs when they
  // are built.
  FOriginalLabel->setStyleSheet(FOriginalProblem ? WarningStyleSheet(p) : QString());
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
          const QColor colour =
              set->label() == kOriginalSide ? OriginalColor(p) : GeneratedColor(p);
          set->setColor(colour);
          // QColor::darker with a factor below 100 returns a lighter colour, so the dark theme
          // gets borders brighter than the bar and the light theme darker ones.
          set->setBorderColor(colour.darker(dark ? 80 : 120));
        }
      }
    }
  }
}

void TProfileView::changeEvent(QEvent* AEvent) {
  QScrollArea::changeEvent(AEvent);
  if (AEvent->type() != QEvent::PaletteChange) return;
  // The marks and the legend are coloured text: made again in the new colours.
  if (Comparing()) {
    Redraw();
    return;
  }
  // Without comparing, no card text carries palette colours, so recolouring the charts, legend and
  // source label is enough.
  ApplyPalette();
}
