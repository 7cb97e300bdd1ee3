// The main window on screens and fonts users have: built with the desktop font at 9, 12 and
// 16 points and for screens of 96, 120 and 144 DPI, it fits, shows every control whole and
// cuts no caption.
//
// A screen's DPI is modelled as Qt 6 applies it: windows are laid out in logical pixels of
// 96 DPI and drawn scaled by DPI / 96, so a 1366 x 768 screen at 120 DPI holds 1092 x 614
// logical pixels, and a 9-point font is 12 logical pixels high at every DPI. The test sets
// the application font in points and checks the window against the screen's logical size.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>

#include "MainFormTestSupport.h"
#include "mainwindow/LivePreview.h"
#include "mainwindow/MainForm.h"
#include "ui/ListViewEx.h"
#include "ui/Memo.h"

namespace {

// A 1366 x 768 screen less what is not the window's: a 32-pixel panel, a 30-pixel title bar
// and 4-pixel borders, in physical pixels.
constexpr int kScreenWidth = 1366, kScreenHeight = 768;
constexpr int kPanel = 32, kTitleBar = 30, kBorder = 4;
// More than the spacing between the boxes of the window's columns.
constexpr int kMoreThanSpacing = 12;

// The room a window's client area has on that screen at ADpi, in logical pixels.
QSize ClientRoom(int ADpi) {
  const double scale = 96.0 / ADpi;
  return QSize(static_cast<int>((kScreenWidth - 2 * kBorder) * scale),
               static_cast<int>((kScreenHeight - kPanel - kTitleBar - kBorder) * scale));
}

QString Name(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                   : w->objectName();
}

// A control of the form: named by the form (Qt's own parts of a control are named qt_...
// or not at all), or a tab bar.
bool IsControl(const QWidget* w) {
  if (qobject_cast<const QTabBar*>(w)) return true;
  const QString name = w->objectName();
  return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Caption text as drawn: without the '&' of a mnemonic.
QString Drawn(QString text) {
  text.replace(QLatin1String("&&"), QLatin1String("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// What is wrong with the window as it is shown now: controls outside it, visible siblings
// that share pixels, captions cut.
QStringList Faults(QWidget* window) {
  QStringList faults;
  const QRect inside = window->rect();
  QList<QWidget*> all = window->findChildren<QWidget*>();
  all.removeIf([](QWidget* w) { return w->isWindow() || !IsControl(w) || !w->isVisible(); });
  for (QWidget* w : all) {
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!inside.contains(r))
      faults += QStringLiteral("%1 at %2,%3 %4x%5 is outside the window")
                    .arg(Name(w))
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height());
    if (r.width() <= 0 || r.height() <= 0) faults += Name(w) + QStringLiteral(" has no room");
  }
  for (int i = 0; i < all.size(); ++i)
    for (int j = i + 1; j < all.size(); ++j) {
      QWidget *a = all[i], *b = all[j];
      if (a->parentWidget() != b->parentWidget()) continue;
      // Views stacked in one place take turns by being raised.
      if (a->parentWidget()->layout() && qobject_cast<QStackedLayout*>(a->parentWidget()->layout()))
        continue;
      if (a->geometry().intersects(b->geometry()))
        faults += Name(a) + QStringLiteral(" and ") + Name(b) + QStringLiteral(" overlap");
    }
  for (QWidget* w : all) {
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
      const QRect room = label->contentsRect();
      const bool cut = label->wordWrap()
                           ? label->heightForWidth(label->width()) > label->height()
                           : fm.horizontalAdvance(Drawn(label->text())) > room.width() ||
                                 fm.height() > room.height();
      if (cut) faults += Name(w) + QStringLiteral(" cuts its caption");
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
      const QSize need = button->sizeHint();
      if (fm.horizontalAdvance(Drawn(button->text())) > button->width() ||
          button->width() < need.width() || button->height() < need.height())
        faults += Name(w) + QStringLiteral(" cuts its caption");
    }
    if (auto* box = qobject_cast<QComboBox*>(w);
        box && box->width() < box->minimumSizeHint().width())
      faults += Name(w) + QStringLiteral(" cuts its items");
    if (auto* group = qobject_cast<QGroupBox*>(w);
        group && fm.horizontalAdvance(Drawn(group->title())) > group->width())
      faults += Name(w) + QStringLiteral(" cuts its title");
    if (auto* bar = qobject_cast<QTabBar*>(w))
      for (int t = 0; t < bar->count(); ++t) {
        const QRect tab = bar->tabRect(t);
        if (fm.horizontalAdvance(Drawn(bar->tabText(t))) > tab.width() ||
            !bar->rect().contains(tab))
          faults += Name(w) + QStringLiteral(" cuts tab ") + Drawn(bar->tabText(t));
      }
  }
  return faults;
}

// Lets the window's layouts take in every change made to it.
void Settle(QWidget& AWindow) {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    AWindow.layout()->activate();
  }
}

class MainFormFitTest : public TScratchSettingsTest {
 protected:
  MainFormFitTest() : FDesktopFont(QApplication::font()) {}
  ~MainFormFitTest() override { QApplication::setFont(FDesktopFont); }

  // The window with the desktop font at APoints, and the controls a run shows (the
  // progress, Break, a pattern warning, a long result) shown too.
  std::unique_ptr<TMainForm> NewForm(int APoints) {
    QFont font = FDesktopFont;
    font.setPointSize(APoints);
    QApplication::setFont(font);
    auto f = std::make_unique<TMainForm>();
    f->show();
    QApplication::processEvents();
    f->PatternWarningsLabel->setText(
        QStringLiteral("2 warnings (all in the tooltip). column Phone: \\d is a literal d here; "
                       "use [0-9]"));
    f->PatternWarningsLabel->show();
    f->BreakButton->show();
    f->RunProgressBar->show();
    for (QWidget* w : std::initializer_list<QWidget*>{f->ElapsedTitleLabel, f->ElapsedLabel,
                                                      f->ProcessedTitleLabel, f->ProcessedLabel})
      w->show();
    f->ProcessedLabel->setText(QStringLiteral("1,234,567,890"));
    f->FileCompletedLabel->setText(QStringLiteral("Completed. 12345678 rows generated."));
    f->FileCompletedLabel->show();
    f->SQLCompletedLabel->setText(
        QStringLiteral("12345678 rows generated in 123457 INSERT statements. The first 1000000 "
                       "lines are shown."));
    f->SQLCompletedLabel->show();
    Settle(*f);
    return f;
  }

  // The least size of the window with any result page shown (a page's own least size counts
  // while it is shown).
  static QSize LeastOnEveryPage(TMainForm& f) {
    QSize least;
    for (int page = 0; page < f.ResultPages->count(); ++page) {
      f.ResultPages->setCurrentIndex(page);
      Settle(f);
      least = least.expandedTo(f.minimumSize());
    }
    f.ResultPages->setCurrentIndex(pgList);
    Settle(f);
    return least;
  }

  // The faults of the window at its current size on each result page in turn.
  static QStringList FaultsOnEveryPage(TMainForm& f) {
    QStringList faults;
    for (int page = 0; page < f.ResultPages->count(); ++page) {
      f.ResultPages->setCurrentIndex(page);
      QApplication::processEvents();
      for (const QString& fault : Faults(&f))
        faults += f.ResultPages->tabText(page) + QStringLiteral(": ") + fault;
    }
    f.ResultPages->setCurrentIndex(pgList);
    return faults;
  }

  QFont FDesktopFont;
};

TEST_F(MainFormFitTest, TheWindowTakesTheDesktopFont) {
  for (int points : {9, 12, 16}) {
    auto f = NewForm(points);
    EXPECT_EQ(f->font().pointSize(), points);
    EXPECT_EQ(f->ColumnsMemo->font().pointSize(), points);
    EXPECT_EQ(f->CloseButton->font().pointSize(), points);
  }
}

// At each DPI and font: at its least size and at the size of a 1366 x 768 screen the window
// shows every control whole, apart from its siblings and with its caption uncut. Where the
// screen is claimed, the least size fits on it.
TEST_F(MainFormFitTest, FitsTheScreenAndCutsNothingAtEachDpiAndFont) {
  struct Case {
    int dpi, points;
    bool fitsScreen;
  } cases[] = {{96, 9, true},    {96, 12, true}, {96, 16, true},   {120, 9, true},  {120, 12, true},
               {120, 16, false}, {144, 9, true}, {144, 12, false}, {144, 16, false}};
  // Laid out in pixels of 96 DPI, also on a screen of another DPI (QUORVANE_SCREEN_DPI names
  // the one the test program was started on), which draws them scaled.
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_EQ(screen->logicalDotsPerInch(), 96);
  if (const int dpi = qEnvironmentVariableIntValue("QUORVANE_SCREEN_DPI")) {
    ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), dpi / 96.0);
  }
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.dpi) + " DPI, " + std::to_string(c.points) + " pt";
    auto f = NewForm(c.points);
    const QSize least = LeastOnEveryPage(*f);
    const QSize room = ClientRoom(c.dpi);
    if (c.fitsScreen) {
      EXPECT_LE(least.width(), room.width()) << where;
      EXPECT_LE(least.height(), room.height()) << where;
    }
    f->resize(least);
    QApplication::processEvents();
    EXPECT_EQ(FaultsOnEveryPage(*f).join(QStringLiteral("\n")).toStdString(), "")
        << where << ", least size " << least.width() << "x" << least.height();
    // Where the least size has no room for the live preview, a little more height shows it,
    // whole like the rest.
    if (!f->LivePreview->isVisible()) {
      f->resize(least.width(), least.height() + f->LivePreview->LeastHeight() + kMoreThanSpacing);
      Settle(*f);
      EXPECT_TRUE(f->LivePreview->isVisible()) << where;
      EXPECT_EQ(FaultsOnEveryPage(*f).join(QStringLiteral("\n")).toStdString(), "")
          << where << ", least size with the preview " << f->width() << "x" << f->height();
    }
    if (!c.fitsScreen) continue;
    f->resize(room);
    QApplication::processEvents();
    EXPECT_EQ(f->size(), room) << where;
    EXPECT_EQ(FaultsOnEveryPage(*f).join(QStringLiteral("\n")).toStdString(), "")
        << where << ", screen size " << room.width() << "x" << room.height();
  }
}

// The place below the columns box: with the live preview turned off it takes no room (the
// stored sets follow the columns at the column's usual spacing); a panel put there shows
// between the columns, with their warnings, and the stored sets, and the window stays whole.
TEST_F(MainFormFitTest, APanelInThePreviewPlaceShowsBelowTheColumnsBox) {
  auto f = NewForm(9);
  f->LivePreviewCheckBox->setChecked(false);
  Settle(*f);
  const auto gapAfter = [](const QWidget* above, const QWidget* below) {
    return below->y() - (above->geometry().bottom() + 1);
  };
  const int spacing = gapAfter(f->ColumnsListBox, f->MacroTagsLabel);
  EXPECT_EQ(gapAfter(f->PatternWarningsLabel, f->StoredColumnsLabel), spacing);

  auto* panel = new QLabel(QStringLiteral("Preview"));
  panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  panel->setObjectName(QStringLiteral("PreviewPanel"));
  f->PreviewPlace->addWidget(panel);
  Settle(*f);
  EXPECT_EQ(panel->parentWidget(), f.get());
  EXPECT_GT(gapAfter(f->PatternWarningsLabel, panel), 0);
  EXPECT_GT(gapAfter(panel, f->StoredColumnsLabel), 0);
  // Grown, the window gives the panel a part of the new height too.
  const int panelHeight = panel->height();
  f->resize(f->width(), f->height() + 300);
  Settle(*f);
  EXPECT_GT(panel->height(), panelHeight);
  f->resize(LeastOnEveryPage(*f));
  EXPECT_EQ(FaultsOnEveryPage(*f).join(QStringLiteral("\n")).toStdString(), "");

  delete panel;
  Settle(*f);
  EXPECT_EQ(gapAfter(f->PatternWarningsLabel, f->StoredColumnsLabel), spacing);
}

// Tab goes down the inputs, then down the options, then to the pages and the window's
// buttons, whatever the layouts did with the places.
TEST_F(MainFormFitTest, TabGoesDownTheInputsThenTheOptionsThenThePages) {
  auto f = NewForm(9);
  const QList<QWidget*> order{f->ColumnsMemo,
                              f->LivePreviewCheckBox,
                              f->LivePreview->Table(),
                              f->ColumnsNameEdit,
                              f->ColumnsSaveButton,
                              f->ColumnsListBox,
                              f->ColumnsLoadButton,
                              f->ColumnsDeleteButton,
                              f->MacroMemo,
                              f->RotateAsPatternsCheckBox,
                              f->RotateMemo,
                              f->RowsEdit,
                              f->SeedEdit,
                              f->DelimiterEdit,
                              f->QuoteCheckBox,
                              f->QuoteEdit,
                              f->HeadersCheckBox,
                              f->AliasSymbolCheckBox,
                              f->AliasSymbolComboBox,
                              f->GenerateButton,
                              f->BreakButton,
                              f->PredefinedTagsCheckBox,
                              f->PredefinedTagsMemo,
                              f->ResultPages,
                              f->CloseButton,
                              f->DataSetButton,
                              f->HelpButton};
  QList<QWidget*> chain;
  QWidget* w = f.get();
  do {
    chain += w;
    w = w->nextInFocusChain();
  } while (w != f.get());
  int before = -1;
  for (QWidget* control : order) {
    const int at = static_cast<int>(chain.indexOf(control));
    EXPECT_GT(at, before) << control->objectName().toStdString();
    before = at;
  }
}

// The desktop's font changed while the window is open: the window takes it, and its least
// size and the room of its boxes follow, nothing cut.
TEST_F(MainFormFitTest, AFontChangeWhileOpenLaysTheWindowOutAgain) {
  auto f = NewForm(9);
  const QSize least9 = LeastOnEveryPage(*f);
  const int memo9 = f->RotateMemo->height();
  QFont font = FDesktopFont;
  font.setPointSize(16);
  QApplication::setFont(font);
  Settle(*f);
  EXPECT_EQ(f->font().pointSize(), 16);
  const QSize least16 = LeastOnEveryPage(*f);
  EXPECT_GT(least16.width(), least9.width());
  EXPECT_GT(least16.height(), least9.height());
  EXPECT_GT(f->RotateMemo->height(), memo9);
  f->resize(least16);
  EXPECT_EQ(FaultsOnEveryPage(*f).join(QStringLiteral("\n")).toStdString(), "");
}

}  // namespace
