/*
 * Builds the icon from the theme's "quorvane" entry, falling back to eight bundled PNG sizes.
 */
#include "app/ProgramIcon.h"

#include <QString>

QIcon ProgramIcon() {
  QIcon builtIn;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    builtIn.addFile(QStringLiteral(":/icons/%1x%1/apps/quorvane.png").arg(size), QSize(size, size));
  return QIcon::fromTheme(QStringLiteral("quorvane"), builtIn);
}
