/*
 * Provides modal input dialogs for numbers, text, single characters and floating-point values.
 * Each dialog is a TInputForm: a band holding a question icon, a word-wrapped prompt and an
 * editor, with OK and Cancel below it, all laid out in design pixels scaled through TDesignScale.
 * Each form's Acceptable rule runs on every text change to enable or disable OK. After exec
 * returns Accepted, the box functions read the editor's text and, for numbers, parse it again
 * through the same acceptance rule before writing the caller's value.
 */
#include "ui/MultiInputBox.h"

#include <QChar>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/DesignScale.h"
#include "ui/QtText.h"

// --- Acceptance rules -------------------------------------------------------------------

bool NumInputAccepts(rtl::StringView AText, int32_t AMin, int32_t AMax, int32_t* AValue) {
  size_t start = 0;
  while (start < AText.size() && AText[start] == u' ') ++start;
  int32_t v = 0;
  if (!rtl::TryStrToInt(AText.substr(start), v)) return false;
  // Both bounds are inclusive: with a range of 1..10, both "1" and "10" pass.
  if (v < AMin || v > AMax) return false;
  // AValue is optional, so the live check on each keystroke passes nothing.
  if (AValue) *AValue = v;
  return true;
}

namespace {
bool CharAllowed(char16_t c, TAllowOnlyOptions o) {
  const bool letters = o.Contains(aoLetters);
  // aoLetters implies both ASCII cases, and through the default branch also every other letter Qt
  // knows. For example, é is allowed only with aoLetters.
  const bool az = letters || o.Contains(aoAZ);
  if (c >= u'A' && c <= u'Z') return az || o.Contains(aoCapitalAZ);
  if (c >= u'a' && c <= u'z') return az || o.Contains(aoSmallAZ);
  if (c >= u'0' && c <= u'9') return o.Contains(aoDigits);
  switch (c) {
    case u' ': return o.Contains(aoSpace);
    case u'.': return o.Contains(aoPeriod);
    case u',': return o.Contains(aoComma);
    case u';': return o.Contains(aoSemicolon);
    case u'-': return o.Contains(aoHyphenMinus);
    case u'+': return o.Contains(aoPlus);
    case u'_': return o.Contains(aoUnderscore);
    case u'*': return o.Contains(aoAsterisk);
    default: return letters && QChar(c).isLetter();
  }
}
}  // namespace

bool TextInputAccepts(rtl::StringView AText, bool AAllowEmpty, TAllowOnlyOptions AAllowOnly) {
  // Empty text is decided before the options, so it follows AAllowEmpty even when the option set
  // is empty.
  if (AText.empty()) return AAllowEmpty;
  // An empty option set lets every character through.
  if (AAllowOnly.Empty()) return true;
  for (char16_t c : AText) {
    if (!CharAllowed(c, AAllowOnly)) return false;
  }
  return true;
}

bool FloatInputAccepts(rtl::StringView AText, double AMin, double AMax, double* AValue) {
  const char16_t sep = rtl::DefaultFormatSettings().DecimalSeparator;
  QString text = QS(AText).trimmed();
  if (text.isEmpty()) return false;
  if (sep != u'.') {
    // When the separator is not '.', a '.' is refused outright. The separator is then turned into
    // '.' for the C locale: with ',' the text "1,5" becomes "1.5" and parses as 1.5, while "1.5"
    // fails.
    if (text.contains(QLatin1Char('.'))) return false;
    text.replace(QChar(sep), QLatin1Char('.'));
  }
  bool ok = false;
  const double v = QLocale::c().toDouble(text, &ok);
  if (!ok || v < AMin || v > AMax) return false;
  if (AValue) *AValue = v;
  return true;
}

rtl::String FloatToInputText(double AValue) {
  // Up to 15 significant digits, so 0.1 shows as "0.1" rather than a long binary expansion. With a
  // ',' separator it becomes "0,1", the same form FloatInputAccepts reads back.
  QString text = QString::number(AValue, 'g', 15);
  text.replace(QLatin1Char('.'), QChar(rtl::DefaultFormatSettings().DecimalSeparator));
  return RS(text);
}

// --- Spin control ------------------------------------------------------------------------

TIntSpinEdit::TIntSpinEdit(int32_t AMin, int32_t AMax, QWidget* parent)
    : QAbstractSpinBox(parent), FMin(AMin), FMax(AMax), FPosition(AMin) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setKeyboardTracking(true);
  // Text that does not validate on focus loss returns to the last valid text.
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State TIntSpinEdit::validate(QString& input, int&) const {
  if (FMin >= 0) {
    for (QChar c : input) {
      // isDigit also accepts digits of other scripts. Comparing against '9' limits the text to
      // ASCII 0-9 while the minimum is not negative. Otherwise any text passes here, and the
      // form's Acceptable rule decides.
      if (!c.isDigit() || c.unicode() > u'9') return QValidator::Invalid;
    }
  }
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TIntSpinEdit::stepEnabled() const {
  // Both arrows stay enabled at the bounds, because stepBy clamps the result.
  return StepUpEnabled | StepDownEnabled;
}

void TIntSpinEdit::stepBy(int steps) {
  // Like an up-down control, step from the text when it holds a number, else from the
  // last position; the result stays within the bounds.
  int32_t v = FPosition;
  int32_t typed = 0;
  if (rtl::TryStrToInt(RS(lineEdit()->text().trimmed()), typed)) v = typed;
  // The sum is formed in 64 bits, so a value at INT32_MAX stepped by 1 gives INT32_MAX + 1 before
  // being clamped to FMax rather than wrapping.
  int64_t next = static_cast<int64_t>(v) + steps;
  if (next > FMax) next = FMax;
  if (next < FMin) next = FMin;
  FPosition = static_cast<int32_t>(next);
  lineEdit()->setText(QString::number(FPosition));
  // The new value is selected, so typing replaces it.
  lineEdit()->selectAll();
}

// --- Shared layout -------------------------------------------------------------------------

namespace {
// These are design pixels for the design font, scaled through TDesignScale in the form's
// constructor.
constexpr int kOuterWidth = 400;
constexpr int kFrame = 3;  // the dialog border on each side
constexpr int kClientWidth = kOuterWidth - 2 * kFrame;
constexpr int kPromptLeft = 62;
constexpr int kMargin = 19;
}  // namespace

TInputForm::TInputForm(QWidget* AOwner, const rtl::String& ATitle, const rtl::String& AText,
                       QWidget* AEditor, QLineEdit* AEdit)
    : QDialog(AOwner), FText(AText), FEditor(AEditor), FEdit(AEdit) {
  setWindowTitle(QS(ATitle));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  if (AOwner) setFont(AOwner->font());

  // Places and sizes of the design, stretched for a larger font.
  const TDesignScale d(font());
  const int clientWidth = d.X(kClientWidth);
  const int promptLeft = d.X(kPromptLeft);
  FMargin = d.X(kMargin);
  const int textWidth = clientWidth - promptLeft - FMargin;
  const QFontMetrics fm(font());
  // The prompt is measured with word wrap at the text width. The height is kept at 2 or more so
  // that an empty prompt still leaves a rectangle.
  const QRect measured =
      fm.boundingRect(QRect(promptLeft, FMargin, textWidth, 0), Qt::TextWordWrap, QS(AText));
  FPromptRect = QRect(promptLeft, FMargin, textWidth, std::max(measured.height(), 2));

  FEditor->setParent(this);
  // The editor sits 5 design pixels below the prompt, at the prompt's left and width.
  const int editTop = FPromptRect.bottom() + 1 + d.Y(5);
  const int editHeight = FEditor->sizeHint().height();
  FEditor->setGeometry(promptLeft, editTop, textWidth, editHeight);
  const int editBottom = editTop + editHeight;
  // The band ends one margin below the editor. paintEvent fills it and draws its bottom line at
  // this height.
  FBandHeight = editBottom + FMargin;

  FOkButton = new QPushButton(tr("OK"), this);
  FCancelButton = new QPushButton(tr("Cancel"), this);
  FOkButton->setDefault(true);
  // With auto-default off, a focused Cancel does not take over Enter, which keeps going to OK.
  FOkButton->setAutoDefault(false);
  FCancelButton->setAutoDefault(false);
  const int okWidth = std::max(d.X(75), FOkButton->sizeHint().width());
  const int cancelWidth = std::max(d.X(75), FCancelButton->sizeHint().width());
  const int buttonHeight = std::max(d.Y(25), FOkButton->sizeHint().height());
  const int buttonTop = editBottom + d.Y(31);
  // At scale 1 the client width is 394, so Cancel starts at 394 - 75 - 11 = 308 and OK at 308 - 7
  // - 75 = 226.
  const int cancelLeft = clientWidth - cancelWidth - d.X(11);
  FCancelButton->setGeometry(cancelLeft, buttonTop, cancelWidth, buttonHeight);
  FOkButton->setGeometry(cancelLeft - d.X(7) - okWidth, buttonTop, okWidth, buttonHeight);
  setFixedSize(clientWidth, buttonTop + buttonHeight + d.Y(11));

  connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // textChanged fires for programmatic setText as well as typing, so a builder's initial value is
  // checked too.
  connect(FEdit, &QLineEdit::textChanged, this, [this] { Revalidate(); });
  FEditor->setFocus();
}

// A form without a rule always has OK enabled.
void TInputForm::Revalidate() { FOkButton->setEnabled(!Acceptable || Acceptable(FEdit->text())); }

void TInputForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The band is drawn in the colours of an edit box's ground and of a light frame line, so
  // it follows a dark theme as well as a light one.
  p.fillRect(QRect(0, 0, width(), FBandHeight), palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, FBandHeight, width(), FBandHeight);
  const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this);
  // The question icon sits at the top-left margin, 32 pixels square, left of the prompt.
  icon.paint(&p, QRect(FMargin, FMargin, 32, 32));
  p.setPen(palette().color(QPalette::Text));
  p.drawText(FPromptRect, Qt::TextWordWrap, QS(FText));
}

// --- The dialogs ----------------------------------------------------------------------------

namespace {
void ApplyCharCase(QLineEdit* edit, TEditCharCase charCase) {
  if (charCase == ecNormal) return;
  // textEdited fires only for user edits, so the setText below does not re-enter this slot. The
  // cursor is restored because setText moves it to the end.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, charCase](const QString& text) {
    const QString mapped = charCase == ecUpperCase ? text.toUpper() : text.toLower();
    if (mapped == text) return;
    const int pos = edit->cursorPosition();
    edit->setText(mapped);
    edit->setCursorPosition(pos);
  });
}
}  // namespace

std::unique_ptr<TInputForm> TMultiInputBox::BuildNumInputForm(QWidget* AOwner,
                                                              const rtl::String& ATitle,
                                                              const rtl::String& AText,
                                                              int32_t Value, int32_t AMin,
                                                              int32_t AMax) {
  auto* spin = new TIntSpinEdit(AMin, AMax);
  // The spin box is created without a parent, and the form's constructor reparents it, so the form
  // owns it.
  auto form = std::make_unique<TInputForm>(AOwner, ATitle, AText, spin, spin->Edit());
  form->Acceptable = [AMin, AMax](const QString& text) {
    return NumInputAccepts(RS(text), AMin, AMax);
  };
  spin->Edit()->setText(QString::number(Value));
  // setText emits no change when the text is already equal, so the explicit call sets OK's state
  // in every case.
  form->Revalidate();
  return form;
}

std::unique_ptr<TInputForm> TMultiInputBox::BuildTextInputForm(
    QWidget* AOwner, const rtl::String& ATitle, const rtl::String& AText, const rtl::String& Value,
    TEditCharCase ACharCase, std::function<bool(const QString&)> AAccept, int AMaxLength) {
  auto* edit = new QLineEdit();
  if (AMaxLength > 0) edit->setMaxLength(AMaxLength);
  ApplyCharCase(edit, ACharCase);
  auto form = std::make_unique<TInputForm>(AOwner, ATitle, AText, edit, edit);
  form->Acceptable = std::move(AAccept);
  edit->setText(QS(Value));
  form->Revalidate();
  return form;
}

bool TMultiInputBox::NumInputBox(QWidget* AOwner, const rtl::String& ATitle,
                                 const rtl::String& AText, int32_t& Value, int32_t AMin,
                                 int32_t AMax) {
  auto form = BuildNumInputForm(AOwner, ATitle, AText, Value, AMin, AMax);
  if (form->exec() != QDialog::Accepted) return false;
  int32_t v = 0;
  // The text is parsed again to get the number. A text that fails here leaves Value unchanged and
  // reports false.
  if (!NumInputAccepts(RS(form->Edit()->text()), AMin, AMax, &v)) return false;
  Value = v;
  return true;
}

bool TMultiInputBox::TextInputBox(QWidget* AOwner, const rtl::String& ATitle,
                                  const rtl::String& AText, rtl::String& Value,
                                  TEditCharCase ACharCase, bool AAllowEmptyString,
                                  TAllowOnlyOptions AAllowOnly) {
  // The options are captured by copy, so the rule outlives this call's parameters for the life of
  // the form.
  auto form = BuildTextInputForm(AOwner, ATitle, AText, Value, ACharCase, [=](const QString& t) {
    return TextInputAccepts(RS(t), AAllowEmptyString, AAllowOnly);
  });
  if (form->exec() != QDialog::Accepted) return false;
  Value = RS(form->Edit()->text());
  return true;
}

bool TMultiInputBox::CharInputBox(QWidget* AOwner, const rtl::String& ATitle,
                                  const rtl::String& AText, char16_t& Value,
                                  TEditCharCase ACharCase, TAllowOnlyOptions AAllowOnly) {
  auto form = BuildTextInputForm(
      AOwner, ATitle, AText, rtl::String(1, Value), ACharCase,
      [=](const QString& t) { return TextInputAccepts(RS(t), false, AAllowOnly); }, 1);
  if (form->exec() != QDialog::Accepted) return false;
  const QString text = form->Edit()->text();
  if (text.isEmpty()) return false;
  // The value is the first UTF-16 unit of the text.
  Value = text.at(0).unicode();
  return true;
}

bool TMultiInputBox::TextInputBoxEx(QWidget* AOwner, const rtl::String& ATitle,
                                    const rtl::String& AText, rtl::String& Value,
                                    TEditCharCase ACharCase,
                                    TInputVerifierFunc AInputVerifierFunc) {
  auto form = BuildTextInputForm(AOwner, ATitle, AText, Value, ACharCase,
                                 [verify = std::move(AInputVerifierFunc)](const QString& t) {
                                   // Without a verifier, any text, including an empty one, is
                                   // accepted.
                                   return !verify || verify(RS(t));
                                 });
  if (form->exec() != QDialog::Accepted) return false;
  Value = RS(form->Edit()->text());
  return true;
}

bool TMultiInputBox::FloatInputBox(QWidget* AOwner, const rtl::String& ATitle,
                                   const rtl::String& AText, double& Value, double AMin,
                                   double AMax) {
  auto form =
      BuildTextInputForm(AOwner, ATitle, AText, FloatToInputText(Value), ecNormal,
                         [=](const QString& t) { return FloatInputAccepts(RS(t), AMin, AMax); });
  if (form->exec() != QDialog::Accepted) return false;
  double v = 0;
  // As with integers, the accepted text is parsed again, and a failure leaves Value unchanged.
  if (!FloatInputAccepts(RS(form->Edit()->text()), AMin, AMax, &v)) return false;
  Value = v;
  return true;
}
