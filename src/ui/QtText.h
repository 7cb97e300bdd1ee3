// Text at the edge between the engine and Qt: engine strings are UTF-16 like QString, so
// the conversion is a plain copy of code units.
//
//   label->setText(QS(u"Rows:"));   rtl::String s = RS(edit->text());
#pragma once

#include <QString>

#include "rtl/Strings.h"

inline QString QS(rtl::StringView s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

inline rtl::String RS(const QString& s) { return s.toStdU16String(); }
