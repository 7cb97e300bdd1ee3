// The lines of a main window memo as a string list, and a memo filled from lines: how the
// memos meet the inputs and the stored column sets.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include "rtl/StringList.h"
#include "ui/QtText.h"

inline rtl::TStringList MemoLines(const QPlainTextEdit* memo) {
  rtl::TStringList lines;
  lines.SetText(RS(memo->toPlainText()));
  return lines;
}

// Fills a memo from a list of lines.
template <class TLines>
void SetMemoLines(QPlainTextEdit* memo, const TLines& lines) {
  QString text;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i) text += QLatin1Char('\n');
    text += QS(lines[i]);
  }
  memo->setPlainText(text);
}
