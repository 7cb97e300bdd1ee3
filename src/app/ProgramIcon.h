// The desktop program's icon, for its windows and the desktop's task switcher.
//
//   QApplication::setWindowIcon(ProgramIcon());
#pragma once

#include <QIcon>

// The icon theme's "quorvane" icon (installed with the program in the hicolor theme, or a
// theme's own drawing of it); without one, the sizes built into the program, so a program
// run from its build folder shows its icon too.
QIcon ProgramIcon();
