// The Profile page beside the original: after Infer Columns... a list run's profile is shown
// next to the profile of the table the columns came from, column by column, with the
// differences marked; the original is read again off the window's thread when its file
// changed, and a file that cannot be read any more says so.
#include <fstream>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include "MainFormTestSupport.h"
#include "infer/ProfileCompare.h"
#include "ui/Memo.h"
#include "ui/ProfileView.h"
#include "ui/ThemeColors.h"

namespace {

// QUORVANE_TEST_DATA is a path prefix fixed at build time; the tests below find 3000 rows and 12
// columns in this file.
const QString kPeople = QStringLiteral(QUORVANE_TEST_DATA "/infer/people.csv");

class ProfileCompareTest : public TScratchSettingsTest {
 protected:
  // A window whose columns and rows were inferred from APath.
  std::unique_ptr<TMainForm> Inferred(const QString& APath) {
    auto f = ShownMainForm();
    // The spy is attached before the call, so that a signal emitted early is still counted.
    QSignalSpy done(f.get(), &TMainForm::ColumnsInferred);
    // An empty second argument names no table; the SQLite test passes the table's name there.
    f->InferColumnsFrom(APath, {});
    // EXPECT rather than ASSERT because the helper returns a value; on a timeout the test goes on
    // with a form that has no inferred columns and fails later.
    EXPECT_TRUE(done.wait(60000));
    return f;
  }
  // Generates the list and waits until the Profile page shows the comparison or why there
  // is none.
  static void GenerateAndCompare(TMainForm& f) {
    // Attached before generating, since the comparison may already be emitted while
    // GenerateAndWait runs.
    QSignalSpy compared(&f, &TMainForm::OriginalCompared);
    GenerateAndWait(f);
    // count() > 0 covers a signal that came during GenerateAndWait; otherwise it waits up to 60 s
    // for it.
    ASSERT_TRUE(compared.count() > 0 || compared.wait(60000)) << "no comparison shown";
  }
  // Gathers the text of every label in the view with object name AName, in findChildren order.
  static QStringList Texts(const TProfileView& v, const char* AName) {
    QStringList texts;
    for (const QLabel* l : v.findChildren<QLabel*>(QLatin1String(AName))) texts << l->text();
    return texts;
  }
  // Counts the bar sets labelled ASide across all charts; each side adds one set to a chart, so
  // this is the number of charts that draw that side.
  static int BarSets(const TProfileView& v, const QString& ASide) {
    int n = 0;
    for (const QChart* chart : v.Charts())
      for (QAbstractSeries* series : chart->series())
        if (auto* bars = qobject_cast<QBarSeries*>(series))
          for (const QBarSet* set : bars->barSets()) n += set->label() == ASide;
    return n;
  }
};

TEST_F(ProfileCompareTest, InferredColumnsShowBothProfilesForEveryColumn) {
  auto f = Inferred(kPeople);
  // Inferring from a file makes that file the original the later runs are compared with.
  ASSERT_EQ(f->OriginalPath(), kPeople);
  f->RowsEdit->setText(QStringLiteral("800"));
  GenerateAndCompare(*f);
  TProfileView& v = *f->ProfileView;
  ASSERT_TRUE(v.Comparing());
  EXPECT_TRUE(v.CompareCheckBox()->isEnabled());
  EXPECT_EQ(v.OriginalLabel()->text(), QStringLiteral("Original: people.csv: 3000 rows"));

  const TProfileReport& original = *v.Original();
  const TProfileReport& generated = v.Report();
  EXPECT_EQ(original.Rows, 3000u);
  EXPECT_EQ(generated.Rows, 800u);
  ASSERT_EQ(original.Columns.size(), 12u);
  ASSERT_EQ(v.ComparedColumns().size(), 12u);
  ASSERT_EQ(v.CardCount(), 12);
  int originalCharts = 0, generatedCharts = 0;
  // c.Original and c.Generated index into the two reports' Columns, so the loop checks that each
  // side points at a column of the same name.
  for (size_t i = 0; i < 12; ++i) {
    const TProfileView::TComparedColumn& c = v.ComparedColumns()[i];
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Name, original.Columns[i].Name);
    ASSERT_GE(c.Original, 0);
    ASSERT_GE(c.Generated, 0);
    const TColumnReport& o = original.Columns[static_cast<size_t>(c.Original)];
    const TColumnReport& g = generated.Columns[static_cast<size_t>(c.Generated)];
    EXPECT_EQ(g.Name, c.Name);
    EXPECT_EQ(o.Rows, 3000u);
    EXPECT_EQ(g.Rows, 800u);
    // Only a column with a non-empty histogram gets a chart, so these counts are the bar sets
    // expected per side.
    originalCharts += !o.Histogram.empty();
    generatedCharts += !g.Histogram.empty();
  }
  // Each side's chart in its own colour.
  EXPECT_EQ(BarSets(v, QStringLiteral("original")), originalCharts);
  EXPECT_EQ(BarSets(v, QStringLiteral("generated")), generatedCharts);
  // More than 8 of the 12 columns must have charts, so the bar-set checks cannot pass as 0 equals
  // 0.
  EXPECT_GT(originalCharts, 8);
  const QStringList figures = Texts(v, "ProfileFigures");
  ASSERT_EQ(figures.size(), 12);
  // The figures are rich text; ">3000<" matches a whole cell value and not a longer number such as
  // 30000.
  EXPECT_TRUE(figures[0].contains(QStringLiteral(">3000<"))) << figures[0].toStdString();
  EXPECT_TRUE(figures[0].contains(QStringLiteral(">800<"))) << figures[0].toStdString();
  // With every column matched, no card carries an "only in" label.
  EXPECT_TRUE(Texts(v, "ProfileOnlyIn").isEmpty());
}

// The marks follow the figures qvrn --profile-compare reports for the same two profiles.
TEST_F(ProfileCompareTest, MarksFollowTheComparisonsFigures) {
  auto f = Inferred(kPeople);
  // Columns edited after the inference: ages far outside the original's, one status only,
  // half the countries NULL, every email the same.
  QString columns = f->ColumnsMemo->toPlainText();
  // Each memo line is one column, "name=pattern", so a column is rewritten by replacing its line.
  QStringList lines = columns.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    // Each rewrite is aimed at one mark: age at the range, status at the top share, country at the
    // null share, email at the distinct ratio.
    if (line.startsWith(QStringLiteral("age="))) line = QStringLiteral("age=%%NUM:200,300%%");
    if (line.startsWith(QStringLiteral("status="))) line = QStringLiteral("status=gone");
    if (line.startsWith(QStringLiteral("country=")))
      line = QStringLiteral("country=%%NULL:50%%(NL|FR|DE)");
    if (line.startsWith(QStringLiteral("email="))) line = QStringLiteral("email=same@web.com");
  }
  f->ColumnsMemo->setPlainText(lines.join(QLatin1Char('\n')));
  f->RowsEdit->setText(QStringLiteral("2000"));
  GenerateAndCompare(*f);
  TProfileView& v = *f->ProfileView;
  ASSERT_TRUE(v.Comparing());
  // The comparison is worked out again with the library function, so that the view's marks can be
  // checked against the same figures.
  const TProfileComparison cmp = CompareProfiles(*v.Original(), v.Report());
  ASSERT_EQ(cmp.columns.size(), v.ComparedColumns().size());
  for (size_t i = 0; i < cmp.columns.size(); ++i) {
    const TColumnComparison& c = cmp.columns[i];
    const TProfileView::TDifferenceMarks& m = v.ComparedColumns()[i].Marks;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m.Kind, c.originalKind != c.generatedKind);
    // Each share mark is set only when the difference is strictly above the view's threshold.
    EXPECT_EQ(m.NullShare,
              std::abs(c.generatedNullShare - c.originalNullShare) > TProfileView::kNullShareMark);
    EXPECT_EQ(m.DistinctRatio, std::abs(c.generatedDistinctRatio - c.originalDistinctRatio) >
                                   TProfileView::kDistinctRatioMark);
    // k walks c.top in step with the original's Top list: m.Top follows the original's top values,
    // and an original value the comparison leaves out is skipped.
    size_t k = 0;
    for (size_t t = 0; t < m.Top.size(); ++t) {
      if (k < c.top.size() && c.top[k].value == v.Original()->Columns[i].Top[t].Value) {
        EXPECT_EQ(m.Top[t], std::abs(c.top[k].generatedShare - c.top[k].originalShare) >
                                TProfileView::kTopShareMark)
            << c.top[k].value;
        ++k;
      }
    }
    // Every top entry of the comparison must have been matched to one of the original's top
    // values.
    EXPECT_EQ(k, c.top.size());
  }
  // Finds a column's marks by name; a missing name adds a failure and yields empty marks, so the
  // checks after it fail instead of crashing.
  const auto marks = [&v](const std::string& name) {
    for (const auto& c : v.ComparedColumns())
      if (c.Name == name) return c.Marks;
    ADD_FAILURE() << name;
    return TProfileView::TDifferenceMarks{};
  };
  // 200 to 300 lies far outside the original's ages, while the kind stays a number.
  EXPECT_TRUE(marks("age").Range);
  EXPECT_FALSE(marks("age").Kind);
  EXPECT_TRUE(marks("status").Top.at(0));
  EXPECT_TRUE(marks("country").NullShare);
  EXPECT_TRUE(marks("email").DistinctRatio);
  // id was left as inferred, so none of its marks may be set.
  EXPECT_FALSE(marks("id").Any());
  // On failure the full comparison text is printed to show the figures.
  EXPECT_FALSE(marks("signed_up").Range) << ComparisonText(cmp);
  // A marked figure shows in the warning colour.
  const QString warning = WarningTextColor(v.palette()).name();
  int markedCards = 0;
  for (const QString& text : Texts(v, "ProfileFigures")) markedCards += text.contains(warning);
  // age, status, country and email are all marked, so at least three cards contain the warning
  // colour.
  EXPECT_GE(markedCards, 3);
}

TEST(ProfileCompareMarks, ARangeIsMarkedWhenTheGeneratedValuesReachWellBeyondIt) {
  const struct {
    TProfileKind kind;
    const char *oMin, *oMax, *gMin, *gMax;
    bool marked;
  } cases[] = {
      {TProfileKind::Number, "0", "100", "-4", "104", false},  // within 5% of the span
      {TProfileKind::Number, "0", "100", "0", "106", true},    // beyond it
      {TProfileKind::Number, "9", "10", "2", "9.5", true},     // numbers by value, not text
      {TProfileKind::Number, "-5.5", "-1", "-5.6", "-1", false},
      {TProfileKind::Date, "2019-03-07", "2023-11-01", "2019-03-02", "2023-11-30", false},
      {TProfileKind::Date, "2019-03-07", "2023-11-01", "2019-03-07", "2024-06-01", true},
      {TProfileKind::Date, "2020-01-01", "2020-12-31", "2019-12-01", "2020-12-31", true},
      {TProfileKind::DateTime, "2024-01-01 00:00:00", "2024-01-02 00:00:00", "2024-01-01 00:30:00",
       "2024-01-02 01:00:00", false},
      {TProfileKind::DateTime, "2024-01-01 00:00:00", "2024-01-02 00:00:00", "2023-12-31 20:00:00",
       "2024-01-02 00:00:00", true},
      {TProfileKind::Time, "08:00:00", "18:00:00", "07:45:00", "18:00:00", false},
      {TProfileKind::Time, "08:00:00", "18:00:00", "08:00:00", "23:59:59", true},
  };
  for (const auto& c : cases) {
    // Only kind, rows and the textual Min and Max are set; MarkDifferences has to read the bounds
    // according to the kind.
    TColumnReport o, g;
    o.Kind = g.Kind = c.kind;
    o.Rows = g.Rows = 10;
    o.Min = c.oMin, o.Max = c.oMax, g.Min = c.gMin, g.Max = c.gMax;
    EXPECT_EQ(TProfileView::MarkDifferences(o, g).Range, c.marked)
        << c.oMin << " .. " << c.oMax << " against " << c.gMin << " .. " << c.gMax;
  }
}

TEST_F(ProfileCompareTest, ARenamedColumnShowsAsOnlyInOneSide) {
  auto f = Inferred(kPeople);
  // The leading newline limits the match to a line that starts with country=, so no other text is
  // renamed.
  f->ColumnsMemo->setPlainText(f->ColumnsMemo->toPlainText().replace(QStringLiteral("\ncountry="),
                                                                     QStringLiteral("\nland=")));
  f->RowsEdit->setText(QStringLiteral("300"));
  GenerateAndCompare(*f);
  TProfileView& v = *f->ProfileView;
  ASSERT_TRUE(v.Comparing());
  ASSERT_EQ(v.ComparedColumns().size(), 13u);  // the twelve of the original, then "land"
  int both = 0;
  for (const auto& c : v.ComparedColumns()) {
    if (c.Name == "country") {
      EXPECT_GE(c.Original, 0);
      // -1 marks a column that the generated side lacks.
      EXPECT_EQ(c.Generated, -1);
    } else if (c.Name == "land") {
      EXPECT_EQ(c.Original, -1);
      EXPECT_GE(c.Generated, 0);
    } else {
      both += c.Original >= 0 && c.Generated >= 0;
    }
  }
  EXPECT_EQ(both, 11);
  // Columns found only in the generated data come after the original's columns.
  EXPECT_EQ(v.ComparedColumns().back().Name, "land");
  const QStringList only = Texts(v, "ProfileOnlyIn");
  // One label per unmatched column, the original's first.
  ASSERT_EQ(only.size(), 2);
  EXPECT_EQ(only[0], QStringLiteral("only in the original"));
  EXPECT_EQ(only[1], QStringLiteral("only in the generated data"));
}

TEST_F(ProfileCompareTest, BothSidesTakeTheirColoursFromThePalette) {
  auto f = Inferred(kPeople);
  f->RowsEdit->setText(QStringLiteral("200"));
  GenerateAndCompare(*f);
  TProfileView& v = *f->ProfileView;
  ASSERT_TRUE(v.Comparing());
  // Gathers the distinct colours of the bar sets drawn for one side.
  const auto colours = [&v](const QString& ASide) {
    QSet<QRgb> seen;
    for (const QChart* chart : v.Charts())
      for (QAbstractSeries* series : chart->series())
        if (auto* bars = qobject_cast<QBarSeries*>(series))
          for (QBarSet* set : bars->barSets())
            if (set->label() == ASide) seen.insert(set->color().rgb());
    return seen;
  };
  // A light palette built by hand, so that the test does not depend on the platform's default.
  QPalette light;
  light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
  light.setColor(QPalette::Text, Qt::black);
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Highlight, QColor(0x20, 0x70, 0xd0));
  // The colours are read again after each setPalette, so the charts must follow the palette the
  // view is given.
  for (const QPalette& palette : {light, DarkPalette()}) {
    v.setPalette(palette);
    const QColor text = palette.color(QPalette::Text), base = palette.color(QPalette::Base);
    const QSet<QRgb> original = colours(QStringLiteral("original"));
    const QSet<QRgb> generated = colours(QStringLiteral("generated"));
    ASSERT_EQ(original.size(), 1);
    ASSERT_EQ(generated.size(), 1);
    EXPECT_EQ(*generated.begin(), palette.color(QPalette::Highlight).rgb());
    // The original's grey lies between the text and its ground, apart from both.
    const int grey = QColor(*original.begin()).lightness();
    // The grey must keep 40 lightness away from both ends: with black text and a white base it has
    // to fall between 40 and 215.
    EXPECT_GT(grey, std::min(text.lightness(), base.lightness()) + 40);
    EXPECT_LT(grey, std::max(text.lightness(), base.lightness()) - 40);
    // The legend names the original's colour, so it matches the bars.
    EXPECT_TRUE(v.findChild<QLabel*>(QStringLiteral("ProfileLegend"))
                    ->text()
                    .contains(QColor(*original.begin()).name()));
    // The marks follow the palette's warning colour.
    EXPECT_EQ(v.OriginalLabel()->styleSheet(), QString());
  }
}

TEST_F(ProfileCompareTest, TheCheckBoxTurnsTheComparisonOffAndOn) {
  auto f = Inferred(kPeople);
  f->RowsEdit->setText(QStringLiteral("200"));
  GenerateAndCompare(*f);
  TProfileView& v = *f->ProfileView;
  ASSERT_TRUE(v.Comparing());

  // Unchecking drops the comparison but keeps the 12 cards of the generated data.
  v.CompareCheckBox()->click();
  EXPECT_FALSE(v.Comparing());
  EXPECT_TRUE(v.ComparedColumns().empty());
  EXPECT_EQ(v.CardCount(), 12);
  EXPECT_EQ(BarSets(v, QStringLiteral("original")), 0);
  // A run while it is off shows the generated data alone.
  GenerateAndWait(*f);
  EXPECT_FALSE(v.Comparing());
  EXPECT_EQ(BarSets(v, QStringLiteral("original")), 0);

  // The spy is attached before the click, since checking the box again reads the original and
  // emits OriginalCompared.
  QSignalSpy compared(f.get(), &TMainForm::OriginalCompared);
  v.CompareCheckBox()->click();
  ASSERT_TRUE(compared.count() > 0 || compared.wait(60000));
  EXPECT_TRUE(v.Comparing());
  // Turned back on, the original is profiled in full again, with all 3000 rows.
  EXPECT_EQ(v.Original()->Rows, 3000u);
  EXPECT_GT(BarSets(v, QStringLiteral("original")), 0);
}

TEST_F(ProfileCompareTest, AnotherStoredSetOrAnEmptyColumnsBoxDropsTheOriginal) {
  const struct {
    const char* what;
    std::function<void(TMainForm&)> change;
  } cases[] = {
      {"load a stored set",
       [](TMainForm& f) {
         // The inferred text is saved first and put back before loading, so it is the load itself,
         // not a change of text, that must drop the original.
         const QString inferred = f.ColumnsMemo->toPlainText();
         f.ColumnsMemo->setPlainText(QStringLiteral("a=[ab]"));
         f.ColumnsNameEdit->setText(QStringLiteral("other"));
         f.ColumnsSaveButtonClick();
         f.ColumnsMemo->setPlainText(inferred);
         f.ColumnsLoadButtonClick();
       }},
      {"empty the columns box", [](TMainForm& f) { f.ColumnsMemo->clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = Inferred(kPeople);
    f->RowsEdit->setText(QStringLiteral("100"));
    GenerateAndCompare(*f);
    ASSERT_TRUE(f->ProfileView->Comparing());
    c.change(*f);
    // Both changes clear the original's path, which turns the comparison off and disables the
    // check box.
    EXPECT_TRUE(f->OriginalPath().isEmpty());
    EXPECT_FALSE(f->ProfileView->Comparing());
    EXPECT_FALSE(f->ProfileView->CompareCheckBox()->isEnabled());
    EXPECT_TRUE(f->ProfileView->OriginalLabel()->text().startsWith(QStringLiteral("No original")));
    // An empty columns box has nothing to generate, so that case stops here.
    if (f->ColumnsMemo->toPlainText().isEmpty()) continue;
    GenerateAndWait(*f);
    EXPECT_FALSE(f->ProfileView->Comparing());
    // The stored set has the single column a, hence one card.
    EXPECT_EQ(f->ProfileView->CardCount(), 1);
  }
}

TEST_F(ProfileCompareTest, ATableOfAnSQLiteFileIsTheOriginal) {
  const QString db = dir.filePath(QStringLiteral("shop.db"));
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &handle), SQLITE_OK);
  // Table a comes first, so inference has to pick b by the name it is given.
  std::string sql =
      "CREATE TABLE a (x INTEGER); INSERT INTO a VALUES (1);"
      "CREATE TABLE b (id INTEGER PRIMARY KEY, price REAL, tag TEXT);";
  // 400 rows; price is i % 50 plus .5, and tag is NULL whenever i is divisible by 4, which makes
  // 100 NULLs.
  for (int i = 1; i <= 400; ++i)
    sql += "INSERT INTO b VALUES (" + std::to_string(i) + ", " + std::to_string(i % 50) + ".5, " +
           (i % 4 ? "'x'" : "NULL") + ");";
  ASSERT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed before inference, so the whole file is on disk when it is read.
  sqlite3_close(handle);

  auto f = ShownMainForm();
  QSignalSpy done(f.get(), &TMainForm::ColumnsInferred);
  f->InferColumnsFrom(db, QStringLiteral("b"));
  ASSERT_TRUE(done.wait(60000));
  f->RowsEdit->setText(QStringLiteral("90"));
  GenerateAndCompare(*f);
  TProfileView& v = *f->ProfileView;
  ASSERT_TRUE(v.Comparing());
  EXPECT_EQ(v.OriginalLabel()->text(), QStringLiteral("Original: shop.db, table b: 400 rows"));
  // id, price and tag, each found on both sides.
  ASSERT_EQ(v.ComparedColumns().size(), 3u);
  for (const auto& c : v.ComparedColumns()) {
    ASSERT_GE(c.Original, 0) << c.Name;
    ASSERT_GE(c.Generated, 0) << c.Name;
  }
  // Columns[2] is tag, with the 100 NULLs of the rows whose i is divisible by 4.
  EXPECT_EQ(v.Original()->Columns[2].Nulls, 100u);
  EXPECT_EQ(v.Report().Rows, 90u);
}

TEST_F(ProfileCompareTest, AnOriginalThatCannotBeReadAnyMoreSaysSo) {
  const QString copy = dir.filePath(QStringLiteral("people.csv"));
  // A copy, so that removing it leaves the test data alone.
  ASSERT_TRUE(QFile::copy(kPeople, copy));
  auto f = Inferred(copy);
  ASSERT_EQ(f->OriginalPath(), copy);
  // Removed after inference and before generating: the original is read again when the list is
  // generated, and that read fails.
  ASSERT_TRUE(QFile::remove(copy));
  f->RowsEdit->setText(QStringLiteral("100"));
  // OriginalCompared is emitted for the failure too, so the helper returns.
  GenerateAndCompare(*f);
  TProfileView& v = *f->ProfileView;
  EXPECT_FALSE(v.Comparing());
  EXPECT_EQ(v.Original(), nullptr);
  const QString text = v.OriginalLabel()->text();
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("Cannot compare with the original: Cannot read \"") + copy))
      << text.toStdString();
  // The failure text takes the warning style sheet built from the view's palette.
  EXPECT_EQ(v.OriginalLabel()->styleSheet(), WarningStyleSheet(v.palette()));
  // The generated data's own cards still show.
  EXPECT_EQ(v.CardCount(), 12);
  EXPECT_EQ(v.Report().Rows, 100u);
}

TEST_F(ProfileCompareTest, AChangedOriginalIsReadAgainWhileTheWindowAnswers) {
  const QString file = dir.filePath(QStringLiteral("big.csv"));
  {
    std::ofstream out(file.toStdString(), std::ios::binary);
    out << "id,name,amount\n";
    // 3000 rows at inference time.
    for (int i = 1; i <= 3000; ++i) out << i << ",n" << i % 97 << "," << i % 1000 << ".25\n";
  }
  auto f = Inferred(file);
  {
    // The file grows after the inference: its profile is taken again.
    std::ofstream out(file.toStdString(), std::ios::binary | std::ios::app);
    // Growing the file to 600000 rows changes it, so it is profiled again, and the read takes long
    // enough for the timer to show whether the window stays responsive.
    for (int i = 3001; i <= 600000; ++i) out << i << ",n" << i % 97 << "," << i % 1000 << ".25\n";
  }
  f->RowsEdit->setText(QStringLiteral("50"));
  QSignalSpy compared(f.get(), &TMainForm::OriginalCompared);
  GenerateAndWait(*f);
  TProfileView& v = *f->ProfileView;
  // No signal right after generation means the read did not run to its end before GenerateAndWait
  // returned.
  ASSERT_EQ(compared.count(), 0) << "read on the window's thread";
  EXPECT_FALSE(v.Comparing());
  EXPECT_EQ(v.OriginalLabel()->text(), QStringLiteral("Reading the original big.csv..."));
  // The window handles its events while the file is read: a timer every 10 ms keeps firing.
  QElapsedTimer clock;
  clock.start();
  // Times are milliseconds since clock.start(); the first gap is measured from 0.
  qint64 last = 0, longestGap = 0;
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    longestGap = std::max(longestGap, clock.elapsed() - last);
    last = clock.elapsed();
  });
  timer.start(10);
  // wait() runs the event loop, so the timer can fire while the file is read.
  ASSERT_TRUE(compared.wait(120000));
  timer.stop();
  EXPECT_GE(ticks, 5) << clock.elapsed() << " ms";
  // A gap of 500 ms or more between ticks means the event loop was held up by the read.
  EXPECT_LT(longestGap, 500) << ticks << " ticks in " << clock.elapsed() << " ms";
  // RecordProperty adds these figures to gtest's XML output.
  RecordProperty("readMs", static_cast<int>(clock.elapsed()));
  RecordProperty("ticks", ticks);
  RecordProperty("longestGapMs", static_cast<int>(longestGap));
  ASSERT_TRUE(v.Comparing());
  // The read done again counts all 600000 rows, not the 3000 seen at inference.
  EXPECT_EQ(v.Original()->Rows, 600000u);
  EXPECT_EQ(v.Report().Rows, 50u);
}

// Pictures of the comparison for the documentation, light and dark; run by
//   mainwindow_tests --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
// writes docs/screenshots/profile-compare-{light,dark}.png of this source tree (or
// QUORVANE_SCREENSHOT_DIR).
TEST_F(ProfileCompareTest, DISABLED_SaveProfileCompareScreenshots) {
  QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR");
  // Falls back to docs/screenshots two levels above the test data.
  if (folder.isEmpty()) folder = QStringLiteral(QUORVANE_TEST_DATA "/../../docs/screenshots");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Fusion gives the same look on every platform, so the pictures do not depend on the machine.
  QApplication::setStyle(QStringLiteral("Fusion"));
  const std::pair<QString, QPalette> themes[] = {
      {QStringLiteral("light"), QApplication::style()->standardPalette()},
      {QStringLiteral("dark"), DarkPalette()}};
  for (const auto& [theme, palette] : themes) {
    QApplication::setPalette(palette);
    auto f = Inferred(kPeople);
    f->resize(1900, 1040);
    // One column made unlike the original, so that marks show.
    f->ColumnsMemo->setPlainText(f->ColumnsMemo->toPlainText().replace(
        QRegularExpression(QStringLiteral("\nage=[^\n]*")), QStringLiteral("\nage=%%NUM:30,99%%")));
    GenerateAndCompare(*f);
    f->ResultTabSet->setCurrentIndex(2);
    QApplication::processEvents();
    // The cards from amount on: the age column's marks in view.
    const auto cards = f->ProfileView->findChildren<QFrame*>(QStringLiteral("ProfileCard"));
    ASSERT_GE(cards.size(), 5);
    // cards[3]->y() is the card's offset in the scrolled content, so this puts that card at the
    // top of the view.
    f->ProfileView->verticalScrollBar()->setValue(cards[3]->y());
    QApplication::processEvents();
    // RGB888 drops the alpha channel before saving.
    const QImage image = f->grab().toImage().convertToFormat(QImage::Format_RGB888);
    const QString file =
        folder + QStringLiteral("/profile-compare-") + theme + QStringLiteral(".png");
    // PNG is lossless; quality 0 asks for the strongest compression.
    EXPECT_TRUE(image.save(file, "PNG", 0)) << file.toStdString();
  }
  // The loop ends on the dark palette, so the standard one is put back for any later test in the
  // same process.
  QApplication::setPalette(QApplication::style()->standardPalette());
}

}  // namespace
