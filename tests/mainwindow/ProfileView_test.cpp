// The Profile tab of the result list: filled by a list run, one card and chart per written
// column, following the palette.
#include "ui/ProfileView.h"

#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QValueAxis>

#include "../ui/QtTestSupport.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormTestSupport.h"
#include "ui/ListViewEx.h"
#include "ui/Memo.h"
#include "ui/QtText.h"

namespace {

// Builds a QString from the bytes of a UTF-8 std::string, passing the size explicitly so the whole
// string is converted, including any embedded zero bytes; it turns profile values into text to
// look for in labels.
QString QS8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

class ProfileViewTest : public TScratchSettingsTest {};

// Sets Window, WindowText, Base, Text and Highlight. The chart test then expects the chart
// background to follow Base and the bar colour to follow Highlight.
QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  p.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  p.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xc9));
  return p;
}

// The memo defines five columns, and the @hidden one is not written, so the profile has four: id,
// price, name and nothing. Because nothing is always NULL, it gets a card but no chart.
TEST_F(ProfileViewTest, AListRunFillsTheProfileTabWithACardPerWrittenColumn) {
  TMainForm f;
  f.show();
  f.ColumnsMemo->setPlainText(
      QStringLiteral("id=%%ROW%%\n@hidden=[a-z]{3}\nprice=%%NUM:0.00,99.99%%\n"
                     "name=%%NULL:10%%(Ann|Bo|Cy)\nnothing=%%NULL:100%%x"));
  f.RowsEdit->setText(QStringLiteral("5000"));
  GenerateAndWait(f);
  // 5001 preview lines are the header line plus the 5000 rows.
  ASSERT_EQ(f.PreviewLines().Count(), 5001);

  // Tab 2 is the Profile tab; showing it hides both result views.
  f.ResultTabSet->setCurrentIndex(2);
  EXPECT_EQ(f.ResultTabSet->tabText(2), QStringLiteral("Profile"));
  EXPECT_FALSE(f.ProfileView->isHidden());
  EXPECT_TRUE(f.ResultView->isHidden());
  EXPECT_TRUE(f.ResultTextView->isHidden());

  // Report columns follow the written columns: 0 id, 1 price, 2 name, 3 nothing. id reaches "5000"
  // on the last row, name is NULL in about a tenth of rows, and nothing is NULL in all 5000.
  const TProfileReport& r = f.ProfileView->Report();
  EXPECT_EQ(r.Rows, 5000u);
  ASSERT_EQ(f.ProfileView->CardCount(), 4);  // the hidden column is not written
  ASSERT_EQ(r.Columns.size(), 4u);
  EXPECT_EQ(r.Columns[0].Max, "5000");
  EXPECT_EQ(r.Columns[1].Kind, TProfileKind::Number);
  EXPECT_GT(r.Columns[2].Nulls, 0u);
  EXPECT_EQ(r.Columns[3].Nulls, 5000u);
  // A chart for each column with values; its bars hold every non-NULL value.
  ASSERT_EQ(f.ProfileView->Charts().size(), 3u);
  // Only three charts exist, so chart i matches report column i for i < 3. The bar heights add up
  // to the non-NULL count, for example 5000 - 0 = 5000 for id.
  for (size_t i = 0; i < 3; ++i) {
    auto* bars = qobject_cast<QBarSeries*>(f.ProfileView->Charts()[i]->series().at(0));
    ASSERT_NE(bars, nullptr);
    qreal sum = 0;
    for (int k = 0; k < bars->barSets().at(0)->count(); ++k) sum += bars->barSets().at(0)->at(k);
    // The bar values are whole counts that a qreal holds exactly, so exact equality is sound here.
    EXPECT_EQ(sum, static_cast<qreal>(r.Columns[i].Rows - r.Columns[i].Nulls)) << i;
  }
  // Cards are found by object name, with one title per card, so index 1 is the price card.
  const auto titles = f.ProfileView->findChildren<QLabel*>(QStringLiteral("ProfileTitle"));
  ASSERT_EQ(titles.size(), 4);
  EXPECT_TRUE(titles[1]->text().contains(QStringLiteral("price")));
  // Values are shown as written, in quotes, never as markup.
  const auto tops = f.ProfileView->findChildren<QLabel*>(QStringLiteral("ProfileTop"));
  ASSERT_FALSE(tops.isEmpty());
  // Each top-value label must start with a literal quote and contain no &quot; entity, which shows
  // values are put in as plain text.
  for (QLabel* top : tops) {
    EXPECT_TRUE(top->text().startsWith(QStringLiteral("most frequent: \"")))
        << top->text().toStdString();
    EXPECT_FALSE(top->text().contains(QStringLiteral("&quot;"))) << top->text().toStdString();
  }

  // The next run starts from nothing: a run of other columns shows only those.
  f.ColumnsMemo->setPlainText(QStringLiteral("only=[ab]"));
  // The second run uses a single column [ab], so there is one card and two distinct values. No
  // card is left over from the five-column run.
  GenerateAndWait(f);
  EXPECT_EQ(f.ProfileView->CardCount(), 1);
  EXPECT_EQ(f.ProfileView->Report().Columns.at(0).Distinct, 2u);
}

TEST_F(ProfileViewTest, ChartsFollowTheLightAndDarkPalette) {
  TProfileView view;
  view.resize(500, 400);
  // Feeds the profile directly: Reset names the columns, then each row is one Add per column and
  // an EndRow. Values i % 7 give seven numbers over 100 rows.
  view.Profile().Reset({"n"});
  for (int i = 0; i < 100; ++i) {
    view.Profile().Column(0).Add(std::to_string(i % 7));
    view.Profile().EndRow();
  }
  // ShowProfile builds the cards and charts from what has been fed so far.
  view.ShowProfile();
  view.show();
  ASSERT_EQ(view.Charts().size(), 1u);
  QChart* chart = view.Charts()[0];
  // Before any palette change, the background already takes the widget's own Base colour.
  EXPECT_EQ(chart->backgroundBrush().color(), view.palette().color(QPalette::Base));

  // Setting the palette restyles the existing chart in place, without a new ShowProfile.
  view.setPalette(DarkPalette());
  EXPECT_EQ(chart->backgroundBrush().color(), QColor(0x1e, 0x1e, 0x1e));
  auto* bars = qobject_cast<QBarSeries*>(chart->series().at(0));
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->barSets().at(0)->color(), QColor(0x3d, 0x8e, 0xc9));
  EXPECT_EQ(chart->theme(), QChart::ChartThemeDark);

  // Clear drops every card and the chart pointers, leaving both counts at zero.
  view.Clear();
  EXPECT_EQ(view.CardCount(), 0);
  EXPECT_TRUE(view.Charts().empty());
}

// A column of eight values, the value i written i + 1 times, with values of three lengths.
TEST_F(ProfileViewTest, TheCardListsWhatQvrnsProfileLists) {
  // The value i is written i + 1 times, giving counts 1 to 8 over 36 rows. "a" is the only
  // one-character value and "hhhh" the only four-character one.
  TProfileView view;
  view.Profile().Reset({"v"});
  const char* values[] = {"a", "bb", "cc", "dd", "ee", "ff", "gg", "hhhh"};
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k <= i; ++k) {
      view.Profile().Column(0).Add(values[i]);
      view.Profile().EndRow();
    }
  view.ShowProfile();
  const TColumnReport& c = view.Report().Columns.at(0);
  // More than five top values are reported, and the single top label must contain every one of
  // them in quotes.
  ASSERT_GT(c.Top.size(), 5u);
  const auto tops = view.findChildren<QLabel*>(QStringLiteral("ProfileTop"));
  ASSERT_EQ(tops.size(), 1);
  for (const TTopValue& t : c.Top)
    EXPECT_TRUE(tops[0]->text().contains(QStringLiteral("\"%1\"").arg(QS8(t.Value))))
        << t.Value << " in " << tops[0]->text().toStdString();
  const auto figures = view.findChildren<QLabel*>(QStringLiteral("ProfileFigures"));
  ASSERT_EQ(figures.size(), 1);
  // The figures label holds markup. It is flattened to plain text so the regex sees only words,
  // with \s+ standing for whatever spacing the layout uses.
  const QString text = QTextDocumentFragment::fromHtml(figures[0]->text()).toPlainText();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("shortest\\s+\"a\""))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("longest\\s+\"hhhh\""))))
      << text.toStdString();
}

// The count axis shows 0, the middle and the largest count: three different labels whenever
// the largest count is not 0.
TEST_F(ProfileViewTest, TheCountAxisLabelsDifferForSmallCounts) {
  // There are most copies of "5" and one "9", so the tallest bar is most and the axis max must
  // equal it.
  for (int most : {1, 2, 3, 7, 10}) {
    TProfileView view;
    view.Profile().Reset({"n"});
    for (int i = 0; i < most; ++i) {
      view.Profile().Column(0).Add("5");
      view.Profile().EndRow();
    }
    view.Profile().Column(0).Add("9");
    view.Profile().EndRow();
    view.ShowProfile();
    ASSERT_EQ(view.Charts().size(), 1u) << most;
    const auto axes = view.Charts()[0]->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1) << most;
    auto* counts = qobject_cast<QValueAxis*>(axes[0]);
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(counts->tickCount(), 3);
    QStringList labels;
    const QByteArray format = counts->labelFormat().toLatin1();
    // Formats min, midpoint and max with the axis's own printf format. With most = 1 these are 0,
    // 0.5 and 1, so the format must keep them apart.
    for (double v : {counts->min(), (counts->min() + counts->max()) / 2, counts->max()})
      labels += QString::asprintf(format.constData(), v);
    EXPECT_EQ(counts->max(), most) << most;
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), 3)
        << most << ": " << labels.join(QStringLiteral(" / ")).toStdString();
  }
}

}  // namespace
