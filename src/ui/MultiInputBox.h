// TMultiInputBox: small modal dialogs that ask for one value (an integer or real number
// within bounds, a text, a single character, a text a caller's function accepts). They
// share one layout: a band in the colours of an edit box with a question icon and the
// word-wrapped prompt, an edit box, OK and Cancel. OK is enabled only while the edit box holds an
// acceptable value, so no error message is ever needed.
//
//   int32_t rows = 1000;
//   if (TMultiInputBox::NumInputBox(this, u"Max. View Rows", prompt, rows, 1, 2147483647)) ...
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include <QAbstractSpinBox>
#include <QDialog>

#include "rtl/Strings.h"

class QLineEdit;
class QPushButton;

enum TAllowOnlyOption {
  aoCapitalAZ,
  aoSmallAZ,
  aoAZ,
  aoLetters,
  aoDigits,
  aoSpace,
  aoPeriod,
  aoComma,
  aoSemicolon,
  aoHyphenMinus,
  aoPlus,
  aoUnderscore,
  aoAsterisk
};

// A set of TAllowOnlyOption.
class TAllowOnlyOptions {
 public:
  TAllowOnlyOptions() = default;
  TAllowOnlyOptions(std::initializer_list<TAllowOnlyOption> options) {
    for (TAllowOnlyOption o : options) FBits |= 1u << o;
  }
  bool Contains(TAllowOnlyOption o) const { return (FBits >> o) & 1u; }
  bool Empty() const { return FBits == 0; }

 private:
  uint32_t FBits = 0;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

using TInputVerifierFunc = std::function<bool(const rtl::String& AText)>;

// --- The acceptance rules of the dialogs (what enables OK) ------------------------------
// An integer as TryStrToInt reads it (sign, decimal, or hexadecimal with $, x or 0x), with
// optional leading blanks, within AMin..AMax.
bool NumInputAccepts(rtl::StringView AText, int32_t AMin, int32_t AMax, int32_t* AValue = nullptr);
// Not empty unless AAllowEmpty; every character allowed by AAllowOnly when it is not empty.
bool TextInputAccepts(rtl::StringView AText, bool AAllowEmpty, TAllowOnlyOptions AAllowOnly);
// A real number in the program's format settings, within AMin..AMax.
bool FloatInputAccepts(rtl::StringView AText, double AMin, double AMax, double* AValue = nullptr);
// A real number as the program's format settings write it.
rtl::String FloatToInputText(double AValue);

// The spin control of the integer dialog: a plain edit box whose Up and Down keys and
// arrows step the value within the bounds and write it back as decimal text. Whatever the
// user types is kept as typed (the dialog judges it), except that with a lower bound of 0
// or more only digits can be typed.
class TIntSpinEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  TIntSpinEdit(int32_t AMin, int32_t AMax, QWidget* parent = nullptr);
  QLineEdit* Edit() const { return lineEdit(); }
  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString&) const override {}

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int32_t FMin, FMax;
  int32_t FPosition;
};

// The shared dialog layout. The dialogs below build one per call; tests build one with the
// Build... functions to drive it without a modal loop.
class TInputForm : public QDialog {
  Q_OBJECT

 public:
  // AEditor is the edit box or a widget holding it (the spin control); AEdit the edit box.
  TInputForm(QWidget* AOwner, const rtl::String& ATitle, const rtl::String& AText, QWidget* AEditor,
             QLineEdit* AEdit);

  QLineEdit* Edit() const { return FEdit; }
  QWidget* Editor() const { return FEditor; }
  QPushButton* OkButton() const { return FOkButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  QRect PromptRect() const { return FPromptRect; }
  int BandHeight() const { return FBandHeight; }

  // Decides whether the edit box's text is acceptable; runs on every change.
  std::function<bool(const QString&)> Acceptable;
  void Revalidate();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  rtl::String FText;
  QWidget* FEditor;
  QLineEdit* FEdit;
  QPushButton* FOkButton;
  QPushButton* FCancelButton;
  QRect FPromptRect;
  int FBandHeight = 0;
  int FMargin = 0;  // around the icon and the prompt, in pixels of the font
};

class TMultiInputBox {
 public:
  TMultiInputBox() = delete;

  static bool NumInputBox(QWidget* AOwner, const rtl::String& ATitle, const rtl::String& AText,
                          int32_t& Value, int32_t AMin, int32_t AMax);
  static bool TextInputBox(QWidget* AOwner, const rtl::String& ATitle, const rtl::String& AText,
                           rtl::String& Value, TEditCharCase ACharCase, bool AAllowEmptyString,
                           TAllowOnlyOptions AAllowOnly);
  static bool CharInputBox(QWidget* AOwner, const rtl::String& ATitle, const rtl::String& AText,
                           char16_t& Value, TEditCharCase ACharCase, TAllowOnlyOptions AAllowOnly);
  static bool TextInputBoxEx(QWidget* AOwner, const rtl::String& ATitle, const rtl::String& AText,
                             rtl::String& Value, TEditCharCase ACharCase,
                             TInputVerifierFunc AInputVerifierFunc);
  static bool FloatInputBox(QWidget* AOwner, const rtl::String& ATitle, const rtl::String& AText,
                            double& Value, double AMin, double AMax);

  // The dialogs as the calls above build them, not yet shown.
  static std::unique_ptr<TInputForm> BuildNumInputForm(QWidget* AOwner, const rtl::String& ATitle,
                                                       const rtl::String& AText, int32_t Value,
                                                       int32_t AMin, int32_t AMax);
  static std::unique_ptr<TInputForm> BuildTextInputForm(QWidget* AOwner, const rtl::String& ATitle,
                                                        const rtl::String& AText,
                                                        const rtl::String& Value,
                                                        TEditCharCase ACharCase,
                                                        std::function<bool(const QString&)> AAccept,
                                                        int AMaxLength = 0);
};
