/*
 * Tests the input dialogs. It first checks the accept rules NumInputAccepts, TextInputAccepts and
 * FloatInputAccepts as plain functions. It then tests the numeric form from BuildNumInputForm: how
 * OK follows the typed text, Up and Down stepping, a wrapping prompt, and a layout in design
 * pixels scaled by TDesignScale to the font. Next come the modal NumInputBox, TextInputBox,
 * CharInputBox, TextInputBoxEx and FloatInputBox, each driven by a WhenModal callback that types
 * and then confirms or cancels. The last test checks that the form's band takes its colour from
 * the palette.
 */
#include "ui/MultiInputBox.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "QtTestSupport.h"
#include "rtl/DateTime.h"
#include "ui/DesignScale.h"
#include "ui/QtText.h"

namespace {

// The bounds are inclusive; leading blanks are accepted, trailing ones are not, and both '$' and
// '0x' read the rest as hexadecimal. The parsed value goes out through the pointer.
TEST(NumInputAcceptsTest, BoundsSignsAndHexadecimal) {
  struct Case {
    const char16_t* text;
    int32_t min, max;
    bool ok;
    int32_t value;
  } cases[] = {
      {u"1000", 1, 2147483647, true, 1000},
      {u"0", 1, 2147483647, false, 0},
      {u"2147483647", 1, 2147483647, true, 2147483647},
      {u"2147483648", 1, 2147483647, false, 0},  // beyond 32 bits
      {u"", 1, 2147483647, false, 0},
      {u"  12", 1, 100, true, 12},  // leading blanks are allowed
      {u"12 ", 1, 100, false, 0},   // nothing may follow
      {u"12a", 1, 100, false, 0},
      {u"-5", -10, 10, true, -5},
      {u"-11", -10, 10, false, 0},
      {u"$10", -100, 100, true, 16},
      {u"0x10", -100, 100, true, 16},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(NumInputAccepts(c.text, c.min, c.max, &v), c.ok) << rtl::StringToUtf8(c.text);
    // The value is checked only for accepted texts; for rejected ones it is left unspecified.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << rtl::StringToUtf8(c.text);
    }
  }
}

// An empty allow set accepts any non-empty text, and empty text passes only when allowEmpty is
// set. aoAZ covers both cases of A–Z, while non-ASCII letters such as Ä need aoLetters.
TEST(TextInputAcceptsTest, AllowedCharacters) {
  struct Case {
    const char16_t* text;
    bool allowEmpty;
    TAllowOnlyOptions allow;
    bool ok;
  } cases[] = {
      {u"1.5", false, {aoDigits}, false},
      {u"15", false, {aoDigits}, true},
      {u"1.5", false, {aoDigits, aoPeriod}, true},
      {u"\u00C4", false, {aoLetters}, true},
      {u"ab", false, {aoLetters}, true},
      {u"ab", false, {aoAZ}, true},
      {u"aB", false, {aoSmallAZ}, false},
      {u"AB", false, {aoCapitalAZ}, true},
      {u"\u00C4", false, {aoAZ}, false},  // a letter outside A-Z needs aoLetters
      {u"a b_c-d+e*f,g;h",
       false,
       {aoSmallAZ, aoSpace, aoUnderscore, aoHyphenMinus, aoPlus, aoAsterisk, aoComma, aoSemicolon},
       true},
      {u"any $ text", false, {}, true},
      {u"", false, {}, false},
      {u"", true, {aoDigits}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextInputAccepts(c.text, c.allowEmpty, c.allow), c.ok) << rtl::StringToUtf8(c.text);
}

TEST(FloatInputAcceptsTest, NumbersWithinBounds) {
  // The separator comes from the default format settings, so the texts parse under any locale.
  const rtl::String sep(1, rtl::DefaultFormatSettings().DecimalSeparator);
  double v = 0;
  EXPECT_TRUE(FloatInputAccepts(u"1" + sep + u"5", 0, 2, &v));
  EXPECT_DOUBLE_EQ(v, 1.5);
  // The value pointer is optional; 2.5 is above the upper bound of 2.
  EXPECT_FALSE(FloatInputAccepts(u"2" + sep + u"5", 0, 2));
  EXPECT_FALSE(FloatInputAccepts(u"abc", 0, 2));
  EXPECT_FALSE(FloatInputAccepts(u"", 0, 2));
  // FloatToInputText output is accepted back and yields the same value.
  EXPECT_TRUE(FloatInputAccepts(FloatToInputText(0.25), 0, 1, &v));
  EXPECT_DOUBLE_EQ(v, 0.25);
}

class NumInputFormTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
  // The form is shown with focus in its edit box so that simulated keys reach it.
  std::unique_ptr<TInputForm> Build(int32_t value, int32_t min, int32_t max,
                                    const rtl::String& prompt = u"Please, enter Max. View Rows") {
    auto form =
        TMultiInputBox::BuildNumInputForm(nullptr, u"Max. View Rows", prompt, value, min, max);
    form->show();
    form->Edit()->setFocus();
    return form;
  }
  // Select all and Backspace clear the box. The new text is then typed key by key, so the edit's
  // input filter sees each character: with a lower bound of 1, "-5" ends up as "5".
  static void Retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
};

// Each case shows what the edit box holds after typing and whether OK is enabled. Out-of-range or
// empty text stays visible with OK disabled.
TEST_F(NumInputFormTest, OkButtonFollowsTheTypedValue) {
  auto form = Build(1000, 1, 2147483647);
  QLineEdit* edit = form->Edit();
  EXPECT_EQ(edit->text(), QStringLiteral("1000"));
  EXPECT_TRUE(form->OkButton()->isEnabled());
  struct Case {
    const char* typed;
    const char* shown;
    bool ok;
  } cases[] = {
      {"0", "0", false},  {"2147483648", "2147483648", false},
      {"", "", false},    {"-5", "5", true},  // the minus sign cannot be typed
      {"77", "77", true},
  };
  for (const Case& c : cases) {
    Retype(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_EQ(form->OkButton()->isEnabled(), c.ok) << c.typed;
  }
}

// Up stops at the upper bound 2147483647 instead of passing it, and Down steps back by one.
TEST_F(NumInputFormTest, UpAndDownStepWithinTheBounds) {
  auto form = Build(2147483646, 1, 2147483647);
  QTest::keyClick(form->Edit(), Qt::Key_Up);
  EXPECT_EQ(form->Edit()->text(), QStringLiteral("2147483647"));
  QTest::keyClick(form->Edit(), Qt::Key_Up);
  EXPECT_EQ(form->Edit()->text(), QStringLiteral("2147483647"));
  QTest::keyClick(form->Edit(), Qt::Key_Down);
  EXPECT_EQ(form->Edit()->text(), QStringLiteral("2147483646"));
}

// An initial value outside the bounds is still shown, with OK disabled.
TEST_F(NumInputFormTest, ValueOutsideTheBoundsShowsWithOkDisabled) {
  auto form = Build(0, 1, 10);
  EXPECT_EQ(form->Edit()->text(), QStringLiteral("0"));
  EXPECT_FALSE(form->OkButton()->isEnabled());
  QTest::keyClick(form->Edit(), Qt::Key_Enter);  // Enter does nothing while OK is disabled
  EXPECT_TRUE(form->isVisible());
}

// A negative lower bound lets the minus sign be typed. "$10" is 16, within 20; "$20" is 32, above
// it.
TEST_F(NumInputFormTest, NegativeLowerBoundAcceptsSignAndHexadecimal) {
  auto form = Build(0, -10, 20);
  Retype(form->Edit(), QStringLiteral("-5"));
  EXPECT_EQ(form->Edit()->text(), QStringLiteral("-5"));
  EXPECT_TRUE(form->OkButton()->isEnabled());
  Retype(form->Edit(), QStringLiteral("$10"));
  EXPECT_TRUE(form->OkButton()->isEnabled());
  Retype(form->Edit(), QStringLiteral("$20"));  // 32
  EXPECT_FALSE(form->OkButton()->isEnabled());
}

// The prompt starts at design point (62, 19). Whatever height the wrapped long prompt adds moves
// the edit box, the OK button and the form's bottom down by exactly that much.
TEST_F(NumInputFormTest, LongPromptWrapsAndPushesTheEditDown) {
  auto shortForm = Build(1, 1, 10, u"Short");
  rtl::String longPrompt = u"Please, enter";
  for (int i = 0; i < 30; ++i) longPrompt += u" a long prompt";
  auto longForm = Build(1, 1, 10, longPrompt);
  const TDesignScale d(longForm->font());
  EXPECT_GT(longForm->PromptRect().height(), shortForm->PromptRect().height());
  EXPECT_EQ(longForm->PromptRect().left(), d.X(62));
  EXPECT_EQ(longForm->PromptRect().top(), d.X(19));
  const int extra = longForm->PromptRect().height() - shortForm->PromptRect().height();
  EXPECT_EQ(longForm->Editor()->y() - shortForm->Editor()->y(), extra);
  EXPECT_EQ(longForm->OkButton()->y() - shortForm->OkButton()->y(), extra);
  EXPECT_EQ(longForm->height() - shortForm->height(), extra);
  // OK stands 7 design pixels left of Cancel, 31 below the edit box.
  EXPECT_EQ(longForm->CancelButton()->x() - longForm->OkButton()->geometry().right() - 1, d.X(7));
  EXPECT_EQ(longForm->OkButton()->y(), longForm->Editor()->geometry().bottom() + 1 + d.Y(31));
}

// The dialog was laid out for a narrow font: a larger one stretches it, so the prompt, the
// edit box and the button captions still fit.
TEST_F(NumInputFormTest, SizesFollowTheFont) {
  // Each larger font must give a form at least as wide as the one before.
  int lastWidth = 0;
  for (const int points : {9, 14, 22}) {
    QWidget owner;
    QFont font = owner.font();
    font.setPointSize(points);
    owner.setFont(font);
    auto form = TMultiInputBox::BuildNumInputForm(
        &owner, u"Max. View Rows", u"Please, enter Max. View Rows", 1000, 1, 2147483647);
    form->show();
    const TDesignScale d(form->font());
    const QFontMetrics fm(form->font());
    // The form is 394 design pixels wide, scaled for the owner's font.
    EXPECT_EQ(form->width(), d.X(394)) << points;
    EXPECT_GE(form->width(), lastWidth) << points;
    lastWidth = form->width();
    EXPECT_LE(fm.horizontalAdvance(QStringLiteral("Please, enter Max. View Rows")),
              form->PromptRect().width())
        << points;
    EXPECT_GE(form->PromptRect().height(), fm.height()) << points;
    for (QPushButton* b : {form->OkButton(), form->CancelButton()}) {
      // A button must hold its caption plus 8 pixels and lie wholly inside the form.
      EXPECT_LE(fm.horizontalAdvance(b->text()) + 8, b->width()) << points;
      EXPECT_GE(b->height(), fm.height()) << points;
      EXPECT_LE(b->geometry().right(), form->width() - 1) << points;
      EXPECT_LE(b->geometry().bottom(), form->height() - 1) << points;
    }
    EXPECT_GE(form->Editor()->height(), fm.height()) << points;
    // The edit box ends inside the band and the OK button starts below it.
    EXPECT_LT(form->Editor()->geometry().bottom(), form->BandHeight()) << points;
    EXPECT_GT(form->OkButton()->y(), form->BandHeight()) << points;
  }
}

// Each WhenModal callback receives the dialog once it runs modally, then edits and confirms or
// cancels it. The box returns true and writes back only on confirmation.
TEST(TMultiInputBoxTest, ModalDialogsReturnTheConfirmedValueOnly) {
  TestApp();
  int32_t value = 1000;
  WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TInputForm*>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Max. View Rows"));
    form->Edit()->setText(QStringLiteral("250"));
    QTest::keyClick(form->Edit(), Qt::Key_Return);
  });
  EXPECT_TRUE(TMultiInputBox::NumInputBox(nullptr, u"Max. View Rows",
                                          u"Please, enter Max. View Rows", value, 1, 2147483647));
  EXPECT_EQ(value, 250);

  WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TInputForm*>(w);
    ASSERT_NE(form, nullptr);
    form->Edit()->setText(QStringLiteral("9"));
    // Escape cancels, so the box returns false and value keeps 250 even though "9" was typed.
    QTest::keyClick(form->Edit(), Qt::Key_Escape);
  });
  EXPECT_FALSE(TMultiInputBox::NumInputBox(nullptr, u"T", u"P", value, 1, 100));
  EXPECT_EQ(value, 250);

  rtl::String text = u"abc";
  WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TInputForm*>(w);
    ASSERT_NE(form, nullptr);
    form->Edit()->end(false);
    QTest::keyClicks(form->Edit(), QStringLiteral("de"));  // upper-cased as typed
    EXPECT_EQ(form->Edit()->text(), QStringLiteral("ABCDE"));
    form->OkButton()->click();
  });
  // The edit box starts with the text passed in, here "ABC"; with ecUpperCase the typed "de"
  // appears as "DE".
  text = u"ABC";
  EXPECT_TRUE(TMultiInputBox::TextInputBox(nullptr, u"T", u"P", text, ecUpperCase, false, {aoAZ}));
  EXPECT_EQ(text, u"ABCDE");

  char16_t ch = u'x';
  WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TInputForm*>(w);
    ASSERT_NE(form, nullptr);
    form->Edit()->setText(QStringLiteral("7"));
    EXPECT_FALSE(form->OkButton()->isEnabled());  // digits not allowed
    form->Edit()->setText(QStringLiteral("q"));
    form->OkButton()->click();
  });
  // With only aoSmallAZ allowed, "7" keeps OK disabled and "q" is accepted.
  EXPECT_TRUE(TMultiInputBox::CharInputBox(nullptr, u"T", u"P", ch, ecNormal, {aoSmallAZ}));
  EXPECT_EQ(ch, u'q');

  rtl::String verified = u"ok";
  WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TInputForm*>(w);
    ASSERT_NE(form, nullptr);
    form->Edit()->setText(QStringLiteral("bad"));
    EXPECT_FALSE(form->OkButton()->isEnabled());
    form->Edit()->setText(QStringLiteral("good"));
    form->OkButton()->click();
  });
  // The predicate decides acceptance, so OK stays disabled while it returns false for "bad".
  EXPECT_TRUE(TMultiInputBox::TextInputBoxEx(nullptr, u"T", u"P", verified, ecNormal,
                                             [](const rtl::String& s) { return s != u"bad"; }));
  EXPECT_EQ(verified, u"good");

  // The edit box starts with FloatToInputText of the value; 3.0 lies above the upper bound 2.
  double real = 0.5;
  WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TInputForm*>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(RS(form->Edit()->text()), FloatToInputText(0.5));
    form->Edit()->setText(QS(FloatToInputText(3.0)));
    EXPECT_FALSE(form->OkButton()->isEnabled());
    form->Edit()->setText(QS(FloatToInputText(1.25)));
    form->OkButton()->click();
  });
  EXPECT_TRUE(TMultiInputBox::FloatInputBox(nullptr, u"T", u"P", real, 0, 2));
  EXPECT_DOUBLE_EQ(real, 1.25);
}

}  // namespace

namespace {

TEST(TInputFormTest, BandTakesItsColoursFromThePalette) {
  TestApp();
  // A light and a dark base are tried. Window is given a different colour from Base, so the
  // sampled pixel shows which role the band uses.
  for (const QColor base : {QColor(Qt::white), QColor(0x24, 0x24, 0x28)}) {
    QWidget owner;
    QPalette palette = owner.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Window,
                     base.lightness() < 128 ? QColor(0x30, 0x30, 0x30) : QColor(0xf0, 0xf0, 0xf0));
    owner.setPalette(palette);
    auto form = TMultiInputBox::BuildNumInputForm(&owner, u"Max. View Rows",
                                                  u"Please, enter a value", 5, 1, 10);
    // The palette is set on the form itself as well as on its owner.
    form->setPalette(palette);
    const QImage image = form->grab().toImage();
    // A point of the band beside the icon, above the prompt.
    EXPECT_EQ(image.pixelColor(4, 4), base) << base.name().toStdString();
  }
}

}  // namespace
