#include "ui/VForm.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QGuiApplication>
#include <QScreen>

#include "QtTestSupport.h"
#include "ui/QtText.h"

namespace {

TEST(TVFormTest, CopyrightTextFollowsTheYears) {
  // The end year is printed as its offset from 2000 with at least two digits, so 2003 gives 03 and
  // 2105 gives 105; a start year not before the current one prints alone.
  struct Case {
    int start, current;
    const char16_t* company;
    const char16_t* expected;
  } cases[] = {
      {2013, 2026, u"", u"Copyright \u00A9 2013-26"},
      {2026, 2026, u"", u"Copyright \u00A9 2026"},
      {2030, 2026, u"", u"Copyright \u00A9 2030"},
      {2013, 2105, u"", u"Copyright \u00A9 2013-105"},  // three digits after 2099
      {1999, 2003, u"", u"Copyright \u00A9 1999-03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::StringToUtf8(TVForm::FormatCopyrightFor(c.start, c.company, c.current)),
              rtl::StringToUtf8(c.expected))
        << c.start << " " << c.current;
  }
}

TEST(TVFormTest, CopyrightUsesTheClockAndACompanyAfterABlank) {
  const int year = QDate::currentDate().year();
  // Starting in the clock's current year gives that year alone.
  EXPECT_EQ(TVForm::FormatCopyright(year), u"Copyright \u00A9 " + rtl::IntToStr(year));
  const rtl::String withCompany = TVForm::FormatCopyright(year - 1, u"Acme");
  // One year back gives a range ending in the two-digit offset, with the company after a blank.
  EXPECT_EQ(withCompany, rtl::Format(u"Copyright \u00A9 %d-%.2d Acme", {year - 1, year - 2000}));
}

TEST(TVFormTest, WarningShowsAFormattedTextWithAWarningIconAndOkOnly) {
  TestApp();
  TVForm form;
  TBoxSeen seen;
  CloseNextBox(seen);
  form.Warning(u"Load Settings", u"Settings \"%s\" not found", {rtl::String(u"a&b")});
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, QStringLiteral("Load Settings"));
  // The argument replaces %s as written, ampersand included.
  EXPECT_EQ(seen.text, QStringLiteral("Settings \"a&b\" not found"));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(TVFormTest, ShowModalReturnsWhenTheWindowCloses) {
  TestApp();
  TVForm form;
  bool wasModal = false;
  WhenModal([&](QWidget* w) {
    // Recorded inside the modal loop, while the form is still shown modally.
    wasModal = w == &form && form.IsShownModal();
    w->close();
  });
  form.ShowModal();
  EXPECT_TRUE(wasModal);
  // ShowModal has returned once the window closed, and the form no longer counts as modal.
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.IsShownModal());
}

TEST(TVFormTest, KeepOnScreenMovesAFrameInsideOrItsTitleBarOnTheScreen) {
  const QRect avail(0, 30, 1366, 708);  // a panel of 30 pixels at the top
  const struct Case {
    const char* what;
    QRect frame, expected;
  } cases[] = {
      {"inside already", QRect(100, 100, 800, 500), QRect(100, 100, 800, 500)},
      {"past the right and bottom", QRect(900, 400, 800, 500), QRect(566, 238, 800, 500)},
      {"above and left", QRect(-50, 0, 800, 500), QRect(0, 30, 800, 500)},
      // Larger than the screen: the title bar and the left edge stay on it.
      {"too large, centred", QRect(-200, -100, 1766, 908), QRect(0, 30, 1766, 908)},
      {"too high, low down", QRect(100, 200, 800, 900), QRect(100, 200, 800, 900)},
      {"too wide, off the left", QRect(-300, 100, 1400, 500), QRect(0, 100, 1400, 500)},
  };
  // With the area running from y 30 to 738: a frame at 900,400 of 800x500 ends at 1700,900, so it
  // moves to 1366-800=566 and 738-500=238; a frame taller than 708 that starts on the screen keeps
  // its place.
  for (const Case& c : cases) EXPECT_EQ(TVForm::KeepOnScreen(c.frame, avail), c.expected) << c.what;
}

TEST(TVFormTest, OpenOnScreenFitsTheWindowAndItsFrameOnTheScreen) {
  TestApp();
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect avail = screen->availableGeometry();
  const QMargins frame(TVForm::kUsualBorder, TVForm::kUsualTitleBar, TVForm::kUsualBorder,
                       TVForm::kUsualBorder);
  // The room the client area can take once the usual border and title bar are added around it.
  const QSize room = avail.size().shrunkBy(frame);
  const struct Case {
    const char* what;
    QSize least, size, expected;
  } cases[] = {
      {"smaller than the screen", QSize(100, 80), QSize(300, 200), QSize(300, 200)},
      {"larger than the screen", QSize(100, 80), room + QSize(400, 300), room},
      {"least size larger than the screen", room + QSize(50, 40), room + QSize(50, 40),
       room + QSize(50, 40)},
  };
  for (const Case& c : cases) {
    TVForm form;
    form.setMinimumSize(c.least);
    form.resize(c.size);
    form.OpenOnScreen(screen);
    EXPECT_EQ(form.size(), c.expected) << c.what;
    // The frame a window manager adds is on the screen: inside it where it fits, else
    // with its title bar at the top left.
    // (A window's position is its frame's.)
    const QRect outer(form.pos(), form.size().grownBy(frame));
    if (c.expected.width() <= room.width() && c.expected.height() <= room.height()) {
      EXPECT_TRUE(avail.contains(outer)) << c.what;
      // Centred to within two pixels of Manhattan distance.
      EXPECT_LE((outer.center() - avail.center()).manhattanLength(), 2) << c.what;
    } else {
      EXPECT_EQ(outer.topLeft(), avail.topLeft()) << c.what;
    }
  }
}

}  // namespace
