// Colours taken from a widget's palette, so that the windows read well in a light and in a
// dark desktop theme alike.
//
//   label->setStyleSheet(LinkStyleSheet(window->palette(), /*underline=*/true));
//   label->setStyleSheet(WarningStyleSheet(label->palette()));
#pragma once

#include <QColor>
#include <QEvent>
#include <QPalette>
#include <QString>

// True when the palette draws dark windows (light text on a dark ground).
inline bool IsDarkPalette(const QPalette& APalette) {
  return APalette.color(QPalette::Window).lightness() < 128;
}

// A link: the palette's link colour, which a dark theme makes light. Set again when the
// palette changes.
inline QString LinkStyleSheet(const QPalette& APalette, bool AUnderline) {
  const QString colour = QStringLiteral("color: %1;").arg(APalette.color(QPalette::Link).name());
  return AUnderline ? colour + QStringLiteral(" text-decoration: underline;") : colour;
}

// True for the events that tell a widget its palette may have changed.
inline bool IsPaletteChange(QEvent::Type AType) {
  return AType == QEvent::PaletteChange || AType == QEvent::ApplicationPaletteChange;
}

// Text that warns: a dark orange on a light ground, a light orange on a dark one.
inline QColor WarningTextColor(const QPalette& APalette) {
  return IsDarkPalette(APalette) ? QColor(0xff, 0xb0, 0x60) : QColor(0xa0, 0x40, 0x00);
}

inline QString WarningStyleSheet(const QPalette& APalette) {
  return QStringLiteral("color: %1;").arg(WarningTextColor(APalette).name());
}

// A dark palette for the pictures and tests of a dark desktop theme: the shades of buttons
// and frames derived from the button and window colours, text and links light.
inline QPalette DarkPalette() {
  QPalette dark(QColor(0x45, 0x45, 0x4a), QColor(0x2d, 0x2d, 0x30));
  dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
  dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
  dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x30));
  dark.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::Link, QColor(0x6c, 0xb6, 0xff));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    dark.setColor(QPalette::Disabled, role, QColor(0x88, 0x88, 0x88));
  return dark;
}
