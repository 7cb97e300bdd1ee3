#include "ui/VForm.h"

#include <gtest/gtest.h>

#include <QDate>

#include "QtTestSupport.h"
#include "ui/QtText.h"

namespace {

TEST(TVFormTest, CopyrightTextFollowsTheYears) {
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
  EXPECT_EQ(TVForm::FormatCopyright(year), u"Copyright \u00A9 " + rtl::IntToStr(year));
  const rtl::String withCompany = TVForm::FormatCopyright(year - 1, u"Acme");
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
  EXPECT_EQ(seen.text, QStringLiteral("Settings \"a&b\" not found"));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(TVFormTest, ShowModalReturnsWhenTheWindowCloses) {
  TestApp();
  TVForm form;
  bool wasModal = false;
  WhenModal([&](QWidget* w) {
    wasModal = w == &form && form.IsShownModal();
    w->close();
  });
  form.ShowModal();
  EXPECT_TRUE(wasModal);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.IsShownModal());
}

}  // namespace
