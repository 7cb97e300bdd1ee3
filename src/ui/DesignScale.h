// Design pixels to pixels of a widget's font. The forms were laid out for a font whose
// average character is 5 pixels wide and whose lines are 13 pixels high; a larger font
// stretches every place and size by the same factors, a smaller one keeps them.
//
//   const TDesignScale d(font());
//   edit->setGeometry(d.Rect(62, 19, 313, 21));
#pragma once

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QRect>

class TDesignScale {
 public:
  static constexpr double kDesignCharWidth = 5.0;
  static constexpr double kDesignLineHeight = 13.0;

  explicit TDesignScale(const QFont& AFont) {
    const QFontMetrics fm(AFont);
    FX = std::max(1.0, fm.averageCharWidth() / kDesignCharWidth);
    FY = std::max(1.0, fm.height() / kDesignLineHeight);
  }
  int X(int v) const { return static_cast<int>(std::lround(v * FX)); }
  int Y(int v) const { return static_cast<int>(std::lround(v * FY)); }
  QRect Rect(int x, int y, int w, int h) const {
    return QRect(X(x), Y(y), X(x + w) - X(x), Y(y + h) - Y(y));
  }

 private:
  double FX = 1.0, FY = 1.0;
};
