// Shared by the window tests: one QApplication for the test program (offscreen unless a
// platform is chosen), a way to act on the next modal window from inside its own event
// loop, and a scratch folder per test.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

inline QApplication& TestApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Runs AAction on the next window that becomes modal (a message box, an input box, the
// viewer) once it is shown; the action must close it.
inline void WhenModal(std::function<void(QWidget*)> AAction) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, AAction] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    AAction(modal);
  });
  timer->start();
}

// What a message box showed.
struct TBoxSeen {
  bool shown = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// What a message box showed, into `seen`.
inline void Record(TBoxSeen& seen, const QMessageBox& box) {
  seen.shown = true;
  seen.title = box.windowTitle();
  seen.text = box.text();
  seen.icon = box.icon();
  seen.buttons = box.standardButtons();
}

// Records and closes the next message box.
inline void CloseNextBox(TBoxSeen& seen) {
  WhenModal([&seen](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) {
      w->close();
      return;
    }
    Record(seen, *box);
    box->accept();
  });
}

// Records the next message box and answers it with AButton (one of its buttons).
inline void AnswerNextBox(TBoxSeen& seen, QMessageBox::StandardButton AButton) {
  WhenModal([&seen, AButton](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) {
      w->close();
      return;
    }
    Record(seen, *box);
    if (QAbstractButton* button = box->button(AButton))
      button->click();
    else
      box->reject();
  });
}
